#pragma once
// The offline mode's scripted tour of the development map, played through the keyboard and mouse a player uses:
// walk with W for a second, run with Shift for a second, click the ground ahead, strike the practice dummy three
// times with Space, dance, reset with R, open the map list with F6 and load the second map from it. It prints one
// line per step with the player's server position, how the player moved and the dummy's strike count.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/core/Vec2Int.h"
#include "platform/input/Key.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class MapPicker;
class WarriorPlayer;
class WorldMap;
}  // namespace Kelvox::World

namespace Kelvox::Client {

class OfflineTour {
 public:
  // The emotion danced, as the emotion window would start it.
  static constexpr std::string_view Emotion = "dance1";
  static constexpr int Strikes = 3;

  OfflineTour(Platform::Runtime& runtime, double frameSeconds) : runtime_(runtime), frameSeconds_(frameSeconds) {}

  // 0 when every step was done; otherwise the step that was not has said why, and 1.
  int Run();

 private:
  // A step that cannot go on; its line has been printed.
  struct Stopped {};

  // What the player's last frame did, in the words the tour prints.
  enum class Motion { Stand, Walk, Run, Attack, Emotion };

  void Open();
  void HoldKeys(std::string_view line, std::initializer_list<Platform::Key> keys, double seconds);
  void ClickAhead();
  void Strike(int strike);
  void Dance();
  void Reset();
  void ShowMaps();
  void LoadSecondMap();

  // One frame of the tour's length, the motion of the player measured over it.
  void Frame();
  void Frames(double seconds);
  // Frames until `done` holds, at most `seconds` of them; false when it did not.
  template <class F>
  bool FramesUntil(F&& done, double seconds);
  void Tap(Platform::Key key);

  World::WarriorPlayer& Player() const;
  World::WorldMap& Map() const;
  World::MapPicker& Picker() const;
  Platform::Element& Document() const;
  // The player's model is in or entering the state of the tour's emotion.
  bool Dancing() const;
  Platform::Vec2Int ServerPosition() const;
  std::string Position() const;
  int DummyHits() const;
  static std::string_view Name(Motion motion);
  [[noreturn]] void Fail(const std::string& line) const;

  Platform::Runtime& runtime_;
  double frameSeconds_;
  Motion motion_ = Motion::Stand;
};

}  // namespace Kelvox::Client
