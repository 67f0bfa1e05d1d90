// The C entry points: each checks its arguments, finds the session behind the handle and hands over.
#include "cipher/KelvoxCipher.h"

#include <span>

#include "cipher/CipherSession.h"
#include "cipher/HandleTable.h"
#include "cipher/OpenSslErrorMark.h"

namespace {

using Kelvox::Cipher::CipherSession;
using Kelvox::Cipher::HandleTable;
using Kelvox::Cipher::OpenSslErrorMark;
using Kelvox::Cipher::Role;

// The entry points below build fixed-size spans from this macro, so a session with another value
// size must stop the build.
static_assert(KV_CIPHER_KEY_BYTES == CipherSession::kValueBytes);

// Constant-initialised, so a call during another library's static initialisation finds it ready.
constinit HandleTable table;

// Insert turns a null session into 0, so a failed Create and a full table look the same to the
// caller.
intptr_t NewSession(Role role) {
  const OpenSslErrorMark mark;
  return table.Insert(CipherSession::Create(role));
}

}  // namespace

extern "C" {

intptr_t kv_cipher_new(void) { return NewSession(Role::Client); }

intptr_t kv_cipher_new_server(void) { return NewSession(Role::Server); }

// The outputs are written after the session has been found, so a refused call leaves all three as
// they were.
int32_t kv_cipher_prepare(intptr_t handle, uint8_t* out, uint16_t* agreed, uint16_t* size) {
  if (out == nullptr || agreed == nullptr || size == nullptr) return 0;
  CipherSession* session = table.Find(handle);
  if (session == nullptr) return 0;
  session->Prepare(std::span<uint8_t, KV_CIPHER_KEY_BYTES>(out, KV_CIPHER_KEY_BYTES));
  *agreed = KV_CIPHER_KEY_BYTES;
  *size = KV_CIPHER_KEY_BYTES;
  return 1;
}

int32_t kv_cipher_activate(intptr_t handle, uint16_t agreed, const uint8_t* peer, uint16_t size) {
  // Both lengths are compared before the raw pointer becomes a 256-byte span, because the span
  // takes its size on trust: 255 or 257 is refused here.
  if (agreed != KV_CIPHER_KEY_BYTES || size != KV_CIPHER_KEY_BYTES || peer == nullptr) return 0;
  CipherSession* session = table.Find(handle);
  if (session == nullptr) return 0;
  const OpenSslErrorMark mark;
  return session->Activate(std::span<const uint8_t, KV_CIPHER_KEY_BYTES>(peer, KV_CIPHER_KEY_BYTES)) ? 1 : 0;
}

int32_t kv_cipher_transform(intptr_t handle, uint8_t* data, int32_t size, int32_t outgoing) {
  // A null pointer with size 0 passes on purpose: the session then decides whether an empty
  // transform succeeds.
  if (size < 0 || (data == nullptr && size > 0)) return 0;
  CipherSession* session = table.Find(handle);
  if (session == nullptr) return 0;
  return session->Transform(data, size, outgoing != 0) ? 1 : 0;
}

void kv_cipher_free(intptr_t handle) { table.Erase(handle); }

}  // extern "C"
