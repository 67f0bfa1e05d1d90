/*
 * Checks how PatchContent takes down a premium pack and when it raises ContentChanged. The session
 * tests start a mount over a spy stream, end or reset the session at different stages of the load,
 * then step frames and read what the spy recorded. The pack must be unmounted before its stream is
 * disposed, because the pack reads through that stream. The subscription tests adopt manifests and
 * compare the calls recorded by their callbacks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"

namespace Kelvox::Network {
namespace {

using Platform::AssetPack;
using Platform::PackLoad;
using Platform::PackWriter;
using Platform::SeekOrigin;
using Platform::TextAsset;

// A premium stream that records its disposal and whether the pack read from it was still mounted then.
class SpyStream final : public Platform::SeekableStream {
 public:
  explicit SpyStream(const std::filesystem::path& path) : file_(Platform::FileStream::OpenRead(path)) {}

  size_t Read(std::span<uint8_t> out) override {
    // Throwing makes a stream disposed too early show up as a failed mount instead of a read that
    // happens to work.
    if (disposed) throw Platform::Error(Platform::ErrorKind::InvalidOperation, "read after dispose");
    return file_->Read(out);
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return file_->Seek(offset, origin); }
  void ReadAt(int64_t offset, std::span<uint8_t> out) override {
    if (disposed) throw Platform::Error(Platform::ErrorKind::InvalidOperation, "read after dispose");
    file_->ReadAt(offset, out);
  }
  int64_t Length() const override { return file_->Length(); }
  int64_t Position() const override { return file_->Position(); }
  // Leaves the file open, so only the flag blocks later reads. The mounted flag also ends up false
  // when the load has expired or has no pack, so a test relying on it must keep the load alive and
  // check that its pack exists.
  void Dispose() override {
    ++disposals;
    disposed = true;
    const auto load = watched.lock();
    packMountedAtDispose = load && load->Pack() && load->Pack()->Mounted();
  }

  // Weak, so the spy does not prolong the load's life. It is set after StartPremiumMount returns;
  // a disposal inside that call would find it empty.
  std::weak_ptr<PackLoad> watched;
  int disposals = 0;
  bool disposed = false;
  bool packMountedAtDispose = false;

 private:
  std::unique_ptr<Platform::FileStream> file_;
};

class PatchContentSessionTest : public Testing::ContentFixture {
 protected:
  // The order matters: a premium mount throws unless a manifest has been adopted, and adopting
  // comes after the runtime is started.
  void SetUp() override {
    Start();
    AdoptMinimal();
    premiumPath_ = WritePack("premium.pack", [](PackWriter& w) { w.AddText("KelvoxPremium/mounts", "mounts"); });
  }

  // If StartPremiumMount throws, load_ stays null and no spy is returned.
  std::shared_ptr<SpyStream> StartPremium() {
    auto spy = std::make_shared<SpyStream>(premiumPath_);
    load_ = PatchContent::StartPremiumMount(spy);
    spy->watched = load_;
    return spy;
  }
  static bool PremiumStateEmpty() {
    return !PatchContent::Premium() && !PatchContent::PremiumLoad() && !PatchContent::PremiumStream();
  }

  std::filesystem::path premiumPath_;
  // Keeps the load reachable after PatchContent lets go of it, for the test and for the spy's weak
  // pointer.
  std::shared_ptr<PackLoad> load_;
};

TEST_F(PatchContentSessionTest, EndingTheSessionDuringAMountDisposesTheStreamOnlyAfterItsPackIsUnmounted) {
  auto spy = StartPremium();
  EXPECT_EQ(PatchContent::PremiumStream(), spy);
  EXPECT_EQ(PatchContent::PremiumLoad(), load_);

  PatchContent::EndSession();
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_EQ(spy->disposals, 0) << "the loader may still read the stream";

  // One frame lets the pending load finish, and the postponed cleanup runs within it.
  Frames(1);
  ASSERT_TRUE(load_->IsDone());
  ASSERT_TRUE(load_->Pack()) << "the mount itself succeeded";
  EXPECT_EQ(spy->disposals, 1);
  EXPECT_FALSE(spy->packMountedAtDispose);
  EXPECT_FALSE(load_->Pack()->Mounted());
  EXPECT_EQ(PatchContent::FinishPremiumMount(load_), nullptr) << "a premium routine finishing late adopts nothing";
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_FALSE(PatchContent::Load<TextAsset>("KelvoxPremium/mounts"));
  // Further frames would expose a cleanup that runs twice.
  Frames(3);
  EXPECT_EQ(spy->disposals, 1);
}

TEST_F(PatchContentSessionTest, ResetDuringAMountAlsoUnmountsCoreAndWorld) {
  auto spy = StartPremium();
  // Held here so that its mounted state can still be asked once Reset has dropped it from
  // PatchContent.
  auto core = PatchContent::Core();
  PatchContent::Reset();
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_FALSE(PatchContent::MountedManifest());
  EXPECT_TRUE(PatchContent::Origin().empty());
  EXPECT_FALSE(core->Mounted());
  Frames(1);
  EXPECT_EQ(spy->disposals, 1);
  EXPECT_FALSE(spy->packMountedAtDispose);
}

// Once the mount is claimed no loader needs the stream, so EndSession disposes it at once, without
// a frame in between.
TEST_F(PatchContentSessionTest, EndingTheSessionAfterTheMountUnmountsThenDisposes) {
  auto spy = StartPremium();
  Frames(1);
  ASSERT_TRUE(PatchContent::FinishPremiumMount(load_));
  EXPECT_FALSE(PatchContent::PremiumLoad());
  const auto mounts = PatchContent::Load<TextAsset>("KelvoxPremium/mounts");
  ASSERT_TRUE(mounts);

  PatchContent::EndSession();
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_EQ(spy->disposals, 1);
  EXPECT_FALSE(spy->packMountedAtDispose);
  EXPECT_FALSE(mounts.Loaded());
  EXPECT_TRUE(PatchContent::Core()) << "the checked content stays";
}

// The load is done but FinishPremiumMount was not called, so cleanup still waits for the next
// frame: zero disposals right after EndSession, one after Frames(1).
TEST_F(PatchContentSessionTest, AMountThatCompletedUnclaimedIsStillCleanedUp) {
  auto spy = StartPremium();
  Frames(1);
  ASSERT_TRUE(load_->IsDone());
  PatchContent::EndSession();
  EXPECT_TRUE(PremiumStateEmpty());
  EXPECT_EQ(spy->disposals, 0);
  Frames(1);
  EXPECT_EQ(spy->disposals, 1);
  EXPECT_FALSE(spy->packMountedAtDispose);
}

TEST_F(PatchContentSessionTest, PremiumNeedsACheckedManifest) {
  PatchContent::Reset();
  EXPECT_THROW(StartPremium(), Platform::Error);
  EXPECT_TRUE(PremiumStateEmpty());
}

class ContentChangedTest : public Testing::ContentFixture {
 protected:
  // Adopts nothing, so a test can subscribe before the first adoption.
  void SetUp() override { Start(); }
};

TEST_F(ContentChangedTest, CallsSubscribersInOrderAtEveryAdoption) {
  std::vector<std::string> calls;
  auto first = PatchContent::ContentChanged([&] { calls.push_back("first"); });
  auto second = PatchContent::ContentChanged([&] { calls.push_back("second"); });
  AdoptMinimal();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

  calls.clear();
  // Adopts again with the same two packs, so nothing is remounted but the event is still due.
  PatchContent::Adopt(Checked(PatchContent::Core(), PatchContent::World()));
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"})) << "raised also when the packs are kept";

  calls.clear();
  PatchContent::EndSession();
  PatchContent::Reset();
  EXPECT_TRUE(calls.empty()) << "neither EndSession nor Reset raises it";
}

TEST_F(ContentChangedTest, DroppingTheHandleUnsubscribes) {
  int calls = 0;
  auto subscription = PatchContent::ContentChanged([&] { ++calls; });
  AdoptMinimal();
  // Assigning an empty handle releases the old one, so the count stays at the 1 from the first
  // adoption.
  subscription = {};
  PatchContent::Adopt(Checked(PatchContent::Core(), PatchContent::World()));
  EXPECT_EQ(calls, 1);
}

TEST_F(ContentChangedTest, AHandleDroppedDuringARaiseIsNotCalledLaterInIt) {
  std::vector<std::string> calls;
  // Declared before the first callback, which captures it by reference, and filled only after the
  // second has subscribed. The raise therefore drops a subscriber that is still waiting its turn.
  Platform::Subscription third;
  auto first = PatchContent::ContentChanged([&] {
    calls.push_back("first");
    third.Reset();
  });
  auto second = PatchContent::ContentChanged([&] {
    calls.push_back("second");
    throw std::runtime_error("a catalog failed");
  });
  third = PatchContent::ContentChanged([&] { calls.push_back("third"); });
  auto fourth = PatchContent::ContentChanged([&] { calls.push_back("fourth"); });
  AdoptMinimal();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "fourth"}));
  EXPECT_TRUE(log_.Contains("a catalog failed")) << "a throwing subscriber is logged";
}

}  // namespace
}  // namespace Kelvox::Network
