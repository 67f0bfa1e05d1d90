/*
 * Checks what the periodic update check answers when the mounted content is at revision 5 and the
 * server publishes something else, fails or hangs. The table test adopts the mounted manifest,
 * publishes a changed copy, runs the check as a routine and confirms that mounted state and
 * preferences stay as they were. The other tests cover a client with nothing mounted, the timeout
 * and a stopped server.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "content/ManifestFixture.h"
#include "content/PatchContent.h"

namespace Kelvox::Network {
namespace {

using PatchServer::PatchManifest;
using PatchServer::PathKnob;
using Update = PatchContent::Update;

// One size serves as both packed and plain size, as the manifest rules demand for core packs. A
// size of 0 makes a record those rules refuse.
PatchServer::PackRecord Record(char digit, int64_t bytes = 100) { return {std::string(64, digit), bytes, bytes}; }

// The premium sizes fit the size rule: 20 plain bytes give (20 / 16 + 2) * 16 = 48.
PatchManifest Mounted() {
  PatchManifest manifest;
  manifest.revision = 5;
  manifest.core = Record('1');
  manifest.world = Record('2');
  manifest.premium = {std::string(64, '3'), 48, 20};
  return manifest;
}

struct UpdateCase {
  const char* name = "";
  // What the server publishes, starting from the mounted manifest.
  std::function<void(PatchManifest&)> change{};
  Update expected = Update::None;
  // Anything else the server does instead.
  std::function<void(PatchServer::PatchServer&)> misbehave{};
};
void PrintTo(const UpdateCase& row, std::ostream* out) { *out << row.name; }

class ManifestUpdateTest : public Testing::ManifestFixture, public ::testing::WithParamInterface<UpdateCase> {
 protected:
  // Collects the answers in a vector and runs three more frames after the first, so a callback
  // that came twice would show up as a second entry.
  std::vector<Update> CheckForUpdate() {
    std::vector<Update> results;
    Run(PatchContent::CheckForUpdate([&](Update result) { results.push_back(result); }));
    EXPECT_TRUE(Drive([&] { return !results.empty(); }));
    Frames(3);
    return results;
  }
};

TEST_P(ManifestUpdateTest, AnswersWithoutChangingAnything) {
  const UpdateCase& update = GetParam();
  StartClient(Profile(41));
  AdoptAs(Mounted());
  PatchManifest published = Mounted();
  update.change(published);
  PublishManifest(published);
  if (update.misbehave) update.misbehave(Server());
  const auto before = PatchContent::MountedManifest();
  const auto core = PatchContent::Core();

  EXPECT_EQ(CheckForUpdate(), std::vector<Update>{update.expected});

  EXPECT_EQ(PatchContent::MountedManifest(), before);
  EXPECT_EQ(PatchContent::Core(), core);
  EXPECT_FALSE(Prefs().HasKey(PatchContent::RevisionKey(Host())));
  // Exactly one request, also for the 503 and the rejected manifest: a failed check is not
  // retried.
  EXPECT_EQ(Server().RequestsFor("manifest.json").size(), 1u);
}

// A higher revision alone is not an update; a pack must differ too, and for premium a new hash is
// enough. The last two rows would answer Content if their manifest were accepted and delivered, so
// None shows that a failure is not reported as an update.
INSTANTIATE_TEST_SUITE_P(
    Answers, ManifestUpdateTest,
    ::testing::Values(
        UpdateCase{"NothingNewer", [](PatchManifest& m) { m.revision = 6; }, Update::None},
        UpdateCase{"EqualRevision", [](PatchManifest& m) { m.core = Record('4'); }, Update::None},
        UpdateCase{"LowerRevision", [](PatchManifest& m) { m.revision = 4, m.core = Record('4'); }, Update::None},
        UpdateCase{"NewCore", [](PatchManifest& m) { m.revision = 6, m.core = Record('4'); }, Update::Content},
        UpdateCase{"NewWorld", [](PatchManifest& m) { m.revision = 6, m.world = Record('4'); }, Update::Content},
        UpdateCase{"OnlyANewPremiumHash",
                   [](PatchManifest& m) { m.revision = 6, m.premium.sha256 = std::string(64, '4'); }, Update::Content},
        UpdateCase{"MinClient3", [](PatchManifest& m) { m.revision = 6, m.minClient = 3; }, Update::Client},
        UpdateCase{"RequiredPackage",
                   [](PatchManifest& m) {
                     // Version 42 is above the installed 41, so the client must be updated; the
                     // next row publishes 41, which is not newer, and its packs are unchanged.
                     m.revision = 6, m.apk = PatchServer::ApkRecord{42, std::string(64, 'c'), 9};
                   },
                   Update::Client},
        UpdateCase{"PackageNotNewer",
                   [](PatchManifest& m) {
                     m.revision = 6, m.apk = PatchServer::ApkRecord{41, std::string(64, 'c'), 9};
                   },
                   Update::None},
        UpdateCase{"RejectedManifest", [](PatchManifest& m) { m.revision = 6, m.core = Record('4', 0); }, Update::None},
        UpdateCase{"ServerError", [](PatchManifest& m) { m.revision = 6, m.core = Record('4'); }, Update::None,
                   [](PatchServer::PatchServer& s) { s.SetKnob("manifest.json", PathKnob{.status = 503}); }}),
    [](const auto& info) { return std::string(info.param.name); });

class ManifestUpdateRunTest : public Testing::ManifestFixture {};

TEST_F(ManifestUpdateRunTest, WithNothingMountedItAnswersNoneWithoutAsking) {
  StartClient();
  std::vector<Update> results;
  Run(PatchContent::CheckForUpdate([&](Update result) { results.push_back(result); }));
  // Compared before any frame runs: with nothing mounted the answer comes while the routine is
  // being started.
  EXPECT_EQ(results, std::vector<Update>{Update::None});
  Frames(3);
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(ManifestUpdateRunTest, AServerThatIsDownOrHangsIsNone) {
  StartClient();
  AdoptAs(Mounted());
  PatchManifest newer = Mounted();
  newer.revision = 6;
  newer.core = Record('4');
  PublishManifest(newer);
  Server().SetKnob("manifest.json", PathKnob{.body = "{}", .holdAfterBytes = 0});
  std::vector<Update> results;
  Run(PatchContent::CheckForUpdate([&](Update result) { results.push_back(result); }));
  // Waits until the request has reached the server, so the steps below measure a request that is
  // truly hanging.
  ASSERT_TRUE(runtime_->RunUntil([&] { return Server().WaitUntilHolding("manifest.json", {}); }, kWallLimit));
  // 11.999 and 0.001 seconds add up to 12, which pins the timeout from both sides: no answer just
  // before it, and None on reaching it.
  runtime_->Step(11.999);
  EXPECT_TRUE(results.empty());
  runtime_->Step(0.001);
  EXPECT_EQ(results, std::vector<Update>{Update::None}) << "at 12 seconds";
  Server().Release("manifest.json");

  Server().Stop();
  // The None from the hanging request must go first, or the wait below would be satisfied at once
  // by the old answer.
  results.clear();
  Run(PatchContent::CheckForUpdate([&](Update result) { results.push_back(result); }));
  ASSERT_TRUE(runtime_->RunUntil([&] { return !results.empty(); }, kWallLimit));
  EXPECT_EQ(results, std::vector<Update>{Update::None});
}

}  // namespace
}  // namespace Kelvox::Network
