/*
 * Creates, places, animates and removes the actors that world events describe. Add builds the
 * scene object, model, clips, collider and label, then registers the actor in `order_`, which owns
 * it, and in `byVid_`, which points to it. Move either records a glide in `Origin`, `Destination`,
 * `Start` and `End` or places the actor directly with `End` at 0. Clip changes go through Play,
 * which tolerates clips the model lacks. MarkDead and Remove both drop the activity helpers, whose
 * destructors destroy the effects they spawned.
 */
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "content/GameText.h"
#include "online/actors/OnlineActors.h"
#include "platform/animation/Animator.h"
#include "platform/assets/Template.h"
#include "platform/core/Bounds.h"
#include "platform/core/Quat.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/Renderer.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "world/OriginalMotionAudio.h"
#include "world/WorldMap.h"

namespace Kelvox::Network {

namespace {

using ClipField = Platform::AssetRef<ActorCatalog::Clip> ActorCatalog::Entry::*;

// Ties a clip name to the catalog entry's member holding it, so Add can walk the table instead of
// naming each field.
struct ClipSlot {
  std::string_view name;
  ClipField field;
  bool looping;
};

// The order the clips are added in, under the names the registry plays them by.
constexpr std::array<ClipSlot, 17> kClips{{
    {"idle", &ActorCatalog::Entry::idle, true},
    {"move", &ActorCatalog::Entry::move, true},
    {"walk", &ActorCatalog::Entry::walk, true},
    {"mountedIdle", &ActorCatalog::Entry::mountedIdle, true},
    {"mountedMove", &ActorCatalog::Entry::mountedMove, true},
    {"mountedWalk", &ActorCatalog::Entry::mountedWalk, true},
    {"mountedBowIdle", &ActorCatalog::Entry::mountedBowIdle, true},
    {"mountedBowMove", &ActorCatalog::Entry::mountedBowMove, true},
    {"hit", &ActorCatalog::Entry::hit, false},
    {"attack", &ActorCatalog::Entry::attack, false},
    {"dead", &ActorCatalog::Entry::dead, false},
    {"fishingThrow", &ActorCatalog::Entry::fishingThrow, false},
    {"fishingWait", &ActorCatalog::Entry::fishingWait, true},
    {"fishingStop", &ActorCatalog::Entry::fishingStop, false},
    {"fishingCatch", &ActorCatalog::Entry::fishingCatch, false},
    {"fishingFail", &ActorCatalog::Entry::fishingFail, false},
    {"dig", &ActorCatalog::Entry::dig, true},
}};

constexpr std::string_view kDeadClip = "dead";
constexpr std::array<std::string_view, 2> kSkinProperties{"_BaseMap", "_MainTex"};

// Events of other types create no actor.
bool ActorType(int32_t type) {
  return type == OnlineActors::MonsterType || type == OnlineActors::NpcType ||
         type == OnlineActors::QuietMonsterType || type == OnlineActors::PlayerType;
}

}  // namespace

// Ignores height, so a slope does not lengthen a move: offsets of 3 in x and 4 in z give 5
// whatever the y values are.
float OnlineActors::FlatDistance(Platform::Vec3 a, Platform::Vec3 b) {
  const float x = a.x - b.x;
  const float z = a.z - b.z;
  return std::sqrt(x * x + z * z);
}

// Sets `point` even when it returns false, then without a ground height, so callers must use it
// only on true.
bool OnlineActors::Ground(int32_t x, int32_t y, Platform::Vec3& point) const {
  point = map_->ToWorld({x, y});
  float height = 0;
  if (!map_->TryGetHeight(point, height)) return false;
  point.y = height;
  return true;
}

void OnlineActors::Turn(Actor& actor, float angle) {
  // A yaw that is not a number would spoil the pose and every point read from it later: the actor keeps its own.
  if (!std::isfinite(angle)) return;
  actor.Object->SetRotation(Platform::Quat::AngleAxis(angle, Platform::Vec3::Up()));
}

void OnlineActors::AddClip(Platform::ClipPlayer& player, const Platform::AssetRef<ActorCatalog::Clip>& clip,
                           std::string name, bool looping) {
  // A missing clip is left out of the player; Play later finds no state under its name and leaves
  // the current motion running.
  if (!clip) return;
  // The death clip holds its last frame so that the body stays down; other clips that do not loop
  // play once.
  const Platform::WrapMode wrap = looping ? Platform::WrapMode::Loop
                                  : name == kDeadClip ? Platform::WrapMode::ClampForever
                                                      : Platform::WrapMode::Once;
  player.AddClip(clip, std::move(name), wrap);
}

void OnlineActors::Add(const WorldEvent& event) {
  if (!ActorType(event.Type) || !catalog_) return;
  std::shared_ptr<const ActorCatalog::Entry> entry = catalog_->TryGet(event.Race);
  Platform::Vec3 ground{};
  // The entry and the ground are checked before the old actor with this id is removed, so an event
  // that cannot be shown leaves that actor in place.
  if (!entry || !Ground(event.X, event.Y, ground)) return;
  if (Actor* old = Find(event.Vid)) Remove(*old);

  Platform::Scene& scene = Platform::Runtime::Current().Get<Platform::SceneManager>().ActiveScene();
  auto actor = std::make_unique<Actor>();
  Platform::SceneObject& object = scene.CreateObject(fmt::format("Kelvox actor {0} ({1})", event.Race, event.Vid));
  object.SetPosition(ground);
  actor->Object = Platform::Ref<Platform::SceneObject>(object);
  Turn(*actor, event.Angle);

  // An entry without a model gets an empty child object, so the player, audio and collider steps
  // below work the same way.
  Platform::SceneObject& model = entry->model ? entry->model->Instantiate(scene, &object, ground, object.Rotation())
                                              : scene.CreateObject(fmt::format("Kelvox model {0}", event.Race), &object);
  actor->Model = Platform::Ref<Platform::SceneObject>(model);
  if (entry->skin) {
    // A property block overrides the texture for these renderers only, without changing materials
    // that other models may share. Both property names are set because shaders differ in which one
    // they read.
    Platform::MaterialPropertyBlock skin;
    for (std::string_view property : kSkinProperties) skin.SetTexture(property, entry->skin);
    for (Platform::Renderer* renderer : model.GetComponentsInChildren<Platform::Renderer>(true)) {
      renderer->SetPropertyBlock(skin);
    }
  }
  // Two animation systems must not drive the same pose: the clip player takes over.
  if (auto* animator = model.GetComponent<Platform::Animator>()) animator->SetEnabled(false);
  Platform::ClipPlayer* player = model.GetComponent<Platform::ClipPlayer>();
  if (player == nullptr) player = &model.AddComponent<Platform::ClipPlayer>();
  player->SetAlwaysAnimate(true);
  actor->Animation = Platform::Ref<Platform::ClipPlayer>(*player);
  actor->MotionAudio = Platform::Ref<World::OriginalMotionAudio>(model.AddComponent<World::OriginalMotionAudio>());
  for (const ClipSlot& slot : kClips) AddClip(*player, (*entry).*slot.field, std::string(slot.name), slot.looping);
  for (const ActorCatalog::EmotionClip& emotion : entry->emotions) AddClip(*player, emotion.clip, emotion.alias, false);

  Measure(*actor, model, ground);

  actor->Id = event.Vid;
  actor->Race = event.Race;
  actor->Type = event.Type;
  actor->Level = entry->level;
  actor->Name = event.Type == PlayerType ? GameText::T(UnknownName) : GameText::Mob(event.Race);
  actor->Asset = std::move(entry);
  actor->StateFlags = event.Value;
  actor->AffectFlags = event.Appearance ? event.Appearance->AffectFlags : 0;
  // Each added actor takes the next number, so one that reuses an id can be told from its
  // predecessor.
  actor->Generation = nextGeneration_++;
  // Must follow the type and name assignments, as the label's style depends on the type.
  MakeLabel(*actor);

  // The actor itself is held by pointer, so its address stays the same after this move and
  // `byVid_` can refer to it.
  Actor& registered = *order_.emplace_back(std::move(actor));
  byVid_[registered.Id] = &registered;
  if ((registered.StateFlags & DeadState) != 0) {
    // An actor that arrives already dead is shown at the end of its death clip instead of falling
    // again.
    MarkDead(registered, true);
  } else {
    Play(registered, "idle");
  }
}

// Sizes the trigger capsule from the model's renderers. The box starts as a point on the ground,
// so the height counts from there, and a model without renderers measures 0 and gets the minimum
// height and radius. The centre sits at half the height, which puts the capsule's foot at the
// actor's origin: a height of 2 gives a centre at 1.
void OnlineActors::Measure(Actor& actor, Platform::SceneObject& model, Platform::Vec3 ground) {
  Platform::Bounds box{ground, Platform::Vec3::Zero()};
  for (const Platform::Renderer* renderer : model.GetComponentsInChildren<Platform::Renderer>()) {
    box.Encapsulate(renderer->WorldBounds());
  }
  const Platform::Vec3 size = box.Size();
  actor.Height = std::clamp(size.y, MinimumHeight, MaximumHeight);
  auto& capsule = actor.Object->AddComponent<Platform::CapsuleCollider>();
  capsule.SetTrigger(true);
  capsule.SetHeight(actor.Height);
  capsule.SetCenter({0, actor.Height / 2, 0});
  capsule.SetRadius(std::clamp(RadiusPerWidth * std::max(size.x, size.z), MinimumRadius, MaximumRadius));
  actor.Collider = Platform::Ref<Platform::CapsuleCollider>(capsule);
}

void OnlineActors::MakeLabel(Actor& actor) {
  Platform::Element* names = names_.Get();
  // Without a name layer the actor simply has no label; later code checks for that.
  if (names == nullptr) return;
  auto& label = names->Add<Platform::Label>();
  label.SetPicking(Platform::PickingMode::Ignore);
  label.AddClass(actor.Type == PlayerType ? PlayerLabelClass : actor.Type == NpcType ? NpcLabelClass : MonsterLabelClass);
  // Names and shop signs are typed by players: never read as markup.
  label.SetRichText(false);
  label.SetText(Caption(actor));
  actor.Label = Platform::Ref<Platform::Label>(label);
}

// Destroys the actor, so the reference is invalid on return. The helpers go first because their
// effects are separate objects in the scene, not children of the actor's object. The id is read
// for `byVid_` before the erase from `order_` frees the actor.
void OnlineActors::Remove(Actor& actor) {
  SetRemoteMount(actor, 0);
  actor.FishingSurface.reset();
  actor.Mining.reset();
  ForgetHandles(actor);
  if (Platform::Label* label = actor.Label.Get()) label->RemoveFromHierarchy();
  if (Platform::SceneObject* object = actor.Object.Get()) object->Destroy();
  byVid_.erase(actor.Id);
  const auto found = std::ranges::find_if(order_, [&](const std::unique_ptr<Actor>& a) { return a.get() == &actor; });
  if (found != order_.end()) order_.erase(found);
}

// Asking for the clip already playing changes nothing, so repeated events do not restart a loop or
// its sound. The audio is told of a motion only when the clip really changes.
void OnlineActors::Play(Actor& actor, std::string_view name) {
  Platform::ClipPlayer* player = actor.Animation.Get();
  if (player == nullptr) return;
  Platform::ClipState* state = player->State(name);
  if (state == nullptr || player->IsPlaying(name)) return;
  if (World::OriginalMotionAudio* audio = actor.MotionAudio.Get()) audio->BeginMotion(&state->Clip(), name);
  player->CrossFade(name, CrossFadeSeconds);
}

// A walking actor whose model has no walk clip falls back to "move".
void OnlineActors::PlayMove(Actor& actor) {
  const Platform::ClipPlayer* player = actor.Animation.Get();
  Play(actor, actor.Walking && player != nullptr && player->HasClip("walk") ? "walk" : "move");
}

// Here `Type` is the kind of movement: 0 and 1 may glide, 2 and 3 attack on the spot, and higher
// values only place the actor. A dead actor or a target without ground leaves everything as it
// was.
void OnlineActors::Move(Actor& actor, const WorldEvent& event) {
  Platform::Vec3 target{};
  if (actor.Dead || !Ground(event.X, event.Y, target)) return;
  const double now = Now();
  const Platform::Vec3 position = actor.Object->Position();
  // A small type 0 correction does not break off an emotion; any other accepted event ends it.
  if (now < actor.EmotionUntil && event.Type == 0 && FlatDistance(position, target) < EmotionKeepDistance) return;
  actor.EmotionUntil = 0;
  Turn(actor, event.Angle);
  const float distance = FlatDistance(position, target);
  // Real movement or another action ends mining, while a type 0 or 1 event within the snap
  // distance lets it go on.
  if (distance > SnapDistance || event.Type >= 2) actor.Mining.reset();
  if (distance > SnapDistance && (event.Type == 0 || event.Type == 1)) {
    actor.Origin = position;
    actor.Destination = target;
    actor.Start = now;
    // The event's duration is in milliseconds, so 1500 gives 1.5 seconds. Without one the time
    // follows from distance and speed, and the clamp keeps very short or long results within
    // limits.
    const double duration = event.Duration > 0 ? event.Duration * 0.001
                            : actor.Walking   ? distance / WalkSpeed
                                              : distance / RunSpeed;
    actor.End = now + std::clamp(duration, ShortestMove, LongestMove);
    PlayMove(actor);
    return;
  }
  actor.Object->SetPosition(target);
  actor.End = 0;
  if (event.Type == 2 || event.Type == 3) {
    const ActorCatalog::Clip* attack = actor.Asset ? actor.Asset->attack.Get() : nullptr;
    // Without an attack clip this is just `now`, so the next event that places the actor may
    // return it to idle.
    actor.AttackUntil = now + (attack != nullptr && actor.Asset->attack ? attack->Length() : 0.0);
    Play(actor, "attack");
  } else if (now >= actor.AttackUntil) {
    Play(actor, "idle");
  }
}

// Corrects the position alone: the facing and the clip stay, and a glide under way is dropped.
void OnlineActors::Sync(Actor& actor, const WorldEvent& event) {
  Platform::Vec3 point{};
  if (!Ground(event.X, event.Y, point)) return;
  actor.Object->SetPosition(point);
  actor.End = 0;
}

// `settled` tells a death that happened earlier from one to be shown now: the first jumps to the
// final pose, the second plays the fall.
void OnlineActors::MarkDead(Actor& actor, bool settled) {
  actor.Dead = true;
  actor.End = 0;
  SetRemoteMount(actor, 0);
  actor.FishingSurface.reset();
  actor.Mining.reset();
  if (Platform::Label* label = actor.Label.Get()) label->InlineStyle().display = Platform::Display::None;
  if (Platform::CapsuleCollider* collider = actor.Collider.Get()) collider->SetEnabled(false);
  Play(actor, kDeadClip);
  if (settled) {
    if (Platform::ClipPlayer* player = actor.Animation.Get()) {
      if (Platform::ClipState* dead = player->State(kDeadClip)) {
        dead->SetTime(dead->Length());
        // Applies the pose at once, so the new time shows without waiting for the next animation
        // update.
        player->Sample();
      }
    }
  }
  // A dead actor must not stay selected or hovered.
  const Handle handle = HandleOf(actor);
  if (selected_ == handle) ClearTarget();
  if (hovered_ == handle) hovered_ = {};
}

}  // namespace Kelvox::Network
