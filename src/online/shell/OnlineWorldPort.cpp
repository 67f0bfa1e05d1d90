/*
 * Supplies the world side for a panel that has no world to show: entering ends the connection with
 * a message and shows the panel again, while the remaining calls do nothing or answer false.
 */
#include "online/shell/OnlineWorldPort.h"

#include "content/GameText.h"
#include "online/shell/OnlinePanel.h"

namespace Kelvox::Network {

namespace {

class UnavailableWorld final : public OnlineWorldPort {
 public:
  explicit UnavailableWorld(OnlinePanel& panel) : panel_(&panel) {}

  void Enter(const Position& /*position*/, const std::shared_ptr<OnlineSession>& /*session*/) override {
    panel_->Disconnect(GameText::T(OnlinePanel::MapUnavailableText));
    panel_->Show(true);
  }
  void Receive(const WorldEvent& /*event*/) override {}
  void InitialWorldApplied() override {}
  void Clear() override {}
  void LateTick() override {}
  bool Contains(const Platform::Element& /*element*/) const override { return false; }
  void InvokeTouchCommand(World::MobileControls::Command /*command*/) override {}
  bool InWorld() const override { return false; }

 private:
  // Borrowed from the caller of Unavailable, not owned, so the panel must outlive this object.
  OnlinePanel* panel_;
};

}  // namespace

std::unique_ptr<OnlineWorldPort> OnlineWorldPort::Unavailable(OnlinePanel& panel) {
  return std::make_unique<UnavailableWorld>(panel);
}

}  // namespace Kelvox::Network
