/*
 * Plays a session against the server through the panel's own controls. The steps in Run press
 * buttons and then wait, while Handled, connected to the panel's updates in Open, prints what
 * arrives and records it in `roster_`, `ownVid_` and the flags the waits test. A server failure is
 * recorded in `failed_` and becomes a Stopped exception in the waiting or stepping code, which
 * ends Run with status 1. Open must come first, since it sets the panel and the UI driver that the
 * other steps use.
 */
#include "OnlineTour.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "Transcript.h"
#include "UpdateLine.h"
#include "online/shell/OnlinePanel.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDriver.h"

namespace Kelvox::Client {

namespace {

using Network::OnlineSession;
using Kind = OnlineSession::UpdateKind;

constexpr auto Say = Transcript::Say;
constexpr uint8_t TalkChat = 0;
// The world uploads the player's position at most every 0.15 s: well within this after the player stops, the
// resting point has gone out.
constexpr double RestingWait = 1.0;
constexpr std::string_view MenuButton = "touch-menu-button";

}  // namespace

OnlineTour::OnlineTour(Platform::Runtime& runtime, const ClientOptions& options, Platform::SecretBytes password)
    : runtime_(runtime), options_(options), password_(std::move(password)) {}

// Defined here, where UiDriver is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
OnlineTour::~OnlineTour() = default;

int OnlineTour::Run() {
  Say(fmt::format("Logging in to {0} as {1}\u2026", Network::OnlinePanel::ServerAddress(), options_.login));
  try {
    Open();
    LogIn();
    ChooseCharacter();
    Enter();
    Walk();
    Leave();
  } catch (const Stopped&) {
    return EXIT_FAILURE;
  }
  Say("Session closed.");
  return EXIT_SUCCESS;
}

void OnlineTour::Open() {
  auto& scenes = runtime_.Get<Platform::SceneManager>();
  const bool found = runtime_.RunUntil(
      [&] { return (panel_ = scenes.FindFirst<Network::OnlinePanel>()) != nullptr && panel_->Document() != nullptr; },
      options_.waitLimit);
  if (!found) Fail("The development map has no online panel.");
  // Connected before any button is pressed, so that no answer of the server goes by unrecorded.
  handled_ = panel_->UpdateHandled.Connect([this](const Update& update) { Handled(update); });
  ui_ = std::make_unique<Platform::UiDriver>(*panel_->Document());
}

void OnlineTour::LogIn() {
  ui_->Type(Network::OnlinePanel::LoginName, options_.login);
  ui_->Type(Network::OnlinePanel::PasswordName, password_.View());
  // The field has the password now, and wiping the tour's copy means LogIn can run just once.
  password_.Wipe();
  Press(Network::OnlinePanel::ConnectName);
  Await([this] { return roster_.has_value(); });
}

void OnlineTour::ChooseCharacter() {
  if (roster_->Empire == 0) {
    // Cleared before the press, so the wait is met by a roster that arrives afterwards and not by
    // the one already held.
    roster_.reset();
    Press("roster-empire-1");
    Await([this] { return roster_ && roster_->Empire != 0; });
  }
  // The pointer leads into `roster_` and is good until the next roster replaces it. No roster, no
  // character list and an empty slot all give null.
  const auto inSlot = [this]() -> const Network::Character* {
    if (!roster_ || !roster_->Characters) return nullptr;
    const auto found = std::ranges::find(*roster_->Characters, Slot, &Network::Character::Slot);
    return found == roster_->Characters->end() ? nullptr : &*found;
  };
  if (inSlot() == nullptr) {
    // Read before the click, which may change what the screen shows. Click is used here instead of
    // Press so that opening, typing and confirming share one printed line.
    const std::string opened = ButtonText("roster-create-next");
    ui_->Click("roster-create-next");
    ui_->Type("roster-form-value", CharacterName);
    roster_.reset();
    Press("roster-form-confirm", fmt::format("Pressed \"{0}\", typed \"{1}\", ", opened, CharacterName));
    Await([&] { return inSlot() != nullptr; });
  }
  const Network::Character& character = *inSlot();
  Say(fmt::format("Slot {0}: {1}, race {2}, level {3}.", Slot, character.Name, character.Race, character.Level));
}

void OnlineTour::Enter() {
  Press("roster-start");
  // The roster's delayed entry runs on real time: two seconds of frames.
  Frames(Network::OnlinePanel::RosterEntryDelay);
  // Await's frames advance no time, so the entry delay has to be spent in the frames above;
  // waiting alone would not bring it about.
  Await([this] { return initialApplied_; });
}

void OnlineTour::Walk() {
  const std::shared_ptr<OnlineSession> session = panel_->Session();
  if (!session) Fail("The online panel has no session.");
  // Connected before W goes down, so the first upload is printed too. The latest upload decides: a
  // moving one sets `restingSent_` back to false.
  uploads_ = session->PositionGiven.Connect([this](const OnlineSession::Move& move) {
    Say(fmt::format("Walked to {0},{1}.", move.X, move.Y));
    restingSent_ = !move.Moving;
  });
  Platform::Keyboard& keyboard = *runtime_.Get<Platform::InputSystem>().CurrentKeyboard();
  keyboard.Press(Platform::Key::W);
  Frames(WalkFrames * FrameSeconds);
  keyboard.Release(Platform::Key::W);
  // Await would not do here, as the upload interval needs time to pass; this runs about 60 frames
  // of 1/60 s at most.
  for (double waited = 0; !restingSent_ && !failed_ && waited < RestingWait; waited += FrameSeconds) {
    runtime_.Step(FrameSeconds);
  }
  uploads_ = {};
  // Tested first, because a failure has already printed its status and should not be reported as a
  // missing resting point as well.
  if (failed_) throw Stopped{};
  if (!restingSent_) Fail("The world sent no resting point.");

  session->Chat(TalkChat, Greeting);
  Say(fmt::format("Said: {0}", Greeting));
  // Set when the server sends the greeting back under the player's own id, not when it is sent.
  Await([this] { return greeted_; });
  // The menu slides in first; its entry is what the player presses.
  ui_->Click(MenuButton);
  Press(ChangeCharacterButton);
  Await([this] { return backAtRoster_; });
}

// Needs the character selection that Walk returned to. Nothing is awaited after the press.
void OnlineTour::Leave() { Press("roster-back"); }

// Runs inside the panel's callback, so it records a failure instead of throwing Stopped through
// the runtime.
void OnlineTour::Handled(const Update& update) {
  for (const std::string& line : UpdateLine::Describe(update)) Say(line);
  switch (update.Kind) {
    case Kind::Roster:
      roster_ = update;
      return;
    case Kind::Failed:
      Say("Status: " + StatusText());
      failed_ = true;
      return;
    case Kind::InitialWorldApplied:
      initialApplied_ = true;
      return;
    case Kind::World:
      // `ownVid_` comes from the Entered update, which must precede the echo; the id keeps another
      // player's identical words from counting.
      if (update.Event.Kind == Network::WorldKind::Chat && update.Event.Vid == ownVid_ &&
          update.Event.Text == Greeting) {
        greeted_ = true;
      }
      return;
    case Kind::CharacterSelect:
      // This update brings a roster as well, so the stored one is replaced before the flag is set.
      roster_ = update;
      backAtRoster_ = true;
      return;
    case Kind::Entered:
      ownVid_ = update.Position.Vid;
      return;
  }
}

void OnlineTour::Await(const std::function<bool()>& done) {
  const bool reached = runtime_.RunUntil([&] { return failed_ || done(); }, options_.waitLimit);
  // A failure wins even when the condition holds in the same frame.
  if (failed_) throw Stopped{};
  if (!reached) Fail("Timed out waiting for the server.");
}

void OnlineTour::Frames(double seconds) {
  const auto frames = static_cast<int>(std::lround(seconds / FrameSeconds));
  // Stops at the first failure, so a long wait such as the entry delay does not run on after the
  // session is lost.
  for (int i = 0; i < frames && !failed_; ++i) runtime_.Step(FrameSeconds);
  if (failed_) throw Stopped{};
}

void OnlineTour::Press(std::string_view name, std::string_view prefix) {
  // The text is taken before the click and the status after it, with no frame stepped here in
  // between.
  const std::string text = ButtonText(name);
  ui_->Click(name);
  // After what came before on the line, the press reads on in lower case.
  Say(fmt::format("{0}{1} \"{2}\": {3}", prefix, prefix.empty() ? "Pressed" : "pressed", text, StatusText()));
}

std::string OnlineTour::ButtonText(std::string_view name) {
  auto& button = ui_->Get<Platform::Button>(name);
  if (!button.Text().empty()) return button.Text();
  // A button made of parts (an empire's flag and name) reads as its labels.
  std::string text;
  for (auto* label : button.Query<Platform::Label>()) {
    // Empty labels add no space: "", "A" and "B" read as "A B".
    if (label != &button && !label->Text().empty()) text += (text.empty() ? "" : " ") + label->Text();
  }
  return text;
}

std::string OnlineTour::StatusText() { return ui_->Get<Platform::Label>(Network::OnlinePanel::StatusName).Text(); }

void OnlineTour::Fail(const std::string& line) {
  Say(line);
  throw Stopped{};
}

}  // namespace Kelvox::Client
