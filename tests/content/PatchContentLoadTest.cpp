/*
 * Follows content from pack files to loaded assets through PatchContent. Packs are written and
 * mounted, then Adopt() makes a core and world pair current; a premium pack comes on top through
 * StartPremiumMount and FinishPremiumMount. Load() then searches the mounted layers. EndSession()
 * takes away the premium layer alone, while Reset() returns to the built-in resources. Each source
 * writes a different text under the same name, so the text that comes back tells which layer
 * answered.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"
#include "content/ContentFixture.h"
#include "platform/assets/PackFixture.h"

namespace Kelvox::Network {
namespace {

using Platform::PackWriter;
using Platform::TextAsset;

class PatchContentLoadTest : public Testing::ContentFixture {
 protected:
  void SetUp() override {
    Start();
    // "both" and "typed" exist in the built-in resources and again in later packs, with texts that
    // name their source; "builtin-only" has no rival and shows that the search reaches the last
    // layer.
    WriteResource("Shared/both.json", "builtin");
    WriteResource("Shared/builtin-only.json", "builtin-only");
    WriteResource("Shared/typed.json", "builtin-typed");
  }

  void MountCoreAndWorld() {
    auto core = MountPack("core.pack", [](PackWriter& w) {
      w.AddText("Shared/both", "core");
      w.AddText("Shared/typed", "core-typed");
      w.AddText("Shared/core-only", "core-only");
    });
    auto world = MountPack("world.pack", [](PackWriter& w) {
      w.AddText("Shared/world-only", "world");
      w.AddScene("Scenes/x/kelvox_map_a1.scene", "map");
    });
    // Both packs are handed over in one call, because Adopt refuses a core without a world.
    PatchContent::Adopt(Checked(core, world));
  }

  void MountPremium() {
    const auto path = WritePack("premium.pack", [](PackWriter& w) {
      w.AddText("Shared/both", "premium");
      // The same name as the text in core and built-in, but stored as a texture.
      w.AddJson("Shared/typed", "texture", {{"width", 4}, {"height", 4}});
    });
    auto load = PatchContent::StartPremiumMount(Platform::FileStream::OpenRead(path));
    // The mount is started and finished in two steps with a frame between them in which the
    // loading can proceed.
    Frames(1);
    ASSERT_TRUE(PatchContent::FinishPremiumMount(load));
  }

  // Returns nullopt when nothing was loaded, which keeps a missing asset apart from one with empty
  // text.
  static std::optional<std::string> TextOf(std::string_view name) {
    const auto asset = PatchContent::Load<TextAsset>(name);
    if (!asset) return std::nullopt;
    return std::string(asset->Text());
  }
};

TEST_F(PatchContentLoadTest, LooksInPremiumThenCoreThenBuiltinAndNeverInTheWorldPack) {
  enum class Stage { Nothing, CoreAndWorld, WithPremium };
  struct Case {
    Stage stage = Stage::Nothing;
    const char* name = "";
    std::optional<std::string> expected{};
  };
  // Ordered by stage, since the loop only ever mounts more and never goes back. A case for an
  // earlier stage placed further down would run with too many packs mounted.
  const std::vector<Case> cases{
      {Stage::Nothing, "Shared/both", "builtin"},
      {Stage::Nothing, "Shared/missing", std::nullopt},
      {Stage::CoreAndWorld, "Shared/both", "core"},
      {Stage::CoreAndWorld, "Shared/builtin-only", "builtin-only"},
      {Stage::CoreAndWorld, "Shared/world-only", std::nullopt},
      {Stage::WithPremium, "Shared/both", "premium"},
      {Stage::WithPremium, "Shared/core-only", "core-only"},
      // The premium pack holds the name as a texture: it answers, so neither core nor built-in text is used.
      {Stage::WithPremium, "Shared/typed", std::nullopt},
      {Stage::WithPremium, "Shared/world-only", std::nullopt},
      {Stage::WithPremium, "Shared/builtin-only", "builtin-only"},
  };
  Stage mounted = Stage::Nothing;
  for (const Case& c : cases) {
    // Mounts only when the stage changes, so cases of one stage share the same packs.
    if (c.stage != mounted && c.stage == Stage::CoreAndWorld) MountCoreAndWorld();
    if (c.stage != mounted && c.stage == Stage::WithPremium) MountPremium();
    mounted = c.stage;
    const size_t linesBefore = log_.Lines().size();
    EXPECT_EQ(TextOf(c.name), c.expected) << c.name << " at stage " << static_cast<int>(c.stage);
    // Falling through the layers, or finding nothing in them, is normal and must stay silent.
    EXPECT_EQ(log_.Lines().size(), linesBefore) << "a lookup of " << c.name << " logged";
  }
  EXPECT_TRUE(PatchContent::Load<Platform::Texture>("Shared/typed")) << "the premium entry loads as its own type";
}

TEST_F(PatchContentLoadTest, NamesThatLeaveTheResourcesFolderGiveNull) {
  // A real file outside the resources, so that a null result isn't simply due to there being
  // nothing to find.
  WriteFile(data_.Path() / "outside.json", "secret");
  // The last name is given with its length: 11 characters, a zero byte and an "x" make 13. Without
  // the 13 it would end at the zero byte and become "Shared/both", which exists.
  const std::vector<std::string> names{"../outside", "/etc/hostname", "Shared\\both", std::string("Shared/both\0x", 13)};
  for (const std::string& name : names) {
    EXPECT_FALSE(PatchContent::Load<TextAsset>(name)) << name;
  }
}

TEST_F(PatchContentLoadTest, HandlesOfUnmountedAssetsReportUnloadedAndStayReadable) {
  MountCoreAndWorld();
  MountPremium();
  const auto fromCore = PatchContent::Load<TextAsset>("Shared/core-only");
  const auto fromPremium = PatchContent::Load<TextAsset>("Shared/both");
  ASSERT_TRUE(fromCore && fromPremium);
  EXPECT_EQ(PatchContent::Load<TextAsset>("Shared/core-only"), fromCore) << "one object per name while mounted";

  // Ends the premium layer only, so the core asset stays loaded and "Shared/both" falls back to
  // core's text.
  PatchContent::EndSession();
  EXPECT_FALSE(fromPremium.Loaded());
  EXPECT_TRUE(fromCore.Loaded());
  EXPECT_EQ(TextOf("Shared/both"), "core");

  PatchContent::Reset();
  EXPECT_FALSE(fromCore.Loaded());
  // The handles still hold their objects after the packs are gone, so code that kept one can read
  // it while Loaded() warns that it is out of date.
  EXPECT_EQ(fromCore->Text(), "core-only");
  EXPECT_EQ(fromPremium->Text(), "premium");
  EXPECT_EQ(TextOf("Shared/both"), "builtin");
}

TEST_F(PatchContentLoadTest, BrokenPacksMountAsNothingAndFailedReadsGiveNull) {
  const auto good = WritePack("good.pack", [](PackWriter& w) { w.AddText("Shared/late", std::string(4096, 'x')); });
  const auto size = std::filesystem::file_size(good);
  const auto truncated = data_.Path() / "truncated.pack";
  std::filesystem::copy_file(good, truncated);
  // Half the file is cut away, so the pack is already damaged when it is mounted.
  std::filesystem::resize_file(truncated, size / 2);

  Platform::Testing::RawPack outside;
  // Gives the entry the value 1 << 20, or 1,048,576, which puts it beyond what this small pack
  // holds.
  outside.entries.push_back({"Shared/late", "blob", "text", uint64_t{1} << 20});
  const auto pointsOutside = data_.Path() / "outside.pack";
  const auto bytes = outside.Bytes();
  WriteFile(pointsOutside, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));

  for (const auto& broken : {truncated, pointsOutside}) {
    const size_t before = log_.Lines().size();
    // A broken pack comes back as null with one log line, not as an exception.
    EXPECT_EQ(Mount(broken), nullptr);
    const auto lines = log_.Lines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_NE(lines.back().text.find("InvalidData"), std::string::npos) << lines.back().text;
  }

  // The good pack is still whole at this point, so it mounts and can be adopted.
  auto core = Mount(good);
  auto world = MountPack("world.pack", [](PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
  PatchContent::Adopt(Checked(core, world));
  // The index was read at mount; the blob is read only now, from a file that lost its end meanwhile.
  std::filesystem::resize_file(good, size - 100);
  const size_t before = log_.Lines().size();
  EXPECT_FALSE(PatchContent::Load<TextAsset>("Shared/late"));
  // A read that fails is logged once, unlike a name that is simply not there.
  EXPECT_EQ(log_.Lines().size(), before + 1);
}

TEST_F(PatchContentLoadTest, FindsWorldScenesByFileNameIgnoringCase) {
  // Safe to ask before anything is mounted; the answer is just false.
  EXPECT_FALSE(PatchContent::IsWorldScene("KELVOX_MAP_A1")) << "no world pack";
  MountCoreAndWorld();
  // The stored path is "Scenes/x/kelvox_map_a1.scene": the folder and the extension fall away and
  // letter case doesn't matter, so the bare name matches.
  EXPECT_TRUE(PatchContent::IsWorldScene("KELVOX_MAP_A1"));
  EXPECT_TRUE(PatchContent::IsWorldScene("kelvox_map_a1"));
  EXPECT_FALSE(PatchContent::IsWorldScene("kelvox_map_a2"));
  EXPECT_FALSE(PatchContent::IsWorldScene("x/kelvox_map_a1")) << "the folder is not part of the name";
  EXPECT_FALSE(PatchContent::IsWorldScene("Shared/world-only")) << "assets are not scenes";
  PatchContent::Reset();
  EXPECT_FALSE(PatchContent::IsWorldScene("KELVOX_MAP_A1"));
}

TEST_F(PatchContentLoadTest, ChecksTheHostOfTheMountedManifest) {
  struct Case {
    const char* mounted = "";
    const char* asked = "";
    bool checked = false;
  };
  const Case cases[] = {
      {"patch.kelvox.test", "PATCH.Kelvox.TEST", true},
      {"PATCH.KELVOX.TEST", "patch.kelvox.test", true},
      {"patch.kelvox.test", "other.kelvox.test", false},
      {"patch.kelvox.test", "patch.kelvox.tes", false},
      {"patch.kelvox.test", "", false},
      {"[2001:DB8::1]", "2001:db8::1", true},
      {"[2001:db8::1]", "[2001:DB8::1]", true},
      {"[2001:db8::1]", "2001:db8::2", false},
      {"10.0.0.5:8443", "10.0.0.5", true},
  };
  EXPECT_FALSE(PatchContent::Checked("patch.kelvox.test")) << "nothing mounted";
  for (const Case& c : cases) {
    AdoptMinimal(c.mounted);
    EXPECT_EQ(PatchContent::Checked(c.asked), c.checked) << c.mounted << " asked as " << c.asked;
    // Reset after each case, so that no host carries over into the next one.
    PatchContent::Reset();
    EXPECT_FALSE(PatchContent::Checked(c.asked)) << "after Reset";
  }
}

TEST_F(PatchContentLoadTest, AdoptKeepsTheSamePacksAndReplacesOthers) {
  MountCoreAndWorld();
  MountPremium();
  // Held here so the old packs can still be asked whether they are mounted once they have been
  // replaced.
  auto core = PatchContent::Core();
  auto world = PatchContent::World();

  // A check that finds the same packs keeps them mounted, the premium session included.
  auto same = Checked(core, world);
  // Only the revision differs; the pack objects are the very ones already mounted, which is what
  // lets the premium session go on.
  same.manifest.revision = 2;
  PatchContent::Adopt(same);
  EXPECT_EQ(PatchContent::MountedManifest()->revision, 2);
  EXPECT_TRUE(core->Mounted() && world->Mounted());
  EXPECT_TRUE(PatchContent::Premium());

  auto newCore = MountPack("core2.pack", [](PackWriter& w) { w.AddText("Shared/both", "core 2"); });
  auto newWorld = MountPack("world2.pack", [](PackWriter& w) { w.AddScene("Maps/b.scene", "map"); });
  PatchContent::Adopt(Checked(newCore, newWorld));
  // Other packs take over, so the old pair is unmounted by Adopt itself and the caller has nothing
  // to clean up.
  EXPECT_FALSE(core->Mounted());
  EXPECT_FALSE(world->Mounted());
  EXPECT_FALSE(PatchContent::Premium()) << "the premium session belonged to the old manifest";
  EXPECT_EQ(TextOf("Shared/both"), "core 2");
}

TEST_F(PatchContentLoadTest, AdoptRefusesIncompleteContentAndChangesNothing) {
  auto core = MountPack("core.pack", [](PackWriter& w) { w.AddText("Shared/both", "core"); });
  auto world = MountPack("world.pack", [](PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
  auto unmounted = MountPack("gone.pack", [](PackWriter& w) { w.AddText("x", "x"); });
  unmounted->Unload(true);
  int raised = 0;
  // The subscription is kept in a variable for the length of the test, so a change event would
  // still be counted.
  const auto subscription = PatchContent::ContentChanged([&] { ++raised; });

  // The first three fail on their packs: no world, no core, and a core that was unloaded before.
  // The last pair is sound and is refused only for the origin set below.
  std::vector<PatchContent::CheckedContent> refused{Checked(core, nullptr), Checked(nullptr, world),
                                                    Checked(unmounted, world), Checked(core, world)};
  // Wrong in scheme and in path.
  refused.back().origin = "http://patch.kelvox.test/api/";
  refused.push_back(Checked(core, world));
  // Has the https scheme and a full path, but no host between the slashes.
  refused.back().origin = "https:///api/patch/android/v2/";
  for (const auto& content : refused) {
    try {
      PatchContent::Adopt(content);
      ADD_FAILURE() << "adopted content with origin " << content.origin;
    } catch (const Platform::Error& error) {
      EXPECT_EQ(error.Kind(), Platform::ErrorKind::Argument);
    }
  }
  // Nothing is taken over halfway: no manifest, no core and no event, even though some of the
  // refused content had one good pack.
  EXPECT_FALSE(PatchContent::MountedManifest());
  EXPECT_FALSE(PatchContent::Core());
  EXPECT_EQ(raised, 0);
}

TEST_F(PatchContentLoadTest, PatchingIsEnabledExactlyUnderTheAndroidProfile) {
  // SetUp() started the runtime without a platform argument, and that isn't the Android profile.
  EXPECT_FALSE(PatchContent::Enabled());
  // The old runtime goes before a new one starts, which also lets the question be asked with none
  // at all.
  runtime_.reset();
  EXPECT_FALSE(PatchContent::Enabled()) << "no runtime";
  auto options = Options();
  options.arguments = {"kelvox-client", "-kelvo-platform=android"};
  Start(options);
  EXPECT_TRUE(PatchContent::Enabled());
}

}  // namespace
}  // namespace Kelvox::Network
