#pragma once
// The diamond shop as the shell, the quest dialog's journal hook and the touch menu use it (touch only). It
// sees dialog and quest events before every other panel and may take them. The trade library's shop derives
// from this; the Null never shows and takes nothing, so everything goes on to the other panels.

#include <string_view>

#include "online/shell/QuestInstruction.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlinePremiumShopPort {
 public:
  class Null;

  virtual ~OnlinePremiumShopPort() = default;

  // The window is shown.
  virtual bool Showing() const = 0;
  // Closes when showing; otherwise, when it may open, shows the window and asks the server to open the shop.
  virtual void Open() = 0;
  // True (taken) for a Dialog that holds the shop's input marker.
  virtual bool ReceiveDialog(const WorldEvent& event) = 0;
  // True (taken) for Quest events of the shop's quest letter.
  virtual bool ReceiveQuest(const WorldEvent& event) = 0;
  // Offered every "QUESTBUTTON" and "QUESTBUTTON_CLOSE" tag before the quest journal; true when taken.
  virtual bool ReceiveQuestLetter(const QuestInstruction& instruction) = 0;
  // Takes every text starting with "diamond_shop "; false otherwise.
  virtual bool Command(std::string_view text) = 0;
  virtual void Tick() = 0;
  // Only while showing.
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

 protected:
  OnlinePremiumShopPort() = default;
  OnlinePremiumShopPort(const OnlinePremiumShopPort&) = default;
  OnlinePremiumShopPort& operator=(const OnlinePremiumShopPort&) = default;
};

class OnlinePremiumShopPort::Null final : public OnlinePremiumShopPort {
 public:
  bool Showing() const override { return false; }
  void Open() override {}
  bool ReceiveDialog(const WorldEvent&) override { return false; }
  bool ReceiveQuest(const WorldEvent&) override { return false; }
  bool ReceiveQuestLetter(const QuestInstruction&) override { return false; }
  bool Command(std::string_view) override { return false; }
  void Tick() override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
