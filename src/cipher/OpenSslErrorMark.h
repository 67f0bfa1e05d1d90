#pragma once
// Drops the OpenSSL errors raised inside one library call, so a rejected peer value or a failed key
// generation does not leave entries on the caller's thread error queue for its own OpenSSL code to trip on.

#include <openssl/err.h>

namespace Kelvox::Cipher {

class OpenSslErrorMark {
 public:
  OpenSslErrorMark() { ERR_set_mark(); }
  ~OpenSslErrorMark() { ERR_pop_to_mark(); }
  OpenSslErrorMark(const OpenSslErrorMark&) = delete;
  OpenSslErrorMark& operator=(const OpenSslErrorMark&) = delete;
};

}  // namespace Kelvox::Cipher
