// What the shell and the other panels ask of the registry, and the inputs it hands on to it.

#include "online/actors/OnlineActors.h"
#include "world/WarriorPlayer.h"

namespace Kelvox::Network {

std::string OnlineActors::NameOf(uint32_t vid) const {
  const Actor* actor = Find(vid);
  return actor != nullptr ? actor->Name : std::string(UnknownName);
}

bool OnlineActors::IsPlayerActor(uint32_t vid) const {
  const Actor* actor = Find(vid);
  return actor != nullptr && actor->Player();
}

// An unknown vid and an actor without a sign give the same empty answer, so the caller cannot tell
// the two apart.
std::optional<std::string> OnlineActors::ShopName(uint32_t vid) const {
  const Actor* actor = Find(vid);
  return actor != nullptr ? actor->ShopSign : std::nullopt;
}

std::optional<Platform::Vec3> OnlineActors::ChatAnchor(uint32_t vid) const {
  const Actor* actor = Find(vid);
  const Platform::SceneObject* object = actor != nullptr ? actor->Object.Get() : nullptr;
  if (object == nullptr) return std::nullopt;
  // The actor's height is added to the object's position to reach its top: an object at y 2 with
  // Height 1.5 gives y 3.5. LabelLift is left out, so this anchor lies slightly below the point
  // the actor's label is projected from.
  return object->Position() + Platform::Vec3::Up() * actor->Height;
}

bool OnlineActors::Blocks(const Platform::Element& element) const {
  for (const Platform::Element* owner : {dialog_.Get(), board_.Get()}) {
    if (owner != nullptr && owner->Contains(&element)) return true;
  }
  return false;
}

void OnlineActors::CancelApproach() {
  approaching_ = {};
  // Forgetting the handle alone could leave the warrior walking to a destination set earlier, so
  // that is cleared as well.
  if (World::WarriorPlayer* warrior = warrior_.Get()) warrior->ClearDestination();
}

// Inert until their features arrive: see the header.
bool OnlineActors::Click(Platform::Vec2) { return false; }
std::pair<uint32_t, std::string> OnlineActors::NpcAt(Platform::Vec2) { return {0, {}}; }
void OnlineActors::Attack() {}
bool OnlineActors::EmotionCommand(const std::string&, uint32_t, uint32_t) { return false; }
std::optional<Platform::Vec3> OnlineActors::QuestAnchor(uint32_t) const { return std::nullopt; }

}  // namespace Kelvox::Network
