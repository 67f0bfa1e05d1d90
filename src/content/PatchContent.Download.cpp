// The pack download of PatchContent: verified cache paths of a manifest's packs, checking the cache first,
// downloading only what is missing through Android's download service, and hashing every file on a worker.

#include "content/PatchContent.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "content/AndroidPatchDownload.h"
#include "content/CallOnce.h"
#include "content/GameText.h"
#include "content/HashTask.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/culture/FormatComposite.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Platform::Error;
using Platform::ErrorKind;
using Platform::Routine;

constexpr std::string_view kVerifyExisting = "Se verifică fișierele existente…";
constexpr std::string_view kVerifyDownloaded = "Se verifică fișierele descărcate…";
constexpr int64_t kWhole = 100;
// The shown percent stays below the whole until the check has really ended.
constexpr int64_t kMostBeforeEnd = 99;

using Found = std::optional<std::vector<bool>>;
using PackHash = HashTask<Found>;

// Without marks no pack counts as cached, so the first pass checks them all.
bool Marked(const Found& cached, size_t index) { return cached && (*cached)[index]; }

// Worker thread: each pack not marked is restored from the cache (a verified ".part" promoted). With marks, the
// first bad pack fails the pass as a whole.
Found CheckAll(const std::vector<fs::path>& paths, const std::vector<PatchContent::Pack>& packs, const Found& cached,
               PackHash::Shared& shared) {
  std::vector<bool> found(packs.size(), false);
  // Bytes of the unmarked packs already dealt with. With packs of 300 and 100 bytes, being 50
  // bytes into the second stores 350.
  int64_t before = 0;
  for (size_t i = 0; i < packs.size(); ++i) {
    if (Marked(cached, i)) {
      found[i] = true;
      continue;
    }
    shared.ThrowIfStopped();
    const bool verified = PatchContent::RestoreVerifiedFile(paths[i], packs[i], [&shared, before](int64_t hashed) {
      shared.ThrowIfStopped();
      // Restoring can hash two files for one pack, the second from zero again; keeping the maximum
      // stops the shown percent from falling back.
      shared.StoreMax(before + hashed);
    });
    if (cached && !verified) return std::nullopt;
    found[i] = verified;
    // Added whole even when the pack is missing and nothing was hashed, so the count still reaches
    // the total.
    before += packs[i].bytes;
    shared.StoreMax(before);
  }
  return found;
}

std::string PercentText(const std::string& status, int64_t percent) {
  return Platform::FormatComposite(GameText::Culture(), "{0} {1}%", {status, percent});
}

Routine VerifySteps(const std::vector<fs::path>& paths, const std::vector<PatchContent::Pack>& packs,
                    const Found& cached, const std::string& status, const PatchCallbacks::Report& report,
                    CallOnce<Found>& finish, const PatchCallbacks::Progress& progress) {
  // Checked before the worker starts, because CheckAll indexes all three lists with the same i.
  if (paths.size() != packs.size() || (cached && cached->size() != packs.size())) {
    throw Error(ErrorKind::Argument, "Each pack to verify needs one path and one mark.");
  }
  int64_t total = 0;
  for (size_t i = 0; i < packs.size(); ++i) {
    // Leaves out marked packs just as the worker's count does; otherwise the second pass could
    // never approach 100.
    if (!Marked(cached, i)) total += packs[i].bytes;
  }
  // With a progress callback the number goes there and the status text is sent once, below.
  // Without one the text itself is sent again with each new percent.
  const auto show = [&](int64_t percent) {
    if (progress) {
      progress(static_cast<float>(percent) / kWhole);
    } else {
      PatchCallbacks::Notify(report, PercentText(status, percent));
    }
  };

  // The worker gets its own copies of the lists, so it reads nothing from this routine's frame.
  PackHash hashing([paths, packs, cached](PackHash::Shared& shared) { return CheckAll(paths, packs, cached, shared); });
  if (progress) PatchCallbacks::Notify(report, status);
  show(0);
  int64_t shown = 0;
  while (!hashing.Ended()) {
    co_await Platform::NextFrame{};
    // Multiplied before dividing, since whole-number division would give 0 until the end: 350 of
    // 400 bytes is 35000 / 400 = 87. A total of 0, with every pack marked or no packs at all, must
    // not be divided by.
    const int64_t percent = total == 0 ? 0 : std::min(kMostBeforeEnd, hashing.Bytes() * kWhole / total);
    if (percent != shown) {
      shown = percent;
      show(percent);
    }
  }
  if (!hashing.Succeeded()) {
    PatchCallbacks::Warn("pack verification failed", hashing.Exception());
    finish(std::nullopt);
    co_return;
  }
  // No exception but no result either: a pack failed the second pass, where each one is required.
  if (!hashing.Result()) {
    finish(std::nullopt);
    co_return;
  }
  show(kWhole);
  // Leaves one frame for the full percent to be seen before the caller moves on.
  co_await Platform::NextFrame{};
  finish(hashing.Result());
}

std::string FileNameOf(const PatchContent::Pack& pack) {
  return fmt::format("{}{}", pack.sha256, PatchContent::PackExtension);
}

// Each request owns its token, so the bytes are copied explicitly for every file.
std::optional<Platform::SecretBytes> CopyOf(const std::optional<Platform::SecretBytes>& token) {
  if (!token) return std::nullopt;
  return Platform::SecretBytes(token->Data());
}

Routine GetSteps(const std::string& address, const std::vector<PatchContent::Pack>& packs,
                 const std::optional<Platform::SecretBytes>& token, const PatchCallbacks::Report& report,
                 CallOnce<std::optional<std::vector<fs::path>>>& finish, const PatchCallbacks::Background& background,
                 const PatchCallbacks::Progress& progress) {
  // Tested before the hashes become file names and request paths. The exception ends in GetPacks,
  // which reports it as a failed download.
  if (!std::ranges::all_of(packs, &PatchContent::ValidPack)) {
    throw Error(ErrorKind::Argument, "A pack to fetch needs a size and a well-formed hash.");
  }
  fs::path root;
  if (!PatchContent::CacheOperation([&root] {
        root = PatchContent::CacheRoot();
        fs::create_directories(root);
      })) {
    finish(std::nullopt);
    co_return;
  }
  std::vector<fs::path> paths;
  for (const PatchContent::Pack& pack : packs) paths.push_back(root / FileNameOf(pack));

  Found found;
  PatchContent::VerifyDone foundDone = [&found](Found result) { found = std::move(result); };
  // No marks are passed, so a missing pack is only noted as false. An empty result means that the
  // check itself broke down.
  co_await PatchContent::VerifyPacks(paths, packs, std::nullopt, GameText::T(kVerifyExisting), report,
                                     std::move(foundDone), progress);
  if (!found) {
    finish(std::nullopt);
    co_return;
  }

  // Cached packs count as done from the start: with 300 bytes cached and 100 missing, Fetch begins
  // at 300 of 400 rather than at zero.
  int64_t installed = 0;
  int64_t total = 0;
  std::vector<AndroidPatchDownload::FileRequest> requests;
  // The token decides the folder for the whole call, so one call cannot mix public and premium
  // packs.
  const std::string_view folder = token ? PatchContent::PremiumFolder : PatchContent::PublicFolder;
  for (size_t i = 0; i < packs.size(); ++i) {
    total += packs[i].bytes;
    fs::path part = paths[i];
    part += PatchContent::PartExtension;
    if ((*found)[i]) {
      Platform::Log::Info(fmt::format("TAMSK_PATCH cache hit {}", FileNameOf(packs[i])));
      installed += packs[i].bytes;
      AndroidPatchDownload::ForgetFinished(part);
      continue;
    }
    requests.push_back(AndroidPatchDownload::FileRequest{fmt::format("{}{}{}", address, folder, FileNameOf(packs[i])),
                                                         std::move(part), CopyOf(token), packs[i].bytes, false});
  }
  // Everything was in the cache and verified, so neither a download nor a second check is needed.
  if (requests.empty()) {
    finish(std::move(paths));
    co_return;
  }

  bool fetched = false;
  AndroidPatchDownload::Finished fetchDone = [&fetched](bool succeeded) { fetched = succeeded; };
  co_await AndroidPatchDownload::Fetch(std::move(requests), installed, total, report, background, std::move(fetchDone),
                                       nullptr, progress);
  if (!fetched) {
    finish(std::nullopt);
    co_return;
  }

  Found verified;
  PatchContent::VerifyDone verifiedDone = [&verified](Found result) { verified = std::move(result); };
  // Packs found earlier are passed as marks and not hashed again. The others are still ".part"
  // files; this pass verifies them and renames them to the paths returned below.
  co_await PatchContent::VerifyPacks(paths, packs, found, GameText::T(kVerifyDownloaded), report,
                                     std::move(verifiedDone), progress);
  if (!verified) {
    finish(std::nullopt);
    co_return;
  }
  // Logged only after the second check, so a pack reported as installed has passed its hash.
  for (size_t i = 0; i < packs.size(); ++i) {
    if (!(*found)[i]) Platform::Log::Info(fmt::format("TAMSK_PATCH installed {}", FileNameOf(packs[i])));
  }
  // One path for each pack, in the order given; a partial list is never handed out.
  finish(std::move(paths));
}

}  // namespace

Routine PatchContent::GetPacks(std::string patchAddress, std::vector<Pack> packs,
                               std::optional<Platform::SecretBytes> token, PatchCallbacks::Report report,
                               PacksDone done, PatchCallbacks::Background background,
                               PatchCallbacks::Progress progress) {
  // The steps and the failure branch below share this one finish, so an exception also produces an
  // answer for the caller. The parameters are taken by value because they must survive the awaits;
  // the steps only refer to them.
  CallOnce<std::optional<std::vector<fs::path>>> finish(std::move(done));
  std::exception_ptr unexpected;
  try {
    co_await GetSteps(patchAddress, packs, token, report, finish, background, progress);
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected) {
    PatchCallbacks::Warn("pack download failed", unexpected);
    finish(std::nullopt);
  }
}

Routine PatchContent::VerifyPacks(std::vector<fs::path> paths, std::vector<Pack> packs,
                                  std::optional<std::vector<bool>> cached, std::string status,
                                  PatchCallbacks::Report report, VerifyDone done, PatchCallbacks::Progress progress) {
  // Same shape as GetPacks: an exception becomes an empty result, so GetSteps, which awaits this,
  // tests one value instead of catching.
  CallOnce<Found> finish(std::move(done));
  std::exception_ptr unexpected;
  try {
    co_await VerifySteps(paths, packs, cached, status, report, finish, progress);
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected) {
    PatchCallbacks::Warn("pack verification failed", unexpected);
    finish(std::nullopt);
  }
}

}  // namespace Kelvox::Network
