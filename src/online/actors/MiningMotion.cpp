/*
 * Spawns the impacts of a mining action from two times: `end_`, when the action is over, and
 * `next_`, when an impact is due. Start sets both; Tick spawns at most one impact a call and moves
 * `next_` on. Effect keeps the template, timing and offset derived from the shared catalog and
 * rebuilds them when the catalog's generation changes.
 */
#include "online/actors/MiningMotion.h"

#include <algorithm>
#include <string>

#include "content/PatchContent.h"
#include "online/actors/EffectCatalog.h"
#include "platform/assets/Template.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"

namespace Kelvox::Network {

namespace {

struct NativeEffect {
  Platform::AssetRef<Platform::Template> effect{};
  double time = MiningMotion::DefaultFirstImpact;
  double duration = 0;
  Platform::Vec3 position{};
  bool present = false;
};

struct Shared {
  EffectCatalog catalog{MiningMotion::CatalogName};
  int generation = 0;
  NativeEffect effect;
};

Shared& Catalog() {
  static Shared shared;
  return shared;
}

double Number(const nlohmann::json& record, const char* key, double fallback) {
  const auto found = record.find(key);
  return found != record.end() && found->is_number() ? found->get<double>() : fallback;
}

// The result refers to the shared record, which a later call refills in place after a content
// change.
const NativeEffect& Effect() {
  Shared& shared = Catalog();
  const int generation = shared.catalog.Generation();
  if (generation == shared.generation) return shared.effect;
  shared.generation = generation;
  shared.effect = NativeEffect{};
  // Without a catalog the record has no template and `present` stays false, so Start uses the
  // default first impact; a catalog that merely lacks "time" gives 0 instead.
  if (!shared.catalog.Present()) return shared.effect;
  const nlohmann::json& root = shared.catalog.Get();
  shared.effect.present = true;
  shared.effect.time = Number(root, "time", 0);
  shared.effect.duration = Number(root, "duration", 0);
  const auto position = root.find("position");
  // Anything but exactly three numbers leaves the offset at zero, the actor's own origin.
  if (position != root.end() && position->is_array() && position->size() == 3 &&
      std::ranges::all_of(*position, [](const nlohmann::json& v) { return v.is_number(); })) {
    shared.effect.position = {(*position)[0].get<float>(), (*position)[1].get<float>(), (*position)[2].get<float>()};
  }
  const auto name = root.find("effect");
  if (name != root.end() && name->is_string() && !name->get<std::string>().empty()) {
    shared.effect.effect =
        PatchContent::Load<Platform::Template>(std::string(MiningMotion::EffectFolder) + name->get<std::string>());
  }
  return shared.effect;
}

}  // namespace

double MiningMotion::Now() { return Platform::Runtime::Current().Get<Platform::FrameTime>().UnscaledTime(); }

double MiningMotion::Remaining() const { return std::max(0.0, end_ - Now()); }

// For example, 3 strokes at time 10 end at 16. With a catalog time of 0.9 and duration of 2,
// impacts are due at 10.9, 12.9 and 14.9; the one due at 16.9 falls after the end.
void MiningMotion::Start(int count) {
  Dispose();
  const NativeEffect& effect = Effect();
  const double now = Now();
  end_ = now + SecondsPerStroke * count;
  next_ = now + (effect.present ? effect.time : DefaultFirstImpact);
}

void MiningMotion::Tick(const Platform::SceneObject& actor) {
  const NativeEffect& effect = Effect();
  // Without a template nothing spawns, though the action still runs its full time.
  if (!effect.effect || Remaining() <= 0 || Now() < next_) return;
  if (Platform::SceneObject* previous = current_.Get()) previous->Destroy();
  Platform::SceneObject& impact =
      effect.effect->Instantiate(Platform::Runtime::Current().Get<Platform::SceneManager>().ActiveScene(), nullptr,
                                 actor.TransformPoint(effect.position), actor.Rotation());
  impact.SetName(std::string(ImpactName));
  current_ = Platform::Ref<Platform::SceneObject>(impact);
  // Counted from the due time and not from now, so a late frame does not push the later impacts
  // back.
  next_ += effect.duration;
}

void MiningMotion::Dispose() {
  if (Platform::SceneObject* impact = current_.Get()) impact->Destroy();
  current_ = {};
  end_ = 0;
}

void MiningMotion::ResetForTests() { Catalog().catalog.Reset(); }

}  // namespace Kelvox::Network
