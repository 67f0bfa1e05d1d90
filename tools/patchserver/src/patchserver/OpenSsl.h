#pragma once
// What the patch server's certificate and signing code share over OpenSSL: owning pointers, a failed call as
// std::runtime_error, key generation and PEM text.

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/crypto/OpenSslHandles.h"

namespace Kelvox::PatchServer::OpenSsl {

template <auto FreeFunction>
using Free = Platform::OpenSslFree<FreeFunction>;
using KeyPtr = Platform::PkeyPtr;
using BioPtr = std::unique_ptr<BIO, Free<BIO_free_all>>;

// std::runtime_error "OpenSSL could not <what>." unless `ok`.
void Check(bool ok, const char* what);

// A new key pair of `type` ("EC" with a curve name, "RSA" with a size_t bit count); std::runtime_error on failure.
template <class... Parameters>
KeyPtr GenerateKey(const char* type, Parameters... parameters) {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, type, parameters...));
  Check(key != nullptr, "make a key");
  return key;
}

// The text `write` puts into a memory BIO (PEM_write_bio_*, which returns 1 on success).
std::string Pem(const std::function<int(BIO*)>& write);

}  // namespace Kelvox::PatchServer::OpenSsl
