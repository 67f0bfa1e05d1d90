/*
 * Looks up the game's texts in per-language catalogs of built-in JSON assets and decides which
 * language applies. A lookup starts the shared state once a runtime exists, loads the catalogs it
 * needs on first use, and tries the current language, then English, then what the caller supplied.
 * The language comes from a test override on the command line if there is one, otherwise from the
 * stored preference. Select changes that choice only while none is in force, and drops the current
 * catalog pointer so that the next lookup picks again. The state has no lock, so calls must not
 * overlap between threads.
 */
#include "content/GameText.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "platform/app/Application.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Log.h"
#include "platform/culture/FormatComposite.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network {

namespace {

using Platform::Runtime;
using nlohmann::json;

constexpr std::string_view kPreferenceKey = "Kelvox.GameLanguage";
constexpr std::array<std::string_view, 3> kSupported{"en", "es", "ro"};
constexpr std::string_view kSpanish = "es";
constexpr std::string_view kRomanian = "ro";
constexpr std::string_view kTestPrefix = "-kelvo-";
constexpr std::string_view kSmoke = "smoke";
constexpr std::string_view kSmokeLanguage = kRomanian;
constexpr std::string_view kMobFormat = "Creatură {0}";
constexpr std::string_view kItemPrefix = "item.";
constexpr std::string_view kMobPrefix = "mob.";

// Together with std::equal_to<> this lets find take a string_view directly, without allocating a
// std::string for each lookup.
struct TextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TextMap = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

// "text." entries are kept by their source text, so T finds them without building the key.
struct Catalog {
  TextMap texts{};
  TextMap keyed{};
};

// `selected` holds the stored code even when it is not a supported one; readers check it.
// `current` and `english` point into `catalogs`, and a null `current` means that both must be
// resolved again.
struct TextState {
  bool started = false;
  std::optional<std::string> testLanguage{};
  std::string selected{};
  // Node-based, so the catalog pointers below stay valid while more languages load.
  std::map<std::string, Catalog, std::less<>> catalogs{};
  const Catalog* current = nullptr;
  const Catalog* english = nullptr;
};

TextState& State() {
  static TextState state;
  return state;
}

// Without a runtime `started` stays false, so a later call tries again. Once it is set, the
// command line and the preference are not read again until ResetForTests.
void Start() {
  TextState& state = State();
  if (state.started || !Runtime::Exists()) return;
  state.started = true;
  state.testLanguage = GameText::ReadTestLanguage();
  state.selected = Runtime::Current().Get<Platform::Preferences>().GetString(kPreferenceKey).value_or("");
}

void AddEntries(const json& document, Catalog& catalog) {
  if (!document.is_object()) return;
  const auto entries = document.find("entries");
  if (entries == document.end() || !entries->is_array()) return;
  for (const json& entry : *entries) {
    if (!entry.is_object()) continue;
    const auto key = entry.find("key");
    const auto text = entry.find("text");
    if (key == entry.end() || text == entry.end() || !key->is_string() || !text->is_string()) continue;
    const std::string& keyText = key->get_ref<const std::string&>();
    const std::string& value = text->get_ref<const std::string&>();
    // An empty translation counts as absent, so the lookup goes on to English or the source text
    // instead of showing a blank.
    if (keyText.empty() || value.empty()) continue;
    if (keyText.starts_with(GameText::TextPrefix)) {
      // A repeated key replaces the earlier text, also across the assets of one folder, so the
      // asset loaded last wins.
      catalog.texts.insert_or_assign(keyText.substr(GameText::TextPrefix.size()), value);
    } else {
      catalog.keyed.insert_or_assign(keyText, value);
    }
  }
}

Catalog ReadCatalog(std::string_view code) {
  Catalog catalog;
  auto& resources = Runtime::Current().Get<Platform::BuiltinResources>();
  const std::string folder = fmt::format("{}{}", GameText::CatalogFolder, code);
  for (const auto& asset : resources.LoadAll<Platform::TextAsset>(folder)) {
    // With exceptions turned off, bad JSON yields a discarded value, so one broken asset costs
    // only its own entries.
    const json document = json::parse(asset->Text(), nullptr, false);
    if (document.is_discarded()) {
      Platform::Log::Warning(fmt::format("Text catalog {} is not valid JSON and is skipped.", asset->Name()));
      continue;
    }
    AddEntries(document, catalog);
  }
  return catalog;
}

// A catalog that turns out empty is cached too, so its folder is read once. The shared empty
// catalog returned without a runtime is not cached, which leaves a later call free to load the
// real one.
const Catalog& CatalogFor(std::string_view code) {
  static const Catalog none;
  TextState& state = State();
  if (const auto cached = state.catalogs.find(code); cached != state.catalogs.end()) return cached->second;
  if (!Runtime::Exists()) return none;
  return state.catalogs.emplace(std::string(code), ReadCatalog(code)).first->second;
}

const std::string* FindIn(const Catalog& catalog, std::string_view key, bool isText) {
  const TextMap& map = isText ? catalog.texts : catalog.keyed;
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

// The current language's catalog, then the English one unless they are the same.
const std::string* Find(std::string_view key, bool isText) {
  Start();
  TextState& state = State();
  // Without a runtime there are no built-in resources, and nothing is translated.
  if (!state.started) return nullptr;
  if (state.current == nullptr) {
    state.current = &CatalogFor(GameText::Language());
    state.english = &CatalogFor(GameText::DefaultLanguage);
  }
  if (const std::string* hit = FindIn(*state.current, key, isText)) return hit;
  // When the language is English both pointers name the same cached catalog, and a second search
  // would only miss again.
  if (state.english == state.current) return nullptr;
  return FindIn(*state.english, key, isText);
}

std::optional<std::string> Or(const std::string* found, std::optional<std::string_view> fallback) {
  if (found != nullptr) return *found;
  if (fallback) return std::string(*fallback);
  return std::nullopt;
}

}  // namespace

std::string GameText::T(std::string_view source) {
  if (source.empty()) return {};
  const std::string* found = Find(source, true);
  return found != nullptr ? *found : std::string(source);
}

// The prefix is stripped here just as AddEntries strips it, so a "text." key reaches the same
// entry that T finds by source text. Without a hit and without a fallback the result is nullopt.
std::optional<std::string> GameText::Get(std::string_view key, std::optional<std::string_view> fallback) {
  if (key.starts_with(TextPrefix)) return Or(Find(key.substr(TextPrefix.size()), true), fallback);
  return Or(Find(key, false), fallback);
}

// Tries the translated format, then the source format, and finally returns the source with its
// placeholders unfilled, so a bad format costs a warning and not an exception. If the translation
// equals the source, the second attempt is skipped because it would fail in the same way.
std::string GameText::Fill(std::string_view format, std::span<const Platform::FormatArg> arguments) {
  const std::string translated = T(format);
  const Platform::Culture& culture = Culture();
  try {
    return Platform::FormatComposite(culture, translated, arguments);
  } catch (const std::exception&) {
    // A catalog text with broken placeholders: the source format below is the one the code was written for.
  }
  if (translated != format) {
    try {
      return Platform::FormatComposite(culture, format, arguments);
    } catch (const std::exception&) {
    }
  }
  Platform::Log::Warning(
      fmt::format("Text format \"{}\" does not fit its {} arguments and is shown unfilled.", format, arguments.size()));
  return std::string(format);
}

std::optional<std::string> GameText::Item(int32_t vnum, std::optional<std::string_view> fallback) {
  return Get(fmt::format("{}{}", kItemPrefix, vnum), fallback);
}

// For vnum 101 the key is "mob.101"; if no catalog has it, the number is put into kMobFormat, so
// the caller still gets a name to show.
std::string GameText::Mob(int32_t vnum) {
  if (std::optional<std::string> name = Get(fmt::format("{}{}", kMobPrefix, vnum), std::nullopt)) return *name;
  return F(kMobFormat, vnum);
}

// A test language outranks the stored one, and an empty or unsupported code falls back to
// DefaultLanguage. The view returned for a supported code points into kSupported, not into the
// state, so a later Select does not invalidate it.
std::string_view GameText::Language() {
  Start();
  const TextState& state = State();
  const std::string& chosen = state.testLanguage ? *state.testLanguage : state.selected;
  const auto supported = std::ranges::find(kSupported, std::string_view(chosen));
  return supported != kSupported.end() ? *supported : DefaultLanguage;
}

// A stored code that is not supported counts as no selection, so Select may still replace it.
bool GameText::HasSelection() {
  Start();
  const TextState& state = State();
  return state.testLanguage.has_value() || IsSupported(state.selected);
}

const Platform::Culture& GameText::Culture() {
  const std::string_view language = Language();
  if (language == kSpanish) return Platform::Culture::Get("es-ES");
  if (language == kRomanian) return Platform::Culture::Get("ro-RO");
  return Platform::Culture::Get("en-US");
}

bool GameText::IsSupported(std::string_view code) { return std::ranges::find(kSupported, code) != kSupported.end(); }

// The first valid choice wins: a call is ignored when a supported language is already stored, when
// a test language is in force, or when the code is unknown.
void GameText::Select(std::string_view code) {
  if (HasSelection() || !IsSupported(code)) return;
  TextState& state = State();
  state.selected = std::string(code);
  // Catalogs already loaded stay cached; only the choice between them is made again.
  state.current = nullptr;
  if (!Runtime::Exists()) return;
  auto& preferences = Runtime::Current().Get<Platform::Preferences>();
  preferences.SetString(kPreferenceKey, code);
  // A failed save is logged by the store and retried at shutdown; the choice holds for this process.
  preferences.Save();
}

std::string_view GameText::PreferenceKey() { return kPreferenceKey; }

// The first language argument with a supported code wins, and one with an unsupported code is
// passed over. Failing that, an argument such as "-kelvo-smoke" gives Romanian. It must not call
// Language or HasSelection, since Start runs it while the state is still being filled.
std::optional<std::string> GameText::ReadTestLanguage() {
  if (!Runtime::Exists()) return std::nullopt;
  const auto& application = Runtime::Current().Get<Platform::Application>();
  if (application.Platform() != Platform::PlatformKind::Desktop) return std::nullopt;
  const auto arguments = application.CommandLineArgs();
  for (const std::string& argument : arguments) {
    if (!argument.starts_with(LanguageArgument)) continue;
    const std::string_view code = std::string_view(argument).substr(LanguageArgument.size());
    if (IsSupported(code)) return std::string(code);
  }
  const bool smoke = std::ranges::any_of(arguments, [](const std::string& argument) {
    return argument.starts_with(kTestPrefix) && argument.find(kSmoke) != std::string::npos;
  });
  if (smoke) return std::string(kSmokeLanguage);
  return std::nullopt;
}

void GameText::ResetForTests() { State() = TextState{}; }

}  // namespace Kelvox::Network
