/*
 * Runs the headless download service against a real loopback server and checks what a job's row,
 * its file, the table and the server's request list show afterwards. A typical test sets a knob on
 * a path to cut, hold or falsify the response, enqueues a job, waits for a row and then moves the
 * manual clock to make a retry or a stall fall due. Waiting comes before moving the clock, because
 * the service works on its own while the test goes on. Restarts show which state lives in the
 * table and which only in the instance.
 */
#include "platform/android/HeadlessDownloadManager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/android/DownloadFixture.h"
#include "platform/android/DownloadTable.h"
#include "platform/core/Error.h"
#include "support/SpecialFiles.h"

namespace Kelvox::Platform::Testing {
namespace {

using PatchServer::PathKnob;
using Manager = HeadlessDownloadManager;

// Permission bits only. A path that cannot be read gives 0, which matches none of the modes
// expected below.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class HeadlessDownloadManagerTest : public DownloadFixture {};

TEST_F(HeadlessDownloadManagerTest, DownloadsIntoTheFilesFolderAndKeepsItsTablePrivate) {
  const auto bytes = Publish("a.pack", 300 * 1024);
  Start();
  const int64_t id = Enqueue("a.pack");
  EXPECT_EQ(id, 1);
  const DownloadRow row = WaitForStatus(id, DownloadStatus::kSuccessful);
  EXPECT_EQ(row.reason, DownloadReason::kNone);
  EXPECT_EQ(row.bytesSoFar, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(row.totalBytes, static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(row.title, "Tamsko · Descărcare resurse");
  EXPECT_EQ(row.localPath, Destination());
  EXPECT_EQ(ReadFile(Destination()), bytes);
  EXPECT_EQ(manager_->UriForDownloadedFile(id), "content://downloads/my_downloads/1");
  EXPECT_EQ(ModeOf(TableFile()), 0600u);
  EXPECT_EQ(ModeOf(TableFile().parent_path()), 0700u);
  EXPECT_EQ(server_.Server().RequestsFor("public/a.pack").front().Header("Range"), std::nullopt);
}

TEST_F(HeadlessDownloadManagerTest, AServerStatusOfThreeHundredOrMoreIsTheReason) {
  Start();
  // The 302 carries a Location and still ends the job with 302 as its reason, so a redirect is not
  // followed. The error body must not be left at the destination either.
  for (const int status : {404, 500, 302, 416}) {
    SCOPED_TRACE(status);
    server_.Server().SetKnob("public/a.pack", PathKnob{.status = status, .body = "no such pack", .location = "/x"});
    const int64_t id = Enqueue("a.pack");
    const DownloadRow row = WaitForStatus(id, DownloadStatus::kFailed);
    EXPECT_EQ(row.reason, status);
    EXPECT_FALSE(std::filesystem::exists(Destination()));
    EXPECT_EQ(manager_->UriForDownloadedFile(id), std::nullopt);
  }
}

TEST_F(HeadlessDownloadManagerTest, ADroppedLinkPausesThenResumesByRangeAndTheFileIsWhole) {
  const auto bytes = Publish("a.pack", 200 * 1000);
  // One response is cut after 70000 of 200000 bytes. The second is left whole, so the job asks for
  // `bytes=70000-`, gets a 206 and appends the remaining 130000.
  server_.Server().SetKnob("public/a.pack", PathKnob{.dropAfterBytes = 70000, .dropResponses = 1});
  Start();
  const int64_t id = Enqueue("a.pack");
  const DownloadRow paused = WaitForStatus(id, DownloadStatus::kPaused);
  EXPECT_EQ(paused.reason, DownloadReason::kWaitingToRetry);
  EXPECT_EQ(paused.bytesSoFar, 70000);
  // The clock is manual, so the retry falls due when the test moves it.
  clock_.Advance(Manager::kRetryDelay);
  WaitForStatus(id, DownloadStatus::kSuccessful);
  EXPECT_EQ(ReadFile(Destination()), bytes);
  const auto requests = server_.Server().RequestsFor("public/a.pack");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].Header("Range"), "bytes=70000-");
  EXPECT_EQ(requests[1].status, 206);
}

TEST_F(HeadlessDownloadManagerTest, FiveResumesThenTheNextDropFailsWithHttpDataError) {
  Publish("a.pack", 20000);
  // With no `dropResponses`, every response is cut after 1000 bytes.
  server_.Server().SetKnob("public/a.pack", PathKnob{.dropAfterBytes = 1000});
  Start();
  const int64_t id = Enqueue("a.pack");
  for (int64_t transfer = 1; transfer <= Manager::kResumeLimit; ++transfer) {
    // The byte count is part of the condition because the status alone could still be that of the
    // pause before. Transfer 1 pauses at 1000, transfer 2 at 2000, and so on up to 5000.
    const DownloadRow row = WaitFor(id, [&](const DownloadRow& r) {
      return r.status == DownloadStatus::kPaused && r.bytesSoFar == transfer * 1000;
    });
    EXPECT_EQ(row.reason, DownloadReason::kWaitingToRetry);
    clock_.Advance(Manager::kRetryDelay);
  }
  const DownloadRow failed = WaitForStatus(id, DownloadStatus::kFailed);
  EXPECT_EQ(failed.reason, DownloadReason::kHttpDataError);
  EXPECT_FALSE(std::filesystem::exists(Destination()));
  const auto requests = server_.Server().RequestsFor("public/a.pack");
  // The first request plus the permitted resumes. The last one starts at 5000, and its drop is the
  // one that fails the job instead of pausing it.
  ASSERT_EQ(requests.size(), static_cast<size_t>(Manager::kResumeLimit + 1));
  EXPECT_EQ(requests.back().Header("Range"), "bytes=5000-");
}

TEST_F(HeadlessDownloadManagerTest, AServerThatIgnoresTheRangeFailsWithCannotResume) {
  Publish("a.pack", 50000);
  server_.Server().SetKnob("public/a.pack", PathKnob{.ignoreRange = true, .dropAfterBytes = 10000, .dropResponses = 1});
  Start();
  const int64_t id = Enqueue("a.pack");
  WaitForStatus(id, DownloadStatus::kPaused);
  clock_.Advance(Manager::kRetryDelay);
  const DownloadRow failed = WaitForStatus(id, DownloadStatus::kFailed);
  // The server answers the range request with 200 and the file from its first byte. Appending that
  // to the 10000 bytes already held would give a corrupt file, so the job ends and its part is
  // deleted.
  EXPECT_EQ(failed.reason, DownloadReason::kCannotResume);
  EXPECT_FALSE(std::filesystem::exists(Destination()));
  EXPECT_EQ(server_.Server().RequestsFor("public/a.pack").back().status, 200);
}

TEST_F(HeadlessDownloadManagerTest, ThirtySecondsWithoutAByteOnItsClockPausesTheJob) {
  const auto bytes = Publish("a.pack", 100000);
  server_.Server().SetKnob("public/a.pack", PathKnob{.holdAfterBytes = 40000});
  Start();
  const int64_t id = Enqueue("a.pack");
  // The clock may move only once the 40000 bytes have been counted. Moved earlier, the stall could
  // be measured from an earlier byte and the job pause at another offset.
  WaitFor(id, [](const DownloadRow& row) { return row.bytesSoFar == 40000; });
  clock_.Advance(Manager::kStallLimit);
  const DownloadRow paused = WaitForStatus(id, DownloadStatus::kPaused);
  EXPECT_EQ(paused.reason, DownloadReason::kWaitingToRetry);
  // The hold is lifted before the retry falls due, so the second request can run to the end.
  server_.Server().Release("public/a.pack");
  clock_.Advance(Manager::kRetryDelay);
  WaitForStatus(id, DownloadStatus::kSuccessful);
  EXPECT_EQ(ReadFile(Destination()), bytes);
  EXPECT_EQ(server_.Server().RequestsFor("public/a.pack").back().Header("Range"), "bytes=40000-");
}

TEST_F(HeadlessDownloadManagerTest, ANewInstanceOverTheSameTableFindsAndResumesTheJob) {
  const auto bytes = Publish("a.pack", 100000);
  server_.Server().SetKnob("public/a.pack", PathKnob{.holdAfterBytes = 30000});
  Start();
  const int64_t id = Enqueue("a.pack");
  WaitFor(id, [](const DownloadRow& row) { return row.bytesSoFar == 30000; });
  // The clock is not moved in this test: a job that was running when its instance ended goes on at
  // the next start without waiting out the retry delay.
  Restart();
  server_.Server().Release("public/a.pack");
  const DownloadRow row = WaitForStatus(id, DownloadStatus::kSuccessful);
  EXPECT_EQ(row.title, "Tamsko · Descărcare resurse");
  EXPECT_EQ(ReadFile(Destination()), bytes);
  EXPECT_EQ(server_.Server().RequestsFor("public/a.pack").back().Header("Range"), "bytes=30000-");
  EXPECT_EQ(manager_->Query(id + 1), std::nullopt);
  // The id counter is in the table too, so the new instance continues from it and does not hand
  // out an id again.
  EXPECT_EQ(Enqueue("a.pack", "tamsko-patch/other.part"), id + 1);
}

TEST_F(HeadlessDownloadManagerTest, RemoveDeletesTheFileAndForgetsTheJob) {
  Publish("a.pack", 10000);
  Publish("b.pack", 100000);
  server_.Server().SetKnob("public/b.pack", PathKnob{.holdAfterBytes = 20000});
  Start();
  const int64_t done = Enqueue("a.pack");
  WaitForStatus(done, DownloadStatus::kSuccessful);
  const int64_t running = Enqueue("b.pack", "tamsko-patch/b.part");
  WaitFor(running, [](const DownloadRow& row) { return row.bytesSoFar == 20000; });

  const int64_t ids[] = {done, running, 99};
  // Counts the jobs actually removed: the finished and the running one, but not 99, which never
  // existed. The same list gives 0 at the end of the test.
  EXPECT_EQ(manager_->Remove(ids), 2);
  EXPECT_EQ(manager_->Query(done), std::nullopt);
  EXPECT_EQ(manager_->Query(running), std::nullopt);
  EXPECT_EQ(manager_->UriForDownloadedFile(done), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(Destination()));
  server_.Server().Release("public/b.pack");
  // By now the instance that was writing b.part is gone, so the checks below show that neither the
  // row nor the file comes back.
  Restart();
  EXPECT_EQ(manager_->Query(running), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(FilesFolder() / "tamsko-patch/b.part"));
  EXPECT_EQ(manager_->Remove(ids), 0);
}

TEST_F(HeadlessDownloadManagerTest, HeadersReachTheServerOnlyPlainOnesReachTheTableAndNoneTheLog) {
  constexpr std::string_view kToken = "Bearer s3cr3t-t0ken-for-premium";
  Publish("a.pack", 50000);
  server_.Server().SetKnob("public/a.pack", PathKnob{.holdAfterBytes = 10000});
  Start();
  DownloadRequest request;
  request.url = server_.Url("public/a.pack");
  request.destinationSubPath = kSubPath;
  request.AddRequestHeader("Authorization", kToken);
  request.AddRequestHeader("X-Plain", "pl41n");
  const int64_t id = manager_->Enqueue(request);
  WaitFor(id, [](const DownloadRow& row) { return row.bytesSoFar == 10000; });
  // Read while the job is held halfway, when its plain header has to be in the table for a later
  // resume. Once the job has ended, even that header is gone from it.
  EXPECT_EQ(TableText().find("s3cr3t"), std::string::npos);
  EXPECT_NE(TableText().find("pl41n"), std::string::npos);
  server_.Server().Release("public/a.pack");
  WaitForStatus(id, DownloadStatus::kSuccessful);
  const auto served = server_.Server().RequestsFor("public/a.pack").front();
  EXPECT_EQ(served.Header("Authorization"), kToken);
  EXPECT_EQ(served.Header("X-Plain"), "pl41n");
  EXPECT_EQ(TableText().find("pl41n"), std::string::npos) << "headers go when the job ends";
  for (const LogLine& line : log_.Lines()) EXPECT_EQ(line.text.find("s3cr3t"), std::string::npos) << line.text;
}

// Its token existed only in the instance that is gone, so the job cannot go on: it fails with its own reason
// and its part is deleted, while a job without credentials resumes.
TEST_F(HeadlessDownloadManagerTest, AJobWithCredentialsCannotResumeAfterARestart) {
  Publish("a.pack", 50000);
  Publish("b.pack", 50000);
  server_.Server().SetKnob("public/a.pack", PathKnob{.holdAfterBytes = 10000});
  server_.Server().SetKnob("public/b.pack", PathKnob{.holdAfterBytes = 10000});
  Start();
  DownloadRequest request;
  request.url = server_.Url("public/a.pack");
  request.destinationSubPath = kSubPath;
  request.AddRequestHeader("Authorization", "Bearer t0ken");
  const int64_t secret = manager_->Enqueue(request);
  const int64_t plain = Enqueue("b.pack", "tamsko-patch/b.part");
  WaitFor(secret, [](const DownloadRow& row) { return row.bytesSoFar == 10000; });
  WaitFor(plain, [](const DownloadRow& row) { return row.bytesSoFar == 10000; });
  ASSERT_TRUE(std::filesystem::exists(Destination()));

  Restart();
  server_.Server().Release("public/a.pack");
  server_.Server().Release("public/b.pack");
  // Of the two paths, b.pack is the one that is asked for again, from byte 10000 on.
  server_.Server().ClearKnob("public/b.pack");
  const DownloadRow failed = WaitForStatus(secret, DownloadStatus::kFailed);
  EXPECT_EQ(failed.reason, DownloadReason::kCredentialsGone);
  EXPECT_FALSE(std::filesystem::exists(Destination()));
  EXPECT_EQ(WaitForStatus(plain, DownloadStatus::kSuccessful).bytesSoFar, 50000);
  // The one request is that of the first instance.
  EXPECT_EQ(server_.Server().RequestsFor("public/a.pack").size(), 1u) << "never asked for without its token";
}

// Something planted at a destination never receives a job's bytes: a resumed job refuses it, a new one replaces
// it with a file of its own.
TEST_F(HeadlessDownloadManagerTest, ALinkOrFifoPlantedAtTheDestinationNeverTakesTheBytes) {
  struct Case {
    const char* name = "";
    bool resumed = false;
    bool fifo = false;
  };
  const Case cases[] = {{"link at a resumed job's destination", true, false},
                        {"fifo at a resumed job's destination", true, true},
                        {"link at a new job's destination", false, false}};
  const std::filesystem::path victim = folder_.Path() / "victim.txt";
  const auto plant = [&](bool fifo) {
    // Creating a link or a FIFO fails where a name already exists, so the job's own part has to go
    // first. For a path that is not there, `remove` does nothing.
    std::filesystem::remove(Destination());
    if (fifo) {
      Kelvox::Testing::MakeFifo(Destination());
    } else {
      std::filesystem::create_symlink(victim, Destination());
    }
  };
  const std::vector<uint8_t> bytes = Publish("a.pack", 50000);
  int64_t id = 0;
  for (const Case& c : cases) {
    // Written afresh for each case, so bytes that reached it in one case cannot be blamed on the
    // next.
    std::ofstream(victim, std::ios::trunc) << "not yours";
    if (c.resumed) {
      server_.Server().SetKnob("public/a.pack", PathKnob{.holdAfterBytes = 10000});
      Start();
      id = Enqueue("a.pack");
      WaitFor(id, [](const DownloadRow& row) { return row.bytesSoFar == 10000; });
      // The swap is made between two instances. The next one has only the path from its table to
      // go by and must notice that it no longer names the file it was writing.
      manager_.reset();
      server_.Server().Release("public/a.pack");
      server_.Server().ClearKnob("public/a.pack");
      plant(c.fifo);
      Start();
      EXPECT_EQ(WaitForStatus(id, DownloadStatus::kFailed).reason, DownloadReason::kFileError) << c.name;
      // `symlink_status` looks at the name itself. Plain `exists` would follow a link to the
      // victim, which is still there, and report the destination as present.
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Destination()))) << c.name;
    } else {
      Start();
      // Made here so that this case does not depend on an earlier one having created the folder.
      std::filesystem::create_directories(Destination().parent_path());
      plant(c.fifo);
      id = Enqueue("a.pack");
      WaitForStatus(id, DownloadStatus::kSuccessful);
      EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Destination()))) << c.name;
      EXPECT_EQ(ReadFile(Destination()), bytes) << c.name;
    }
    EXPECT_EQ(ReadFile(victim), std::vector<uint8_t>({'n', 'o', 't', ' ', 'y', 'o', 'u', 'r', 's'})) << c.name;
    const int64_t ids[] = {id};
    // Otherwise the next case's Start would find this job in the table again.
    manager_->Remove(ids);
    manager_.reset();
  }
}

TEST_F(HeadlessDownloadManagerTest, ABodyThatWouldPassTheExpectedSizeFailsTheJobBeforeTheExtraIsWritten) {
  struct Case {
    const char* name = "";
    PathKnob knob{};
    int status = 0;
  };
  // The published file is 140 bytes and each request expects 140. Extra bytes take the body past
  // that by 1,000,000 or 75,000,000, and the unannounced case with none shows that a body of
  // exactly 140 still succeeds.
  const Case cases[] = {
      {"announced longer", PathKnob{.extraBytes = 1000 * 1000}, DownloadStatus::kFailed},
      {"endless", PathKnob{.extraBytes = 75 * 1000 * 1000, .unannounced = true}, DownloadStatus::kFailed},
      {"exactly the size, unannounced", PathKnob{.unannounced = true}, DownloadStatus::kSuccessful},
  };
  constexpr int64_t kSize = 140;
  Publish("a.pack", kSize);
  Start();
  for (const Case& c : cases) {
    server_.Server().SetKnob("public/a.pack", c.knob);
    DownloadRequest request;
    request.url = server_.Url("public/a.pack");
    request.destinationSubPath = kSubPath;
    request.expectedBytes = kSize;
    const int64_t id = manager_->Enqueue(request);
    int64_t most = 0;
    // WaitUntil is used directly because either end status may come and every row on the way has
    // to be looked at. `most` keeps the highest count seen, so an overshoot is caught even if the
    // last row no longer shows it.
    ASSERT_TRUE(manager_->WaitUntil(
        id,
        [&](const std::optional<DownloadRow>& row) {
          if (row) most = std::max(most, row->bytesSoFar);
          return row && (row->status == DownloadStatus::kSuccessful || row->status == DownloadStatus::kFailed);
        },
        kWallLimit))
        << c.name;
    const DownloadRow row = *manager_->Query(id);
    EXPECT_EQ(row.status, c.status) << c.name;
    EXPECT_LE(most, kSize) << c.name;
    if (c.status == DownloadStatus::kFailed) {
      EXPECT_EQ(row.reason, DownloadReason::kHttpDataError) << c.name;
      EXPECT_FALSE(std::filesystem::exists(Destination())) << c.name;
    } else {
      EXPECT_EQ(ReadFile(Destination()).size(), static_cast<size_t>(kSize)) << c.name;
    }
    const int64_t ids[] = {id};
    manager_->Remove(ids);
  }
}

TEST_F(HeadlessDownloadManagerTest, RefusesRequestsThatLeaveTheFolderOrAreNotHttps) {
  Start();
  struct Case {
    std::string url;
    std::string subPath;
    std::string header;
  };
  const std::string good = server_.Url("public/a.pack");
  // Each case is wrong in one respect: the scheme, a path that climbs out, an absolute path, an
  // empty one, a backslash, a header name with a space, and an empty header name. The header is
  // added outside EXPECT_THROW, so the refusal has to come from Enqueue.
  for (const Case& bad : {Case{"http://127.0.0.1/a.pack", "a.part", "X"}, Case{good, "../a.part", "X"},
                          Case{good, "/tmp/a.part", "X"}, Case{good, "", "X"}, Case{good, "a\\b.part", "X"},
                          Case{good, "a.part", "Bad Name"}, Case{good, "a.part", ""}}) {
    DownloadRequest request;
    request.url = bad.url;
    request.destinationSubPath = bad.subPath;
    request.AddRequestHeader(bad.header, "value");
    EXPECT_THROW(manager_->Enqueue(request), Error) << bad.url << " " << bad.subPath << " " << bad.header;
  }
  DownloadRequest split;
  split.url = good;
  split.destinationSubPath = "a.part";
  // Sent as it stands, the line break would end X-Test and start a second header.
  split.AddRequestHeader("X-Test", "a\r\nInjected: 1");
  EXPECT_THROW(manager_->Enqueue(split), Error);
  // No refused request left a job behind under the first id.
  EXPECT_EQ(manager_->Query(1), std::nullopt);
}

TEST_F(HeadlessDownloadManagerTest, AnUnusableTableIsSetAsideAndTheServiceStartsEmpty) {
  std::filesystem::create_directories(TableFile().parent_path());
  // Three ways to be unusable: text that is not JSON, a job without its required fields, and a
  // format number other than 1.
  for (const std::string text :
       {"{not json", R"({"format":1,"nextId":2,"jobs":[{"id":1}]})", R"({"format":7,"nextId":1,"jobs":[]})"}) {
    std::ofstream(TableFile(), std::ios::trunc) << text;
    Start();
    EXPECT_EQ(manager_->Query(1), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(TableFile().string() + ".bad"));
    EXPECT_TRUE(log_.Contains("The download table"));
    // The service ends before the next text is written over its table.
    manager_.reset();
  }
}

TEST_F(HeadlessDownloadManagerTest, AJobHandedOutAfterANextIdOfZeroSurvivesTheNextStart) {
  Publish("a.pack", 1000);
  std::filesystem::create_directories(TableFile().parent_path());
  std::ofstream(TableFile(), std::ios::trunc) << R"({"format":1,"nextId":0,"jobs":[]})";
  Start();
  const int64_t id = Enqueue("a.pack");
  // The stored 0 is raised to 1 on load. A job saved under id 0 might not be accepted by the next
  // start, which is what the restart below checks.
  EXPECT_EQ(id, 1);
  WaitForStatus(id, DownloadStatus::kSuccessful);
  Restart();
  ASSERT_TRUE(manager_->Query(id));
  EXPECT_EQ(manager_->Query(id)->status, DownloadStatus::kSuccessful);
  EXPECT_FALSE(std::filesystem::exists(TableFile().string() + ".bad"));
}

TEST_F(HeadlessDownloadManagerTest, UsedUpIdsFailOnlyTheNewJob) {
  Publish("a.pack", 1000);
  DownloadTable::Contents contents;
  // Room for one more id. Enqueue hands out `kLastId - 1`, the counter then stands at `kLastId`,
  // and the next call throws.
  contents.nextId = DownloadTable::kLastId - 1;
  DownloadJob ended;
  ended.id = 4;
  ended.url = server_.Url("public/a.pack");
  ended.subPath = "tamsko-patch/old.part";
  ended.status = DownloadStatus::kSuccessful;
  contents.jobs.emplace(ended.id, std::move(ended));
  DownloadTable(TableFile()).Save(contents);

  Start();
  const int64_t last = Enqueue("a.pack");
  EXPECT_EQ(last, DownloadTable::kLastId - 1);
  // Caught by hand because the kind of the error matters, which EXPECT_THROW does not look at.
  try {
    Enqueue("a.pack", "tamsko-patch/next.part");
    ADD_FAILURE() << "an id past the last was handed out";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Overflow);
  }
  // The job accepted before the refusal still runs to its end.
  WaitForStatus(last, DownloadStatus::kSuccessful);
  Restart();
  // A used-up counter is still a valid table: both jobs load, nothing is set aside, and new jobs
  // go on being refused.
  EXPECT_TRUE(manager_->Query(4));
  EXPECT_TRUE(manager_->Query(last));
  EXPECT_THROW(Enqueue("a.pack", "tamsko-patch/next.part"), Error);
  EXPECT_FALSE(std::filesystem::exists(TableFile().string() + ".bad"));
}

TEST_F(HeadlessDownloadManagerTest, AnUnreadableCaBundleFailsTheJobWithUnknownReason) {
  Publish("a.pack", 1000);
  // Built here because Start passes the server's own CA bundle. With this missing one the job
  // fails before any request reaches the server.
  manager_ = std::make_unique<HeadlessDownloadManager>(HeadlessDownloadOptions{
      FilesFolder(), TableFile(), &clock_, HttpsSettings{folder_.Path() / "missing.pem", server_.Port()}});
  const int64_t id = Enqueue("a.pack");
  EXPECT_EQ(WaitForStatus(id, DownloadStatus::kFailed).reason, DownloadReason::kUnknown);
  EXPECT_TRUE(server_.Server().Requests().empty());
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
