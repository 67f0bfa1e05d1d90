#pragma once
// A world port that writes what reaches it into a journal, with an optional hook on Clear; it never enters.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "online/shell/OnlineWorldPort.h"

namespace Kelvox::Network::Testing {

class RecordingWorld final : public OnlineWorldPort {
 public:
  explicit RecordingWorld(std::vector<std::string>& journal) : journal_(&journal) {}
  void Enter(const Position& position, const std::shared_ptr<OnlineSession>&) override {
    journal_->push_back("Enter " + position.Name);
  }
  void Receive(const WorldEvent& event) override { journal_->push_back("Receive " + event.Text); }
  void InitialWorldApplied() override { journal_->push_back("InitialWorldApplied"); }
  void Clear() override {
    journal_->push_back("Clear");
    if (onClear) onClear();
  }
  void LateTick() override {}
  bool Contains(const Platform::Element&) const override { return false; }
  void InvokeTouchCommand(World::MobileControls::Command) override {}
  bool InWorld() const override { return false; }

  std::function<void()> onClear;

 private:
  std::vector<std::string>* journal_;
};

}  // namespace Kelvox::Network::Testing
