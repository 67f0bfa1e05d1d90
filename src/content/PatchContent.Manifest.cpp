// The signed patch manifest of PatchContent: the envelope, its signature against the built-in trust key and the
// shape of its payload; the full check that brings the content of a host up to date, and the light periodic one.

#include "content/PatchContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <utility>

#include "content/CallOnce.h"
#include "content/GameText.h"
#include "content/HostName.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/crypto/RsaVerify.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Runtime.h"
#include "platform/text/Base64.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Platform::Error;
using Platform::ErrorKind;
using Platform::Routine;

constexpr std::string_view kChecking = "Se verifică actualizările…";
constexpr std::string_view kNotResponding = "Serverul de actualizări nu răspunde. Încearcă din nou.";
constexpr std::string_view kRejected = "Semnătura sau versiunea actualizării este invalidă.";
constexpr std::string_view kNeedsNewerClient = "Actualizarea necesită o versiune mai nouă a aplicației Tamsko.";
constexpr std::string_view kNotVerified = "Actualizarea nu a putut fi verificată. Încearcă din nou.";
constexpr std::string_view kIncompatibleFiles = "Fișierele actualizării nu sunt compatibile cu acest client.";
constexpr std::string_view kIncompatibleMaps = "Hărțile sunt incompatibile cu acest client.";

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

// ---- The checks.

std::shared_ptr<Platform::HttpOperation> RequestManifest(const std::string& address,
                                                         std::chrono::milliseconds timeout) {
  Platform::HttpRequest request;
  request.url = address + std::string(PatchContent::ManifestFile);
  request.timeout = timeout;
  // One byte past the cap, so that the size rule rejects a longer manifest rather than the transfer.
  request.maxResponseBytes = static_cast<size_t>(PatchContent::MaxManifestBytes) + 1;
  request.oversized = Platform::OversizedBody::Truncate;
  return Platform::Runtime::Current().Get<Platform::HttpClient>().Send(std::move(request));
}

// Plain decimal digits that fit; anything else was not written by a check and is ignored.
std::optional<int64_t> StoredRevision(const std::string& key) {
  const std::optional<std::string> text = Platform::Runtime::Current().Get<Platform::Preferences>().GetString(key);
  if (!text || text->empty() || !std::ranges::all_of(*text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (failure != std::errc{} || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// A pack this check mounted: unmounted with its assets when the check does not hand it over.
class OwnMount {
 public:
  explicit OwnMount(std::shared_ptr<Platform::AssetPack> pack) : pack_(std::move(pack)) {}
  ~OwnMount() { Unmount(); }
  OwnMount(const OwnMount&) = delete;
  OwnMount& operator=(const OwnMount&) = delete;

  Platform::AssetPack* operator->() const { return pack_.get(); }
  Platform::AssetPack& operator*() const { return *pack_; }
  explicit operator bool() const { return static_cast<bool>(pack_); }
  void Unmount() {
    if (pack_) pack_->Unload(true);
    pack_.reset();
  }
  std::shared_ptr<Platform::AssetPack> Release() { return std::move(pack_); }

 private:
  std::shared_ptr<Platform::AssetPack> pack_;
};

using Finish = CallOnce<std::optional<std::string>>;

// The new core and world packs, mounted only when both are this client's.
Routine MountPacks(const std::vector<fs::path>& paths, Finish& finish, std::shared_ptr<Platform::AssetPack>& core,
                   std::shared_ptr<Platform::AssetPack>& world) {
  auto& packs = Platform::Runtime::Current().Get<Platform::AssetPacks>();
  PatchContent::Reset();
  const std::shared_ptr<Platform::PackLoad> coreLoad = packs.MountFileAsync(paths[0]);
  co_await coreLoad;
  OwnMount coreMount(coreLoad->Pack());
  if (!coreMount || !coreMount->Contains(PatchContent::CoreCatalog)) {
    coreMount.Unmount();
    finish(GameText::T(kIncompatibleFiles));
    co_return;
  }
  const std::shared_ptr<Platform::PackLoad> worldLoad = packs.MountFileAsync(paths[1]);
  co_await worldLoad;
  OwnMount worldMount(worldLoad->Pack());
  if (!worldMount || !PatchContent::HoldsScene(*worldMount, PatchContent::FirstMap)) {
    worldMount.Unmount();
    coreMount.Unmount();
    PatchContent::Reset();
    finish(GameText::T(kIncompatibleMaps));
    co_return;
  }
  core = coreMount.Release();
  world = worldMount.Release();
}

bool MountedMatch(const PatchContent::Manifest& fresh) {
  const std::optional<PatchContent::Manifest>& mounted = PatchContent::MountedManifest();
  return PatchContent::Core() && PatchContent::World() && mounted && mounted->core.sha256 == fresh.core.sha256 &&
         mounted->world.sha256 == fresh.world.sha256;
}

// The hand-over: the checked content becomes the mounted state, and its revision is remembered.
void Accept(const PatchContent::Manifest& manifest, const std::string& address, const std::string& key,
            std::shared_ptr<Platform::AssetPack> core, std::shared_ptr<Platform::AssetPack> world) {
  PatchContent::Adopt(PatchContent::CheckedContent{manifest, address, std::move(core), std::move(world)});
  auto& preferences = Platform::Runtime::Current().Get<Platform::Preferences>();
  preferences.SetString(key, std::to_string(manifest.revision));
  // A save that fails has logged its own warning; the content is ready all the same.
  preferences.Save();
  PatchContent::TrimCache(manifest);
  Platform::Log::Info(fmt::format("TAMSK_PATCH ready revision={}", manifest.revision));
}

Routine CheckSteps(const std::string& host, const PatchCallbacks::Report& report, Finish& finish,
                   const PatchCallbacks::Background& background, const PatchContent::ClientUpdate& clientUpdate,
                   const PatchCallbacks::Progress& progress) {
  if (PatchContent::Checked(host)) {
    finish(std::nullopt);
    co_return;
  }
  const std::optional<std::string> address = PatchContent::PatchAddress(host);
  if (!address) {
    finish(GameText::T(PatchContent::InvalidAddressText));
    co_return;
  }
  PatchCallbacks::Notify(report, GameText::T(kChecking));
  std::shared_ptr<Platform::HttpOperation> request = RequestManifest(*address, PatchContent::CheckTimeout);
  co_await request;
  if (!PatchCallbacks::Succeeded(request->Response(), "manifest request failed")) {
    finish(GameText::T(kNotResponding));
    co_return;
  }
  const std::optional<PatchContent::Manifest> manifest = PatchContent::TryManifest(request->Response().Bytes());
  request.reset();
  const std::string key = PatchContent::RevisionKey(host);
  const std::optional<int64_t> stored = StoredRevision(key);
  if (!manifest || (stored && *stored > manifest->revision)) {
    finish(GameText::T(kRejected));
    co_return;
  }
  const bool required = AndroidClientUpdate::Required(manifest->apk);
  if (required && clientUpdate) {
    finish.Spend();
    clientUpdate(*address, *manifest->apk);
    co_return;
  }
  if (manifest->minClient > PatchContent::ClientLevel || required) {
    finish(GameText::T(kNeedsNewerClient));
    co_return;
  }

  std::optional<std::vector<fs::path>> paths;
  std::vector<PatchContent::Pack> packs{manifest->core, manifest->world};
  PatchContent::PacksDone got = [&paths](std::optional<std::vector<fs::path>> verified) {
    paths = std::move(verified);
  };
  co_await PatchContent::GetPacks(*address, std::move(packs), std::nullopt, report, std::move(got), background,
                                  progress);
  if (!paths) {
    finish(GameText::T(kNotVerified));
    co_return;
  }

  std::shared_ptr<Platform::AssetPack> core;
  std::shared_ptr<Platform::AssetPack> world;
  if (MountedMatch(*manifest)) {
    core = PatchContent::Core();
    world = PatchContent::World();
  } else {
    co_await MountPacks(*paths, finish, core, world);
    if (finish.Called()) co_return;
  }
  Accept(*manifest, *address, key, std::move(core), std::move(world));
  finish(std::nullopt);
}

Routine UpdateSteps(CallOnce<PatchContent::Update>& finish) {
  using Update = PatchContent::Update;
  if (!PatchContent::MountedManifest() || PatchContent::Origin().empty()) {
    finish(Update::None);
    co_return;
  }
  const std::shared_ptr<Platform::HttpOperation> request =
      RequestManifest(PatchContent::Origin(), PatchContent::UpdateTimeout);
  co_await request;
  if (!PatchCallbacks::Succeeded(request->Response(), "manifest request failed")) {
    finish(Update::None);
    co_return;
  }
  const std::optional<PatchContent::Manifest> fresh = PatchContent::TryManifest(request->Response().Bytes());
  // Read after the wait: the content may have been reset meanwhile.
  const std::optional<PatchContent::Manifest>& mounted = PatchContent::MountedManifest();
  if (!fresh || !mounted || mounted->revision >= fresh->revision) {
    finish(Update::None);
  } else if (fresh->minClient > PatchContent::ClientLevel || AndroidClientUpdate::Required(fresh->apk)) {
    finish(Update::Client);
  } else if (fresh->core.sha256 != mounted->core.sha256 || fresh->world.sha256 != mounted->world.sha256 ||
             fresh->premium.sha256 != mounted->premium.sha256) {
    finish(Update::Content);
  } else {
    finish(Update::None);
  }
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

std::optional<std::string> PatchContent::PatchAddress(std::string_view host) {
  if (!HostName::Valid(host)) return std::nullopt;
  return fmt::format("https://{}{}", HostName::ForUri(host), Endpoint);
}

std::string PatchContent::RevisionKey(std::string_view host) {
  return fmt::format("{}{}", RevisionKeyPrefix, HostName::Normalized(host));
}

Routine PatchContent::Check(std::string host, PatchCallbacks::Report report, PatchCallbacks::Done done,
                            PatchCallbacks::Background background, ClientUpdate clientUpdate,
                            PatchCallbacks::Progress progress) {
  Finish finish(std::move(done));
  std::exception_ptr unexpected;
  try {
    co_await CheckSteps(host, report, finish, background, clientUpdate, progress);
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected) {
    PatchCallbacks::Warn("manifest check failed", unexpected);
    finish(GameText::T(kNotVerified));
  }
}

Routine PatchContent::CheckForUpdate(UpdateDone done) {
  CallOnce<Update> finish(std::move(done));
  std::exception_ptr unexpected;
  try {
    co_await UpdateSteps(finish);
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected) {
    PatchCallbacks::Warn("update check failed", unexpected);
    finish(Update::None);
  }
}

}  // namespace Kelvox::Network
