/*
 * Runs pack downloads end to end against a local patch server and a download table whose jobs
 * outlive the client. A test publishes packs, sets knobs that hold, shorten or spoil a response,
 * starts the client, and asks GetPacks for the files. It then compares four records: the server's
 * requests, the job rows, the preference key that ties a pack to its job, and the log. Packs pass
 * through a part file beside their cache path before they count as installed. Tests that must act
 * in mid-transfer start the call and drive the frames themselves.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/AndroidPatchDownload.h"
#include "content/ManifestFixture.h"
#include "content/PatchContent.h"
#include "support/SmallDisk.h"
#include "support/SpecialFiles.h"

namespace Kelvox::Network {
namespace {

namespace fs = std::filesystem;
using PatchServer::PathKnob;
namespace DownloadStatus = Platform::DownloadStatus;
using Testing::ScreenRecord;

using Paths = std::optional<std::vector<fs::path>>;

// Read as binary so that a pack's bytes come back unchanged and can be served again as a response
// body.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PackDownloadTest : public Testing::ManifestFixture {
 protected:
  static constexpr size_t kPadding = 300 * 1000;

  // Starts the call and returns at once with its routine id, for tests that hold, stop or restart
  // in between. The callbacks write into result_ and screen_, so both are cleared first and one
  // call at a time may use them.
  Platform::RoutineId StartGetPacks(std::vector<PatchContent::Pack> packs,
                                    std::optional<Platform::SecretBytes> token = std::nullopt) {
    result_.reset();
    screen_ = ScreenRecord{};
    return Run(PatchContent::GetPacks(
        Address(), std::move(packs), std::move(token), screen_.Report(),
        [this](Paths paths) { result_ = std::move(paths); }, screen_.Background(), screen_.Progress()));
  }
  // Drives the call to its end. A call that doesn't finish fails the expectation here and then
  // reads as nullopt, the same value as a call that reported failure.
  Paths GetPacks(std::vector<PatchContent::Pack> packs, std::optional<Platform::SecretBytes> token = std::nullopt) {
    StartGetPacks(std::move(packs), std::move(token));
    EXPECT_TRUE(Drive([&] { return result_.has_value(); }));
    return result_.value_or(std::nullopt);
  }
  // Keeps the order of the packs, since GetPacks is expected to return its paths in the order
  // asked for.
  std::vector<fs::path> PathsOf(std::initializer_list<PatchContent::Pack> packs) const {
    std::vector<fs::path> paths;
    for (const auto& pack : packs) paths.push_back(CachePath(pack));
    return paths;
  }
  fs::path Served(const PatchContent::Pack& pack) const { return server_->Root() / "public" / FileOf(pack); }
  fs::path Part(const PatchContent::Pack& pack) const {
    // += appends to the file name as it stands; replace_extension would drop the pack's own
    // extension, and / would make a folder of it.
    fs::path part = CachePath(pack);
    part += PatchContent::PartExtension;
    return part;
  }
  // The server's name for the pack, used both to set a knob and to look up the requests that
  // arrived.
  std::string PublicPath(const PatchContent::Pack& pack) const { return "public/" + FileOf(pack); }
  // The preference under which the client keeps the id of a pack's job as text. It is what lets a
  // later call find a job begun earlier.
  std::string Key(const PatchContent::Pack& pack) const { return "Tamsko.Download." + FileOf(pack) + ".part"; }
  // Copies the published file, so the pack must be published first. The caller chooses through the
  // target whether it counts as an installed pack or as a part.
  void PutInCache(const PatchContent::Pack& pack, const fs::path& as) {
    fs::create_directories(as.parent_path());
    fs::copy_file(Served(pack), as, fs::copy_options::overwrite_existing);
  }
  // Waits for an exact count, so the transfer has to be held there; a free-running one could pass
  // the number between two looks. A job without a row doesn't match.
  bool WaitForJobBytes(int64_t id, int64_t bytes) {
    return Downloads()->WaitUntil(
        id, [&](const auto& row) { return row && row->bytesSoFar == bytes; }, kWallLimit);
  }
  bool WaitForJobStatus(int64_t id, int status) {
    return Downloads()->WaitUntil(
        id, [&](const auto& row) { return row && row->status == status; }, kWallLimit);
  }

  // Two levels: the outer optional is empty until the callback has come, the inner one is empty
  // when the call failed.
  std::optional<Paths> result_;
  ScreenRecord screen_;
};

TEST_F(PackDownloadTest, EveryPackInTheCacheGivesOneCacheHitEachAndNoRequest) {
  const auto core = PublishCore();
  const auto world = PublishWorld();
  StartClient();
  PutInCache(core, CachePath(core));
  PutInCache(world, CachePath(world));

  EXPECT_EQ(GetPacks({core, world}), PathsOf({core, world}));

  EXPECT_TRUE(Server().Requests().empty());
  EXPECT_TRUE(Jobs().empty());
  size_t hits = 0;
  // The bool adds one for each matching line. Counting shows that no pack was reported twice,
  // which Contains could not tell.
  for (const auto& line : log_.Lines()) hits += line.text.starts_with("TAMSK_PATCH cache hit ");
  EXPECT_EQ(hits, 2u);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH cache hit " + FileOf(core)));
  EXPECT_TRUE(screen_.backgrounds.empty());
}

TEST_F(PackDownloadTest, AFinishedPartIsPromotedAndACorruptedPackIsFetchedAgain) {
  const auto core = PublishCore("promoted");
  const auto world = PublishWorld("corrupted");
  StartClient();
  PutInCache(core, Part(core));
  // The file has exactly the size that the manifest gives, so a size check passes and the hash has
  // to find the damage.
  WriteFile(CachePath(world), std::string(static_cast<size_t>(world.bytes), 'x'));

  EXPECT_EQ(GetPacks({core, world}), PathsOf({core, world}));

  EXPECT_TRUE(fs::exists(CachePath(core)));
  EXPECT_FALSE(fs::exists(Part(core)));
  EXPECT_TRUE(Server().RequestsFor(PublicPath(core)).empty()) << "promoted without a download";
  EXPECT_EQ(Server().RequestsFor(PublicPath(world)).size(), 1u);
  EXPECT_TRUE(PatchContent::ValidFile(CachePath(world), world.sha256, world.bytes));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH installed " + FileOf(world)));
  // The line belongs to a downloaded pack; promoting a finished part doesn't log it.
  EXPECT_FALSE(log_.Contains("TAMSK_PATCH installed " + FileOf(core)));
}

// A hash worker that opened one of these blocking would never end, and the call would never return.
TEST_F(PackDownloadTest, AFifoWhereACachedPackOrItsPartBelongsCountsAsAbsentAndIsReplaced) {
  const auto core = PublishCore("fifo pack");
  const auto world = PublishWorld("fifo part");
  StartClient();
  // The FIFOs need their folder to exist before the client has made it.
  fs::create_directories(Cache());
  Kelvox::Testing::MakeFifo(CachePath(core));
  Kelvox::Testing::MakeFifo(Part(world));

  EXPECT_EQ(GetPacks({core, world}), PathsOf({core, world}));

  EXPECT_TRUE(PatchContent::ValidFile(CachePath(core), core.sha256, core.bytes));
  EXPECT_TRUE(PatchContent::ValidFile(CachePath(world), world.sha256, world.bytes));
  EXPECT_EQ(Server().RequestsFor(PublicPath(core)).size(), 1u);
  EXPECT_EQ(Server().RequestsFor(PublicPath(world)).size(), 1u);
}

TEST_F(PackDownloadTest, PublicRequestsCarryNoAuthorizationAndATokenGoesAsBearerUnderPremium) {
  const auto core = PublishCore();
  const auto premium = PublishPack([](Platform::PackWriter& w) { w.AddText("KelvoxPremium/mounts", "{}"); });
  // The body is read before the public copy is removed. From then on the pack can be had under
  // premium/ alone, so a request sent to the public path could not pass unnoticed.
  Server().SetKnob("premium/" + FileOf(premium), PathKnob{.body = ReadText(Served(premium))});
  fs::remove(Served(premium));
  StartClient();

  EXPECT_EQ(GetPacks({core}), PathsOf({core}));
  EXPECT_EQ(GetPacks({premium}, Platform::SecretBytes::FromText("s3cret-t0ken")), PathsOf({premium}));

  const auto publicRequests = Server().RequestsFor(PublicPath(core));
  ASSERT_EQ(publicRequests.size(), 1u);
  EXPECT_FALSE(publicRequests.front().Header("Authorization"));
  const auto premiumRequests = Server().RequestsFor("premium/" + FileOf(premium));
  ASSERT_EQ(premiumRequests.size(), 1u);
  EXPECT_EQ(premiumRequests.front().Header("Authorization"), "Bearer s3cret-t0ken");
  // The download table is a file on disk that outlasts the call, so the token is searched for
  // there as well as in the log.
  const fs::path table =
      DataFolder() / Platform::AndroidBridge::kSystemFolder / Platform::AndroidBridge::kDownloadTable;
  EXPECT_EQ(ReadText(table).find("s3cret"), std::string::npos) << "headers go when the job ends";
  for (const auto& line : log_.Lines()) EXPECT_EQ(line.text.find("s3cret"), std::string::npos) << line.text;
}

TEST_F(PackDownloadTest, AJobBegunBeforeARestartIsResumedByRangeNotFetchedTwice) {
  const auto core = PublishCore("resumed", 1000 * 1000);
  constexpr int64_t kHeldAt = 300000;
  // Stops the first transfer after 300000 bytes, so that the restart finds a job with a known part
  // of the file.
  Server().SetKnob(PublicPath(core), PathKnob{.holdAfterBytes = kHeldAt});
  StartClient();
  StartGetPacks({core});
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding(PublicPath(core), {}); }, kWallLimit));
  ASSERT_TRUE(WaitForJobBytes(1, kHeldAt));
  EXPECT_EQ(Prefs().GetString(Key(core)), "1");

  // The resumed transfer is held again until the new call has found its job: a job that finished in between
  // would count as a stale one and be fetched afresh. Frames of dt 0 meanwhile, as Drive would wait for the held
  // transfer to move on before each of them.
  RestartClient();
  StartGetPacks({core});
  // A result also ends the wait, so a call that fails early shows up at once and not at the time
  // limit.
  ASSERT_TRUE(runtime_->RunUntil([&] { return !screen_.backgrounds.empty() || result_.has_value(); }, kWallLimit));
  Server().Release(PublicPath(core));
  ASSERT_TRUE(Drive([&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, PathsOf({core}));

  // The row is still there after the success, and it is the first job's: the second call took that
  // job over and added none.
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs.front().id, 1);
  const auto requests = Server().RequestsFor(PublicPath(core));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].Header("Range"));
  // Byte positions count from 0, so with 300000 bytes on disk the first one still wanted is number
  // 300000.
  EXPECT_EQ(requests[1].Header("Range"), "bytes=" + std::to_string(kHeldAt) + "-");
  EXPECT_TRUE(PatchContent::ValidFile(CachePath(core), core.sha256, core.bytes));
  EXPECT_FALSE(Prefs().HasKey(Key(core)));
}

// A pack that arrives cut short, over-long or changed fails the whole call; its job and key are gone, so the next
// attempt downloads it fresh.
TEST_F(PackDownloadTest, ABadDownloadFailsAndTheNextAttemptStartsAFreshOne) {
  struct Case {
    const char* name = "";
    PathKnob knob{};
    const char* warning = "";
  };
  // In Android's DownloadManager, status 8 means successful and 16 failed. The short file thus
  // comes from a job that ended well, and it is the client that turns it down; in the over-long
  // and endless cases the job itself fails.
  const Case cases[] = {
      {"cut short", PathKnob{.missingBytes = 10}, "TAMSK_PATCH Android download failed status=8 reason=0"},
      {"over-long", PathKnob{.extraBytes = 10}, "TAMSK_PATCH Android download failed status=16 reason=1004"},
      {"endless", PathKnob{.extraBytes = 75 * 1000 * 1000, .unannounced = true},
       "TAMSK_PATCH Android download failed status=16 reason=1004"},
      {"wrong content", PathKnob{.wrongContent = true}, ""},
  };
  StartClient();
  for (const Case& bad : cases) {
    const auto core = PublishCore(bad.name, kPadding);
    Server().SetKnob(PublicPath(core), bad.knob);
    EXPECT_EQ(GetPacks({core}), std::nullopt) << bad.name;
    EXPECT_FALSE(Prefs().HasKey(Key(core))) << bad.name;
    // The wrong content case has no download warning to look for, since its bytes arrive in the
    // right number; its failure shows in the result and in the empty cache.
    if (*bad.warning != '\0') {
      EXPECT_TRUE(log_.Contains(bad.warning)) << bad.name;
    }
    EXPECT_FALSE(fs::exists(CachePath(core))) << bad.name;

    Server().ClearKnob(PublicPath(core));
    EXPECT_EQ(GetPacks({core}), PathsOf({core})) << bad.name;
    const auto requests = Server().RequestsFor(PublicPath(core));
    // Two for this case alone: the bad attempt and the good one. The case's name goes into
    // PublishCore and gives it a pack with a path of its own, so earlier cases don't add to the
    // count.
    ASSERT_EQ(requests.size(), 2u) << bad.name;
    EXPECT_FALSE(requests[1].Header("Range")) << bad.name << ": a fresh download";
  }
}

// A download that finished while its fetch could no longer forget it leaves a key; the next call finds the file
// and drops the key with its job.
TEST_F(PackDownloadTest, AFinishedDownloadBehindAnEarlierFailureIsForgottenAtTheNextCall) {
  const auto core = PublishCore("fails", kPadding);
  const auto world = PublishWorld("finishes");
  // Held before its first byte, job 1 can't end until the test lets it go. That gives job 2 time
  // to finish while the fetch is still waiting for job 1.
  Server().SetKnob(PublicPath(core), PathKnob{.missingBytes = 10, .holdAfterBytes = 0});
  StartClient();
  StartGetPacks({core, world});
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding(PublicPath(core), {}); }, kWallLimit));
  // Jobs are numbered in the order of the packs, so 2 is the world pack.
  ASSERT_TRUE(WaitForJobStatus(2, DownloadStatus::kSuccessful));
  Server().Release(PublicPath(core));
  ASSERT_TRUE(Drive([&] { return result_.has_value(); }));
  ASSERT_EQ(*result_, std::nullopt);
  ASSERT_TRUE(Prefs().HasKey(Key(world))) << "the fetch ended at the first job";

  Server().ClearKnob(PublicPath(core));
  // Core is downloaded again, while world's finished file is taken as a cache hit; the last check
  // finds still one request for it.
  EXPECT_EQ(GetPacks({core, world}), PathsOf({core, world}));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH cache hit " + FileOf(world)));
  EXPECT_FALSE(Prefs().HasKey(Key(world)));
  EXPECT_FALSE(Prefs().HasKey(Key(core)));
  for (const auto& job : Jobs()) EXPECT_NE(job.id, 2) << "the finished job is removed";
  EXPECT_EQ(Server().RequestsFor(PublicPath(world)).size(), 1u);
}

TEST_F(PackDownloadTest, ADownloadThatFinishedAfterTheAppStoppedIsForgottenAtTheNextStart) {
  const auto core = PublishCore("finishes late", kPadding);
  Server().SetKnob(PublicPath(core), PathKnob{.holdAfterBytes = 0});
  StartClient();
  const auto id = StartGetPacks({core});
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding(PublicPath(core), {}); }, kWallLimit));
  // Stopping the routine ends the client's watch over the job and nothing more. The transfer goes
  // on, and the key stays because nobody is left to drop it.
  owner_->StopRoutine(id);
  Server().Release(PublicPath(core));
  ASSERT_TRUE(WaitForJobStatus(1, DownloadStatus::kSuccessful));
  ASSERT_TRUE(Prefs().HasKey(Key(core)));

  RestartClient();
  EXPECT_EQ(GetPacks({core}), PathsOf({core}));
  EXPECT_FALSE(Prefs().HasKey(Key(core)));
  // The finished job is cleared away along with its key, and its file is used without a second
  // request.
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(Server().RequestsFor(PublicPath(core)).size(), 1u);
}

TEST_F(PackDownloadTest, AStalledDownloadIsResumedFiveTimesThenFailsAndIsRemoved) {
  const auto core = PublishCore("stalled", 1000 * 1000);
  constexpr int64_t kHeld = 10000;
  const auto hold = [&] { Server().SetKnob(PublicPath(core), PathKnob{.holdAfterBytes = kHeld}); };
  hold();
  StartClient();
  StartGetPacks({core});
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding(PublicPath(core), {}); }, kWallLimit));
  // The byte count runs on across the transfers: transfer n begins at (n - 1) * 10000 and is held
  // after 10000 more. The step of 30 lets the stall run out, which pauses the job five times and
  // fails it the sixth.
  for (int transfer = 1; transfer <= 6; ++transfer) {
    ASSERT_TRUE(WaitForJobBytes(1, kHeld * transfer)) << transfer;
    runtime_->Step(30);
    ASSERT_TRUE(WaitForJobStatus(1, transfer <= 5 ? DownloadStatus::kPaused : DownloadStatus::kFailed)) << transfer;
    Server().Release(PublicPath(core));
    // The new hold has to be in place before the step of 5 lets the retry begin, or the next
    // transfer would run through to the end.
    hold();
    runtime_->Step(5);
  }
  ASSERT_TRUE(Drive([&] { return result_.has_value(); }));
  EXPECT_EQ(*result_, std::nullopt);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH Android download failed status=16 reason=1004"));
  EXPECT_TRUE(Jobs().empty()) << "removed";
  EXPECT_FALSE(Prefs().HasKey(Key(core)));
  EXPECT_FALSE(fs::exists(Part(core)));
  const auto requests = Server().RequestsFor(PublicPath(core));
  ASSERT_EQ(requests.size(), 6u);
  // The sixth request starts after five transfers of 10000 bytes, at 50000.
  EXPECT_EQ(requests[5].Header("Range"), "bytes=" + std::to_string(5 * kHeld) + "-");
  // One true and one false for the whole download: the pauses and retries don't switch the
  // background offer off and on.
  EXPECT_EQ(screen_.backgrounds, (std::vector<bool>{true, false}));
  Server().Release(PublicPath(core));
}

TEST_F(PackDownloadTest, AFullDiskFailsTheDownloadWithItsReasonAndDeletesTheFile) {
  const auto core = PublishCore("large", 512 * 1024);
  StartClient();
  // Put over the cache folder for this test's scope. Where such a disk can't be set up, the test
  // is skipped instead of failed.
  const Kelvox::Testing::SmallDisk disk(Cache());
  if (!disk.SkipReason().empty()) GTEST_SKIP() << disk.SkipReason();
  EXPECT_EQ(GetPacks({core}), std::nullopt);
  // The reason differs from the 1004 of a broken or stalled transfer, so a full disk can be told
  // apart in the log.
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH Android download failed status=16 reason=1006"));
  EXPECT_FALSE(fs::exists(Part(core)));
  EXPECT_FALSE(Prefs().HasKey(Key(core)));
  // The runtime is a fixture member and would outlive the local disk. It is ended here, while the
  // folder it works in is still there.
  runtime_.reset();
}

TEST_F(PackDownloadTest, AnUncreatableCacheIsReportedAsUnavailable) {
  const auto core = PublishCore();
  StartClient();
  // A regular file at the cache's path makes it impossible to create the folder, and the call has
  // to give up before it sends a request.
  WriteFile(Cache(), "a file where the folder should be");
  EXPECT_EQ(GetPacks({core}), std::nullopt);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH cache unavailable: "));
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(PackDownloadTest, WithoutAnActivityTheDownloadCannotStart) {
  const auto core = PublishCore();
  StartClient();
  Get<Platform::AndroidBridge>().SetActivityAttached(false);
  EXPECT_EQ(GetPacks({core}), std::nullopt);
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH Android download could not start: AndroidBridge"));
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(PackDownloadTest, AStoppedVerificationCallsNothingAndItsHashStopsBeforeTheFileIsDone) {
  // Large enough for the hash to be still running when the first progress above 0 is seen and the
  // routine is stopped.
  const auto core = PublishCore("stopped", 32 * 1000 * 1000);
  StartClient();
  PutInCache(core, Part(core));
  bool called = false;
  std::vector<float> shown;
  const auto id = Run(PatchContent::VerifyPacks(
      {CachePath(core)}, {core}, std::nullopt, "Checking", nullptr,
      [&](std::optional<std::vector<bool>>) { called = true; }, [&](float value) { shown.push_back(value); }));
  // Progress begins at 0, so a value above it shows that bytes are being hashed. Stopping earlier
  // would not test the hash at all.
  ASSERT_TRUE(runtime_->RunUntil([&] { return !shown.empty() && shown.back() > 0; }, kWallLimit)) << "hashing";
  owner_->StopRoutine(id);
  // Gives a callback that was still on its way the frames in which it would arrive.
  Frames(3);
  EXPECT_FALSE(called);
  EXPECT_TRUE(fs::exists(Part(core))) << "a finished check would have promoted the part file";
  EXPECT_FALSE(fs::exists(CachePath(core)));
}

TEST_F(PackDownloadTest, TheBackgroundButtonSendsTheTaskBackAndWithoutAnActivityOnlyWarns) {
  StartClient();
  AndroidPatchDownload::ContinueInBackground();
  EXPECT_EQ(AndroidPatchDownload::Activity().MovedTaskToBack(), std::vector<bool>{true});
  Get<Platform::AndroidBridge>().SetActivityAttached(false);
  EXPECT_NO_THROW(AndroidPatchDownload::ContinueInBackground());
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH background: AndroidBridge"));
}

TEST_F(PackDownloadTest, FetchWithoutRequestsSucceedsAtOnceAndCallsNothingElse) {
  StartClient();
  ScreenRecord screen;
  std::vector<bool> dones;
  int readies = 0;
  Run(AndroidPatchDownload::Fetch(
      {}, 0, 0, screen.Report(), screen.Background(), [&](bool ok) { dones.push_back(ok); },
      [&](int64_t) { ++readies; }, screen.Progress()));
  // No frame is driven between Run and this check, so the single true must have come while Run was
  // starting the routine.
  EXPECT_EQ(dones, (std::vector<bool>{true}));
  EXPECT_EQ(readies, 0);
  EXPECT_TRUE(screen.progress.empty());
  EXPECT_TRUE(screen.backgrounds.empty());
  EXPECT_TRUE(screen.statuses.empty());
}

TEST_F(PackDownloadTest, TheFirstProgressCountsWhatIsInstalledAndTheStatusLineFollowsTheLanguage) {
  constexpr int64_t kSize = 7000000;
  constexpr int64_t kHeldAt = 2500000;
  WriteBytes(server_->Root() / "public" / "big.bin", std::vector<uint8_t>(kSize, 7));
  Server().SetKnob("public/big.bin", PathKnob{.holdAfterBytes = kHeldAt});
  // The catalog key is built from the Romanian text, so the three languages share one key and
  // differ in the text alone.
  const auto catalog = [](const char* text) {
    return nlohmann::json{{"entries", {{{"key", "text.Se descarcă resursele…"}, {"text", text}}}}}.dump();
  };
  WriteResource("KelvoxLocalization/en/patch.json", catalog("Downloading resources…"));
  WriteResource("KelvoxLocalization/es/patch.json", catalog("Descargando recursos…"));
  WriteResource("KelvoxLocalization/ro/patch.json", catalog("Se descarcă resursele…"));
  StartClient();

  struct Case {
    const char* language = "";
    const char* line = "";
  };
  const Case cases[] = {{"en", "Downloading resources…\n5.5 / 10.0 MB · 0.0 MB/s"},
                        {"es", "Descargando recursos…\n5,5 / 10,0 MB · 0,0 MB/s"},
                        {"ro", "Se descarcă resursele…\n5,5 / 10,0 MB · 0,0 MB/s"}};
  for (const Case& language : cases) {
    // Sets the language state back before the new preference is stored, so that the text of the
    // pass before doesn't carry over.
    GameText::ResetForTests();
    Prefs().SetString(GameText::PreferenceKey(), language.language);
    ScreenRecord screen;
    std::vector<AndroidPatchDownload::FileRequest> requests;
    requests.push_back(AndroidPatchDownload::FileRequest{server_->Url("public/big.bin"), Cache() / "big.bin",
                                                         std::nullopt, kSize, false});
    // 3000000 of 10000000 bytes count as installed beforehand, so progress opens at 0.3. With
    // 2500000 more held on the server the line reads 5.5 of 10.0 MB, a megabyte being 1000000
    // bytes. The rate is 0.0 because no bytes arrive while the frames run.
    const auto id = Run(AndroidPatchDownload::Fetch(std::move(requests), 3000000, 10000000, screen.Report(),
                                                    screen.Background(), nullptr, nullptr, screen.Progress()));
    ASSERT_FALSE(screen.progress.empty());
    // Also 0.3 in the second and third pass, when the job already has its 2500000 bytes: the first
    // value counts the installed part alone.
    EXPECT_FLOAT_EQ(screen.progress.front(), 0.3f);
    ASSERT_TRUE(WaitForJobBytes(1, kHeldAt));
    Frames(3, 0.5);
    ASSERT_FALSE(screen.statuses.empty());
    EXPECT_EQ(screen.statuses.back(), language.line) << language.language;
    // Ends the watching but not the job, which the next pass picks up again.
    owner_->StopRoutine(id);
  }
  EXPECT_EQ(Jobs().size(), 1u) << "each Fetch found the running job by its key";
  Server().Release("public/big.bin");
}

TEST_F(PackDownloadTest, TheVerifyPercentStaysBelowTheWholeUntilTheEndAndIsShownOnChangeOnly) {
  const auto core = PublishCore("verified", 8 * 1000 * 1000);
  StartClient();
  PutInCache(core, CachePath(core));
  // Without a progress callback the percentage is written into the status text; with one, the text
  // stays plain and the numbers go to the bar. Both forms are turned into whole percents and held
  // to the same rules.
  for (const bool withBar : {false, true}) {
    ScreenRecord screen;
    // The outer optional tells whether the callback has come; the value inside is VerifyPacks' own
    // result, with one flag per pack.
    std::optional<std::optional<std::vector<bool>>> found;
    Run(PatchContent::VerifyPacks(
        {CachePath(core)}, {core}, std::nullopt, "Checking", screen.Report(),
        [&](std::optional<std::vector<bool>> result) { found = std::move(result); },
        withBar ? screen.Progress() : nullptr));
    ASSERT_TRUE(runtime_->RunUntil([&] { return found.has_value(); }, kWallLimit));
    EXPECT_EQ(*found, std::optional(std::vector<bool>{true}));
    std::vector<int> shown;
    if (withBar) {
      EXPECT_EQ(screen.statuses, (std::vector<std::string>{"Checking"}));
      // Adding 0.5 rounds to the nearest percent; a bare cast would turn a float just under 29
      // into 28.
      for (const float value : screen.progress) shown.push_back(static_cast<int>(value * 100 + 0.5f));
    } else {
      for (const auto& status : screen.statuses) {
        ASSERT_TRUE(status.starts_with("Checking ") && status.ends_with("%")) << status;
        // "Checking " is 9 characters long, and stoi stops at the percent sign.
        shown.push_back(std::stoi(status.substr(9)));
      }
    }
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 100);
    // Leaves out the last entry, which must be 100. Those before it rise strictly and stop at 99,
    // so 100 can't appear before the check has ended.
    for (size_t i = 1; i + 1 < shown.size(); ++i) {
      EXPECT_LT(shown[i - 1], shown[i]) << "redrawn on change only";
      EXPECT_LE(shown[i], 99);
    }
  }
}

}  // namespace
}  // namespace Kelvox::Network
