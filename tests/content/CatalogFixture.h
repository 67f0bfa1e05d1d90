#pragma once
// The content fixture with the game-data catalogs reset around every test, and helpers that write catalogs as
// built-in resources or into a core pack adopted as a new content set, text catalogs per language, and the
// language choice.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/ContentJsonAsset.h"
#include "content/GameText.h"
#include "content/OriginalItemInfo.h"
#include "content/OriginalQuestArt.h"
#include "content/QuestPresentationCatalog.h"
#include "platform/core/FileStream.h"
#include "platform/core/Log.h"
#include "platform/prefs/Preferences.h"

namespace Kelvox::Network::Testing {

class CatalogFixture : public ContentFixture {
 protected:
  using json = nlohmann::json;

  CatalogFixture() {
    ResetCatalogs();
    Start();
  }
  ~CatalogFixture() override { ResetCatalogs(); }

  static void ResetCatalogs() {
    OriginalItemInfo::ResetForTests();
    ContentJsonAsset::ResetForTests();
    OriginalQuestArt::ResetForTests();
    QuestPresentationCatalog::ResetForTests();
  }

  // A JSON text asset among the built-in resources.
  void WriteJsonResource(const std::string& name, const json& document) {
    WriteResource(name + ".json", document.dump());
  }

  // A new content set whose core pack holds `fill`'s entries: raises ContentChanged as a manifest check would.
  void AdoptCore(const std::function<void(Platform::PackWriter&)>& fill, const std::string& file = "core.pack") {
    auto core = MountPack(file, fill);
    auto world = MountPack("world-" + file, [](Platform::PackWriter& w) { w.AddScene("Scenes/a.scene", "map"); });
    PatchContent::Adopt(Checked(core, world));
  }

  // A premium pack holding `fill`'s entries, mounted as the premium session's mount would (needs a manifest).
  void MountPremium(const std::function<void(Platform::PackWriter&)>& fill) {
    const auto path = WritePack("premium.pack", fill);
    auto load = PatchContent::StartPremiumMount(
        std::shared_ptr<Platform::SeekableStream>(Platform::FileStream::OpenRead(path)));
    Frames(1);
    ASSERT_TRUE(PatchContent::FinishPremiumMount(load));
  }

  // Text catalog entries of one language, as {key, text} pairs.
  void WriteTexts(const std::string& code, const std::vector<std::pair<std::string, std::string>>& entries) {
    json list = json::array();
    for (const auto& [key, text] : entries) list.push_back({{"key", key}, {"text", text}});
    WriteResource("KelvoxLocalization/" + code + "/catalog.json", json{{"entries", list}}.dump());
  }

  // As if the player had chosen the language; the text service reads it again on next use.
  void UseLanguage(const std::string& code) {
    GameText::ResetForTests();
    Get<Platform::Preferences>().SetString(GameText::PreferenceKey(), code);
  }

  size_t Warnings() const {
    const auto lines = log_.Lines();
    return static_cast<size_t>(std::ranges::count(lines, Platform::LogLevel::Warning, &Platform::LogLine::level));
  }
};

}  // namespace Kelvox::Network::Testing
