#include "protocol/OnlineWorldTravel.h"

#include <fmt/format.h>

#include <utility>

#include "platform/assets/AssetNames.h"
#include "platform/core/AsyncOperation.h"
#include "platform/core/Log.h"
#include "platform/scene/FrameTime.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "protocol/TravelContentSource.h"
#include "protocol/WorldSessionAdopter.h"

namespace Kelvox::Network {

namespace {

Platform::SceneManager& Scenes() { return Platform::Runtime::Current().Get<Platform::SceneManager>(); }

double Realtime() { return Platform::Runtime::Current().Get<Platform::FrameTime>().Realtime(); }

// A catalog name is a key the scene loader resolves among scene names, never a path into a pack or folder.
bool IsSceneKey(std::string_view name) {
  return Platform::AssetNames::IsConfined(name) && name.find('/') == std::string_view::npos;
}

}  // namespace

bool OnlineWorldTravel::CanLoad(std::string_view scene) {
  if (!IsSceneKey(scene)) return false;
  TravelContentSource* source = TravelContentSource::Current();
  if (source != nullptr && source->PatchingEnabled()) return source->WorldPackHoldsScene(scene);
  return Scenes().HasScene(scene);
}

bool OnlineWorldTravel::Begin(std::shared_ptr<OnlineSession>& session, const Position& point, std::string name,
                              int32_t level, std::string social, const std::optional<MapEntry>& destination) {
  if (!destination || !session || !Platform::Runtime::Exists() || !CanLoad(destination->name)) return false;

  Platform::SceneObject& carrier = Scenes().CreateObject(std::string(CarrierName));
  carrier.KeepAcrossLoads();
  auto& travel = carrier.AddComponent<OnlineWorldTravel>();
  travel.connection_ = std::move(session);
  travel.position_ = point;
  travel.selectedName_ = std::move(name);
  travel.selectedLevel_ = level;
  travel.identity_ = std::move(social);
  travel.StartRoutine(travel.Transfer(destination->name));
  return true;
}

Platform::Routine OnlineWorldTravel::Transfer(std::string scene) {
  const std::shared_ptr<Platform::AsyncOperation> load = Scenes().LoadSceneAsync(scene);
  co_await load;
  // A load that failed leaves the old scene, whose panel would only send the player back here.
  if (load->Failed()) {
    Fail(scene);
    co_return;
  }

  const double deadline = Realtime() + PanelWaitSeconds;
  WorldSessionAdopter* panel = Scenes().ActiveScene().FindFirst<WorldSessionAdopter>();
  while (panel == nullptr && Realtime() < deadline) {
    co_await Platform::NextFrame{};
    panel = Scenes().ActiveScene().FindFirst<WorldSessionAdopter>();
  }
  if (panel == nullptr) {
    Fail(scene);
    co_return;
  }

  // The carrier goes at the end of this frame whatever the panel does with the session.
  Object().Destroy();
  panel->AdoptWorldSession(std::move(connection_), position_, selectedName_, selectedLevel_, identity_);
  Platform::Log::Info(fmt::format("{} {} position={},{} mapIndex={}", TransferOkTag,
                                  Platform::AssetNames::Printable(scene), position_.X, position_.Y,
                                  position_.MapIndex));
}

void OnlineWorldTravel::Fail(std::string_view scene) {
  Platform::Log::Error(fmt::format("{} {}", TransferFailedTag, Platform::AssetNames::Printable(scene)));
  Object().Destroy();
}

// The session is stopped here once; destroying it then only waits for its task to end.
void OnlineWorldTravel::OnDestroy() {
  if (!connection_) return;
  connection_->Stop();
  connection_.reset();
}

}  // namespace Kelvox::Network
