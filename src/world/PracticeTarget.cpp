/*
 * Counts strikes on a dummy and shows its state as a colour. RegisterHit stores the time at which
 * the flash ends, and Update restores a resting colour once that time has come; an end time of 0
 * means that no flash is running.
 */
#include "world/PracticeTarget.h"

#include <algorithm>

#include "platform/physics/BoxCollider.h"
#include "platform/render/MaterialPropertyBlock.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "world/GameClock.h"

namespace Kelvox::World {

void PracticeTarget::Configure(Platform::MeshRenderer* body, Platform::BoxCollider* hitbox) {
  body_ = Platform::Ref<Platform::MeshRenderer>(body);
  hitbox_ = Platform::Ref<Platform::BoxCollider>(hitbox);
  ResetHits();
}

bool PracticeTarget::ContainsStrike(Platform::Vec3 point, float radius) const {
  const Platform::BoxCollider* hitbox = hitbox_.Get();
  // The negated test refuses NaN as well; a negative radius would turn positive when squared.
  if (hitbox == nullptr || !(radius >= 0)) return false;
  return hitbox->WorldBounds().SqrDistance(point) <= radius * radius;
}

void PracticeTarget::RegisterHit() {
  // Further strikes neither count nor prolong the last flash.
  if (hits_ >= MaxHits) return;
  ++hits_;
  // A flash never ends at "none", even when struck at time 0.
  flashUntil_ = std::max(GameTime() + FlashSeconds, 1e-9);
  Show(Flash);
}

void PracticeTarget::ResetHits() {
  flashUntil_ = 0;
  hits_ = 0;
  Show(Straw);
}

void PracticeTarget::Update() {
  if (flashUntil_ <= 0 || GameTime() < flashUntil_) return;
  flashUntil_ = 0;
  Show(hits_ >= MaxHits ? Done : Straw);
}

void PracticeTarget::Show(Platform::Color colour) {
  Platform::MeshRenderer* body = body_.Get();
  if (body == nullptr) return;
  // Starting from the renderer's present block keeps the other properties set in it.
  Platform::MaterialPropertyBlock block = body->PropertyBlock();
  block.SetColor(ColourProperty, colour);
  body->SetPropertyBlock(block);
}

}  // namespace Kelvox::World
