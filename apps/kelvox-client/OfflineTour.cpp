/*
 * Plays a fixed sequence of steps on a running map and prints what came of them. A step feeds
 * input or a direct request to the game, advances the runtime through Frame, and reads back the
 * position and `motion_`, which Frame overwrites each time it runs. The steps build on one
 * another: the player goes on from where the last step left it, and the second map is chosen from
 * the list that ShowMaps opened. A missing object or an expired wait goes through Fail, whose
 * Stopped exception ends Run with status 1.
 */
#include "OfflineTour.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "Transcript.h"
#include "content/GameText.h"
#include "platform/animation/Animator.h"
#include "platform/app/Screen.h"
#include "platform/input/InputSystem.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Mouse.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/UiDocument.h"
#include "platform/ui/UiDriver.h"
#include "world/CharacterEmotions.h"
#include "world/MapPicker.h"
#include "world/PracticeTarget.h"
#include "world/WarriorPlayer.h"
#include "world/WarriorStrike.h"
#include "world/WorldMap.h"

namespace Kelvox::Client {

namespace {

using Platform::Key;

constexpr auto Say = Transcript::Say;

constexpr double StepSeconds = 1;
// Waits for something the tour started: a walk to the clicked point, a strike, a dance, a scene load.
constexpr double ClickLimitSeconds = 3;
// The limits are game time, not real time: 2 s at 1/60 s a frame is at most 120 frames, however
// fast the machine runs them.
constexpr double StrikeLimitSeconds = 2;
constexpr double DanceLimitSeconds = 5;
constexpr double LoadLimitSeconds = 3;
// A frame's move shorter than this is standing still.
constexpr float StillSpeed = 0.05f;
// Serves as the scene name to wait for, as the end of the title's text key and as the title when
// no text is found.
constexpr std::string_view SecondMap = "kelvox_map_b1";

std::string Times(int count) { return fmt::format("{} time{}", count, count == 1 ? "" : "s"); }

}  // namespace

// Catches Stopped alone; other exceptions pass on to the caller.
int OfflineTour::Run() {
  try {
    Open();
    HoldKeys("Walked", {Key::W}, StepSeconds);
    HoldKeys("Ran", {Key::LeftShift, Key::W}, StepSeconds);
    ClickAhead();
    for (int strike = 1; strike <= Strikes; ++strike) Strike(strike);
    Say(fmt::format("Dummy struck {}.", Times(DummyHits())));
    Dance();
    Reset();
    ShowMaps();
    LoadSecondMap();
  } catch (const Stopped&) {
    return EXIT_FAILURE;
  }
  return EXIT_SUCCESS;
}

// ---- steps ------------------------------------------------------------------------------------------------------

void OfflineTour::Open() {
  // Frame looks up the player before it steps, so the map must already be loaded when the tour
  // begins.
  Frame();
  const Platform::Scene& scene = runtime_.Get<Platform::SceneManager>().ActiveScene();
  Say(fmt::format("Map: {} is open; the player stands at {}.", scene.Name(), Position()));
}

// The keys go down together before the first frame and stay down for all of them: one second is 60
// frames.
void OfflineTour::HoldKeys(std::string_view line, std::initializer_list<Key> keys, double seconds) {
  Platform::Keyboard& keyboard = *runtime_.Get<Platform::InputSystem>().CurrentKeyboard();
  const std::string from = Position();
  for (const Key key : keys) keyboard.Press(key);
  Frames(seconds);
  // Kept before the release, because the extra frame below, which lets the game see the keys come
  // up, measures the motion anew.
  const Motion moved = motion_;
  for (const Key key : keys) keyboard.Release(key);
  Frame();
  Say(fmt::format("{}: {} -> {} ({})", line, from, Position(), Name(moved)));
}

void OfflineTour::ClickAhead() {
  Platform::Mouse& mouse = *runtime_.Get<Platform::InputSystem>().CurrentMouse();
  const auto& screen = runtime_.Get<Platform::Screen>();
  const std::string from = Position();
  // The centre of the screen is the point clicked, so where the player goes depends on the
  // camera's view.
  mouse.MoveTo({static_cast<float>(screen.Width()) / 2, static_cast<float>(screen.Height()) / 2});
  mouse.SetButton(Platform::MouseButton::Left, true);
  Frame();
  mouse.SetButton(Platform::MouseButton::Left, false);
  Frame();
  // Taken while the player is under way; by the time the destination is cleared, `motion_` may
  // already say that it stands.
  const Motion moved = motion_;
  if (!FramesUntil([this] { return !Player().HasDestination(); }, ClickLimitSeconds)) {
    Fail("The player did not reach the clicked point.");
  }
  Frame();
  Say(fmt::format("Clicked ahead: {} -> {} ({})", from, Position(), Name(moved)));
}

// Tap has run one frame when the motion is read, so it names how the strike began. Waiting for the
// attack to end keeps the strikes apart: the next Space is not tapped while this one still plays.
void OfflineTour::Strike(int strike) {
  Tap(Key::Space);
  const Motion struck = motion_;
  if (!FramesUntil([this] { return !Player().IsAttacking(); }, StrikeLimitSeconds)) {
    Fail("The strike did not end.");
  }
  Say(fmt::format("Space {}: {} ({}), the dummy struck {}.", strike, Position(), Name(struck), Times(DummyHits())));
}

void OfflineTour::Dance() {
  // No key dances: the emotion window of the online shell starts emotions, so the tour asks as it does.
  Player().PlayEmotion(Emotion);
  Frame();
  const Motion danced = motion_;
  // An emotion counts as attacking for the player, so the same test tells when it is over; Dancing
  // is what separates the two in the printed motion.
  if (!FramesUntil([this] { return !Player().IsAttacking(); }, DanceLimitSeconds)) Fail("The dance did not end.");
  Say(fmt::format("Emotion {}: {} ({})", Emotion, Position(), Name(danced)));
}

void OfflineTour::Reset() {
  const std::string from = Position();
  Tap(Key::R);
  // A jump back during Tap's frame would measure as a very fast run: 10 units in 1/60 s is 600
  // units a second. This second frame measures from the place reached, so the line tells how the
  // player stands after the reset.
  Frame();
  Say(fmt::format("Reset: {} -> {} ({}), the dummy struck {}.", from, Position(), Name(motion_), Times(DummyHits())));
}

void OfflineTour::ShowMaps() {
  Tap(Key::F6);
  Platform::Element& root = Document();
  auto* list = root.Find<Platform::ScrollView>(World::MapPicker::ListName);
  auto* location = root.Find<Platform::Label>(World::MapPicker::LocationName);
  if (list == nullptr || location == nullptr || !Picker().ListVisible()) Fail("F6 did not show the map list.");
  std::vector<std::string> entries;
  for (const Platform::Element* entry : list->Children()) {
    // Children that are not buttons are left out; a disabled button is listed as the map the
    // player is on.
    const auto* button = dynamic_cast<const Platform::Button*>(entry);
    if (button != nullptr) entries.push_back(fmt::format("\"{}\"{}", button->Text(), button->Enabled() ? "" : " (here)"));
  }
  Say(fmt::format("F6: the map list shows {}.", fmt::join(entries, ", ")));
  // The read-out's two lines on one.
  std::string read = location->Text();
  // The search resumes at the replaced spot, which holds no newline any more, so it ends: "A\nB"
  // becomes "A / B".
  for (size_t at = read.find('\n'); at != std::string::npos; at = read.find('\n', at)) read.replace(at, 1, " / ");
  Say(fmt::format("Location: {}", read));
}

void OfflineTour::LoadSecondMap() {
  // The list's buttons carry translated titles, so the entry is found by the title in the current
  // language, not by the scene name.
  const std::string title =
      Network::GameText::Get(std::string(World::MapPicker::MapKeyPrefix) + std::string(SecondMap), SecondMap)
          .value_or(std::string(SecondMap));
  Platform::Button* entry = nullptr;
  if (auto* list = Document().Find<Platform::ScrollView>(World::MapPicker::ListName)) {
    for (Platform::Element* child : list->Children()) {
      auto* button = dynamic_cast<Platform::Button*>(child);
      // If several buttons had this title, the last would be pressed.
      if (button != nullptr && button->Text() == title) entry = button;
    }
  }
  if (entry == nullptr) Fail(fmt::format("The map list does not offer \"{}\".", title));
  Platform::UiDriver(Document()).Click(*entry);
  if (!FramesUntil([this] { return runtime_.Get<Platform::SceneManager>().ActiveScene().Name() == SecondMap; },
                   LoadLimitSeconds)) {
    Fail(fmt::format("The map {} did not load.", SecondMap));
  }
  Frame();
  Say(fmt::format("Pressed \"{}\": {} is open; the player stands at {} ({}).", title, SecondMap, Position(),
                  Name(motion_)));
}

// ---- frames and read-outs -----------------------------------------------------------------------------------------

void OfflineTour::Frame() {
  // Both the player and its position are taken before the step, since the step may move the player
  // or load a scene with another one.
  const Platform::Ref<World::WarriorPlayer> before(&Player());
  const Platform::Vec3 from = before->Object().Position();
  runtime_.Step(frameSeconds_);
  const World::WarriorPlayer& player = Player();
  // A scene load replaced the player: it stands where the new map put it.
  if (before.Get() != &player) {
    motion_ = Motion::Stand;
    return;
  }
  const Platform::Vec3 to = player.Object().Position();
  // Height is left out, so going up or down a slope does not add to the speed. A move of 0.1 units
  // in 1/60 s is 6 units a second.
  const float speed = std::hypot(to.x - from.x, to.z - from.z) / static_cast<float>(frameSeconds_);
  // Attacking is tested before speed: a strike that carries the player forward is still an attack.
  if (player.IsAttacking()) {
    motion_ = Dancing() ? Motion::Emotion : Motion::Attack;
  } else if (speed < StillSpeed) {
    motion_ = Motion::Stand;
  } else {
    // The margin keeps rounding from turning a walk into a run: at a walk speed of 2, 2.04 is a
    // walk and 2.06 a run.
    motion_ = speed > player.WalkSpeed() + StillSpeed ? Motion::Run : Motion::Walk;
  }
}

void OfflineTour::Frames(double seconds) {
  // Rounded, not truncated, because the division can land just below a whole number and would then
  // lose a frame.
  const auto frames = static_cast<int>(std::lround(seconds / frameSeconds_));
  for (int i = 0; i < frames; ++i) Frame();
}

// The condition is tested before each frame and once after the last. One that already holds costs
// no frame, and one met by the final frame still counts.
template <class F>
bool OfflineTour::FramesUntil(F&& done, double seconds) {
  const auto frames = static_cast<int>(std::lround(seconds / frameSeconds_));
  for (int i = 0; i < frames; ++i) {
    if (done()) return true;
    Frame();
  }
  return done();
}

// Both events come before the single frame, so the key is not held into a later one. On return
// `motion_` describes that frame.
void OfflineTour::Tap(Key key) {
  Platform::Keyboard& keyboard = *runtime_.Get<Platform::InputSystem>().CurrentKeyboard();
  keyboard.Press(key);
  keyboard.Release(key);
  Frame();
}

// Looked up on each call because a map load replaces the player; don't keep the reference across a
// frame that may load a scene.
World::WarriorPlayer& OfflineTour::Player() const {
  auto* player = runtime_.Get<Platform::SceneManager>().FindFirst<World::WarriorPlayer>();
  if (player == nullptr) Fail("The map has no player.");
  return *player;
}

World::WorldMap& OfflineTour::Map() const {
  auto* map = runtime_.Get<Platform::SceneManager>().FindFirst<World::WorldMap>();
  if (map == nullptr) Fail("The scene has no map.");
  return *map;
}

World::MapPicker& OfflineTour::Picker() const {
  auto* picker = runtime_.Get<Platform::SceneManager>().FindFirst<World::MapPicker>();
  if (picker == nullptr) Fail("The scene has no map list.");
  return *picker;
}

// The map list's own object carries the UI document, so a scene without a picker fails in Picker
// first.
Platform::Element& OfflineTour::Document() const {
  auto* document = Picker().Object().GetComponent<Platform::UiDocument>();
  if (document == nullptr) Fail("The scene has no UI document.");
  return document->Root();
}

std::string OfflineTour::Position() const {
  const Platform::Vec2Int at = Map().ToServer(Player().Object().Position());
  return fmt::format("{},{}", at.x, at.y);
}

// A scene without a dummy counts as no hits and does not stop the tour.
int OfflineTour::DummyHits() const {
  const auto* dummy = runtime_.Get<Platform::SceneManager>().FindFirst<World::PracticeTarget>();
  return dummy != nullptr ? dummy->Hits() : 0;
}

bool OfflineTour::Dancing() const {
  const World::WarriorStrike* strike = Player().Strike();
  const Platform::Animator* animator = strike != nullptr ? strike->AnimatorOf() : nullptr;
  // Without an animator Frame reports an attack instead of an emotion.
  if (animator == nullptr) return false;
  const std::string state = std::string(World::WarriorStrike::StatePrefix) + World::CharacterEmotions::State(Emotion);
  // The next state counts too, so the frames that blend into the dance are already named as such.
  return animator->CurrentState(0).IsName(state) || animator->NextState(0).IsName(state);
}

std::string_view OfflineTour::Name(Motion motion) {
  switch (motion) {
    case Motion::Walk:
      return "walk";
    case Motion::Run:
      return "run";
    case Motion::Attack:
      return "attack";
    case Motion::Emotion:
      return "emotion";
    case Motion::Stand:
      // Stand shares the final return, which the function needs anyway for a value outside the
      // enum.
      break;
  }
  return "stand";
}

// Stopped carries no text, so the line must be printed before the throw. As this never returns,
// the lookups may dereference right after their null test.
void OfflineTour::Fail(const std::string& line) const {
  Say(line);
  throw Stopped{};
}

}  // namespace Kelvox::Client
