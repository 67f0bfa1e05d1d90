#pragma once
// One step of a quest script: a bracketed tag with its arguments, or a run of text between tags. The quest
// dialog's playback cuts scripts into these; the shell hands quest-letter and journal tags on as they are.

#include <map>
#include <optional>
#include <string>

namespace Kelvox::Network {

struct QuestInstruction {
  // The tag name, compared exactly; "TEXT" for a run of text.
  std::string Name{};
  // The whole tag as written, brackets included, or the text of the run.
  std::string Raw{};
  // The tag's key;value arguments, keys compared exactly; an empty map for a tag without arguments and none
  // for a run of text.
  std::optional<std::map<std::string, std::string>> Args{};

  friend bool operator==(const QuestInstruction&, const QuestInstruction&) = default;
};

}  // namespace Kelvox::Network
