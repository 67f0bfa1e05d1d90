#pragma once
// The fixed emotion table (command, clip name and label) and the paired-motion rules. The labels go through the
// text lookup once, when the table is first used, and stay in that language.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Kelvox::World {

class CharacterEmotions {
 public:
  struct Entry {
    std::string_view command;
    // The clip name.
    std::string_view motion;
    std::string label;
  };

  CharacterEmotions() = delete;

  static std::span<const Entry> Entries();
  static std::span<const std::string_view> PairMotions();
  // "Warrior Emotion " + command.
  static std::string State(std::string_view command);
  // "slap": "slap_hit" for the initiator, "slap_hurt" for the partner; "kiss" and "french_kiss" with a partner
  // race 0 to 7: command + "_with_" + the partner's class; otherwise none.
  static std::optional<std::string> PairMotion(std::string_view command, int partnerRace, bool initiator);
  // Races 1, 3, 4 and 6.
  static bool Female(int race);

  // Tests only: the next use translates the labels again.
  static void ResetForTests();
};

}  // namespace Kelvox::World
