#pragma once
// The registry of every other actor around the player: monsters, NPCs and other players, each a scene object on
// the ground with its catalog model, clips, trigger capsule and a label above the head. The world events of other
// actors create, move, dress and remove them; once per frame the registry moves them along their interpolated
// paths, keeps their clips going and places their labels.
//
// Actors are reached by handle (vid and the generation given at Add): a removed or replaced actor's handle is no
// actor. An Actor* lives for one call. Motion, clips and their deadlines run on game time, the NPC wait and the
// per-actor effect schedulers on unscaled time. Main thread only; the shell disposes the registry before the
// session it was given can go.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/ActorCatalog.h"
#include "online/actors/FishingSurfaceEffects.h"
#include "online/actors/MiningMotion.h"
#include "online/shell/MobileGauge.h"
#include "online/shell/OnlineActorsPort.h"
#include "online/shell/OnlineInventoryPort.h"
#include "platform/animation/ClipPlayer.h"
#include "platform/core/Signal.h"
#include "platform/core/Subscription.h"
#include "platform/core/Vec3.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Label.h"
#include "protocol/WorldEvent.h"
#include "world/CombatFeedbackData.h"

namespace Kelvox::Platform {
class Camera;
class FrameTime;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class OriginalMotionAudio;
class WarriorPlayer;
class WorldMap;
class WorldWalker;
}  // namespace Kelvox::World

namespace Kelvox::Network {

class OnlineSession;

class OnlineActors final : public OnlineActorsPort {
 public:
  // Element and object names the registry finds or makes.
  static constexpr std::string_view LabelsName = "actor-labels";
  static constexpr std::string_view BoardName = "target-board";
  static constexpr std::string_view HealthName = "target-hp";
  static constexpr std::string_view TitleName = "target-name";
  static constexpr std::string_view DialogName = "quest-dialog";
  static constexpr std::string_view ChoicesName = "quest-choices";
  static constexpr std::string_view TextName = "quest-text";
  static constexpr std::string_view CloseTargetName = "target-close";
  static constexpr std::string_view CloseQuestName = "quest-close";
  static constexpr std::string_view TargetTrailName = "touch-target-trail";
  static constexpr std::string_view TargetPercentName = "touch-target-percent";
  static constexpr std::string_view MobileModeClass = "mobile-mode";
  static constexpr std::string_view FlightsName = "Kelvox combat effects";
  static constexpr std::string_view PlayerLabelClass = "remote-player-name";
  static constexpr std::string_view NpcLabelClass = "npc-name";
  static constexpr std::string_view MonsterLabelClass = "monster-name";
  static constexpr std::string_view ShopSignClass = "online-shop-sign";
  static constexpr std::string_view LevelUpEffect = "LEVELUP";

  // Actor types of an Add event.
  static constexpr int32_t MonsterType = 0;
  static constexpr int32_t NpcType = 1;
  static constexpr int32_t QuietMonsterType = 2;
  static constexpr int32_t BuildingType = 5;
  static constexpr int32_t PlayerType = 6;
  static constexpr int32_t DeadState = 1;
  static constexpr int32_t KillerState = 8;
  static constexpr int32_t PartyState = 16;

  static constexpr double NpcTalkDelay = 2;
  static constexpr float CrossFadeSeconds = 0.08f;
  static constexpr float MinimumHeight = 0.65f;
  static constexpr float MaximumHeight = 3.5f;
  static constexpr float RadiusPerWidth = 0.36f;
  static constexpr float MinimumRadius = 0.25f;
  static constexpr float MaximumRadius = 0.7f;
  static constexpr float SnapDistance = 0.025f;
  static constexpr float EmotionKeepDistance = 0.06f;
  static constexpr float RunSpeed = 3.5f;
  static constexpr float WalkSpeed = 1.6f;
  static constexpr double ShortestMove = 0.06;
  static constexpr double LongestMove = 12;
  static constexpr double MissingFishingClip = 1;
  static constexpr float LabelLift = 0.12f;
  static constexpr float LabelDepth = 45;
  static constexpr int32_t FewestStrokes = 1;
  static constexpr int32_t MostStrokes = 15;
  static constexpr float FacingOffset = 0.001f;
  static constexpr int32_t TargetSelectHeader = 61;
  static constexpr int32_t TalkHeader = 26;

  // An actor across frames: its vid and the generation its Add gave it.
  struct Handle {
    uint32_t vid = 0;
    uint64_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
  };

  struct Actor {
    uint32_t Id = 0;
    int32_t Race = 0;
    int32_t Type = 0;
    int32_t Level = 0;
    int32_t Health = 0;
    std::string Name{};
    std::optional<std::string> ShopSign{};
    Platform::Ref<Platform::SceneObject> Object{};
    Platform::Ref<Platform::Label> Label{};
    Platform::Ref<Platform::ClipPlayer> Animation{};
    Platform::Vec3 Origin{};
    Platform::Vec3 Destination{};
    double Start = 0;
    double End = 0;
    float Height = MinimumHeight;
    double AttackUntil = 0;
    double EmotionUntil = 0;
    bool Dead = false;
    bool Walking = false;
    bool Fishing = false;
    double FishingUntil = 0;
    std::unique_ptr<FishingSurfaceEffects> FishingSurface{};
    std::unique_ptr<MiningMotion> Mining{};
    std::shared_ptr<const ActorCatalog::Entry> Asset{};
    Platform::Ref<Platform::SceneObject> Weapon{};
    Platform::Ref<Platform::SceneObject> LeftWeapon{};
    bool BowEquipped = false;
    int32_t WeaponVnum = 0;
    int32_t Empire = 0;
    int32_t PkMode = 0;
    int32_t Alignment = 0;
    uint32_t Guild = 0;
    int32_t StateFlags = 0;
    uint64_t AffectFlags = 0;
    // Set by a Name event with a name: the placeholder name is shown translated, so it cannot tell.
    bool HasName = false;
    uint64_t Generation = 0;
    Platform::Ref<Platform::SceneObject> Model{};
    Platform::Ref<Platform::CapsuleCollider> Collider{};
    Platform::Ref<World::OriginalMotionAudio> MotionAudio{};

    bool Monster() const { return Type == MonsterType || Type == QuietMonsterType; }
    bool Player() const { return Type == PlayerType; }
  };

  // Needs a running runtime with the map scene loaded.
  OnlineActors(Platform::Element& document, World::WorldMap& map, World::WorldWalker& walker, OnlineSession& session,
               uint32_t playerVid);
  // Disposes.
  ~OnlineActors() override;
  OnlineActors(const OnlineActors&) = delete;
  OnlineActors& operator=(const OnlineActors&) = delete;

  void Receive(const WorldEvent& event) override;
  void ReceiveLocalPlayer(const WorldEvent& event) override;
  void Tick(bool allowApproach) override;
  bool Blocks(const Platform::Element& element) const override;
  // Takes every actor, label and effect away and unbinds the buttons; events and ticks after it do nothing.
  void Dispose() override;

  // Plain reads of the registry; an actor whose object went with its scene has no anchor.
  std::string NameOf(uint32_t vid) const override;
  bool IsPlayerActor(uint32_t vid) const override;
  std::optional<std::string> ShopName(uint32_t vid) const override;
  std::optional<Platform::Vec3> ChatAnchor(uint32_t vid) const override;

  void CancelApproach() override;
  // The targeting, combat, emotion and quest features answer these; until then no tap, attack, emotion line or
  // quest mark is taken.
  bool Click(Platform::Vec2 screen) override;
  std::pair<uint32_t, std::string> NpcAt(Platform::Vec2 screen) override;
  void Attack() override;
  bool EmotionCommand(const std::string& command, uint32_t source, uint32_t victim) override;
  bool DialogOpen() const override { return false; }
  std::optional<Platform::Vec3> QuestAnchor(uint32_t vid) const override;

  // The label text: a shop sign, else "Lv {level} {name}" for monsters and levelled players, else the name.
  static std::string Caption(const Actor& actor);

  // Registry order is registration order.
  size_t Count() const { return order_.size(); }
  Actor* At(size_t index) const { return order_[index].get(); }
  Actor* Find(uint32_t vid) const;
  Actor* Resolve(Handle handle) const;
  static Handle HandleOf(const Actor& actor) { return {actor.Id, actor.Generation}; }

  // The target, hover and approach of the targeting; Remove, death and a replacing Add clear them.
  Handle Selected() const { return selected_; }
  Handle Hovered() const { return hovered_; }
  Handle Approaching() const { return approaching_; }
  void SetSelected(Handle handle) { selected_ = handle; }
  void SetHovered(Handle handle) { hovered_ = handle; }
  void SetApproaching(Handle handle) { approaching_ = handle; }
  // The "target-close" button: forgets the approach and the target.
  void CloseTarget();

  // The own facts the local player's events keep.
  int32_t PkMode() const override { return pkMode_; }
  int32_t Alignment() const { return alignment_; }
  int32_t Empire() const { return empire_; }
  uint32_t OwnGuild() const { return ownGuild_; }
  bool HasGuild() const { return ownGuild_ != 0; }
  // No event says the player watches as an observer yet.
  bool Observer() const { return false; }
  double NpcReadyAt() const { return npcReadyAt_; }
  bool Disposed() const { return disposed_; }

  // Raised with 0 when the own PK mode, alignment or empire arrives.
  Platform::Signal<uint32_t> PvpChanged;

  OnlineInventoryPort& QuestInventory() const { return *questInventory_; }
  void SetQuestInventory(OnlineInventoryPort& inventory) override { questInventory_ = &inventory; }

  const MobileGauge* TargetGauge() const { return targetGauge_.get(); }
  Platform::Label* TargetPercent() const { return targetPercent_.Get(); }
  Platform::Element* Labels() const { return names_.Get(); }
  Platform::SceneObject* Flights() const { return flights_.Get(); }

 private:
  // Motion and the actor's life, in OnlineActors.Motion.cpp.
  void Add(const WorldEvent& event);
  void Remove(Actor& actor);
  void Move(Actor& actor, const WorldEvent& event);
  void Sync(Actor& actor, const WorldEvent& event);
  void MarkDead(Actor& actor, bool settled);
  void Play(Actor& actor, std::string_view name);
  void PlayMove(Actor& actor);
  static void AddClip(Platform::ClipPlayer& player, const Platform::AssetRef<ActorCatalog::Clip>& clip,
                      std::string name, bool looping);
  bool Ground(int32_t x, int32_t y, Platform::Vec3& point) const;
  static float FlatDistance(Platform::Vec3 a, Platform::Vec3 b);
  static void Turn(Actor& actor, float angle);
  void Measure(Actor& actor, Platform::SceneObject& model, Platform::Vec3 ground);
  void MakeLabel(Actor& actor);
  void ForgetHandles(const Actor& actor);

  // The event table and the own player's facts, in OnlineActors.cpp.
  void ReceiveActor(Actor& actor, const WorldEvent& event);
  void ReceiveName(Actor& actor, const WorldEvent& event);
  void ReceiveShopSign(const WorldEvent& event);
  void ReceiveLevel(Actor& actor, const WorldEvent& event);
  void RefreshLabel(const Actor& actor);

  // Remote fishing and mining, in OnlineActors.Activities.cpp.
  void Fishing(Actor& actor, const WorldEvent& event);
  void DigMotion(Actor& actor, const WorldEvent& event);

  // The frame, in OnlineActors.Tick.cpp.
  void TickActor(Actor& actor, const Platform::Camera& camera, double now);
  void Interpolate(Actor& actor, double now) const;
  void KeepClips(Actor& actor, double now);
  void Project(const Platform::Camera& camera, Platform::Vec3 point, Platform::Label& label) const;

  // Members of the targeting, combat, PvP, guild building, appearance, mount and quest features, which take them
  // over; until then they hold no state of their own and do nothing, so that the event order stays as it is.
  void AddGuildBuilding(const WorldEvent& event);
  bool RemoveGuildBuilding(uint32_t vid);
  void ClearGuildBuildings();
  void RefreshQuestItemChoice(const WorldEvent& event);
  void ReceiveDialog(const WorldEvent& event);
  void ReceiveShop(const WorldEvent& event);
  void ReceiveFly(const WorldEvent& event);
  void ReceiveDamage(Actor& actor, const WorldEvent& event);
  void ReceivePvp(const WorldEvent& event);
  void UpdateAppearance(Actor& actor, const WorldEvent& event);
  void SetRemoteMount(Actor& actor, int32_t mount);
  void UpdateHover(bool allowed);
  void ApproachStep();
  void RefreshTargetTitle(const Actor& actor);
  void RefreshTargetHealth(const Actor& actor, bool immediate);
  void ClearTarget();
  void CancelQuestDialog();
  void TickQuest();
  void EndQuest();
  void TickDamageNumbers();

  double Now() const;
  double UnscaledNow() const;

  // Kept for the targeting, combat and quest features, which read them.
  Platform::Ref<Platform::Element> document_{};
  World::WorldMap* map_ = nullptr;
  [[maybe_unused]] World::WorldWalker* walker_ = nullptr;
  Platform::Ref<World::WarriorPlayer> warrior_{};
  [[maybe_unused]] OnlineSession* session_ = nullptr;
  [[maybe_unused]] uint32_t ownVid_ = 0;
  const Platform::FrameTime* time_ = nullptr;
  std::shared_ptr<const ActorCatalog> catalog_{};
  [[maybe_unused]] Platform::AssetRef<World::CombatFeedbackData> feedback_{};
  Platform::Ref<Platform::SceneObject> flights_{};
  Platform::Ref<Platform::Element> names_{};
  Platform::Ref<Platform::Element> board_{};
  Platform::Ref<Platform::Element> hp_{};
  [[maybe_unused]] Platform::Ref<Platform::Element> title_{};
  Platform::Ref<Platform::Element> dialog_{};
  [[maybe_unused]] Platform::Ref<Platform::Element> choices_{};
  [[maybe_unused]] Platform::Ref<Platform::Element> text_{};
  std::unique_ptr<MobileGauge> targetGauge_{};
  Platform::Ref<Platform::Label> targetPercent_{};
  Platform::Subscriptions buttons_{};
  double npcReadyAt_ = 0;
  int32_t questItemCell_ = -1;

  std::vector<std::unique_ptr<Actor>> order_{};
  std::unordered_map<uint32_t, Actor*> byVid_{};
  uint64_t nextGeneration_ = 1;
  Handle selected_{};
  Handle hovered_{};
  Handle approaching_{};

  uint32_t ownGuild_ = 0;
  int32_t pkMode_ = 0;
  int32_t alignment_ = 0;
  int32_t empire_ = 0;

  OnlineInventoryPort::Null nullInventory_{};
  OnlineInventoryPort* questInventory_ = &nullInventory_;
  bool disposed_ = false;
};

}  // namespace Kelvox::Network
