/*
 * Moves an object on foot over two attribute masks, refusing a step whose target cell is blocked
 * or water. Configure keeps the assets and origins, and Cache turns them into the byte spans that
 * the walkability test reads, so Cache has to run again whenever an asset changes. OnEnable
 * prepares the input actions. Update then reads them, tests the horizontal step against the masks
 * and hands it to the character controller together with the fall.
 */
#include "world/PilotWalker.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Quat.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Pilot {

using Platform::Vec2;
using Platform::Vec3;

namespace {

constexpr uint8_t kBlocked = 0x01;
constexpr uint8_t kWater = 0x02;

// floor(v) as an integer, or false when it is not finite or far outside any mask.
bool CellOf(float v, int64_t& cell) {
  // Floor, unlike a plain cast, sends -0.5 to cell -1, so a point just below an origin does not
  // slip into cell 0.
  const double floor = std::floor(static_cast<double>(v));
  // The negated range also refuses NaN, which fails both comparisons, and keeps the cast below
  // within what int64_t can hold.
  if (!(floor >= -4e18 && floor <= 4e18)) return false;
  cell = static_cast<int64_t>(floor);
  return true;
}

}  // namespace

void PilotWalker::Configure(Platform::SceneObject* view, Platform::AssetRef<Platform::TextAsset> westAttributes,
                            Platform::AssetRef<Platform::TextAsset> eastAttributes, Platform::Vec2Int westOrigin,
                            Platform::Vec2Int eastOrigin, Vec3 spawn) {
  view_ = Platform::Ref(view);
  westAttributes_ = std::move(westAttributes);
  eastAttributes_ = std::move(eastAttributes);
  westOrigin_ = westOrigin;
  eastOrigin_ = eastOrigin;
  spawn_ = spawn;
  Cache(true);
}

// An absent mask stays silent here, while Configure reports it; a mask of the wrong length is
// reported from both.
void PilotWalker::Awake() { Cache(false); }

void PilotWalker::Cache(bool warnAbsent) {
  controller_ = Platform::Ref(Object().GetComponent<Platform::CharacterController>());
  westMask_ = MaskOf(westAttributes_, warnAbsent);
  eastMask_ = MaskOf(eastAttributes_, warnAbsent);
}

std::span<const uint8_t> PilotWalker::MaskOf(const Platform::AssetRef<Platform::TextAsset>& asset,
                                             bool warnAbsent) const {
  const Platform::TextAsset* mask = asset.Get();
  // The exact length, 6 + 256 * 256 = 65542 bytes, is what lets WalkableIn index without checking
  // the span again.
  if (mask != nullptr && mask->Data().size() == MaskSize) return mask->Data();
  if (mask != nullptr || warnAbsent) {
    Platform::Log::Warning(fmt::format("{}: a sector mask is {}; it is not walkable anywhere", Object().Name(),
                                       mask == nullptr ? "missing"
                                                       : fmt::format("{} bytes long", mask->Data().size())));
  }
  return {};
}

bool PilotWalker::WalkableIn(std::span<const uint8_t> mask, Platform::Vec2Int origin, int64_t x, int64_t z) {
  if (mask.empty()) return false;
  const int64_t lx = x - origin.x;
  const int64_t lz = z - origin.y;
  // Each axis is checked by itself: an lx of 256 would otherwise read the first cell of the next
  // row.
  if (lx < 0 || lz < 0 || lx >= SectorSize || lz >= SectorSize) return false;
  // Cells lie row by row after the header: lx 3, lz 2 is byte 6 + 3 + 256 * 2 = 521.
  return (mask[AttributeHeaderSize + static_cast<size_t>(lx + SectorSize * lz)] & (kBlocked | kWater)) == 0;
}

bool PilotWalker::IsWalkable(Vec3 point) const {
  int64_t x = 0;
  int64_t z = 0;
  if (!CellOf(point.x, x) || !CellOf(point.z, z)) return false;
  return WalkableIn(westMask_, westOrigin_, x, z) || WalkableIn(eastMask_, eastOrigin_, x, z);
}

void PilotWalker::BuildInput() {
  input_ = std::make_unique<Platform::InputActionMap>(std::string(ActionMapName));
  actions_ = World::WalkerActions::AddTo(*input_);
}

void PilotWalker::OnEnable() {
  if (!input_) BuildInput();
  input_->Enable();
}

void PilotWalker::OnDisable() {
  if (input_) input_->Disable();
}

void PilotWalker::OnDestroy() {
  input_.reset();
  // The actions are pointers obtained from the map, so they are cleared along with it.
  actions_ = {};
}

void PilotWalker::ResetToSpawn() {
  Platform::CharacterController* controller = controller_.Get();
  if (controller != nullptr) controller->SetEnabled(false);
  Object().SetPosition(spawn_);
  Object().SetRotation(Platform::Quat::Euler(0, SpawnYaw, 0));
  if (Platform::SceneObject* view = view_.Get()) view->SetLocalRotation(Platform::Quat::Identity());
  verticalSpeed_ = 0;
  // Cleared together with the view's rotation; a kept pitch would make the next look jump back to
  // the old angle.
  pitch_ = 0;
  if (controller != nullptr) controller->SetEnabled(true);
}

void PilotWalker::Update() {
  if (!input_) return;
  if (actions_.reset->WasPressedThisFrame()) ResetToSpawn();
  if (actions_.lookHeld->IsPressed()) {
    pitch_ = World::WalkerActions::Look(Object(), view_.Get(), actions_.look->ReadValue<Vec2>(), pitch_);
  }
  Vec2 direction = actions_.move->ReadValue<Vec2>();
  // Two keys at once give a length of about 1.41, which would walk faster diagonally; shorter
  // input keeps its length.
  if (direction.Magnitude() > 1) direction = direction.Normalized();
  const auto dt = static_cast<float>(Platform::Runtime::Current().Get<Platform::FrameTime>().DeltaTime());
  const float speed = actions_.sprint->IsPressed() ? SprintSpeed : WalkSpeed;
  Vec3 displacement = (Object().Right() * direction.x + Object().Forward() * direction.y) * (speed * dt);
  // A refused step loses both horizontal parts, so the walker stops at the edge instead of sliding
  // along it, but still falls.
  if (!IsWalkable(Object().Position() + displacement)) displacement = {0, displacement.y, 0};
  Platform::CharacterController* controller = controller_.Get();
  const bool grounded = controller != nullptr && controller->IsGrounded();
  // Speeds are negative downwards, so max is what limits the fall: from -3, a step of 0.1 s gives
  // -4.8, and it ends at -35.
  verticalSpeed_ = grounded ? GroundedFall : std::max(verticalSpeed_ - Gravity * dt, TerminalFall);
  const Vec3 step = displacement + Vec3::Up() * (verticalSpeed_ * dt);
  if (controller != nullptr) controller->Move(step);
}

}  // namespace Kelvox::Pilot
