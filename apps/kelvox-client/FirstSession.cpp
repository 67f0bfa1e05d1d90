/*
 * Plays a fixed script against the server, one request at a time, and turns the result into an
 * exit status. Play sends a request and then calls Await, which reads and prints updates until the
 * expected one arrives. Updates that do not match are printed and dropped, so the waits must
 * follow the order in which the server answers. Any step that cannot go on throws Stopped, which
 * Run catches and turns into EXIT_FAILURE.
 */
#include "FirstSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <thread>

#include "Transcript.h"
#include "WorldLine.h"

namespace Kelvox::Client {

namespace {

using Network::OnlineSession;

constexpr auto Say = Transcript::Say;

// The shell uploads the player's position at most this often.
constexpr std::chrono::milliseconds PositionInterval{150};
// How often the drain looks for new updates, like a frame.
constexpr std::chrono::milliseconds FrameInterval{10};
constexpr int32_t StepLength = 100;
constexpr int WalkSteps = 3;
constexpr uint8_t EastRotation = 18;
constexpr uint8_t TalkChat = 0;
constexpr const char* PhaseSelect = "/phase_select";

std::string Characters(size_t count) { return fmt::format("{0} character{1}", count, count == 1 ? "" : "s"); }

// An update without a character list counts as zero characters.
size_t CountOf(const OnlineSession::Update& update) { return update.Characters ? update.Characters->size() : 0; }

// Returns null when the list is absent or the slot is empty. The pointer leads into the roster's
// own list, so it is valid only while that update lives unchanged.
const Network::Character* InSlot(const OnlineSession::Update& roster, uint8_t slot) {
  if (!roster.Characters) return nullptr;
  const auto found = std::ranges::find(*roster.Characters, slot, &Network::Character::Slot);
  return found == roster.Characters->end() ? nullptr : &*found;
}

}  // namespace

int FirstSession::Run(Platform::SecretBytes password) {
  Say(fmt::format("Logging in to {0} as {1}\u2026", options_.host, options_.login));
  try {
    // Destroying the session stops its task and waits for it, so "Session closed." comes after the end.
    OnlineSession session(options_.login, std::move(password), options_.host, options_.language,
                          Network::KelvoChannel::ReleaseVersion);
    Play(session);
  } catch (const Stopped&) {
    return EXIT_FAILURE;
  }
  Say("Session closed.");
  return EXIT_SUCCESS;
}

void FirstSession::Play(OnlineSession& session) {
  const Update roster = ChooseCharacter(session, Await(session, UpdateKind::Roster));
  // Dereferenced without a check because ChooseCharacter returns only a roster that has this slot
  // filled. The roster is a named local so that the reference stays valid.
  const Network::Character& character = *InSlot(roster, Slot);
  Say(fmt::format("Slot {0}: {1}, race {2}, level {3}.", Slot, character.Name, character.Race, character.Level));
  session.Select(Slot);
  const Update entered = Await(session, UpdateKind::Entered);
  // Kept so that the chat wait below can tell this player's line from the others'.
  ownVid_ = entered.Position.Vid;
  Await(session, UpdateKind::InitialWorldApplied);
  session.SetWorldReady();

  Walk(session, entered.Position.X, entered.Position.Y);
  session.Chat(TalkChat, Greeting);
  Say(fmt::format("Said: {0}", Greeting));
  // Waits for the server to send the greeting back. Both the vid and the text must match, so the
  // same words from another player do not end the wait.
  Await(session, [this](const Update& update) {
    return update.Kind == UpdateKind::World && update.Event.Kind == Network::WorldKind::Chat &&
           update.Event.Vid == ownVid_ && update.Event.Text == Greeting;
  });
  session.Chat(TalkChat, PhaseSelect);
  Await(session, UpdateKind::CharacterSelect);
  session.Stop();
}

// Returns a roster with an empire chosen and the slot filled, sending only the requests that are
// needed. An account that already has both passes through without waiting.
FirstSession::Update FirstSession::ChooseCharacter(OnlineSession& session, Update roster) {
  if (roster.Empire == 0) {
    session.ChooseEmpire(Empire);
    // The fresh roster replaces the old one, so the checks that follow test the server's answer
    // and not the request.
    roster = Await(session, UpdateKind::Roster);
    if (roster.Empire == 0) Fail("The server kept the account without an empire.");
  }
  if (InSlot(roster, Slot) == nullptr) {
    session.CreateCharacter(Slot, CharacterName, Race);
    roster = Await(session, UpdateKind::Roster);
    if (InSlot(roster, Slot) == nullptr) Fail(fmt::format("No character could be created in slot {0}.", Slot));
  }
  return roster;
}

void FirstSession::Walk(OnlineSession& session, int32_t x, int32_t y) {
  for (int step = 1; step <= WalkSteps; ++step) {
    // Each target is counted from the starting x: from 1000 the steps go to 1100, 1200 and 1300,
    // with y unchanged. The last argument below is true for the first two and false for the final
    // one.
    const int32_t to = x + step * StepLength;
    session.SendPosition(to, y, EastRotation, step < WalkSteps);
    Say(fmt::format("Walked to {0},{1}.", to, y));
    // The pause also follows the last step, so the walk takes at least 450 ms and the greeting is
    // not sent right behind the final position.
    std::this_thread::sleep_for(PositionInterval);
  }
}

FirstSession::Update FirstSession::Await(OnlineSession& session, UpdateKind kind) {
  return Await(session, [kind](const Update& update) { return update.Kind == kind; });
}

FirstSession::Update FirstSession::Await(OnlineSession& session, const std::function<bool(const Update&)>& wanted) {
  // The deadline is set anew for each wait and is not extended by updates that arrive but do not
  // match.
  const auto giveUpAt = std::chrono::steady_clock::now() + options_.waitLimit;
  for (Update update; std::chrono::steady_clock::now() < giveUpAt;) {
    if (!session.TryRead(update)) {
      // Sleeps only when nothing is queued; updates already waiting are read one after another
      // without a pause.
      std::this_thread::sleep_for(FrameInterval);
      continue;
    }
    Print(update);
    // Tested before the predicate, so a failure ends every wait, whatever it was waiting for.
    // Print has already shown the reason.
    if (update.Kind == UpdateKind::Failed) throw Stopped{};
    if (wanted(update)) return update;
  }
  // Fail never returns, so the function needs no return value here.
  Fail("Timed out waiting for the server.");
}

void FirstSession::Print(const Update& update) {
  switch (update.Kind) {
    case UpdateKind::Roster: {
      const std::string empire = update.Empire == 0 ? "not chosen" : std::to_string(update.Empire);
      Say(fmt::format("Roster: empire {0}, {1}.", empire, Characters(CountOf(update))));
      // The server's message is optional and gets a line of its own only when there is one.
      if (!update.Message.empty()) Say(update.Message);
      return;
    }
    case UpdateKind::Entered: {
      const Network::Position& at = update.Position;
      Say(fmt::format("Entered as {0} (vid {1}) on map {2} \"{3}\" at {4},{5}.", at.Name, at.Vid, at.MapIndex,
                      at.MapName, at.X, at.Y));
      return;
    }
    case UpdateKind::World:
      Say(WorldLine::Describe(update.Event));
      return;
    case UpdateKind::Failed:
      Say("Game session ended: " + update.Message);
      return;
    case UpdateKind::CharacterSelect:
      Say(fmt::format("Back to character selection ({0}).", Characters(CountOf(update))));
      return;
    case UpdateKind::InitialWorldApplied:
      Say("Initial world applied.");
      return;
  }
}

void FirstSession::Fail(const std::string& line) {
  Say(line);
  throw Stopped{};
}

}  // namespace Kelvox::Client
