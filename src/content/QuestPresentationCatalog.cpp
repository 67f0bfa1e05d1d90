/*
 * Turns the JSON list of cinema scripts into a map from path to text and answers lookups from it.
 * A lookup goes through Loaded, which subscribes to content changes and fills the map when it is
 * stale. A change only marks the map stale, so the next lookup does the reading.
 */
#include "content/QuestPresentationCatalog.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "content/ContentJsonAsset.h"
#include "content/PatchContent.h"
#include "platform/core/Subscription.h"
#include "platform/text/IgnoreCase.h"

namespace Kelvox::Network {

namespace {

using Fields = ContentJsonAsset::Fields;
using Platform::Text::IgnoreCaseOrdinalEqual;
using Platform::Text::IgnoreCaseOrdinalHash;

constexpr std::string_view kScripts = "scripts";

struct CinemaState {
  bool loaded = false;
  std::unordered_map<std::string, std::string, IgnoreCaseOrdinalHash, IgnoreCaseOrdinalEqual> scripts{};
  Platform::Subscription changed{};
};

CinemaState& State() {
  static CinemaState state;
  return state;
}

void Fill(CinemaState& state) {
  const ContentJsonAsset::Document document = ContentJsonAsset::Read(QuestPresentationCatalog::CatalogName);
  Fields root(document.root);
  const nlohmann::json* scripts = root.List(kScripts);
  if (scripts == nullptr) return;
  size_t skipped = 0;
  for (const nlohmann::json& record : *scripts) {
    Fields fields(record);
    std::string path = fields.Text("path");
    std::string text = fields.Text("text");
    if (!fields.Ok()) {
      ++skipped;
      continue;
    }
    // The last record of a path wins, and letter case does not count: after "A/b" and "a/B" there
    // is one entry, with the second text.
    state.scripts.insert_or_assign(std::move(path), std::move(text));
  }
  ContentJsonAsset::WarnSkipped(QuestPresentationCatalog::CatalogName, kScripts, skipped, scripts->size());
}

CinemaState& Loaded() {
  CinemaState& state = State();
  if (!state.changed) state.changed = PatchContent::ContentChanged([] { State().loaded = false; });
  if (!state.loaded) {
    // Set before Fill, so a missing or broken catalog is not read again at every lookup.
    state.loaded = true;
    state.scripts.clear();
    Fill(state);
  }
  return state;
}

}  // namespace

std::optional<std::string> QuestPresentationCatalog::ScriptText(std::string_view path) {
  CinemaState& state = Loaded();
  if (path.empty()) return std::nullopt;
  std::string key(path);
  // Only the lookup key is converted, so catalog paths must be written with '/': `intro\a.txt`
  // finds `intro/a.txt`.
  std::ranges::replace(key, '\\', '/');
  const auto found = state.scripts.find(key);
  if (found == state.scripts.end()) return std::nullopt;
  return found->second;
}

void QuestPresentationCatalog::ResetForTests() {
  CinemaState& state = State();
  state.scripts.clear();
  state.loaded = false;
}

}  // namespace Kelvox::Network
