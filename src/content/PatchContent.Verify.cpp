// The signed patch manifest of PatchContent: the envelope, its signature against the built-in trust key and the
// shape of its payload. It reads bytes from the network and holds no routine, which keeps it fuzzed with coverage.

#include "content/PatchContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/assets/BuiltinResources.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/crypto/RsaVerify.h"
#include "platform/scene/Runtime.h"
#include "platform/text/Base64.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Network {

namespace {

using Json = nlohmann::json;
using Platform::Error;
using Platform::ErrorKind;

constexpr int64_t kPremiumBlock = 16;
// A 16-byte IV, then PKCS#7 padding that always adds a block.
constexpr int64_t kPremiumOverhead = 32;

// ---- Reading JSON strictly: an absent member reads 0 or empty, anything of another kind is refused.

[[noreturn]] void RefuseMember(std::string_view name, std::string_view why) {
  throw Error(ErrorKind::Json, fmt::format("The manifest member \"{}\" {}.", name, why));
}

Json ParseJson(std::span<const uint8_t> bytes, std::string_view what) {
  const std::optional<std::string> text = Platform::Text::DecodeUtf8Strict(bytes);
  if (!text) throw Error(ErrorKind::Format, fmt::format("The {} is not UTF-8.", what));
  try {
    return Json::parse(*text);
  } catch (const Json::exception& error) {
    throw Error(ErrorKind::Json, fmt::format("The {} is not JSON: {}", what, error.what()));
  }
}

template <class I>
I IntegerMember(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return 0;
  if (!found->is_number_integer()) RefuseMember(name, "is not an integer");
  if (found->is_number_unsigned()) {
    const auto value = found->get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<I>::max())) RefuseMember(name, "is out of range");
    return static_cast<I>(value);
  }
  const auto value = found->get<int64_t>();
  if (value < std::numeric_limits<I>::min() || value > std::numeric_limits<I>::max()) {
    RefuseMember(name, "is out of range");
  }
  return static_cast<I>(value);
}

std::string StringMember(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end()) return {};
  if (!found->is_string()) RefuseMember(name, "is not a string");
  return found->get<std::string>();
}

// Null reads as absent, as a record reader would leave it.
const Json* ObjectMember(const Json& object, const char* name) {
  const auto found = object.find(name);
  if (found == object.end() || found->is_null()) return nullptr;
  if (!found->is_object()) RefuseMember(name, "is not an object");
  return &*found;
}

std::optional<PatchContent::Pack> PackMember(const Json& manifest, const char* name) {
  const Json* pack = ObjectMember(manifest, name);
  if (pack == nullptr) return std::nullopt;
  return PatchContent::Pack{StringMember(*pack, "sha256"), IntegerMember<int64_t>(*pack, "bytes"),
                            IntegerMember<int64_t>(*pack, "plainBytes")};
}

// The "apk" member is judged on the document itself: absent or null is no package, another kind than an object
// breaks the shape.
std::optional<AndroidClientUpdate::Release> ApkMember(const Json& manifest) {
  if (!manifest.is_object()) return std::nullopt;
  const auto found = manifest.find("apk");
  if (found == manifest.end() || found->is_null()) return std::nullopt;
  if (!found->is_object()) throw Error(ErrorKind::InvalidData, "Manifest APK shape");
  return AndroidClientUpdate::Release{IntegerMember<int32_t>(*found, "versionCode"), StringMember(*found, "sha256"),
                                      IntegerMember<int64_t>(*found, "bytes")};
}

std::vector<uint8_t> DecodeBase64(std::string_view text, std::string_view name) {
  try {
    return Platform::Text::Base64Decode(text);
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::InvalidData) throw;
    throw Error(ErrorKind::Format, fmt::format("The member \"{}\" is not Base64.", name));
  }
}

std::vector<uint8_t> Base64Member(const Json& object, const char* name) {
  return DecodeBase64(StringMember(object, name), name);
}

// ---- The envelope.

struct EnvelopeText {
  std::string payload{};
  std::string signature{};
};

bool IsBase64Character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
         c == '=';
}

// The envelope exactly as the publisher writes it, {"payload":"…","signature":"…"} with nothing but Base64 between
// the quotes, which leaves no room for escapes or a second reading. The JSON reader would copy those strings one
// character at a time, which costs a third of a check; any other form, valid or not, goes through the reader.
std::optional<EnvelopeText> PublishedForm(std::span<const uint8_t> body) {
  constexpr std::string_view kOpen = "{\"payload\":\"";
  constexpr std::string_view kMiddle = "\",\"signature\":\"";
  constexpr std::string_view kClose = "\"}";
  std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
  if (text.size() < kOpen.size() + kMiddle.size() + kClose.size() || !text.starts_with(kOpen) ||
      !text.ends_with(kClose)) {
    return std::nullopt;
  }
  text = text.substr(kOpen.size(), text.size() - kOpen.size() - kClose.size());
  const size_t middle = text.find(kMiddle);
  if (middle == std::string_view::npos) return std::nullopt;
  const std::string_view payload = text.substr(0, middle);
  const std::string_view signature = text.substr(middle + kMiddle.size());
  if (!std::ranges::all_of(payload, IsBase64Character) || !std::ranges::all_of(signature, IsBase64Character)) {
    return std::nullopt;
  }
  return EnvelopeText{std::string(payload), std::string(signature)};
}

EnvelopeText ReadEnvelope(std::span<const uint8_t> body) {
  if (std::optional<EnvelopeText> published = PublishedForm(body)) return std::move(*published);
  const Json envelope = ParseJson(body, "manifest");
  if (!envelope.is_object()) throw Error(ErrorKind::Json, "The manifest envelope is not a JSON object.");
  return EnvelopeText{StringMember(envelope, "payload"), StringMember(envelope, "signature")};
}

// ---- The trust key.

// None when OpenSSL cannot use the key, which then verifies nothing.
using TrustKey = std::optional<Platform::RsaPublicKey>;

// The key of the built-in resource. Only the built-in resources are asked: a content pack must never be able to
// bring its own trust. They ship with the application and stay as they are while it runs, so the key is built once
// per runtime (told apart by its completion queue, which lives exactly as long); a missing one is looked for again.
std::shared_ptr<const TrustKey> LoadTrust() {
  if (!Platform::Runtime::Exists()) throw Error(ErrorKind::InvalidData, "Patch trust missing");
  Platform::Runtime& runtime = Platform::Runtime::Current();
  static std::mutex mutex;
  static std::weak_ptr<Platform::CompletionQueue> builtFor;
  static std::shared_ptr<const TrustKey> key;
  std::lock_guard lock(mutex);
  if (key && builtFor.lock() == runtime.Completions()) return key;

  const auto resource =
      runtime.Get<Platform::BuiltinResources>().Load<Platform::TextAsset>(PatchContent::TrustResource);
  if (!resource) throw Error(ErrorKind::InvalidData, "Patch trust missing");
  const Json trust = ParseJson(resource->Data(), "patch trust key");
  if (!trust.is_object()) throw Error(ErrorKind::Json, "The patch trust key is not a JSON object.");
  key = std::make_shared<const TrustKey>(
      Platform::RsaPublicKey::From(Base64Member(trust, "modulus"), Base64Member(trust, "exponent")));
  builtFor = runtime.Completions();
  return key;
}

// ---- The shape rules.

bool PremiumSizeFits(const PatchContent::Pack& premium) {
  // Bounded first, so the arithmetic below cannot overflow.
  return premium.plainBytes >= 1 && premium.plainBytes <= PatchContent::MaxPackBytes &&
         premium.bytes == premium.plainBytes / kPremiumBlock * kPremiumBlock + kPremiumOverhead;
}

bool Conforms(const PatchContent::Manifest& manifest) {
  return manifest.format == PatchContent::Format && manifest.revision >= 1 && manifest.minClient >= 1 &&
         PatchContent::ValidPack(manifest.core) && PatchContent::ValidPack(manifest.world) &&
         PatchContent::ValidPack(manifest.premium) && manifest.core.plainBytes == manifest.core.bytes &&
         manifest.world.plainBytes == manifest.world.bytes && PremiumSizeFits(manifest.premium) &&
         (!manifest.apk || AndroidClientUpdate::Valid(*manifest.apk));
}

PatchContent::Manifest ReadManifest(const Json& payload) {
  if (!payload.is_object()) throw Error(ErrorKind::InvalidData, "Manifest shape");
  PatchContent::Manifest manifest;
  manifest.format = IntegerMember<int32_t>(payload, "format");
  manifest.minClient = IntegerMember<int32_t>(payload, "minClient");
  manifest.revision = IntegerMember<int64_t>(payload, "revision");
  const std::optional<PatchContent::Pack> core = PackMember(payload, "core");
  const std::optional<PatchContent::Pack> world = PackMember(payload, "world");
  const std::optional<PatchContent::Pack> premium = PackMember(payload, "premium");
  if (!core || !world || !premium) throw Error(ErrorKind::InvalidData, "Manifest shape");
  manifest.core = *core;
  manifest.world = *world;
  manifest.premium = *premium;
  return manifest;
}

}  // namespace

PatchContent::Manifest PatchContent::VerifyManifest(std::span<const uint8_t> body) {
  if (body.size() > static_cast<size_t>(MaxManifestBytes)) throw Error(ErrorKind::InvalidData, "Manifest size");
  const std::shared_ptr<const TrustKey> trust = LoadTrust();
  const EnvelopeText envelope = ReadEnvelope(body);
  const std::vector<uint8_t> payload = DecodeBase64(envelope.payload, "payload");
  const std::vector<uint8_t> signature = DecodeBase64(envelope.signature, "signature");
  if (!*trust || !(*trust)->VerifyPkcs1Sha256(payload, signature)) {
    throw Error(ErrorKind::InvalidData, "Manifest signature");
  }
  const Json document = ParseJson(payload, "manifest payload");
  std::optional<AndroidClientUpdate::Release> apk = ApkMember(document);
  Manifest manifest = ReadManifest(document);
  manifest.apk = std::move(apk);
  if (!Conforms(manifest)) throw Error(ErrorKind::InvalidData, "Manifest shape");
  return manifest;
}

std::optional<PatchContent::Manifest> PatchContent::TryManifest(std::span<const uint8_t> body) {
  try {
    return VerifyManifest(body);
  } catch (const Error& error) {
    switch (error.Kind()) {
      case ErrorKind::Argument:
      case ErrorKind::Format:
      case ErrorKind::Crypto:
      case ErrorKind::InvalidData:
      case ErrorKind::Json:
        Platform::Log::Warning(fmt::format("TAMSK_PATCH manifest rejected: {}", error.TypeName()));
        return std::nullopt;
      default:
        throw;
    }
  }
}

bool PatchContent::ValidPack(const Pack& pack) {
  return pack.bytes >= 1 && pack.bytes <= MaxPackBytes && ValidHash(pack.sha256);
}

}  // namespace Kelvox::Network
