#pragma once
// The quest journal, its letters and the quest confirmation as the shell, the character sheet and the quest
// dialog use them. The social library's journal derives from this; the Null lists no quest and never asks.

#include <cstdint>
#include <functional>
#include <optional>

#include "online/shell/QuestInstruction.h"
#include "platform/core/Vec3.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
class SceneObject;
}  // namespace Kelvox::Platform

namespace Kelvox::World {
class WorldMap;
}  // namespace Kelvox::World

namespace Kelvox::Network {

class OnlineQuestsPort {
 public:
  class Null;

  virtual ~OnlineQuestsPort() = default;

  // A quest confirmation is shown (its timed box is the element "quest-confirm").
  virtual bool ConfirmOpen() const = 0;
  virtual void Receive(const WorldEvent& event) = 0;
  // A "QUESTBUTTON" or "QUESTBUTTON_CLOSE" tag that the diamond shop did not take.
  virtual void ReceiveScript(const QuestInstruction& instruction) = 0;
  // Moves the quest list into the host, or back into the journal window for null.
  virtual void Embed(Platform::Element* host) = 0;
  virtual void Toggle() = 0;
  virtual void Tick(bool allowKeys) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Set by the shell after construction; both outlive the panel.
  World::WorldMap* Map = nullptr;
  // The walker's transform.
  Platform::SceneObject* Player = nullptr;
  // Actor id -> a point above a live actor's head; unset or none for an unknown or dead actor.
  std::function<std::optional<Platform::Vec3>(uint32_t vid)> TargetAnchor{};
  // Run after a quest entry is clicked while the list sits in the character window; that window sets it to
  // its close and clears it when it goes.
  std::function<void()> OpenedFromCharacter{};

 protected:
  OnlineQuestsPort() = default;
  OnlineQuestsPort(const OnlineQuestsPort&) = default;
  OnlineQuestsPort& operator=(const OnlineQuestsPort&) = default;
};

class OnlineQuestsPort::Null final : public OnlineQuestsPort {
 public:
  bool ConfirmOpen() const override { return false; }
  void Receive(const WorldEvent&) override {}
  void ReceiveScript(const QuestInstruction&) override {}
  void Embed(Platform::Element*) override {}
  void Toggle() override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
