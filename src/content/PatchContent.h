#pragma once
// The process-wide content service: what is mounted (the checked manifest, its patch address, the core, world
// and premium packs), asset lookup by name over it, and the on-disk cache of downloaded packs. Static, main thread
// only, except the cache checks that say they may run on a worker.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/AndroidClientUpdate.h"
#include "content/PatchCallbacks.h"

#include "platform/assets/AssetPack.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/AssetSource.h"
#include "platform/assets/PackLoad.h"
#include "platform/core/SeekableStream.h"
#include "platform/core/SecretBytes.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Routine.h"

namespace Kelvox::Network {

class PatchContent {
 public:
  static constexpr int32_t Format = 2;
  static constexpr int32_t MaxManifestBytes = 65536;
  static constexpr int64_t MaxPackBytes = 3221225472;
  static constexpr std::string_view Endpoint = "/api/patch/android/v2/";
  static constexpr std::string_view CacheFolder = "tamsko-patch";
  static constexpr std::string_view PackExtension = ".pack";
  static constexpr std::string_view PartExtension = ".part";
  // Files are hashed in blocks of this size, so a pack of gigabytes never sits in memory.
  static constexpr size_t HashBlockBytes = 262144;
  static constexpr size_t HashLength = 64;

  // One pack as a manifest names it: the SHA-256 and size of the file as stored, and the size of the usable pack
  // (larger than the stored size only for the encrypted premium pack).
  struct Pack {
    std::string sha256{};
    int64_t bytes = 0;
    int64_t plainBytes = 0;
    bool operator==(const Pack&) const = default;
  };

  // A verified patch manifest.
  struct Manifest {
    int32_t format = 0;
    int32_t minClient = 0;
    int64_t revision = 0;
    Pack core{};
    Pack world{};
    Pack premium{};
    // A mandatory client package; none when "apk" is absent or null.
    std::optional<AndroidClientUpdate::Release> apk{};
    bool operator==(const Manifest&) const = default;
  };

  // What a successful manifest check hands over: the manifest, the patch address it came from ("https://" +
  // host + Endpoint) and its core and world packs, both mounted.
  struct CheckedContent {
    Manifest manifest{};
    std::string origin{};
    std::shared_ptr<Platform::AssetPack> core{};
    std::shared_ptr<Platform::AssetPack> world{};
  };

  using Progress = std::function<void(int64_t bytesHashed)>;

  PatchContent() = delete;

  // The premium pack, then the core pack, then the built-in resources. The first pack that holds the name
  // answers, so an entry of another type there gives null. Null, without a log line, for a missing name.
  template <class T>
  static Platform::AssetRef<T> Load(std::string_view name) {
    Platform::AssetSource* source = SourceFor(name);
    return source != nullptr ? source->Load<T>(name) : Platform::AssetRef<T>{};
  }

  // Called after every successful manifest check, in subscription order, from a snapshot of the subscribers.
  // Subscribing and dropping the handle are safe from any thread; a handle dropped during a raise is not called
  // later in it; a subscriber that throws is logged and the others still run.
  [[nodiscard]] static Platform::Subscription ContentChanged(std::function<void()> subscriber);

  // Patching exists only on Android.
  static bool Enabled();
  // Whether the mounted world pack holds a scene of that file name (without extension), ASCII case ignored.
  static bool IsWorldScene(std::string_view name);
  static bool HoldsScene(const Platform::AssetPack& pack, std::string_view name);
  // Whether a manifest from `host` is mounted. Hosts compare ignoring ASCII case, IPv6 brackets stripped.
  static bool Checked(std::string_view host);

  // Unmounts the premium pack with its assets and disposes its stream; a premium mount still in flight is
  // unmounted and its stream disposed when it completes, never before.
  static void EndSession();
  // EndSession, then unmounts the world and the core pack with their assets and forgets the manifest. Does not
  // raise ContentChanged.
  static void Reset();

  // The mounted state, for the manifest check, the premium mount and tests.
  static const std::optional<Manifest>& MountedManifest();
  static const std::string& Origin();
  static const std::shared_ptr<Platform::AssetPack>& Core();
  static const std::shared_ptr<Platform::AssetPack>& World();
  static const std::shared_ptr<Platform::AssetPack>& Premium();
  static const std::shared_ptr<Platform::SeekableStream>& PremiumStream();
  static const std::shared_ptr<Platform::PackLoad>& PremiumLoad();

  // The manifest check's hand-over: makes `content` the mounted state and raises ContentChanged. Packs that are
  // not the ones handed over are unmounted first (with the premium session, which belonged to the old manifest);
  // the same packs stay mounted, premium included. Error(Argument), with nothing changed, when a pack is missing
  // or unmounted or the origin names no host.
  static void Adopt(CheckedContent content);
  // The premium mount's two steps: takes ownership of the decrypting stream and starts mounting from it (ending
  // any earlier premium session first), then, once the mount is done, takes its pack as the premium pack. Finish
  // returns that pack, or null when nothing mounted or the session ended meanwhile (EndSession then owns the
  // clean-up). Error(InvalidOperation) without a mounted manifest, or for a mount that is not done.
  static std::shared_ptr<Platform::PackLoad> StartPremiumMount(std::shared_ptr<Platform::SeekableStream> stream);
  static std::shared_ptr<Platform::AssetPack> FinishPremiumMount(const std::shared_ptr<Platform::PackLoad>& load);
  // A mount whose routine stopped before it took the pack: the pack is unmounted with its assets, and `stream`
  // disposed, once the mount completes (at the next completions when it already has).
  static void AbandonMount(std::shared_ptr<Platform::PackLoad> load,
                           std::shared_ptr<Platform::SeekableStream> stream = nullptr);

  // The pack cache: the persistent data folder joined with CacheFolder.
  static std::filesystem::path CacheRoot();
  // Exactly 64 characters of "0"-"9" and "a"-"f".
  static bool ValidHash(std::string_view hash);
  // The file's size, then its SHA-256, against the expected ones (hash compared ignoring case). No file, or
  // another size, is false without hashing. With `progress`, it is told the bytes hashed so far after each
  // block. Read errors are Error(Io) for the caller. May run on a worker.
  static bool ValidFile(const std::filesystem::path& path, std::string_view hash, int64_t length,
                        const Progress& progress = {});
  // Makes sure a verified copy of `pack` is at `path`: keeps a valid one, else deletes it and promotes a valid
  // path + PartExtension. Delete and move errors are Error(Io) or Error(AccessDenied). May run on a worker.
  static bool RestoreVerifiedFile(const std::filesystem::path& path, const Pack& pack,
                                  const Progress& progress = {});
  // Deletes cached packs named by a well-formed hash that `current` no longer names; other files stay.
  static void TrimCache(const Manifest& current);
  // Runs `action`; an Io or AccessDenied error (a file-system error included) becomes false and one warning.
  static bool CacheOperation(const std::function<void()>& action);

  // ---- The signed manifest (PatchContent.Verify.cpp) and the update checks (PatchContent.Manifest.cpp); the pack
  // ---- download and its verification (PatchContent.Download.cpp); the premium pack (PatchContent.Premium.cpp).

  // This client's content level, which a manifest's "minClient" may not exceed.
  static constexpr int32_t ClientLevel = 2;
  static constexpr std::string_view ManifestFile = "manifest.json";
  static constexpr std::string_view TrustResource = "TamskoPatchTrust";
  static constexpr std::string_view RevisionKeyPrefix = "Tamsko.PatchRevision.";
  // What a core pack and a world pack must hold to be this client's.
  static constexpr std::string_view CoreCatalog = "KelvoxPremium/catalog";
  static constexpr std::string_view FirstMap = "kelvox_map_a1";
  static constexpr std::string_view PublicFolder = "public/";
  static constexpr std::string_view PremiumFolder = "premium/";
  static constexpr std::chrono::milliseconds CheckTimeout{15000};
  static constexpr std::chrono::milliseconds UpdateTimeout{12000};
  static constexpr std::string_view AuthorizeFile = "authorize";
  static constexpr std::chrono::milliseconds AuthorizeTimeout{15000};
  // A longer authorisation answer counts as none.
  static constexpr size_t MaxPermitBytes = 65536;
  // What a check or a premium load of a host that breaks the host-name rule answers.
  static constexpr std::string_view InvalidAddressText = "Adresa serverului pentru actualizări este invalidă.";

  enum class Update : int32_t { None = 0, Content = 1, Client = 2 };

  // The client package a check hands over, with the patch address it came from.
  using ClientUpdate = std::function<void(std::string patchAddress, AndroidClientUpdate::Release release)>;
  using UpdateDone = std::function<void(Update)>;
  // Cache paths of verified packs in the order of the records, or none.
  using PacksDone = std::function<void(std::optional<std::vector<std::filesystem::path>>)>;
  // Per pack, whether a verified copy is there; none when a pass failed as a whole.
  using VerifyDone = std::function<void(std::optional<std::vector<bool>>)>;

  // Applies every rule of the envelope, the signature against the built-in trust key and the payload's shape.
  // Error(InvalidData) naming the failed rule ("Manifest size", "Patch trust missing", "Manifest signature",
  // "Manifest APK shape", "Manifest shape"); Error(Format) for text that is not UTF-8 or Base64; Error(Json) for
  // JSON that does not parse, or a member of the wrong kind, with a fraction or out of its field's range.
  static Manifest VerifyManifest(std::span<const uint8_t> body);
  // VerifyManifest, with a rejection turned into none and the warning "TAMSK_PATCH manifest rejected: " + kind.
  static std::optional<Manifest> TryManifest(std::span<const uint8_t> body);
  // 1 ≤ bytes ≤ MaxPackBytes and a well-formed hash.
  static bool ValidPack(const Pack& pack);
  // "https://" + the host as a URI writes it + Endpoint; none when the host breaks the host-name rule.
  static std::optional<std::string> PatchAddress(std::string_view host);
  // The preference holding the revision last accepted from `host`.
  static std::string RevisionKey(std::string_view host);

  // Brings the content of `host` up to date: fetches and checks the manifest, hands a required client package
  // to `clientUpdate` (done is then never called) or fails without one, gets, mounts or keeps the core and world
  // packs, and raises ContentChanged. Done is called once on every other path; stopping the routine calls nothing.
  static Platform::Routine Check(std::string host, PatchCallbacks::Report report, PatchCallbacks::Done done,
                                 PatchCallbacks::Background background, ClientUpdate clientUpdate,
                                 PatchCallbacks::Progress progress);
  // Whether the mounted manifest's origin has something newer; None on every failure. Changes nothing.
  static Platform::Routine CheckForUpdate(UpdateDone done);
  // Verified cache paths of `packs`, downloading only what is missing: from "premium/" with the bearer `token`,
  // else from "public/".
  static Platform::Routine GetPacks(std::string patchAddress, std::vector<Pack> packs,
                                    std::optional<Platform::SecretBytes> token, PatchCallbacks::Report report,
                                    PacksDone done, PatchCallbacks::Background background,
                                    PatchCallbacks::Progress progress);
  // After a check of `host`: authorises the account at its patch server, downloads the encrypted premium pack with
  // the bearer token that gives, and mounts it through the key that comes with it; `login` and `password` are
  // wiped once the request holds them. Done is called once on every path (nothing on success); stopping the
  // routine calls nothing and leaves a mount in flight to EndSession.
  static Platform::Routine LoadPremium(std::string host, Platform::SecretBytes login, Platform::SecretBytes password,
                                       PatchCallbacks::Report report, PatchCallbacks::Done done,
                                       PatchCallbacks::Background background, PatchCallbacks::Progress progress);
  // Checks the packs at `paths` on a worker, showing "status N%". Without `cached` it answers which are there (a
  // verified ".part" is promoted); with it, packs marked true are skipped and any bad one fails the pass.
  static Platform::Routine VerifyPacks(std::vector<std::filesystem::path> paths, std::vector<Pack> packs,
                                       std::optional<std::vector<bool>> cached, std::string status,
                                       PatchCallbacks::Report report, VerifyDone done,
                                       PatchCallbacks::Progress progress);

  // ---- End of the manifest and download block.

  // Tests only: Reset, and forget clean-ups still waiting on mounts of a runtime that is gone.
  static void ResetForTests();

 private:
  static Platform::AssetSource* SourceFor(std::string_view name);
};

}  // namespace Kelvox::Network
