#pragma once
// The signed patch manifest as the server publishes it. The payload is JSON with members in this order:
// "format", "minClient", "revision", "core", "world", "premium" (each {"sha256", "bytes", "plainBytes"}) and,
// when there is a client package, "apk" ({"versionCode", "sha256", "bytes"}). The envelope, the body of
// "manifest.json", is {"payload": Base64 of the payload bytes, "signature": Base64 of the RSA PKCS#1 v1.5
// SHA-256 signature over exactly those bytes}.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "patchserver/SigningKey.h"

namespace Kelvox::PatchServer {

struct PackRecord {
  std::string sha256{};
  int64_t bytes = 0;
  int64_t plainBytes = 0;
};

struct ApkRecord {
  int32_t versionCode = 0;
  std::string sha256{};
  int64_t bytes = 0;
};

struct PatchManifest {
  static constexpr int32_t kFormat = 2;
  static constexpr int32_t kClientLevel = 2;

  int32_t format = kFormat;
  int32_t minClient = kClientLevel;
  int64_t revision = 1;
  PackRecord core{};
  PackRecord world{};
  PackRecord premium{};
  std::optional<ApkRecord> apk{};

  std::string PayloadJson() const;
  // std::runtime_error for a payload without the members above.
  static PatchManifest FromPayloadJson(std::string_view payload);
};

namespace ManifestEnvelope {

// The "manifest.json" body for these exact payload bytes.
std::string Sign(std::string_view payload, const SigningKey& key);
// The payload bytes of an envelope (not verified); std::runtime_error when it is not one.
std::string Payload(std::string_view envelope);

}  // namespace ManifestEnvelope

}  // namespace Kelvox::PatchServer
