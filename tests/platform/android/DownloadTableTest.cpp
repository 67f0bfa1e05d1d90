/*
 * Checks how download jobs are written to and read from their JSON table. TwoJobs and kTwoJobsText
 * are the same state in memory and on disk, apart from one secret header, and the save and load
 * tests each compare one direction against them. The remaining tests hand Load files that Save
 * would not have produced: an older layout, stray temporaries beside the table, and an id counter
 * that is too low.
 */
#include "platform/android/DownloadTable.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/PrivateFile.h"
#include "support/TestPaths.h"

namespace Kelvox::Platform::Testing {
namespace {

// Two jobs that between them give every field a value other than its default.
DownloadTable::Contents TwoJobs() {
  DownloadTable::Contents contents;
  contents.nextId = 7;
  DownloadJob running;
  running.id = 3;
  running.url = "https://127.0.0.1:8443/core.pack";
  running.title = "Core";
  running.notificationVisibility = DownloadVisibility::kHidden;
  running.subPath = "tamsko-patch/core.part";
  // Authorization is here but not in kTwoJobsText: a secret header exists in memory only, and
  // `heldSecrets` is what the table keeps of it. X-Client is plain and is stored with its value.
  running.headers.push_back(DownloadHeader{"Authorization", SecretBytes::FromText("Bearer t0k3n")});
  running.headers.push_back(DownloadHeader{"X-Client", SecretBytes::FromText("2")});
  running.status = DownloadStatus::kPaused;
  running.reason = 2;
  running.bytesSoFar = 4096;
  // Above 32 bits, as is `expectedBytes`, so a narrowing anywhere on the way to the file or back
  // would change the number.
  running.totalBytes = 1LL << 40;
  running.interruptions = 3;
  running.started = true;
  running.heldSecrets = true;
  running.expectedBytes = 1LL << 41;
  contents.jobs.emplace(running.id, std::move(running));
  DownloadJob ended;
  ended.id = 5;
  ended.url = "https://127.0.0.1:8443/world.pack";
  ended.subPath = "tamsko-patch/world.part";
  ended.status = DownloadStatus::kFailed;
  ended.reason = 1008;
  contents.jobs.emplace(ended.id, std::move(ended));
  return contents;
}

// The exact bytes Save must produce, so a new or moved field has to be changed here as well. Job 5
// shows what unset fields look like: an empty title, no headers, and -1 for a total or expected
// size that is not known.
constexpr std::string_view kTwoJobsText =
    R"({"format":1,"nextId":7,"jobs":[)"
    R"({"id":3,"url":"https://127.0.0.1:8443/core.pack","title":"Core","visibility":2,)"
    R"("subPath":"tamsko-patch/core.part","headers":[{"name":"X-Client","value":"2"}],)"
    R"("status":4,"reason":2,"bytesSoFar":4096,"totalBytes":1099511627776,)"
    R"("interruptions":3,"started":true,"heldSecrets":true,"expectedBytes":2199023255552},)"
    R"({"id":5,"url":"https://127.0.0.1:8443/world.pack","title":"","visibility":0,)"
    R"("subPath":"tamsko-patch/world.part","headers":[],"status":16,"reason":1008,"bytesSoFar":0,"totalBytes":-1,)"
    R"("interruptions":0,"started":false,"heldSecrets":false,"expectedBytes":-1}]})";

class DownloadTableTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return folder_.Path() / "system" / "downloads.json"; }
  std::string TableText() const {
    std::ifstream in(File(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  Kelvox::Testing::TemporaryFolder folder_;
};

TEST_F(DownloadTableTest, SavesTheJobRowsInTheirFixedFieldOrder) {
  DownloadTable(File()).Save(TwoJobs());
  std::ifstream in(File(), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), kTwoJobsText);
}

TEST_F(DownloadTableTest, LoadsEveryFieldOfTheSavedText) {
  const std::string_view text = kTwoJobsText;
  // Written from the literal and not through Save, so a mistake made alike in Save and Load cannot
  // cancel itself out.
  PrivateFile::Replace(File(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  const DownloadTable::Contents loaded = DownloadTable(File()).Load();
  const DownloadTable::Contents expected = TwoJobs();
  EXPECT_EQ(loaded.nextId, expected.nextId);
  ASSERT_EQ(loaded.jobs.size(), expected.jobs.size());
  for (const auto& [id, want] : expected.jobs) {
    ASSERT_TRUE(loaded.jobs.contains(id)) << id;
    const DownloadJob& job = loaded.jobs.at(id);
    EXPECT_EQ(job.id, want.id);
    EXPECT_EQ(job.url, want.url);
    EXPECT_EQ(job.title, want.title);
    EXPECT_EQ(job.notificationVisibility, want.notificationVisibility);
    EXPECT_EQ(job.subPath, want.subPath);
    // The wanted headers without the secret ones, in their order: of Authorization and X-Client
    // only the second is left to compare.
    std::vector<const DownloadHeader*> kept;
    for (const DownloadHeader& header : want.headers) {
      if (!IsSecretHeader(header.name)) kept.push_back(&header);
    }
    ASSERT_EQ(job.headers.size(), kept.size()) << id;
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(job.headers[i].name, kept[i]->name);
      EXPECT_EQ(job.headers[i].value.View(), kept[i]->value.View());
    }
    EXPECT_EQ(job.heldSecrets, want.heldSecrets);
    EXPECT_EQ(job.expectedBytes, want.expectedBytes);
    EXPECT_EQ(job.status, want.status);
    EXPECT_EQ(job.reason, want.reason);
    EXPECT_EQ(job.bytesSoFar, want.bytesSoFar);
    EXPECT_EQ(job.totalBytes, want.totalBytes);
    EXPECT_EQ(job.interruptions, want.interruptions);
    EXPECT_EQ(job.started, want.started);
  }
}

TEST_F(DownloadTableTest, SecretHeadersNeverReachTheFileAndOneInAnOlderTableIsDroppedOnLoad) {
  const DownloadTable table(File());
  table.Save(TwoJobs());
  EXPECT_EQ(TableText().find("t0k3n"), std::string::npos);
  EXPECT_EQ(TableText().find("Authorization"), std::string::npos);

  // As a table of an earlier client wrote it: the header in the clear, no mark.
  const std::string older =
      R"({"format":1,"nextId":2,"jobs":[{"id":1,"url":"https://127.0.0.1/p","title":"","visibility":0,)"
      R"("subPath":"p.part","headers":[{"name":"authorization","value":"Bearer 0ld"},{"name":"X-A","value":"1"}],)"
      R"("status":2,"reason":0,"bytesSoFar":1,"totalBytes":9,"interruptions":0,"started":true}]})";
  PrivateFile::Replace(File(), {reinterpret_cast<const uint8_t*>(older.data()), older.size()});
  DownloadTable::Contents loaded = table.Load();
  ASSERT_EQ(loaded.jobs.size(), 1u);
  const DownloadJob& job = loaded.jobs.at(1);
  ASSERT_EQ(job.headers.size(), 1u);
  EXPECT_EQ(job.headers[0].name, "X-A");
  // The older row has no `heldSecrets` field, so the mark can only come from Load noticing the
  // header it dropped. The name is in lower case there, so the match must ignore case. Without the
  // mark the job would look as if it could resume without its token.
  EXPECT_TRUE(job.heldSecrets);
  table.Save(loaded);
  EXPECT_EQ(TableText().find("0ld"), std::string::npos);
}

TEST_F(DownloadTableTest, TemporariesACrashLeftBesideTheTableGoAtLoadAndOtherFilesStay) {
  const DownloadTable table(File());
  table.Save(TwoJobs());
  const std::filesystem::path folder = File().parent_path();
  // A temporary is the table's name, a dot and exactly six letters or digits. It may hold whatever
  // a table held, tokens included, which is why it must not stay.
  for (const char* name : {"downloads.json.a1B2c3", "downloads.json.ZZZZZZ"}) {
    std::ofstream(folder / name) << "Bearer t0k3n";
  }
  // Each of these misses the pattern in one way: three, five or seven characters after the dot,
  // another base name, or a hyphen among the six.
  for (const char* name : {"downloads.json.bad", "downloads.json.a1B2c", "downloads.json.a1B2c3d", "other.json.a1B2c3",
                           "downloads.json.a1-2c3"}) {
    std::ofstream(folder / name) << "kept";
  }
  // Load does the sweep itself, and the two jobs show that the table it belongs to is still read.
  EXPECT_EQ(table.Load().jobs.size(), 2u);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  EXPECT_EQ(names, (std::vector<std::string>{"downloads.json", "downloads.json.a1-2c3", "downloads.json.a1B2c",
                                             "downloads.json.a1B2c3d", "downloads.json.bad", "other.json.a1B2c3"}));
}

TEST_F(DownloadTableTest, ANextIdThatIsNotAboveEveryJobIsRaisedAboveTheLargestAndTheJobsStay) {
  struct Case {
    int64_t stored = 0;
    std::vector<int64_t> ids{};
    int64_t loaded = 0;
  };
  // The result is the larger of the stored counter and the largest id plus one, and at least 1.
  // Stored 2 with ids 5 and 3 gives 6, while stored 9 with id 5 stays 9. INT64_MAX has no
  // successor, so there the counter stops at INT64_MAX instead of overflowing.
  const Case cases[] = {
      {0, {}, 1},
      {-9, {}, 1},
      {0, {3}, 4},
      {2, {5, 3}, 6},
      {5, {5}, 6},
      {9, {5}, 9},
      {INT64_MIN, {INT64_MAX}, INT64_MAX},
  };
  for (const Case& c : cases) {
    // Doubled braces are fmt's escape for a single one in the output.
    std::string text = fmt::format(R"({{"format":1,"nextId":{},"jobs":[)", c.stored);
    for (size_t i = 0; i < c.ids.size(); ++i) {
      text += fmt::format(R"({}{{"id":{},"url":"https://127.0.0.1/p","title":"","visibility":0,"subPath":"p.part",)"
                          R"("headers":[],"status":8,"reason":0,"bytesSoFar":1,"totalBytes":1,"interruptions":0,)"
                          R"("started":true}})",
                          i == 0 ? "" : ",", c.ids[i]);
    }
    text += "]}";
    PrivateFile::Replace(File(), {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    const DownloadTable::Contents loaded = DownloadTable(File()).Load();
    EXPECT_EQ(loaded.nextId, c.loaded) << text;
    EXPECT_EQ(loaded.jobs.size(), c.ids.size()) << text;
    // A `.bad` file would mean the whole table had been set aside, and its jobs lost, over a
    // counter that can be repaired.
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".bad")) << text;
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
