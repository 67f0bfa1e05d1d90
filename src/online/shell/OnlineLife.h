#pragma once
// The player's health bar, level badge and the death dialog with its restart buttons. Fed the world events of
// the own player and ticked once a frame by the online panel; a restart request waits at most 4 s for an answer
// before the buttons come back. Times are the runtime's unscaled frame times; main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "online/shell/MobileGauge.h"
#include "platform/core/Subscription.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class FrameTime;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineSession;

class OnlineLife {
 public:
  static constexpr std::string_view HealthName = "player-health";
  static constexpr std::string_view FillName = "player-hp-fill";
  static constexpr std::string_view RestartName = "restart-dialog";
  static constexpr std::string_view NumbersName = "player-hp-number";
  static constexpr std::string_view StatusName = "restart-status";
  static constexpr std::string_view LevelBadgeName = "touch-player-level";
  static constexpr std::string_view HereName = "restart-here";
  static constexpr std::string_view TownName = "restart-town";
  static constexpr std::string_view TrailName = "touch-hp-trail";
  static constexpr std::string_view LevelUpEffect = "LEVELUP";
  static constexpr double HereAfterSeconds = 10;
  static constexpr double TownAfterSeconds = 7;
  static constexpr double RequestSeconds = 4;
  // The chat type whose line answers a pending restart request.
  static constexpr int32_t AnswerChatType = 1;

  // What the panel needs of the local player: the object the level-up and point effects play at, and the
  // switch that shows the character's death.
  struct Player {
    Platform::Ref<Platform::SceneObject> body{};
    std::function<void(bool dead)> setDead{};
  };

  // Binds to the document's elements (each missing one is reported once and left out). Needs a running runtime.
  // The session outlives the panel (the shell disposes its panels before it lets the session go).
  OnlineLife(Platform::Element& document, Player player, OnlineSession& session, int32_t initialLevel);
  // Disposes.
  ~OnlineLife();
  OnlineLife(const OnlineLife&) = delete;
  OnlineLife& operator=(const OnlineLife&) = delete;

  // Events of the own player only (the caller filters by actor id).
  void Receive(const WorldEvent& event);
  void Tick();
  // Inside the restart dialog.
  bool Blocks(const Platform::Element& element) const;
  // Unhooks the buttons, leaves the dead state and hides the health bar; safe to call twice.
  void Dispose();

  bool Dead() const { return dead_; }
  bool Waiting() const { return waiting_; }
  int32_t Hp() const { return hp_; }
  int32_t Maximum() const { return maximum_; }
  int32_t Level() const { return level_; }
  const MobileGauge* Gauge() const { return mobileGauge_.get(); }

 private:
  void SetDead(bool dead);
  void Refresh();
  void RequestRestart(bool town);
  void SetStatus(std::string text);
  void PlayAtPlayer(std::string_view effect) const;
  double Now() const;

  Player player_;
  OnlineSession* session_;
  const Platform::FrameTime* time_ = nullptr;
  Platform::Ref<Platform::Element> health_{};
  Platform::Ref<Platform::Element> fill_{};
  Platform::Ref<Platform::Element> restart_{};
  Platform::Ref<Platform::Label> numbers_{};
  Platform::Ref<Platform::Label> status_{};
  Platform::Ref<Platform::Label> levelBadge_{};
  Platform::Ref<Platform::Button> here_{};
  Platform::Ref<Platform::Button> town_{};
  std::unique_ptr<MobileGauge> mobileGauge_{};
  Platform::Subscriptions hooks_{};
  int32_t hp_ = 0;
  int32_t maximum_ = 0;
  int32_t level_ = 0;
  double diedAt_ = 0;
  double requestedAt_ = 0;
  bool dead_ = false;
  bool waiting_ = false;
  bool showingCountdown_ = false;
};

}  // namespace Kelvox::Network
