#pragma once
// The actor registry as the shell and the in-world panels reach it: the world events of other actors, the frame,
// the queries on actors the panels ask, and the hooks the shell wires between the registry and the other panels.
// The actors library's registry derives from this and registers itself; until then the shell holds the Null,
// which knows no actor: names are the plain placeholder, every other answer is "nothing".

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "online/shell/QuestInstruction.h"
#include "platform/core/Vec2.h"
#include "platform/core/Vec3.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineInventoryPort;

class OnlineActorsPort {
 public:
  class Null;

  // The name of an actor the registry does not hold, shown as it stands (not looked up).
  static constexpr std::string_view UnknownName = "Jucator";

  // (weapon item number, hand bone) -> the held weapon's model under the bone, or null.
  using HeldWeaponFactoryFunction = std::function<Platform::SceneObject*(int32_t weaponVnum, Platform::SceneObject& bone)>;
  using ActorTest = std::function<bool(uint32_t vid)>;
  using GuildTest = std::function<bool(uint32_t guild)>;
  // (building race, its world position on the ground).
  using BuildingShownFunction = std::function<void(int32_t race, Platform::Vec3 position)>;
  // (tag name, x, y), 0 for a missing number.
  using QuestMapFunction = std::function<void(std::string_view command, float x, float y)>;
  using QuestJournalFunction = std::function<void(const QuestInstruction& instruction)>;

  virtual ~OnlineActorsPort() = default;

  // Events of other actors (vid 0 included), every Pvp event and the own Fly events.
  virtual void Receive(const WorldEvent& event) = 0;
  // Events of vid 0 or the own vid.
  virtual void ReceiveLocalPlayer(const WorldEvent& event) = 0;
  // allowApproach is false while the player is paused or fishing.
  virtual void Tick(bool allowApproach) = 0;
  // Inside the quest dialog or the target board.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Forgets the actor being approached and the player's walk destination.
  virtual void CancelApproach() = 0;
  // A world tap at a screen point (pixels); true when it chose an actor.
  virtual bool Click(Platform::Vec2 screen) = 0;
  // The live NPC under a screen point (pixels): (vid, caption); (0, "") when none.
  virtual std::pair<uint32_t, std::string> NpcAt(Platform::Vec2 screen) = 0;
  // The attack input.
  virtual void Attack() = 0;
  // A server's emotion line between two actors; true when it was an emotion.
  virtual bool EmotionCommand(const std::string& command, uint32_t source, uint32_t victim) = 0;
  virtual bool DialogOpen() const = 0;

  // The actor's name; UnknownName when the registry does not hold it.
  virtual std::string NameOf(uint32_t vid) const = 0;
  // A registered player actor.
  virtual bool IsPlayerActor(uint32_t vid) const = 0;
  // The private shop sign of a registered actor; none without one.
  virtual std::optional<std::string> ShopName(uint32_t vid) const = 0;
  // The world point above a registered actor's head (speech bubbles).
  virtual std::optional<Platform::Vec3> ChatAnchor(uint32_t vid) const = 0;
  // The point for quest marks above a live actor.
  virtual std::optional<Platform::Vec3> QuestAnchor(uint32_t vid) const = 0;
  // The own PK mode from the own appearance (0 peaceful .. 4 guild).
  virtual int32_t PkMode() const = 0;

  // The bag the quest dialog reads (equipped weapon kind, arrows); the shell sets it after creating the bag.
  virtual void SetQuestInventory(OnlineInventoryPort& inventory) = 0;

  // Set by the shell; an unset hook answers null or false, or does nothing.
  HeldWeaponFactoryFunction HeldWeaponFactory{};
  ActorTest IsPartyMember{};
  GuildTest IsWarOpponent{};
  BuildingShownFunction GuildBuildingShown{};
  QuestMapFunction QuestMapCommand{};
  QuestJournalFunction QuestJournalCommand{};

 protected:
  OnlineActorsPort() = default;
  OnlineActorsPort(const OnlineActorsPort&) = default;
  OnlineActorsPort& operator=(const OnlineActorsPort&) = default;
};

// Holds no actor, shows nothing, sends nothing.
class OnlineActorsPort::Null final : public OnlineActorsPort {
 public:
  void Receive(const WorldEvent&) override {}
  void ReceiveLocalPlayer(const WorldEvent&) override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
  void CancelApproach() override {}
  bool Click(Platform::Vec2) override { return false; }
  std::pair<uint32_t, std::string> NpcAt(Platform::Vec2) override { return {0, {}}; }
  void Attack() override {}
  bool EmotionCommand(const std::string&, uint32_t, uint32_t) override { return false; }
  bool DialogOpen() const override { return false; }
  std::string NameOf(uint32_t) const override { return std::string(UnknownName); }
  bool IsPlayerActor(uint32_t) const override { return false; }
  std::optional<std::string> ShopName(uint32_t) const override { return std::nullopt; }
  std::optional<Platform::Vec3> ChatAnchor(uint32_t) const override { return std::nullopt; }
  std::optional<Platform::Vec3> QuestAnchor(uint32_t) const override { return std::nullopt; }
  int32_t PkMode() const override { return 0; }
  void SetQuestInventory(OnlineInventoryPort&) override {}
};

}  // namespace Kelvox::Network
