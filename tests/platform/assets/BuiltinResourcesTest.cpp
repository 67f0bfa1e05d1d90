/*
 * Checks how BuiltinResources finds, types and lists files in the runtime's resources folder.
 * Tests write files there with Put and ask for them by relative name without the extension, which
 * decides the asset's type. The order of calls matters in places, since the first listing is
 * remembered while a lookup by name still finds newer files. Names that lead out of the folder,
 * directly or through a link, load as null and leave a message in the log.
 */
#include "platform/assets/BuiltinResources.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/AnimatorController.h"
#include "platform/assets/StyleSheetAsset.h"
#include "platform/assets/Template.h"
#include "platform/assets/TextAsset.h"
#include "platform/assets/Texture.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

class BuiltinResourcesTest : public RuntimeFixture {
 protected:
  // The runtime has to be started before its services can be fetched.
  BuiltinResourcesTest() {
    Start();
    resources_ = &Get<BuiltinResources>();
  }
  // Creates missing parent folders, so the first call also creates the resources folder itself.
  // Binary mode keeps the bytes of the PNG test as given.
  void Put(const std::string& relative, const std::string& content) {
    const auto path = data_.Path() / "resources" / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  static std::vector<std::string> Names(const std::vector<AssetRef<TextAsset>>& assets) {
    std::vector<std::string> names;
    for (const auto& asset : assets) names.push_back(asset->Name());
    return names;
  }
  BuiltinResources* resources_ = nullptr;
};

TEST_F(BuiltinResourcesTest, TheExtensionSetsTheType) {
  Put("TamskoPatchTrust.txt", "trust");
  Put("TamskoPatchBackdrop.texture.json", R"({"width": 1280, "height": 720})");
  // The explicit length of 24 is needed because the data contains NUL bytes, at which a plain
  // literal would end. It covers the 8-byte signature, the chunk length and type, and the two
  // big-endian sizes: 00 00 01 00 is 256 and 00 00 00 80 is 128.
  Put("TamskoPatchLogo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\0\0\0\x80", 24));
  Put("TamskoPatchScreen.uss", ".patch-shell { color: red; }");
  Put("KelvoxLocalization/ro/ui.json", R"({"a": "b"})");
  EXPECT_EQ(resources_->Load<TextAsset>("TamskoPatchTrust")->Text(), "trust");
  EXPECT_EQ(resources_->Load<Texture2D>("TamskoPatchBackdrop")->Width(), 1280);
  const auto logo = resources_->Load<Texture2D>("TamskoPatchLogo");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->Width(), 256);
  EXPECT_EQ(logo->Height(), 128);
  EXPECT_EQ(resources_->Load<StyleSheetAsset>("TamskoPatchScreen")->Source(), ".patch-shell { color: red; }");
  EXPECT_EQ(resources_->Load<TextAsset>("KelvoxLocalization/ro/ui")->Text(), R"({"a": "b"})");
  // The name exists but belongs to a texture, so asking for text gives null.
  EXPECT_FALSE(resources_->Load<TextAsset>("TamskoPatchBackdrop"));
  // Both requests return the same object, whichever type is asked for.
  EXPECT_EQ(resources_->Load<TextAsset>("TamskoPatchTrust").Get(), resources_->Load<Asset>("TamskoPatchTrust").Get());
}

TEST_F(BuiltinResourcesTest, EngineAssetsComeFromTheirJsonFilesAndReferEachOther) {
  Put("Rig/clips/wave.clip.json", R"({"length": 0.5, "events": [{"time": 0.25, "function": "Wave"}]})");
  // The controller refers to the clip, and the template to the controller, by resource name
  // without the extension.
  Put("Rig/rig.animator.json",
      R"({"layers": [{"name": "Base Layer", "states": [{"name": "Wave", "clip": "Rig/clips/wave"}]}]})");
  Put("Rig/model.template.json", R"({"name": "Model", "components": [{"type": "Animator",
      "fields": {"controller": "Rig/rig"}}]})");
  const auto model = resources_->Load<Template>("Rig/model");
  ASSERT_TRUE(model);
  EXPECT_EQ(model->Root().name, "Model");
  const auto rig = resources_->Load<AnimatorController>("Rig/rig");
  ASSERT_TRUE(rig);
  // Clips are looked up by their resource name, not by the state name "Wave".
  const AnimationClip* wave = rig->FindClip("Rig/clips/wave");
  ASSERT_NE(wave, nullptr);
  EXPECT_FLOAT_EQ(wave->Length(), 0.5f);
  EXPECT_FALSE(resources_->Load<TextAsset>("Rig/rig")) << "a controller file is not a text";
}

TEST_F(BuiltinResourcesTest, AbsentResourcesAndAMissingFolderLoadNull) {
  EXPECT_FALSE(resources_->Load<TextAsset>("TamskoPatchTheme"));
  EXPECT_FALSE(resources_->Contains("TamskoPatchTheme"));
  // No file was put in this test, so a folder that does not exist lists as empty instead of
  // failing.
  EXPECT_TRUE(resources_->LoadAll<TextAsset>("KelvoxLocalization").empty());
  // The runtime font is available without any file behind it.
  EXPECT_TRUE(resources_->RuntimeFont());
  EXPECT_EQ(resources_->RuntimeFont()->Name(), "RuntimeFont");
}

TEST_F(BuiltinResourcesTest, NamesAreConfinedToTheFolder) {
  Put("inside.txt", "inside");
  std::ofstream(data_.Path() / "outside.txt") << "secret";
  // The link's own name is acceptable, so it can be refused only by following where it leads. Put
  // has to run first, because it creates the folder that holds the link.
  std::filesystem::create_symlink(data_.Path() / "outside.txt", data_.Path() / "resources" / "link.txt");
  // The length of 8 keeps the NUL and the "x" after it in the name. "sub/../inside" would end up
  // inside the folder but is refused all the same.
  for (const std::string& name : std::vector<std::string>{"../outside", "/etc/hostname", "a\\..\\outside", std::string("inside\0x", 8),
                                 "sub/../inside", "link"}) {
    EXPECT_FALSE(resources_->Load<TextAsset>(name)) << name;
  }
  EXPECT_TRUE(log_.Contains("Resource name '../outside' is not allowed."));
  EXPECT_TRUE(log_.Contains("leads outside the resources folder"));
  EXPECT_TRUE(resources_->LoadAll<TextAsset>("../").empty());
  // Shows that the folder itself works, so the nulls above come from the names.
  EXPECT_TRUE(resources_->Load<TextAsset>("inside"));
}

TEST_F(BuiltinResourcesTest, LoadAllIncludesSubfoldersInOrdinalOrderOfFullNames) {
  Put("KelvoxLocalization/ro/z.json", "1");
  Put("KelvoxLocalization/ro/B.json", "2");
  Put("KelvoxLocalization/ro/a/deep.txt", "3");
  Put("KelvoxLocalization/ro/a.json", "4");
  Put("KelvoxLocalization/ro/skip.texture.json", R"({"width": 1, "height": 1})");
  Put("KelvoxLocalization/en/other.json", "5");
  // Ordering goes by byte value over the full name without extension: "B" comes before "a", and
  // "a" before the longer "a/deep". The texture is left out because it is not a text.
  EXPECT_EQ(Names(resources_->LoadAll<TextAsset>("KelvoxLocalization/ro")),
            (std::vector<std::string>{"KelvoxLocalization/ro/B", "KelvoxLocalization/ro/a",
                                      "KelvoxLocalization/ro/a/deep", "KelvoxLocalization/ro/z"}));
  // An empty name covers the whole folder: six files, less the texture.
  EXPECT_EQ(resources_->LoadAll<TextAsset>("").size(), 5u);
}

TEST_F(BuiltinResourcesTest, AFileAddedAfterTheFirstLookupIsFoundByNameButNotListed) {
  Put("KelvoxLocalization/ro/early.json", "1");
  // This first listing is the one remembered, so it must come before the second file is written.
  ASSERT_EQ(resources_->LoadAll<TextAsset>("KelvoxLocalization").size(), 1u);
  Put("KelvoxLocalization/ro/late.json", "2");
  // The new file is on disk but does not show up in the remembered listing.
  EXPECT_EQ(Names(resources_->LoadAll<TextAsset>("KelvoxLocalization")),
            (std::vector<std::string>{"KelvoxLocalization/ro/early"}));
  EXPECT_TRUE(resources_->Contains("KelvoxLocalization/ro/late"));
  EXPECT_EQ(resources_->Load<TextAsset>("KelvoxLocalization/ro/late")->Text(), "2");
  // Having been found by name, the file is now part of the listing too.
  EXPECT_EQ(Names(resources_->LoadAll<TextAsset>("KelvoxLocalization")),
            (std::vector<std::string>{"KelvoxLocalization/ro/early", "KelvoxLocalization/ro/late"}));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
