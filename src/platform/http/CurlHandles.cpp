/*
 * Starts libcurl, makes its handles and manages header lists that are wiped before release. Both
 * handle factories run the global start first, so their callers need not, and turn a null handle
 * into an error. A header list owns its nodes, and moving it leaves the source empty.
 */
#include "platform/http/CurlHandles.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "platform/core/Error.h"
#include "platform/core/SecretBytes.h"

namespace Kelvox::Platform {

void EnsureCurlStarted() {
  static std::once_flag started;
  // If the start throws, call_once leaves the flag unset, so the next call tries again.
  std::call_once(started, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw Error(ErrorKind::Io, "libcurl could not start.");
  });
}

CurlEasy NewCurlEasy() {
  EnsureCurlStarted();
  CurlEasy easy(curl_easy_init());
  if (!easy) throw Error(ErrorKind::Io, "libcurl could not make a transfer.");
  return easy;
}

CurlMulti NewCurlMulti() {
  EnsureCurlStarted();
  CurlMulti multi(curl_multi_init());
  if (!multi) throw Error(ErrorKind::Io, "libcurl could not make a transfer group.");
  return multi;
}

CurlList::~CurlList() { Free(); }

CurlList::CurlList(CurlList&& other) noexcept : list_(std::exchange(other.list_, nullptr)) {}

CurlList& CurlList::operator=(CurlList&& other) noexcept {
  // Without this test a self-move would free the list and leave it empty.
  if (this != &other) {
    Free();
    list_ = std::exchange(other.list_, nullptr);
  }
  return *this;
}

void CurlList::Append(std::string_view line) {
  // The length is given because the set begins with a NUL, which would otherwise end the literal
  // at once.
  if (line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) {
    throw Error(ErrorKind::Argument, "A header line may not hold NUL, CR or LF.");
  }
  // libcurl copies the line; ours is built in wiped memory so no plain copy outlives the call.
  SecretBytes text(line.size() + 1);
  std::memcpy(text.Data().data(), line.data(), line.size());
  // On failure libcurl returns null and leaves the old list intact; assigning straight to list_
  // would lose those nodes and their wipe.
  curl_slist* grown = curl_slist_append(list_, reinterpret_cast<const char*>(text.Data().data()));
  if (grown == nullptr) throw Error(ErrorKind::Io, "libcurl could not store a header.");
  list_ = grown;
}

void CurlList::Free() {
  // The wipe has to come first, since the nodes and their strings are gone after
  // curl_slist_free_all.
  for (curl_slist* node = list_; node != nullptr; node = node->next) {
    SecureWipe({reinterpret_cast<uint8_t*>(node->data), std::strlen(node->data)});
  }
  curl_slist_free_all(list_);
  list_ = nullptr;
}

}  // namespace Kelvox::Platform
