#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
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

constexpr const char* kLanguages[] = {"en", "es", "ro"};

class GameTextFormatTest : public Testing::ContentFixture {
 protected:
  void SetUp() override { Start(); }

  void UseLanguage(const std::string& code) {
    GameText::ResetForTests();
    Get<Platform::Preferences>().SetString(GameText::PreferenceKey(), code);
  }
  void WriteCatalog(const std::string& code, const json& entries) {
    json document = json::object();
    document["entries"] = entries;
    WriteResource("KelvoxLocalization/" + code + "/main.json", document.dump());
  }
  size_t Warnings() const {
    const auto lines = log_.Lines();
    return static_cast<size_t>(
        std::ranges::count_if(lines, [](const auto& l) { return l.level == Platform::LogLevel::Warning; }));
  }
};

// One expected text per culture: en-US, es-ES, ro-RO.
struct PerCulture {
  std::string format{};
  std::function<std::string()> fill{};
  std::string expected[3]{};
};

TEST_F(GameTextFormatTest, FormatsNumbersInTheCultureOfTheLanguage) {
  const std::vector<PerCulture> cases{
      {"{0:N0} of 0", [] { return GameText::F("{0:N0}", 0); }, {"0", "0", "0"}},
      {"{0:N0} of 999", [] { return GameText::F("{0:N0}", 999); }, {"999", "999", "999"}},
      {"{0:N0} of 1500", [] { return GameText::F("{0:N0}", 1500); }, {"1,500", "1.500", "1.500"}},
      {"{0:N0} of 12345", [] { return GameText::F("{0:N0}", 12345); }, {"12,345", "12.345", "12.345"}},
      {"{0:N0} of -1234567", [] { return GameText::F("{0:N0}", -1234567); }, {"-1,234,567", "-1.234.567", "-1.234.567"}},
      {"{0:N0} of 1234.5", [] { return GameText::F("{0:N0}", 1234.5); }, {"1,235", "1.235", "1.235"}},
      {"{0:F1} of 0.25", [] { return GameText::F("{0:F1}", 0.25); }, {"0.3", "0,3", "0,3"}},
      {"{0:F1} of -0.25", [] { return GameText::F("{0:F1}", -0.25); }, {"-0.3", "-0,3", "-0,3"}},
      // 0.35 and 2.675 lie just below their ties in binary, 0.45 just above.
      {"{0:F1} of 0.35", [] { return GameText::F("{0:F1}", 0.35); }, {"0.3", "0,3", "0,3"}},
      {"{0:F1} of 0.45", [] { return GameText::F("{0:F1}", 0.45); }, {"0.5", "0,5", "0,5"}},
      {"{0:F2} of 0.125", [] { return GameText::F("{0:F2}", 0.125); }, {"0.13", "0,13", "0,13"}},
      {"{0:F2} of 2.675", [] { return GameText::F("{0:F2}", 2.675); }, {"2.67", "2,67", "2,67"}},
      {"{0:F2} of 1.005", [] { return GameText::F("{0:F2}", 1.005); }, {"1.00", "1,00", "1,00"}},
      {"{0:F1} of -0.04", [] { return GameText::F("{0:F1}", -0.04); }, {"0.0", "0,0", "0,0"}},
      {"{0:F2} of 1234.5", [] { return GameText::F("{0:F2}", 1234.5); }, {"1234.50", "1234,50", "1234,50"}},
      {"{0:+0;-0;0} of -5", [] { return GameText::F("{0:+0;-0;0}", -5); }, {"-5", "-5", "-5"}},
      {"{0:+0;-0;0} of 0", [] { return GameText::F("{0:+0;-0;0}", 0); }, {"0", "0", "0"}},
      {"{0:+0;-0;0} of 12", [] { return GameText::F("{0:+0;-0;0}", 12); }, {"+12", "+12", "+12"}},
      {"{0:00} of 5", [] { return GameText::F("{0:00}", 5); }, {"05", "05", "05"}},
      {"{0:00} of 123", [] { return GameText::F("{0:00}", 123); }, {"123", "123", "123"}},
      {"{0:0.0} of 2.25", [] { return GameText::F("{0:0.0}", 2.25); }, {"2.3", "2,3", "2,3"}},
      {"{0:0.0} of 7", [] { return GameText::F("{0:0.0}", 7); }, {"7.0", "7,0", "7,0"}},
      {"{0} of 1234567", [] { return GameText::F("{0}", 1234567); }, {"1234567", "1234567", "1234567"}},
      {"{0} of 1.5", [] { return GameText::F("{0}", 1.5); }, {"1.5", "1,5", "1,5"}},
      {"{0} of 0.1f", [] { return GameText::F("{0}", 0.1f); }, {"0.1", "0,1", "0,1"}},
      {"escapes and texts", [] { return GameText::F("{{{0}}} {1}", 5, std::string("MB")); },
       {"{5} MB", "{5} MB", "{5} MB"}},
      {"two N0", [] { return GameText::F("{0:N0} / {1:N0}", 12500, 480000); },
       {"12,500 / 480,000", "12.500 / 480.000", "12.500 / 480.000"}},
  };
  for (size_t culture = 0; culture < 3; ++culture) {
    UseLanguage(kLanguages[culture]);
    for (const PerCulture& c : cases) EXPECT_EQ(c.fill(), c.expected[culture]) << c.format << " in " << kLanguages[culture];
  }
  EXPECT_EQ(Warnings(), 0u);
}

TEST_F(GameTextFormatTest, FormatsDatesInLocalTime) {
  const char* savedZone = std::getenv("TZ");
  const std::optional<std::string> restore = savedZone ? std::optional<std::string>(savedZone) : std::nullopt;
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  const std::time_t instant = 1772719620;  // 2026-03-05 14:07:00 UTC
  struct Case {
    const char* pattern = "";
    std::string expected[3]{};
  };
  const Case cases[] = {
      {"g", {"3/5/2026 2:07 PM", "05/03/2026 14:07", "05.03.2026 14:07"}},
      {"dd.MM.yyyy", {"05.03.2026", "05.03.2026", "05.03.2026"}},
  };
  for (size_t culture = 0; culture < 3; ++culture) {
    UseLanguage(kLanguages[culture]);
    for (const Case& c : cases) {
      EXPECT_EQ(GameText::Culture().Date(instant, c.pattern), c.expected[culture])
          << c.pattern << " in " << kLanguages[culture];
    }
  }
  if (restore) {
    ::setenv("TZ", restore->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(GameTextFormatTest, TranslatesTheFormatAndFallsBackWhenItsPlaceholdersMisfit) {
  const auto entry = [](const char* key, const char* text) { return json{{"key", key}, {"text", text}}; };
  WriteCatalog("en", json::array({entry("text.Ai {0:N0} aur", "You have {0:N0} gold")}));
  WriteCatalog("es", json::array({entry("text.Ai {0:N0} aur", "Tienes {1:N0} oro"), entry("text.Aur {0", "Oro {2}")}));
  UseLanguage("en");
  EXPECT_EQ(GameText::F("Ai {0:N0} aur", 12345), "You have 12,345 gold");

  UseLanguage("es");
  EXPECT_EQ(GameText::F("Ai {0:N0} aur", 12345), "Ai 12.345 aur") << "the untranslated format, in the same culture";
  EXPECT_EQ(Warnings(), 0u);

  struct Case {
    const char* format = "";
  };
  const Case bothBroken[] = {{"Aur {0"}, {"Nimic {0:Q}"}, {"Prea {3}"}, {"Acoladă }"}};
  for (const Case& c : bothBroken) {
    const size_t before = Warnings();
    EXPECT_EQ(GameText::F(c.format, 5), c.format) << "shown unfilled";
    EXPECT_EQ(Warnings(), before + 1) << c.format;
  }
}

}  // namespace
}  // namespace Kelvox::Network
