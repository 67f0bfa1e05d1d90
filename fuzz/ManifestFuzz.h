#pragma once
// What the manifest fuzzer runs on one input, shared with the corpus replay test. The first byte picks the mode:
// even (RawBody), the rest is the whole body a patch server would send (envelope scanner, JSON fallback,
// signature refusal); odd (SignedPayload), the rest is a payload that is signed with the key the runtime trusts
// and wrapped in the publisher's envelope, so the payload reader and the shape rules are reached. Only a
// conforming manifest or a Kelvox::Platform::Error may come out, and the publisher's form must be read as the
// JSON reader reads the same envelope written another way.

#include <cstdint>
#include <exception>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "content/AndroidClientUpdate.h"
#include "content/PatchContent.h"
#include "patchserver/PatchManifest.h"
#include "patchserver/SigningKey.h"
#include "platform/core/Error.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Fuzz {

using Network::PatchContent;

inline constexpr uint8_t RawBody = 'R';
inline constexpr uint8_t SignedPayload = 'S';

// What VerifyManifest made of a body: the manifest, or the kind of error it raised.
using ManifestVerdict = std::variant<PatchContent::Manifest, Platform::ErrorKind>;

inline ManifestVerdict VerifyBody(std::span<const uint8_t> body) {
  try {
    return PatchContent::VerifyManifest(body);
  } catch (const Platform::Error& error) {
    return error.Kind();
  }
}

// The body the input stands for; the trusted key signs in the SignedPayload mode.
inline std::vector<uint8_t> ManifestBody(std::span<const uint8_t> data, const PatchServer::SigningKey& trusted) {
  const std::span<const uint8_t> rest = data.subspan(1);
  if (data[0] % 2 == RawBody % 2) return {rest.begin(), rest.end()};
  const std::string envelope = PatchServer::ManifestEnvelope::Sign(
      std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), trusted);
  return {envelope.begin(), envelope.end()};
}

// The same two members written by the JSON writer after a leading space, which the publisher's form never has;
// nullopt when either writing passes the size cap or the body is no JSON object holding both as strings.
inline std::optional<std::vector<uint8_t>> RewrittenEnvelope(std::span<const uint8_t> body) {
  constexpr auto cap = static_cast<size_t>(PatchContent::MaxManifestBytes);
  if (body.size() > cap || !Platform::Text::DecodeUtf8Strict(body)) return std::nullopt;
  const nlohmann::json envelope = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
  if (!envelope.is_object()) return std::nullopt;
  const auto payload = envelope.find("payload");
  const auto signature = envelope.find("signature");
  if (payload == envelope.end() || signature == envelope.end() || !payload->is_string() || !signature->is_string()) {
    return std::nullopt;
  }
  const nlohmann::json flat = {{"payload", *payload}, {"signature", *signature}};
  const std::string text = " " + flat.dump(-1, ' ', true);
  if (text.size() > cap) return std::nullopt;
  return std::vector<uint8_t>(text.begin(), text.end());
}

// What any manifest that comes out must hold, whatever the bytes were.
inline std::optional<std::string> CheckAccepted(const PatchContent::Manifest& manifest) {
  if (manifest.format != PatchContent::Format || manifest.revision < 1 || manifest.minClient < 1) {
    return "a manifest with a wrong format, revision or client level came out";
  }
  if (!PatchContent::ValidPack(manifest.core) || !PatchContent::ValidPack(manifest.world) ||
      !PatchContent::ValidPack(manifest.premium)) {
    return "a manifest with an invalid pack came out";
  }
  if (manifest.apk && !Network::AndroidClientUpdate::Valid(*manifest.apk)) return "an invalid client package came out";
  return std::nullopt;
}

// nullopt when the input yields a conforming manifest or a Platform::Error, read alike in both envelope forms;
// otherwise what went wrong. The current runtime must trust `trusted` as "TamskoPatchTrust".
inline std::optional<std::string> CheckManifestInput(std::span<const uint8_t> data,
                                                     const PatchServer::SigningKey& trusted) {
  if (data.empty()) return std::nullopt;
  const std::vector<uint8_t> body = ManifestBody(data, trusted);
  try {
    const ManifestVerdict verdict = VerifyBody(body);
    if (const std::optional<std::vector<uint8_t>> rewritten = RewrittenEnvelope(body)) {
      if (VerifyBody(*rewritten) != verdict) return "the envelope reads differently once written another way";
    }
    if (const auto* manifest = std::get_if<PatchContent::Manifest>(&verdict)) return CheckAccepted(*manifest);
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  } catch (...) {
    return "an exception of no standard type";
  }
  return std::nullopt;
}

}  // namespace Kelvox::Fuzz
