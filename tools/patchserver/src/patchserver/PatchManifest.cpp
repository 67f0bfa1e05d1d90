/*
 * Converts a manifest to and from its JSON payload and wraps that payload in the signed envelope.
 * Signing covers the exact bytes passed in, so a payload is serialized once and that same string
 * is signed. A reader goes the other way: Payload unwraps the envelope and FromPayloadJson fills
 * the struct.
 */
#include "patchserver/PatchManifest.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/text/Base64.h"

namespace Kelvox::PatchServer {

namespace {

using Json = nlohmann::ordered_json;

Json PackJson(const PackRecord& pack) {
  return Json{{"sha256", pack.sha256}, {"bytes", pack.bytes}, {"plainBytes", pack.plainBytes}};
}

PackRecord PackOf(const Json& json) {
  return PackRecord{json.at("sha256").get<std::string>(), json.at("bytes").get<int64_t>(),
                    json.at("plainBytes").get<int64_t>()};
}

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string PatchManifest::PayloadJson() const {
  // ordered_json keeps the order of insertion, so moving an entry here changes the published bytes
  // and their signature.
  Json payload{{"format", format},       {"minClient", minClient},   {"revision", revision},
               {"core", PackJson(core)}, {"world", PackJson(world)}, {"premium", PackJson(premium)}};
  if (apk) payload["apk"] = Json{{"versionCode", apk->versionCode}, {"sha256", apk->sha256}, {"bytes", apk->bytes}};
  return payload.dump();
}

PatchManifest PatchManifest::FromPayloadJson(std::string_view payload) {
  try {
    const Json json = Json::parse(payload);
    PatchManifest manifest;
    manifest.format = json.at("format").get<int32_t>();
    manifest.minClient = json.at("minClient").get<int32_t>();
    manifest.revision = json.at("revision").get<int64_t>();
    manifest.core = PackOf(json.at("core"));
    manifest.world = PackOf(json.at("world"));
    manifest.premium = PackOf(json.at("premium"));
    // A missing "apk", or one that is not an object, such as null, leaves the record empty. An
    // object that lacks one of the three members throws.
    if (const auto apk = json.find("apk"); apk != json.end() && apk->is_object()) {
      manifest.apk = ApkRecord{apk->at("versionCode").get<int32_t>(), apk->at("sha256").get<std::string>(),
                               apk->at("bytes").get<int64_t>()};
    }
    return manifest;
  } catch (const nlohmann::json::exception& error) {
    throw std::runtime_error(std::string("Not a manifest payload: ") + error.what());
  }
}

std::string ManifestEnvelope::Sign(std::string_view payload, const SigningKey& key) {
  return Json{{"payload", Platform::Text::Base64Encode(BytesOf(payload))},
              {"signature", Platform::Text::Base64Encode(key.Sign(BytesOf(payload)))}}
      .dump();
}

std::string ManifestEnvelope::Payload(std::string_view envelope) {
  // Catches std::exception, wider than the JSON errors alone, so a standard exception from the
  // Base64 step gets the same message.
  try {
    const std::vector<uint8_t> bytes =
        Platform::Text::Base64Decode(Json::parse(envelope).at("payload").get<std::string>());
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("Not a manifest envelope: ") + error.what());
  }
}

}  // namespace Kelvox::PatchServer
