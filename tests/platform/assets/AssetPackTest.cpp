/*
 * Checks the life of a mounted pack: writing it, mounting it at a frame boundary, loading typed
 * assets by name and unloading. Most tests write a pack with PackWriter, mount it through the
 * fixture and compare what Load returns. Damaged or mistyped assets come back as null with a line
 * in the log, while the pack itself stays mounted. Two stream classes wrap a file to observe how
 * the pack reads it: one counts the bytes, the other forces two threads to interleave. The
 * threaded test depends on that stream being armed only after the mount has finished.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/assets/AssetPack.h"
#include "platform/assets/DataAssetRegistry.h"
#include "platform/assets/FontAsset.h"
#include "platform/assets/StyleSheetAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture.h"
#include "platform/core/FileStream.h"
#include "platform/assets/PackFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

// A data asset that refers to a texture of the same pack by name.
class ItemIcon : public Asset {
 public:
  // Resolves the texture through the source while the item itself is being loaded, so one Load
  // call brings in both. A record without a title or texture makes at() throw.
  static std::unique_ptr<ItemIcon> FromJson(const nlohmann::json& record, AssetSource& source) {
    auto icon = std::make_unique<ItemIcon>();
    icon->title = record.at("title").get<std::string>();
    icon->texture = source.Load<Texture2D>(record.at("texture").get<std::string>());
    return icon;
  }
  std::string title;
  AssetRef<Texture2D> texture;
};

class AssetPackTest : public PackFixture {
 protected:
  // Runs once before the suite's first test, so that the "data:ItemIcon" tag has a loader by the
  // time a pack is read.
  static void SetUpTestSuite() { DataAssetRegistry::Register<ItemIcon>("ItemIcon"); }
  // Holds five assets, one for each loader under test, and one scene. The item names the texture
  // "Icons/sword", so those two entries must agree.
  PackWriter Sample() {
    PackWriter writer;
    writer.AddText("KelvoxWorlds/catalog", R"({"maps": []})");
    writer.AddJson("Icons/sword", "texture", {{"width", 32}, {"height", 16}});
    writer.AddJson("Fonts/Body", "font", {{"family", "Sans"}});
    writer.AddJson("Styles/Patch", "stylesheet", {{"source", ".patch-shell { }"}});
    writer.AddJson("Items/sword", "data:ItemIcon", {{"title", "Sword"}, {"texture", "Icons/sword"}});
    writer.AddScene("Maps/kelvox_map_a1.scene", "terrain", {{"size", 3}});
    return writer;
  }
};

TEST_F(AssetPackTest, RoundTripsEveryTypeItWrites) {
  auto load = Mount(Write(Sample()));
  ASSERT_TRUE(load->IsDone());
  ASSERT_FALSE(load->Failed());
  AssetPack& pack = *load->Pack();
  EXPECT_EQ(pack.Load<TextAsset>("KelvoxWorlds/catalog")->Text(), R"({"maps": []})");
  const auto texture = pack.Load<Texture2D>("Icons/sword");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->Name(), "Icons/sword");
  EXPECT_EQ(texture->Width(), 32);
  EXPECT_EQ(texture->Height(), 16);
  // Asking for a base type also succeeds.
  EXPECT_TRUE(pack.Load<Texture>("Icons/sword"));
  EXPECT_EQ(pack.Load<FontAsset>("Fonts/Body")->Family(), "Sans");
  EXPECT_EQ(pack.Load<StyleSheetAsset>("Styles/Patch")->Source(), ".patch-shell { }");
  const auto icon = pack.Load<ItemIcon>("Items/sword");
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->title, "Sword");
  // The item's reference equals the one loaded directly, so both lead to the same texture.
  EXPECT_EQ(icon->texture, texture);
  EXPECT_EQ(pack.ScenePaths(), (std::vector<std::string>{"Maps/kelvox_map_a1.scene"}));
  // Six entries were written, but the scene is listed by ScenePaths and not counted here.
  EXPECT_EQ(pack.AssetNames().size(), 5u);
}

TEST_F(AssetPackTest, ATypeMismatchOrAnAbsentNameLoadsNull) {
  auto load = Mount(Write(Sample()));
  AssetPack& pack = *load->Pack();
  EXPECT_FALSE(pack.Load<Texture2D>("KelvoxWorlds/catalog"));
  EXPECT_FALSE(pack.Load<TextAsset>("Icons/sword"));
  EXPECT_FALSE(pack.Load<ItemIcon>("Fonts/Body"));
  // A scene entry cannot be loaded as an asset, even though the pack holds its name.
  EXPECT_FALSE(pack.Load<TextAsset>("Maps/kelvox_map_a1.scene"));
  EXPECT_FALSE(pack.Load<TextAsset>("missing"));
  EXPECT_TRUE(pack.Contains("Icons/sword"));
  // Names are compared with regard to case.
  EXPECT_FALSE(pack.Contains("icons/sword"));
}

TEST_F(AssetPackTest, GivesOneHandlePerNameAndAfterUnloadItReportsUnloadedYetStaysReadable) {
  auto load = Mount(Write(Sample()));
  const std::shared_ptr<AssetPack> pack = load->Pack();
  const auto first = pack->Load<TextAsset>("KelvoxWorlds/catalog");
  EXPECT_EQ(first.Get(), pack->Load<TextAsset>("KelvoxWorlds/catalog").Get());
  // The requested type does not matter: loading as the base Asset gives the same object.
  EXPECT_EQ(first.Get(), pack->Load<Asset>("KelvoxWorlds/catalog").Get());
  pack->Unload(true);
  // The handle tests false after the unload, yet its object still exists, so the text below can be
  // read through it. A caller must test the handle to learn of the unload, since reading does not
  // fail.
  EXPECT_FALSE(first);
  EXPECT_FALSE(first.Loaded());
  EXPECT_EQ(first->Text(), R"({"maps": []})");
  EXPECT_FALSE(pack->Contains("KelvoxWorlds/catalog"));
  EXPECT_FALSE(pack->Load<TextAsset>("KelvoxWorlds/catalog"));
  // Unloading also takes the pack off the list of mounted ones.
  EXPECT_TRUE(packs_->Mounted().empty());
}

TEST_F(AssetPackTest, UnloadWithoutItsAssetsLeavesThemLoaded) {
  auto load = Mount(Write(Sample()));
  const auto font = load->Pack()->Load<FontAsset>("Fonts/Body");
  load->Pack()->Unload(false);
  EXPECT_TRUE(font);
}

TEST_F(AssetPackTest, AFileMountsOnceWhileMounted) {
  const auto path = Write(Sample());
  auto first = Mount(path);
  // Spells the same file with an extra "." to show that another spelling of the path does not get
  // round the check.
  auto again = Mount(data_.Path() / "." / "test.pack");
  EXPECT_TRUE(again->Failed());
  EXPECT_EQ(again->Pack(), nullptr);
  EXPECT_TRUE(log_.Contains("it is already mounted"));
  // Unloading frees the path, so the same file can be mounted again.
  first->Pack()->Unload(true);
  EXPECT_FALSE(Mount(path)->Failed());
}

TEST_F(AssetPackTest, AMountCompletesAtTheNextFrameBoundary) {
  auto load = packs_->MountFileAsync(Write(Sample()));
  bool completed = false;
  Subscription action = load->OnCompleted([&] { completed = true; });
  // Even a small local file is not reported as done before a frame has run.
  EXPECT_FALSE(load->IsDone());
  Frames(1);
  EXPECT_TRUE(load->IsDone());
  EXPECT_TRUE(completed);
}

TEST_F(AssetPackTest, ABlobFailingItsCrcLoadsNullAndTheOthersStillLoad) {
  RawPack raw{.entries = {{"good", "fine"}, {"bad", "spoilt"}}};
  std::vector<uint8_t> bytes = raw.Bytes();
  // Blobs are written in entry order, so the last byte belongs to "bad". Its stored CRC was
  // computed before this change and no longer matches. The mount still succeeds, because the
  // mismatch shows up only when that asset is loaded.
  bytes.back() ^= 0x01;
  auto load = Mount(WriteBytes(bytes));
  ASSERT_FALSE(load->Failed());
  EXPECT_FALSE(load->Pack()->Load<TextAsset>("bad"));
  EXPECT_TRUE(log_.Contains("Asset bad of"));
  EXPECT_TRUE(log_.Contains("fails its CRC check"));
  EXPECT_EQ(load->Pack()->Load<TextAsset>("good")->Text(), "fine");
}

TEST_F(AssetPackTest, ABlobThatIsNotItsTypeLoadsNullWithAWarning) {
  PackWriter writer;
  // Three ways to fail: content that is not JSON, a texture record without a height, and a tag no
  // loader is registered for.
  writer.AddBlob("Icons/broken", "texture", "not json");
  writer.AddJson("Icons/sizeless", "texture", {{"width", 4}});
  writer.AddJson("Sounds/hit", "hologram", {{"length", 1.5}});
  auto load = Mount(Write(writer));
  EXPECT_FALSE(load->Pack()->Load<Texture2D>("Icons/broken"));
  EXPECT_FALSE(load->Pack()->Load<Texture2D>("Icons/sizeless"));
  EXPECT_FALSE(load->Pack()->Load<Asset>("Sounds/hit"));
  // An entry that cannot be loaded still counts as contained, so Contains does not promise that
  // Load will succeed.
  EXPECT_TRUE(load->Pack()->Contains("Sounds/hit"));
  EXPECT_TRUE(log_.Contains("Icons/broken (texture) loads as null: it is not a JSON object"));
  EXPECT_TRUE(log_.Contains("Sounds/hit (hologram) loads as null: this client has no loader for its type"));
}

// Reads through to a file and counts what was read, to show when a mount touches the blobs.
class CountingStream : public SeekableStream {
 public:
  explicit CountingStream(const std::filesystem::path& path) : file_(FileStream::OpenRead(path)) {}
  size_t Read(std::span<uint8_t> out) override {
    const size_t got = file_->Read(out);
    // Counts what was actually read, which may be less than the buffer asked for.
    bytesRead += got;
    return got;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override { return file_->Seek(offset, origin); }
  void ReadAt(int64_t offset, std::span<uint8_t> out) override {
    file_->ReadAt(offset, out);
    bytesRead += out.size();
  }
  int64_t Length() const override { return file_->Length(); }
  int64_t Position() const override { return file_->Position(); }
  void Dispose() override { file_->Dispose(); }
  size_t bytesRead = 0;

 private:
  std::unique_ptr<FileStream> file_;
};

TEST_F(AssetPackTest, AStreamMountReadsOnlyTheIndexUntilALoad) {
  PackWriter writer;
  writer.AddText("a", std::string(5000, 'a'));
  writer.AddText("b", std::string(7000, 'b'));
  const auto stream = std::make_shared<CountingStream>(Write(writer));
  auto load = packs_->MountStreamAsync(stream, 16);
  Frames(1);
  ASSERT_FALSE(load->Failed());
  // A 24-byte header, then for each of the two entries 2 bytes of name length, 1 of name, 1 of tag
  // length, 4 for the tag "text" and 20 for offset, length and CRC. That makes 24 + 2 * 28 = 80.
  const size_t indexBytes = 24 + 2 * (2 + 1 + 1 + 4 + 20);
  EXPECT_EQ(stream->bytesRead, indexBytes);
  EXPECT_EQ(load->Pack()->Load<TextAsset>("b")->Text().size(), 7000u);
  // Loading "b" adds exactly its own 7000 bytes; the 5000 of "a" are not touched.
  EXPECT_EQ(stream->bytesRead, indexBytes + 7000);
  EXPECT_EQ(load->Pack()->Origin(), "stream");
}

// Once armed, holds a reader that seeks until the other reader has sought too (or is done), the worst interleaving
// a seek and a read in two calls allow; positional reads pass straight through.
class InterleavingStream final : public SeekableStream {
 public:
  explicit InterleavingStream(const std::filesystem::path& path) : file_(FileStream::OpenRead(path)) {}
  size_t Read(std::span<uint8_t> out) override {
    const std::lock_guard lock(mutex_);
    return file_->Read(out);
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    std::unique_lock lock(mutex_);
    const int64_t position = file_->Seek(offset, origin);
    // Before arming, a seek returns at once. The mount runs with no second reader, so waiting
    // there would never end.
    if (!armed_) return position;
    ++seeks_;
    turn_.notify_all();
    // The wait releases the mutex, which lets the other thread in to seek and move the shared
    // position. The finished count covers a reader that ends without seeking, as otherwise this
    // one would wait forever.
    turn_.wait(lock, [&] { return seeks_ >= 2 || finished_ > 0; });
    return position;
  }
  // Takes no lock and is not counted as a seek, so a pack that reads this way never waits here.
  void ReadAt(int64_t offset, std::span<uint8_t> out) override { file_->ReadAt(offset, out); }
  int64_t Length() const override { return file_->Length(); }
  int64_t Position() const override { return file_->Position(); }
  void Dispose() override { file_->Dispose(); }
  void Arm() {
    const std::lock_guard lock(mutex_);
    armed_ = true;
  }
  void ReaderFinished() {
    const std::lock_guard lock(mutex_);
    ++finished_;
    // Wakes a reader held in Seek, whose condition the new count satisfies.
    turn_.notify_all();
  }

 private:
  std::unique_ptr<FileStream> file_;
  std::mutex mutex_;
  std::condition_variable turn_;
  bool armed_ = false;
  int seeks_ = 0;
  int finished_ = 0;
};

TEST_F(AssetPackTest, TwoLoaderThreadsEachGetTheirOwnBlob) {
  PackWriter writer;
  writer.AddText("Maps/north", "the road to the northern pass");
  writer.AddText("Maps/south", "the southern coast");
  const auto stream = std::make_shared<InterleavingStream>(Write(writer));
  auto load = packs_->MountStreamAsync(stream, 16);
  Frames(1);
  ASSERT_TRUE(load->Pack());
  // Must come after the mount and before the threads start, so that only the two loads can be
  // held.
  stream->Arm();
  std::string north;
  std::string south;
  const auto loader = [&](const char* name, std::string& text) {
    const auto asset = load->Pack()->Load<TextAsset>(name);
    if (asset) text = asset->Text();
    // Reported even when the load gave null, because the other thread may be waiting for it.
    stream->ReaderFinished();
  };
  // std::thread copies its arguments, so std::ref is needed for the loader to write into the local
  // strings.
  std::thread a(loader, "Maps/north", std::ref(north));
  std::thread b(loader, "Maps/south", std::ref(south));
  // Both threads must end before their strings are read and the stream goes out of scope.
  a.join();
  b.join();
  EXPECT_EQ(north, "the road to the northern pass");
  EXPECT_EQ(south, "the southern coast");
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
