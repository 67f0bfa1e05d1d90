/*
 * Sets up the registry, routes world events to it and takes it down again. Receive hands events
 * that need no existing actor straight to their handlers; the others are looked up by vid and go
 * on to ReceiveActor, provided the actor still has its scene object. ReceiveLocalPlayer keeps the
 * player's own guild, PK mode, alignment and empire apart from the actors. Selection, hover and
 * approach are stored as handles and checked through Resolve, and once Dispose has set its flag
 * both receivers ignore what arrives.
 */
#include "online/actors/OnlineActors.h"

#include <fmt/format.h>

#include <algorithm>

#include "content/GameText.h"
#include "online/shell/DocumentElements.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/ui/Button.h"
#include "protocol/OnlineSession.h"
#include "world/OriginalMapAudio.h"
#include "world/WarriorPlayer.h"
#include "world/WorldWalker.h"

namespace Kelvox::Network {

namespace {

constexpr std::string_view kPanel = "actor registry";
constexpr int32_t kHealthMax = 100;

template <class T = Platform::Element>
Platform::Ref<T> Bound(Platform::Element& root, std::string_view name) {
  return Platform::Ref<T>(DocumentElements::Required<T>(root, name, kPanel));
}

// Empty text counts as blank too, since all_of holds for an empty range.
bool Blank(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

}  // namespace

OnlineActors::OnlineActors(Platform::Element& document, World::WorldMap& map, World::WorldWalker& walker,
                           OnlineSession& session, uint32_t playerVid)
    : document_(document),
      map_(&map),
      walker_(&walker),
      warrior_(walker.Warrior()),
      session_(&session),
      ownVid_(playerVid),
      time_(&Platform::Runtime::Current().Get<Platform::FrameTime>()) {
  catalog_ = ActorCatalog::Load();
  // The wait is measured on unscaled time, so whoever compares against NpcReadyAt has to use the
  // same clock and not Now.
  npcReadyAt_ = UnscaledNow() + NpcTalkDelay;
  feedback_ = World::CombatFeedbackData::Load();
  flights_ = Platform::Ref<Platform::SceneObject>(
      Platform::Runtime::Current().Get<Platform::SceneManager>().CreateObject(std::string(FlightsName)));

  names_ = Bound(document, LabelsName);
  board_ = Bound(document, BoardName);
  hp_ = Bound(document, HealthName);
  if (Platform::Element* hp = hp_.Get(); hp != nullptr && document.HasClass(MobileModeClass)) {
    // The percent sits beside the gauge, in the health bar's own parent rather than in the gauge's well.
    Platform::Element* parent = hp->Parent();
    targetGauge_ = std::make_unique<MobileGauge>(*hp, std::string(TargetTrailName));
    if (parent != nullptr) {
      auto& percent = parent->Add<Platform::Label>();
      percent.SetName(std::string(TargetPercentName));
      percent.SetPicking(Platform::PickingMode::Ignore);
      targetPercent_ = Platform::Ref<Platform::Label>(percent);
    }
  }
  title_ = Bound(document, TitleName);
  dialog_ = Bound(document, DialogName);
  choices_ = Bound(document, ChoicesName);
  text_ = Bound(document, TextName);

  if (auto* close = DocumentElements::Required<Platform::Button>(document, CloseTargetName, kPanel)) {
    // The handler captures this, so its subscription is kept in buttons_, which Dispose clears
    // before the registry goes.
    buttons_ += close->OnClick([this] { CloseTarget(); });
  }
  if (auto* close = DocumentElements::Required<Platform::Button>(document, CloseQuestName, kPanel)) {
    buttons_ += close->OnClick([this] { CancelQuestDialog(); });
  }
}

OnlineActors::~OnlineActors() { Dispose(); }

double OnlineActors::Now() const { return time_->Time(); }
double OnlineActors::UnscaledNow() const { return time_->UnscaledTime(); }

// A shop sign wins over everything else. A player whose level is still 0 shows the bare name,
// while a monster always gets the prefix: level 12 and name Wolf give "Lv 12 Wolf".
std::string OnlineActors::Caption(const Actor& actor) {
  if (actor.ShopSign) return *actor.ShopSign;
  if (actor.Monster() || (actor.Player() && actor.Level > 0)) return fmt::format("Lv {0} {1}", actor.Level, actor.Name);
  return actor.Name;
}

// The map holds plain pointers to actors owned by order_, so an entry must go whenever its actor
// does.
OnlineActors::Actor* OnlineActors::Find(uint32_t vid) const {
  const auto found = byVid_.find(vid);
  return found != byVid_.end() ? found->second : nullptr;
}

// The generation guards against a reused vid: a handle with generation 4 gives null once the actor
// under that vid carries generation 9.
OnlineActors::Actor* OnlineActors::Resolve(Handle handle) const {
  if (!handle) return nullptr;
  Actor* actor = Find(handle.vid);
  return actor != nullptr && actor->Generation == handle.generation ? actor : nullptr;
}

void OnlineActors::Receive(const WorldEvent& event) {
  if (disposed_) return;
  switch (event.Kind) {
    case WorldKind::ItemSet:
    case WorldKind::ItemCount:
      // Item events leave the switch with break, not return, so they still reach the actor lookup
      // below, where ReceiveActor has no case for them.
      RefreshQuestItemChoice(event);
      break;
    case WorldKind::Pvp:
      ReceivePvp(event);
      return;
    case WorldKind::Add:
      if (event.Type == BuildingType) {
        AddGuildBuilding(event);
      } else {
        Add(event);
      }
      return;
    case WorldKind::Dialog:
      ReceiveDialog(event);
      return;
    case WorldKind::Shop:
      ReceiveShop(event);
      return;
    case WorldKind::Fly:
      ReceiveFly(event);
      return;
    case WorldKind::ShopSign:
      ReceiveShopSign(event);
      return;
    case WorldKind::Remove:
      // Buildings and actors share the Remove event. Only when no building claims the vid does the
      // event go on to the actor.
      if (RemoveGuildBuilding(event.Vid)) return;
      break;
    default:
      break;
  }
  // An actor whose object went with its scene is past help: nothing is done to it.
  if (Actor* actor = Find(event.Vid); actor != nullptr && actor->Object) ReceiveActor(*actor, event);
}

void OnlineActors::ReceiveActor(Actor& actor, const WorldEvent& event) {
  World::OriginalMapAudio* audio = World::OriginalMapAudio::Instance();
  switch (event.Kind) {
    case WorldKind::Name:
      ReceiveName(actor, event);
      break;
    case WorldKind::Remove:
      Remove(actor);
      break;
    case WorldKind::Move:
      Move(actor, event);
      break;
    case WorldKind::Walk:
      actor.Walking = event.Value == 1;
      // The changed gait shows at once on a move under way; an actor at rest only remembers it for
      // later.
      if (actor.End > 0) PlayMove(actor);
      break;
    case WorldKind::Sync:
      Sync(actor, event);
      break;
    case WorldKind::Dead:
      MarkDead(actor, false);
      break;
    case WorldKind::Target:
      // Health is held as a percentage, so a value of 130 is stored as 100 and a negative one as
      // 0.
      actor.Health = std::clamp(event.Value, 0, kHealthMax);
      // Comparing through Resolve means a selection left from an earlier actor with the same vid
      // does not match this one.
      if (Resolve(selected_) == &actor) RefreshTargetHealth(actor, false);
      break;
    case WorldKind::Damage:
      ReceiveDamage(actor, event);
      break;
    case WorldKind::Special:
      if (audio != nullptr) audio->PlaySpecial(event.Type, actor.Object->Position(), false);
      break;
    case WorldKind::Level:
      ReceiveLevel(actor, event);
      break;
    case WorldKind::PointEffect:
      if (audio != nullptr) audio->PlayEffect(event.Text, actor.Object->Position());
      break;
    case WorldKind::Guild:
      actor.Guild = event.GuildId;
      break;
    case WorldKind::Appearance:
      if (actor.Player() && event.Appearance) UpdateAppearance(actor, event);
      break;
    case WorldKind::Fishing:
      Fishing(actor, event);
      break;
    case WorldKind::DigMotion:
      DigMotion(actor, event);
      break;
    default:
      break;
  }
}

void OnlineActors::ReceiveName(Actor& actor, const WorldEvent& event) {
  // Only players take their name from this event, and a blank text keeps the name they have;
  // HasName then stays as it was.
  if (actor.Player() && !Blank(event.Text)) {
    actor.Name = event.Text;
    actor.HasName = true;
  }
  // A value below 1 means no usable level, so the known one stays. The label is refreshed after
  // this, since the caption is built from both name and level.
  if (event.Value >= 1) actor.Level = event.Value;
  RefreshLabel(actor);
  actor.Guild = event.GuildId;
  if (Resolve(selected_) == &actor) RefreshTargetTitle(actor);
}

// Called before the scene object check in Receive, so the sign is recorded even for an actor whose
// object is gone. An empty text takes the sign down and brings the ordinary caption back.
void OnlineActors::ReceiveShopSign(const WorldEvent& event) {
  Actor* actor = Find(event.Vid);
  if (actor == nullptr) return;
  actor->ShopSign = event.Text.empty() ? std::nullopt : std::optional<std::string>(event.Text);
  if (Platform::Label* label = actor->Label.Get()) label->EnableClass(ShopSignClass, actor->ShopSign.has_value());
  RefreshLabel(*actor);
}

void OnlineActors::ReceiveLevel(Actor& actor, const WorldEvent& event) {
  World::OriginalMapAudio* audio = World::OriginalMapAudio::Instance();
  // The old level must still be in place here: going from 4 to 5 plays the effect, while an equal
  // or lower value only gets stored.
  if (event.Value > actor.Level && audio != nullptr) audio->PlayEffect(LevelUpEffect, actor.Object->Position());
  actor.Level = event.Value;
}

void OnlineActors::RefreshLabel(const Actor& actor) {
  if (Platform::Label* label = actor.Label.Get()) label->SetText(Caption(actor));
}

void OnlineActors::ReceiveLocalPlayer(const WorldEvent& event) {
  if (disposed_) return;
  if (event.Kind == WorldKind::Name || event.Kind == WorldKind::Guild) {
    ownGuild_ = event.GuildId;
    return;
  }
  if (event.Kind != WorldKind::Appearance || !event.Appearance) return;
  pkMode_ = event.Appearance->PkMode;
  alignment_ = event.Appearance->Alignment;
  // Empire 0 does not overwrite an empire already known, unlike the PK mode and alignment, which
  // are taken as they come.
  if (event.Appearance->Empire != 0) empire_ = event.Appearance->Empire;
  // Raised after all three facts are stored, so listeners that read them back see the new values.
  PvpChanged.Emit(0);
}

void OnlineActors::CloseTarget() {
  CancelApproach();
  ClearTarget();
}

void OnlineActors::ForgetHandles(const Actor& actor) {
  const Handle handle = HandleOf(actor);
  // Handles are compared whole, generation included, so forgetting one actor leaves a handle to
  // its successor under the same vid alone.
  if (selected_ == handle) ClearTarget();
  if (hovered_ == handle) hovered_ = {};
  if (approaching_ == handle) approaching_ = {};
}

void OnlineActors::Dispose() {
  if (disposed_) return;
  // Set before anything is torn down, so a second call, such as the destructor's after an explicit
  // Dispose, returns at once.
  disposed_ = true;
  ClearGuildBuildings();
  EndQuest();
  if (targetGauge_) targetGauge_->Dispose();
  targetGauge_.reset();
  if (Platform::Label* percent = targetPercent_.Get()) percent->RemoveFromHierarchy();
  targetPercent_ = {};
  if (Platform::SceneObject* flights = flights_.Get()) flights->Destroy();
  flights_ = {};
  for (const std::unique_ptr<Actor>& actor : order_) {
    // The effects are released while the actor's scene object still exists; the label is removed
    // separately because it lives in the UI document, not under that object.
    actor->FishingSurface.reset();
    actor->Mining.reset();
    if (Platform::Label* label = actor->Label.Get()) label->RemoveFromHierarchy();
    if (Platform::SceneObject* object = actor->Object.Get()) object->Destroy();
  }
  order_.clear();
  // The pointers in this map dangle from the moment order_ is cleared, so nothing may look up an
  // actor between the two lines.
  byVid_.clear();
  selected_ = hovered_ = approaching_ = {};
  buttons_.Clear();
  TickDamageNumbers();
  // The board belongs to the document and outlives the registry, so it is hidden rather than
  // removed.
  if (Platform::Element* board = board_.Get()) board->InlineStyle().display = Platform::Display::None;
}

// Inert until their features arrive: see the header.
void OnlineActors::AddGuildBuilding(const WorldEvent&) {}
// The answer false matters: it lets Receive pass each Remove event on to the actor with that vid.
bool OnlineActors::RemoveGuildBuilding(uint32_t) { return false; }
void OnlineActors::ClearGuildBuildings() {}
void OnlineActors::RefreshQuestItemChoice(const WorldEvent&) {}
void OnlineActors::ReceiveDialog(const WorldEvent&) {}
void OnlineActors::ReceiveShop(const WorldEvent&) {}
void OnlineActors::ReceiveFly(const WorldEvent&) {}
void OnlineActors::ReceiveDamage(Actor&, const WorldEvent&) {}
void OnlineActors::ReceivePvp(const WorldEvent&) {}
void OnlineActors::UpdateAppearance(Actor&, const WorldEvent&) {}
void OnlineActors::SetRemoteMount(Actor&, int32_t) {}
void OnlineActors::ApproachStep() {}
void OnlineActors::RefreshTargetTitle(const Actor&) {}
void OnlineActors::RefreshTargetHealth(const Actor&, bool) {}
void OnlineActors::CancelQuestDialog() {}
void OnlineActors::TickQuest() {}
// -1 is the same value the field starts with and stands for no cell.
void OnlineActors::EndQuest() { questItemCell_ = -1; }
void OnlineActors::TickDamageNumbers() {}

void OnlineActors::UpdateHover(bool allowed) {
  // Picking the actor under the mouse belongs to the targeting; what holds already is that a hover not allowed
  // now is cleared.
  if (!allowed) hovered_ = {};
}

void OnlineActors::ClearTarget() { selected_ = {}; }

}  // namespace Kelvox::Network
