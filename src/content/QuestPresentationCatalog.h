#pragma once
// The quest cinema scripts: script paths as quest dialogs name them, mapped (ignoring letter case) to the
// script text. Read from the content once per content set. Static, main thread only.

#include <optional>
#include <string>
#include <string_view>

namespace Kelvox::Network {

class QuestPresentationCatalog {
 public:
  static constexpr std::string_view CatalogName = "KelvoxQuestCinema/catalog";

  QuestPresentationCatalog() = delete;

  // The script stored under the path with its '\' read as '/', or nullopt (for an empty path too).
  static std::optional<std::string> ScriptText(std::string_view path);

  // Tests only: forget the catalog.
  static void ResetForTests();
};

}  // namespace Kelvox::Network
