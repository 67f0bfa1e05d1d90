/*
 * Turns one session update into transcript lines by switching on its kind. World events are handed
 * on to WorldLine, while the two kinds that report characters share the same counting and plural
 * wording.
 */
#include "UpdateLine.h"

#include <fmt/format.h>

#include "WorldLine.h"

namespace Kelvox::Client {

namespace {

using Network::OnlineSession;

// A null character list counts as 0, so such a roster still gets its line.
size_t CountOf(const OnlineSession::Update& update) { return update.Characters ? update.Characters->size() : 0; }

}  // namespace

// Only exactly 1 is singular: 0 gives "0 characters".
std::string UpdateLine::Characters(size_t count) {
  return fmt::format("{0} character{1}", count, count == 1 ? "" : "s");
}

std::vector<std::string> UpdateLine::Describe(const OnlineSession::Update& update) {
  using Kind = OnlineSession::UpdateKind;
  switch (update.Kind) {
    case Kind::Roster: {
      const std::string empire = update.Empire == 0 ? "not chosen" : std::to_string(update.Empire);
      std::vector<std::string> lines{fmt::format("Roster: empire {0}, {1}.", empire, Characters(CountOf(update)))};
      if (!update.Message.empty()) lines.push_back(update.Message);
      return lines;
    }
    case Kind::Entered: {
      const Network::Position& at = update.Position;
      return {fmt::format("Entered as {0} (vid {1}) on map {2} \"{3}\" at {4},{5}.", at.Name, at.Vid, at.MapIndex,
                          at.MapName, at.X, at.Y)};
    }
    case Kind::World:
      return {WorldLine::Describe(update.Event)};
    case Kind::Failed:
      return {"Game session ended: " + update.Message};
    case Kind::CharacterSelect:
      return {fmt::format("Back to character selection ({0}).", Characters(CountOf(update)))};
    case Kind::InitialWorldApplied:
      return {"Initial world applied."};
  }
  // Reached when the kind matches no case; the result is then an empty list.
  return {};
}

}  // namespace Kelvox::Client
