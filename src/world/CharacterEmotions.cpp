/*
 * Holds the emotion list and works out which clip a paired emotion plays. The source rows are
 * constants; the public entries are built from them on first use, because their labels need the
 * text lookup, and are then reused. Paired motions depend on the command, the partner's race and,
 * for a slap, on who started it.
 */
#include "world/CharacterEmotions.h"

#include <fmt/format.h>

#include <array>
#include <memory>
#include <vector>

#include "content/GameText.h"

namespace Kelvox::World {

namespace {

struct Source {
  std::string_view command;
  std::string_view motion;
  std::string_view label;
};

// Command and clip name are separate columns because they can differ, as in "cheer1" and
// "cheers_1". The label is the text handed to the lookup.
constexpr std::array<Source, 18> kEntries{{
    {"clap", "clap", "Aplaudă"},
    {"cheer1", "cheers_1", "Aclamație 1"},
    {"cheer2", "cheers_2", "Aclamație 2"},
    {"dance1", "dance_1", "Dans 1"},
    {"dance2", "dance_2", "Dans 2"},
    {"dance3", "dance_3", "Dans 3"},
    {"dance4", "dance_4", "Dans 4"},
    {"dance5", "dance_5", "Dans 5"},
    {"dance6", "dance_6", "Dans 6"},
    {"congratulation", "congratulation", "Felicitări"},
    {"forgive", "forgive", "Iertare"},
    {"angry", "angry", "Furie"},
    {"attractive", "attractive", "Atracție"},
    {"sad", "sad", "Tristețe"},
    {"shy", "shy", "Timiditate"},
    {"cheerup", "cheerup", "Încurajare"},
    {"banter", "banter", "Tachinare"},
    {"joy", "joy", "Bucurie"},
}};

// PairMotion takes the first two by position and builds the others from command and class, so
// order and spelling must stay in step with it.
constexpr std::array<std::string_view, 10> kPairMotions{
    "slap_hit",         "slap_hurt",         "kiss_with_warrior",         "kiss_with_assassin",
    "kiss_with_sura",   "kiss_with_shaman",  "french_kiss_with_warrior",  "french_kiss_with_assassin",
    "french_kiss_with_sura", "french_kiss_with_shaman"};

constexpr std::array<std::string_view, 4> kPartnerClasses{"warrior", "assassin", "sura", "shaman"};
constexpr int kLastPartnerRace = 7;

// A null pointer means not built yet, which is how a reset makes Entries translate again.
std::unique_ptr<std::vector<CharacterEmotions::Entry>>& Table() {
  static std::unique_ptr<std::vector<CharacterEmotions::Entry>> table;
  return table;
}

}  // namespace

std::span<const CharacterEmotions::Entry> CharacterEmotions::Entries() {
  auto& table = Table();
  if (!table) {
    table = std::make_unique<std::vector<Entry>>();
    for (const Source& source : kEntries) {
      table->push_back(Entry{source.command, source.motion, Network::GameText::T(source.label)});
    }
  }
  // The span points into the table and is dangling after ResetForTests.
  return *table;
}

std::span<const std::string_view> CharacterEmotions::PairMotions() { return kPairMotions; }

std::string CharacterEmotions::State(std::string_view command) {
  return fmt::format("Warrior Emotion {}", command);
}

std::optional<std::string> CharacterEmotions::PairMotion(std::string_view command, int partnerRace,
                                                         bool initiator) {
  // A slap is settled before the race check, so the partner's race has no effect on it.
  if (command == "slap") return std::string(initiator ? kPairMotions[0] : kPairMotions[1]);
  if (command != "kiss" && command != "french_kiss") return std::nullopt;
  if (partnerRace < 0 || partnerRace > kLastPartnerRace) return std::nullopt;
  // Classes repeat every four races: race 5 gives 5 % 4 = 1, so "kiss" becomes
  // "kiss_with_assassin".
  return fmt::format("{}_with_{}", command, kPartnerClasses[static_cast<size_t>(partnerRace) % kPartnerClasses.size()]);
}

// Each class name covers one race of this set and one outside it, such as 4 and 0 for "warrior".
bool CharacterEmotions::Female(int race) { return race == 1 || race == 3 || race == 4 || race == 6; }

void CharacterEmotions::ResetForTests() { Table().reset(); }

}  // namespace Kelvox::World
