// The patch manifest checks of PatchContent: the full one that brings the content of a host up to date, and the
// light periodic one. Reading the signed manifest itself is PatchContent.Verify.cpp.

#include "content/PatchContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <utility>

#include "content/CallOnce.h"
#include "content/GameText.h"
#include "content/HostName.h"
#include "platform/assets/AssetPacks.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Platform::Routine;

// Each text here passes through GameText::T where it is used. kNotVerified serves two cases: packs
// that GetPacks did not deliver, and an unexpected exception caught in Check.
constexpr std::string_view kChecking = "Se verifică actualizările…";
constexpr std::string_view kNotResponding = "Serverul de actualizări nu răspunde. Încearcă din nou.";
constexpr std::string_view kRejected = "Semnătura sau versiunea actualizării este invalidă.";
constexpr std::string_view kNeedsNewerClient = "Actualizarea necesită o versiune mai nouă a aplicației Tamsko.";
constexpr std::string_view kNotVerified = "Actualizarea nu a putut fi verificată. Încearcă din nou.";
constexpr std::string_view kIncompatibleFiles = "Fișierele actualizării nu sunt compatibile cu acest client.";
constexpr std::string_view kIncompatibleMaps = "Hărțile sunt incompatibile cu acest client.";

// ---- The checks.

std::shared_ptr<Platform::HttpOperation> RequestManifest(const std::string& address,
                                                         std::chrono::milliseconds timeout) {
  Platform::HttpRequest request;
  // The file name is joined on without a separator, so the address must already end where a name
  // can follow. Both callers pass a base address: PatchAddress for a host, or Origin.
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
  // The empty test is needed because all_of is true for an empty string. The digit test also keeps
  // out a minus sign, which from_chars would accept.
  if (!text || text->empty() || !std::ranges::all_of(*text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  int64_t value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  // Digits alone can still overflow: 9223372036854775808 is one past the largest int64_t, so it
  // reads as no stored revision.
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

  // Neither this nor operator* tests for null, so check the mount with operator bool first, as
  // MountPacks does.
  Platform::AssetPack* operator->() const { return pack_.get(); }
  Platform::AssetPack& operator*() const { return *pack_; }
  explicit operator bool() const { return static_cast<bool>(pack_); }
  // The pointer is cleared after the unload, so an explicit call followed by the destructor
  // unloads the pack once.
  void Unmount() {
    if (pack_) pack_->Unload(true);
    pack_.reset();
  }
  // Moving out leaves pack_ empty, so the destructor then has nothing to unload and the pack stays
  // mounted for its new owner.
  std::shared_ptr<Platform::AssetPack> Release() { return std::move(pack_); }

 private:
  std::shared_ptr<Platform::AssetPack> pack_;
};

// A mount this check waits for. When the check stops before it has taken the pack, the pack is unmounted once
// the mount completes, so a stopped check leaves nothing mounted.
class AwaitedMount {
 public:
  explicit AwaitedMount(std::shared_ptr<Platform::PackLoad> load) : load_(std::move(load)) {}
  ~AwaitedMount() {
    if (load_) PatchContent::AbandonMount(std::move(load_));
  }
  AwaitedMount(const AwaitedMount&) = delete;
  AwaitedMount& operator=(const AwaitedMount&) = delete;

  const std::shared_ptr<Platform::PackLoad>& Load() const { return load_; }
  // The completed mount's pack (null when it failed), now owned by the caller.
  std::shared_ptr<Platform::AssetPack> Take() { return std::exchange(load_, nullptr)->Pack(); }

 private:
  // Null once Take has run, which tells the destructor there is nothing to abandon. Take is
  // therefore good for one call, after the load has been awaited.
  std::shared_ptr<Platform::PackLoad> load_;
};

using Finish = CallOnce<std::optional<std::string>>;

// The new core and world packs, mounted only when both are this client's.
Routine MountPacks(const std::vector<fs::path>& paths, Finish& finish, std::shared_ptr<Platform::AssetPack>& core,
                   std::shared_ptr<Platform::AssetPack>& world) {
  auto& packs = Platform::Runtime::Current().Get<Platform::AssetPacks>();
  // CheckSteps comes here only when the mounted packs differ from the manifest, so a check that
  // finds its packs already mounted does not reach this reset.
  PatchContent::Reset();
  // Index 0 is core and index 1 is world, the order in which CheckSteps lists the packs for
  // GetPacks. Change both places together.
  AwaitedMount coreLoad(packs.MountFileAsync(paths[0]));
  co_await coreLoad.Load();
  OwnMount coreMount(coreLoad.Take());
  if (!coreMount || !coreMount->Contains(PatchContent::CoreCatalog)) {
    // Unmounting before finish, rather than leaving it to the destructor, means the caller's
    // callback runs with the rejected pack already gone.
    coreMount.Unmount();
    finish(GameText::T(kIncompatibleFiles));
    co_return;
  }
  AwaitedMount worldLoad(packs.MountFileAsync(paths[1]));
  co_await worldLoad.Load();
  OwnMount worldMount(worldLoad.Take());
  if (!worldMount || !PatchContent::HoldsScene(*worldMount, PatchContent::FirstMap)) {
    worldMount.Unmount();
    coreMount.Unmount();
    PatchContent::Reset();
    finish(GameText::T(kIncompatibleMaps));
    co_return;
  }
  // Ownership leaves the guards only after both packs have passed. On the failure paths core and
  // world stay null and finish has been called, which is how CheckSteps tells the outcomes apart.
  core = coreMount.Release();
  world = worldMount.Release();
}

// Revision and premium hash are left out on purpose of reuse: if revision 8 changes only the
// premium pack of revision 7, this is true and core and world stay mounted.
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
  // Written as plain decimal digits, the form StoredRevision accepts. It happens only after the
  // packs are fetched and mounted, so a check that fails earlier does not raise the lowest
  // revision accepted later.
  preferences.SetString(key, std::to_string(manifest.revision));
  // A save that fails has logged its own warning; the content is ready all the same.
  preferences.Save();
  PatchContent::TrimCache(manifest);
  Platform::Log::Info(fmt::format("TAMSK_PATCH ready revision={}", manifest.revision));
}

// The reference parameters live in the frame of Check, which awaits this routine, so they stay
// valid across each wait. Every path that returns normally has used finish, by a call or by Spend.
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
  // A signed but older manifest is refused: with 12 stored, revision 11 is rejected while 12 and
  // 13 pass. With nothing readable stored, any verified revision passes.
  if (!manifest || (stored && *stored > manifest->revision)) {
    finish(GameText::T(kRejected));
    co_return;
  }
  const bool required = AndroidClientUpdate::Required(manifest->apk);
  if (required && clientUpdate) {
    // The client update takes over the outcome here, so finish is spent before the callback runs
    // and no result is reported through it.
    finish.Spend();
    clientUpdate(*address, *manifest->apk);
    co_return;
  }
  // A minClient equal to ClientLevel is still accepted. A required package also ends here when the
  // caller gave no clientUpdate callback.
  if (manifest->minClient > PatchContent::ClientLevel || required) {
    finish(GameText::T(kNeedsNewerClient));
    co_return;
  }

  std::optional<std::vector<fs::path>> paths;
  std::vector<PatchContent::Pack> packs{manifest->core, manifest->world};
  // The callback writes into a local of this routine, which is still suspended at the co_await
  // below, so the captured reference is valid. An empty result means the packs were not obtained.
  PatchContent::PacksDone got = [&paths](std::optional<std::vector<fs::path>> verified) {
    paths = std::move(verified);
  };
  // The nullopt is the bearer token: core and world are fetched without one, unlike the premium
  // pack.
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
    // MountPacks reports its own failure through finish, so a second report here would be wrong.
    // On success it leaves finish unused for the call at the end.
    if (finish.Called()) co_return;
  }
  // Adopting comes before finish, so a caller that reacts to success at once already finds the new
  // content in place.
  Accept(*manifest, *address, key, std::move(core), std::move(world));
  finish(std::nullopt);
}

// Only compares and reports: it downloads no packs, mounts nothing and stores no revision. A
// failed request or a rejected manifest gives None, the same as no update.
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
  // Only a strictly higher revision counts: with 5 mounted, a fresh 5 or 4 gives None and 6 goes
  // on to the tests below.
  if (!fresh || !mounted || mounted->revision >= fresh->revision) {
    finish(Update::None);
  } else if (fresh->minClient > PatchContent::ClientLevel || AndroidClientUpdate::Required(fresh->apk)) {
    // Tested before the hashes, because Check would not install this content on the present client
    // anyway.
    finish(Update::Client);
  } else if (fresh->core.sha256 != mounted->core.sha256 || fresh->world.sha256 != mounted->world.sha256 ||
             fresh->premium.sha256 != mounted->premium.sha256) {
    finish(Update::Content);
  } else {
    // The revision rose but all three pack hashes are the same, so there is nothing to fetch.
    finish(Update::None);
  }
}

}  // namespace

std::optional<std::string> PatchContent::PatchAddress(std::string_view host) {
  if (!HostName::Valid(host)) return std::nullopt;
  return fmt::format("https://{}{}", HostName::ForUri(host), Endpoint);
}

std::string PatchContent::RevisionKey(std::string_view host) {
  // Built from the normalized host, so spellings that normalize alike share one stored revision.
  return fmt::format("{}{}", RevisionKeyPrefix, HostName::Normalized(host));
}

// Host and callbacks are taken by value so that they live in this routine's frame while CheckSteps
// works on references to them.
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
    // CheckSteps has unwound by now, so a pack still held by its mount guards was released before
    // the caller hears of the failure.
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
    // An unexpected error is logged but reported as no update, so the periodic check does not
    // disturb the caller.
    finish(Update::None);
  }
}

}  // namespace Kelvox::Network
