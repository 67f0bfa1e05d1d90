#pragma once
// Owning handles for the libcurl objects our transfers hold, and libcurl's one-time global start. Header lists
// are wiped before they are freed, since they may carry a bearer token.

#include <curl/curl.h>

#include <memory>
#include <string_view>

namespace Kelvox::Platform {

// Safe to call from any thread, any number of times; libcurl is started once per process.
void EnsureCurlStarted();

struct CurlEasyFree {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct CurlMultiFree {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct CurlUrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyFree>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiFree>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

// Error(Io) when libcurl cannot make a handle (out of memory).
CurlEasy NewCurlEasy();
CurlMulti NewCurlMulti();

// A curl_slist whose strings are overwritten with zeros before libcurl frees them.
class CurlList {
 public:
  CurlList() = default;
  ~CurlList();
  CurlList(CurlList&& other) noexcept;
  CurlList& operator=(CurlList&& other) noexcept;
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;

  // Error(Argument) for text holding a NUL, CR or LF (it would end or split the line).
  void Append(std::string_view line);
  curl_slist* Get() const { return list_; }
  bool Empty() const { return list_ == nullptr; }

 private:
  void Free();
  curl_slist* list_ = nullptr;
};

}  // namespace Kelvox::Platform
