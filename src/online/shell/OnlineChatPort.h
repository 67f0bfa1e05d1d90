#pragma once
// The chat window, its log and the whispers as the shell and the other panels use them. The social library's
// chat panel derives from this. The Null shows no line, but still hands server command lines (chat type 5
// from the server or about the player) to ServerCommand, so server commands work without a chat window.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Vec3.h"
#include "protocol/ItemDetails.h"
#include "protocol/WorldEvent.h"

namespace Kelvox::Platform {
class Element;
}  // namespace Kelvox::Platform

namespace Kelvox::Network {

class OnlineChatPort {
 public:
  class Null;

  // The chat type of the lines the server uses to carry text commands.
  static constexpr int32_t CommandChatType = 5;

  // The colour a client-side line is written in.
  enum class EventTone : int32_t {
    Default = 0,
    Social = 1,
    Party = 2,
    Guild = 3,
    Reward = 4,
    Warning = 5,
    Error = 6,
    Quest = 7,
  };

  virtual ~OnlineChatPort() = default;

  // The chat input or a whisper input has the focus.
  virtual bool Typing() const = 0;
  // Entering focuses the input on desktop or when asked; leaving clears the input.
  virtual void SetEditing(bool value, bool focusInput) = 0;
  // A client-side line of a chat type; an empty text adds nothing.
  virtual void Append(int32_t type, std::string_view text, EventTone tone) = 0;
  virtual void Receive(const WorldEvent& event, uint32_t ownVid) = 0;
  // The first conversation with unread messages, else the whisper window with no recipient.
  virtual void OpenUnreadWhisper() = 0;
  virtual void Tick(bool allowKeys) = 0;
  virtual bool Blocks(const Platform::Element& element) const = 0;
  virtual void Dispose() = 0;

  // Set by the shell; an unset hook answers none or false, or does nothing.
  // Actor id -> the world point where its speech bubbles float.
  std::function<std::optional<Platform::Vec3>(uint32_t vid)> ChatAnchor{};
  std::function<bool(uint32_t vid)> IsPlayerActor{};
  // Item number -> its name, for item links.
  std::function<std::string(int32_t itemNumber)> ItemName{};
  // A clicked item link: the item number and the details the link carried (null for none).
  std::function<void(int32_t itemNumber, std::shared_ptr<const ItemDetails> details)> InspectItem{};
  // The text of every chat line of the command type.
  std::function<void(std::string_view text)> ServerCommand{};

 protected:
  OnlineChatPort() = default;
  OnlineChatPort(const OnlineChatPort&) = default;
  OnlineChatPort& operator=(const OnlineChatPort&) = default;
};

// Shows nothing and sends nothing; Receive forwards only command lines from actor 0 or the own id, which is
// where the server speaks from, so another player's line of that type never runs as a command.
class OnlineChatPort::Null final : public OnlineChatPort {
 public:
  bool Typing() const override { return false; }
  void SetEditing(bool, bool) override {}
  void Append(int32_t, std::string_view, EventTone) override {}
  void Receive(const WorldEvent& event, uint32_t ownVid) override;
  void OpenUnreadWhisper() override {}
  void Tick(bool) override {}
  bool Blocks(const Platform::Element&) const override { return false; }
  void Dispose() override {}
};

}  // namespace Kelvox::Network
