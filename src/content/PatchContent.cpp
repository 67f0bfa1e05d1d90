/*
 * Keeps one process-wide record of the mounted packs and their manifest, and decides which of them
 * answers an asset name. Adopt installs a checked manifest with its core and world packs and then
 * emits the change signal. StartPremiumMount needs that manifest and begins a premium session, and
 * FinishPremiumMount moves the finished pack into the record. EndSession drops the premium part
 * alone, Reset the rest as well, and a load still in flight goes to AbandonMount, which cleans up
 * when it completes.
 */
#include "content/PatchContent.h"

#include <cstdint>
#include <map>

#include "content/PatchTravelContent.h"
#include "platform/app/Application.h"
#include "platform/assets/AssetNames.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/core/Error.h"
#include "platform/core/Signal.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

using Platform::AssetPack;
using Platform::Error;
using Platform::ErrorKind;
using Platform::PackLoad;
using Platform::Runtime;
using Platform::SeekableStream;
using Platform::Subscription;

constexpr std::string_view kSchemeSeparator = "://";
constexpr std::string_view kSecureScheme = "https";

// premiumLoad is set only between StartPremiumMount and FinishPremiumMount or EndSession, while
// premiumStream stays set after the pack is taken, until the session ends.
struct MountedState {
  std::optional<PatchContent::Manifest> manifest{};
  std::string origin{};
  std::shared_ptr<AssetPack> core{};
  std::shared_ptr<AssetPack> world{};
  std::shared_ptr<AssetPack> premium{};
  std::shared_ptr<SeekableStream> premiumStream{};
  std::shared_ptr<PackLoad> premiumLoad{};
  // Clean-ups of premium mounts that were still in flight when their session ended, by a running number.
  std::map<uint64_t, Subscription> teardowns{};
  uint64_t nextTeardown = 0;
};

// Built on the first call, so code running during another unit's static initialisation finds it
// constructed.
MountedState& State() {
  static MountedState state;
  return state;
}

Platform::Signal<>& Changed() {
  static Platform::Signal<> signal;
  return signal;
}

// World travel, below this library, reads its map catalog and the world pack's scenes through this loader from
// start-up on: every program linking the loader links this unit.
[[maybe_unused]] const bool travelContentRegistered = (PatchTravelContent::Register(), true);

// Takes the slot by reference, so the record never keeps a pointer to a pack unloaded here; an
// empty slot is left as it is.
void Unmount(std::shared_ptr<AssetPack>& pack) {
  if (pack) pack->Unload(true);
  pack.reset();
}

// The host part of an absolute URI: between "://" and the path, without user information or port, and without
// the brackets of an IPv6 literal.
std::string_view HostOf(std::string_view uri) {
  const size_t scheme = uri.find(kSchemeSeparator);
  if (scheme == std::string_view::npos) return {};
  std::string_view authority = uri.substr(scheme + kSchemeSeparator.size());
  // The path is cut off before the search for "@", so an "@" in a path or query is not taken for
  // the end of user information.
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  // Brackets are handled before the cut at ":", because an IPv6 literal contains colons itself:
  // "[::1]:443" gives "::1". An unclosed bracket gives an empty host, which IsSecureOrigin
  // refuses.
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    return close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
  }
  return authority.substr(0, authority.find(':'));
}

std::string_view WithoutBrackets(std::string_view host) {
  // The size is tested first because front() and back() are undefined on an empty view.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

bool IsSecureOrigin(std::string_view origin) {
  const size_t scheme = origin.find(kSchemeSeparator);
  return scheme != std::string_view::npos &&
         Platform::AssetNames::EqualsIgnoreAsciiCase(origin.substr(0, scheme), kSecureScheme) &&
         !HostOf(origin).empty();
}

bool IsMounted(const std::shared_ptr<AssetPack>& pack) { return pack && pack->Mounted(); }

}  // namespace

// The pointer is borrowed from the record, so it must not be kept across EndSession, Reset or
// Adopt. Without a runtime the mounted packs still answer, and only the built-in fallback becomes
// null.
Platform::AssetSource* PatchContent::SourceFor(std::string_view name) {
  const MountedState& state = State();
  if (state.premium && state.premium->Contains(name)) return state.premium.get();
  if (state.core && state.core->Contains(name)) return state.core.get();
  if (!Runtime::Exists()) return nullptr;
  return &Runtime::Current().Get<Platform::BuiltinResources>();
}

Subscription PatchContent::ContentChanged(std::function<void()> subscriber) {
  return Changed().Connect(std::move(subscriber));
}

bool PatchContent::Enabled() {
  return Runtime::Exists() &&
         Runtime::Current().Get<Platform::Application>().Platform() == Platform::PlatformKind::Android;
}

bool PatchContent::HoldsScene(const AssetPack& pack, std::string_view name) {
  for (const std::string& path : pack.ScenePaths()) {
    if (Platform::AssetNames::EqualsIgnoreAsciiCase(Platform::AssetNames::FileStem(path), name)) return true;
  }
  return false;
}

bool PatchContent::IsWorldScene(std::string_view name) {
  const std::shared_ptr<AssetPack>& world = State().world;
  return world && HoldsScene(*world, name);
}

bool PatchContent::Checked(std::string_view host) {
  const MountedState& state = State();
  if (!state.manifest) return false;
  // HostOf already strips the brackets from the stored origin, so the wanted host has to lose its
  // own before the two can match.
  const std::string_view wanted = WithoutBrackets(host);
  return !wanted.empty() && Platform::AssetNames::EqualsIgnoreAsciiCase(HostOf(state.origin), wanted);
}

void PatchContent::EndSession() {
  MountedState& state = State();
  // The pack goes before the stream it was mounted from. A pending load passes its stream to
  // AbandonMount, otherwise the stream is disposed here; a second call finds empty slots and does
  // nothing.
  Unmount(state.premium);
  if (state.premiumLoad) {
    AbandonMount(state.premiumLoad, state.premiumStream);
  } else if (state.premiumStream) {
    state.premiumStream->Dispose();
  }
  state.premiumLoad.reset();
  state.premiumStream.reset();
}

// The stream stays open until the mount that reads it has completed and its pack is unmounted.
void PatchContent::AbandonMount(std::shared_ptr<PackLoad> load, std::shared_ptr<SeekableStream> stream) {
  MountedState& state = State();
  // The callback erases its own entry by this number, so several abandoned mounts can wait side by
  // side. The captured shared pointers keep load and stream alive until then.
  const uint64_t id = state.nextTeardown++;
  Subscription hook = load->OnCompleted([load, stream, id] {
    if (const std::shared_ptr<AssetPack>& pack = load->Pack()) pack->Unload(true);
    if (stream) stream->Dispose();
    State().teardowns.erase(id);
  });
  state.teardowns.emplace(id, std::move(hook));
}

// Entries in teardowns stay, so a mount abandoned here is still cleaned up when it completes.
void PatchContent::Reset() {
  EndSession();
  MountedState& state = State();
  Unmount(state.world);
  Unmount(state.core);
  state.manifest.reset();
  state.origin.clear();
}

void PatchContent::ResetForTests() {
  Reset();
  State().teardowns.clear();
}

// These accessors return references to the live record, which change with the next Adopt or
// EndSession; copy the pointer to hold on to a pack.
const std::optional<PatchContent::Manifest>& PatchContent::MountedManifest() { return State().manifest; }
const std::string& PatchContent::Origin() { return State().origin; }
const std::shared_ptr<AssetPack>& PatchContent::Core() { return State().core; }
const std::shared_ptr<AssetPack>& PatchContent::World() { return State().world; }
const std::shared_ptr<AssetPack>& PatchContent::Premium() { return State().premium; }
const std::shared_ptr<SeekableStream>& PatchContent::PremiumStream() { return State().premiumStream; }
const std::shared_ptr<PackLoad>& PatchContent::PremiumLoad() { return State().premiumLoad; }

void PatchContent::Adopt(CheckedContent content) {
  // Both checks run before the first write, so a refused hand-over leaves the record untouched.
  if (!IsMounted(content.core) || !IsMounted(content.world)) {
    throw Error(ErrorKind::Argument, "Checked content needs a mounted core and world pack.");
  }
  if (!IsSecureOrigin(content.origin)) {
    throw Error(ErrorKind::Argument, "Checked content needs an https patch address with a host.");
  }
  MountedState& state = State();
  if (state.core != content.core || state.world != content.world) {
    EndSession();
    // Each old pack is compared with both new ones, so a pack that only changes slot is not
    // unloaded just before it is stored again. With a new world and the same core, only the old
    // world is unmounted.
    if (state.world != content.world && state.world != content.core) Unmount(state.world);
    if (state.core != content.core && state.core != content.world) Unmount(state.core);
  }
  state.core = std::move(content.core);
  state.world = std::move(content.world);
  state.manifest = std::move(content.manifest);
  state.origin = std::move(content.origin);
  // Emitted last, so subscribers already see the new packs and manifest; it is raised even when
  // the packs are unchanged.
  Changed().Emit();
}

std::shared_ptr<PackLoad> PatchContent::StartPremiumMount(std::shared_ptr<SeekableStream> stream) {
  if (!State().manifest) throw Error(ErrorKind::InvalidOperation, "The premium pack needs a checked manifest.");
  if (!stream) throw Error(ErrorKind::Argument, "The premium pack needs a stream.");
  // Comes after both checks, so a refused call leaves the running session alone.
  EndSession();
  MountedState& state = State();
  // Stored before the mount starts, so EndSession can dispose the stream even if starting the
  // mount throws.
  state.premiumStream = stream;
  state.premiumLoad = Runtime::Current().Get<Platform::AssetPacks>().MountStreamAsync(std::move(stream));
  return state.premiumLoad;
}

std::shared_ptr<AssetPack> PatchContent::FinishPremiumMount(const std::shared_ptr<PackLoad>& load) {
  if (!load || !load->IsDone()) throw Error(ErrorKind::InvalidOperation, "The premium mount is not done.");
  MountedState& state = State();
  // A different load means that EndSession or a newer StartPremiumMount has already handed this
  // one to AbandonMount, so its pack must not be taken here.
  if (load != state.premiumLoad) return nullptr;
  state.premiumLoad.reset();
  state.premium = load->Pack();
  return state.premium;
}

}  // namespace Kelvox::Network
