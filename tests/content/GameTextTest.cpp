#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "content/ContentFixture.h"
#include "content/GameText.h"
#include "platform/prefs/Preferences.h"

namespace Kelvox::Network {
namespace {

using nlohmann::json;

class GameTextTest : public Testing::ContentFixture {
 protected:
  void StartWith(std::vector<std::string> arguments) {
    auto options = Options();
    options.arguments = std::move(arguments);
    Start(options);
  }
  void WriteCatalog(const std::string& code, const std::string& file, const json& entries) {
    json document = json::object();
    document["entries"] = entries;
    WriteResource("KelvoxLocalization/" + code + "/" + file, document.dump());
  }
  static json Entry(const std::string& key, const std::string& text) { return {{"key", key}, {"text", text}}; }
  // As if the process started again with this stored choice (the service reads it on first use).
  void Restart(std::optional<std::string> stored) {
    GameText::ResetForTests();
    auto& preferences = Get<Platform::Preferences>();
    if (stored) {
      preferences.SetString(GameText::PreferenceKey(), *stored);
    } else {
      preferences.DeleteKey(GameText::PreferenceKey());
    }
  }

  void WriteThreeCatalogs() {
    WriteCatalog("en", "main.json",
                 json::array({Entry("text.Salut", "Hello"), Entry("text.Doar engleză", "English only"),
                  Entry("text.Creatură {0}", "Creature {0}"), Entry("item.19", "Sword"), Entry("mob.101", "Wild dog")}));
    WriteCatalog("es", "a.json",
                 json::array({Entry("text.Salut", "Hola"), Entry("text.Doar spaniolă", "Solo español"), Entry("item.19", "Espada"),
                  Entry("text.Creatură {0}", "Criatura {0}"), Entry("text.Doi", "primero"), Entry("text.Trei", "uno"),
                  Entry("text.Trei", "dos")}));
    WriteCatalog("es", "b.json", json::array({Entry("text.Doi", "segundo")}));
    WriteCatalog("ro", "main.json", json::array({Entry("text.Salut", "Salut!")}));
  }
};

TEST_F(GameTextTest, FallsBackFromTheLanguageToEnglishToTheSource) {
  Start();
  WriteThreeCatalogs();
  struct Case {
    const char* language = "";
    std::function<std::optional<std::string>()> call{};
    std::optional<std::string> expected{};
  };
  const std::vector<Case> cases{
      {"es", [] { return GameText::T("Salut"); }, "Hola"},
      {"es", [] { return GameText::T("Doar engleză"); }, "English only"},
      {"es", [] { return GameText::T("Necunoscut"); }, "Necunoscut"},
      {"es", [] { return GameText::T(""); }, ""},
      {"es", [] { return GameText::T("Doi"); }, "segundo"},  // b.json is read after a.json
      {"es", [] { return GameText::T("Trei"); }, "dos"},     // and a later entry replaces an earlier one
      {"es", [] { return GameText::Get("text.Salut", std::nullopt); }, "Hola"},
      {"es", [] { return GameText::Get("missing.key", std::nullopt); }, std::nullopt},
      {"es", [] { return GameText::Get("missing.key", "fallback"); }, "fallback"},
      {"es", [] { return GameText::Item(19, "#19"); }, "Espada"},
      {"es", [] { return GameText::Item(20, "#20"); }, "#20"},
      {"es", [] { return GameText::Item(20, std::nullopt); }, std::nullopt},
      {"es", [] { return GameText::Mob(101); }, "Wild dog"},
      {"es", [] { return GameText::Mob(7); }, "Criatura 7"},
      {"en", [] { return GameText::T("Doar spaniolă"); }, "Doar spaniolă"},  // no other catalog is consulted
      {"en", [] { return GameText::T("Salut"); }, "Hello"},
      {"en", [] { return GameText::Mob(7); }, "Creature 7"},
      {"ro", [] { return GameText::T("Salut"); }, "Salut!"},
      {"ro", [] { return GameText::T("Doar engleză"); }, "English only"},
      {"ro", [] { return GameText::T("Doar spaniolă"); }, "Doar spaniolă"},
  };
  for (const Case& c : cases) {
    Restart(c.language);
    EXPECT_EQ(c.call(), c.expected) << c.language << " expecting " << c.expected.value_or("(null)");
  }
}

TEST_F(GameTextTest, SkipsUnusableEntriesAndAssetsAndCachesMissingCatalogs) {
  Start();
  WriteResource("KelvoxLocalization/en/0-broken.json", "{\"entries\": [");
  WriteResource("KelvoxLocalization/en/1-shapes.json",
                json{{"entries",
                      {nullptr, 5, "text", Entry("", "empty key"), Entry("text.Gol", ""), json{{"key", "text.Fara"}},
                       json{{"key", 7}, {"text", "number key"}}, Entry("text.Bun", "Good")}}}
                    .dump());
  WriteResource("KelvoxLocalization/en/2-array.json", "[1, 2]");
  WriteResource("KelvoxLocalization/en/3-no-entries.json", R"({"other": []})");
  WriteResource("KelvoxLocalization/en/4-entries-object.json", R"({"entries": {"key": "text.Bun", "text": "Bad"}})");

  Restart("es");
  EXPECT_EQ(GameText::T("Bun"), "Good") << "Spanish has no folder: its empty catalog falls back to English";
  EXPECT_EQ(GameText::T("Gol"), "Gol");
  EXPECT_EQ(GameText::T("Fara"), "Fara");
  EXPECT_EQ(GameText::Get("", "fallback"), "fallback");
  const auto warnings = log_.Lines();
  ASSERT_EQ(std::ranges::count_if(warnings, [](const auto& l) { return l.level == Platform::LogLevel::Warning; }),
            1);
  EXPECT_NE(warnings.back().text.find("KelvoxLocalization/en/0-broken"), std::string::npos) << warnings.back().text;

  WriteCatalog("es", "late.json", json::array({Entry("text.Bun", "Bueno")}));
  EXPECT_EQ(GameText::T("Bun"), "Good") << "catalogs are read once per process";
  EXPECT_EQ(log_.Lines().size(), warnings.size()) << "the broken asset is not read again";
}

TEST_F(GameTextTest, ReadsTheTestLanguageFromTheCommandLineOnDesktopOnly) {
  struct Case {
    std::vector<std::string> arguments{};
    std::optional<std::string> expected{};
  };
  const std::vector<Case> cases{
      {{"-kelvo-language=xx"}, std::nullopt},
      {{"-kelvo-language=es"}, "es"},
      {{"-kelvo-language=xx", "-kelvo-language=ro"}, "ro"},
      {{"-kelvo-language=ES"}, std::nullopt},
      {{"-KELVO-LANGUAGE=es"}, std::nullopt},
      {{"-kelvo-smoke"}, "ro"},
      {{"-kelvo-run=nightly-smoke-test"}, "ro"},
      {{"--kelvo-smoke"}, std::nullopt},
      {{"-kelvo-language=xx", "-kelvo-smoke"}, "ro"},
      {{"-kelvo-smoke", "-kelvo-language=en"}, "en"},
      {{"-kelvo-touch"}, std::nullopt},
      {{"-kelvo-platform=android", "-kelvo-language=es"}, std::nullopt},
      {{"-kelvo-platform=android", "-kelvo-smoke"}, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments{"kelvox-client"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    StartWith(arguments);
    EXPECT_EQ(GameText::ReadTestLanguage(), c.expected) << c.arguments.front();
    runtime_.reset();
  }
}

TEST_F(GameTextTest, ATestLanguageOverridesTheStoredChoiceAndCountsAsOne) {
  StartWith({"kelvox-client", "-kelvo-language=es"});
  WriteThreeCatalogs();
  Restart("ro");
  EXPECT_EQ(GameText::Language(), "es");
  EXPECT_EQ(GameText::T("Salut"), "Hola");
  Restart(std::nullopt);
  EXPECT_TRUE(GameText::HasSelection());
  GameText::Select("ro");
  EXPECT_EQ(GameText::Language(), "es");
  EXPECT_FALSE(Get<Platform::Preferences>().GetString(GameText::PreferenceKey())) << "nothing was stored";
}

TEST_F(GameTextTest, StoresTheFirstSupportedChoiceOnce) {
  Start();
  WriteThreeCatalogs();
  const std::vector<std::optional<std::string>> unsupported{std::nullopt, "", "de", "EN"};
  for (const auto& stored : unsupported) {
    Restart(stored);
    EXPECT_FALSE(GameText::HasSelection()) << stored.value_or("(none)");
    EXPECT_EQ(GameText::Language(), "en");
  }
  GameText::Select("xx");
  EXPECT_FALSE(GameText::HasSelection());
  GameText::Select("es");
  EXPECT_TRUE(GameText::HasSelection());
  EXPECT_EQ(GameText::Language(), "es");
  EXPECT_EQ(GameText::T("Salut"), "Hola") << "the catalog follows the choice at once";
  GameText::Select("ro");
  EXPECT_EQ(GameText::Language(), "es") << "the language cannot change once chosen";

  runtime_.reset();  // a new process on the same data folder
  GameText::ResetForTests();
  Start();
  EXPECT_EQ(Get<Platform::Preferences>().GetString("Kelvox.GameLanguage"), "es");
  EXPECT_TRUE(GameText::HasSelection());
  EXPECT_EQ(GameText::Language(), "es");
}

TEST_F(GameTextTest, AChoiceThatCannotBeSavedStillHoldsForTheProcess) {
  Start();
  Restart(std::nullopt);
  std::filesystem::create_directories(DataFolder() / "preferences.json");  // the save cannot replace a folder
  const size_t before = log_.Lines().size();
  GameText::Select("ro");
  EXPECT_EQ(log_.Lines().size(), before + 1);
  EXPECT_EQ(GameText::Language(), "ro");
  EXPECT_TRUE(GameText::HasSelection());
}

TEST_F(GameTextTest, MapsLanguagesToCultures) {
  Start();
  struct Case {
    std::optional<std::string> stored{};
    const char* culture = "";
  };
  const Case cases[] = {{"es", "es-ES"}, {"ro", "ro-RO"}, {"en", "en-US"}, {std::nullopt, "en-US"}, {"fr", "en-US"}};
  for (const Case& c : cases) {
    Restart(c.stored);
    EXPECT_EQ(GameText::Culture().Name(), c.culture) << c.stored.value_or("(none)");
  }
  for (const char* code : {"en", "es", "ro"}) EXPECT_TRUE(GameText::IsSupported(code)) << code;
  for (const char* code : {"", "EN", "fr", "en-US", "e"}) EXPECT_FALSE(GameText::IsSupported(code)) << code;
  EXPECT_EQ(GameText::PreferenceKey(), "Kelvox.GameLanguage");
}

}  // namespace
}  // namespace Kelvox::Network
