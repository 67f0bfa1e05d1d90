#pragma once
// The one game session: a background network task logs in, owns the connection for the whole session and
// runs until stopped or failed. The main thread only queues commands (every operation returns at once) and
// drains the task's updates with TryRead once a frame.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/SecretBytes.h"
#include "platform/core/Signal.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoTransport.h"

namespace Kelvox::Network {

class OnlineSession {
 public:
  static constexpr int32_t A1Port = 30003;
  static constexpr int32_t AuthPort = 30001;

  enum class UpdateKind : int32_t {
    Roster = 0,
    Entered = 1,
    World = 2,
    Failed = 3,
    CharacterSelect = 4,
    InitialWorldApplied = 5,
  };

  struct Move {
    int32_t X = 0;
    int32_t Y = 0;
    uint8_t Rotation = 0;
    bool Moving = false;
  };

  struct Update {
    UpdateKind Kind = UpdateKind::Roster;
    KelvoChannel::CharacterList Characters{};
    KelvoChannel::Position Position{};
    // The result text of a roster action (empty for the first roster), or a failure's message.
    std::string Message{};
    KelvoChannel::WorldEvent Event{};
    uint8_t Empire = 0;
    // Set on Entered, CharacterSelect and Warp updates: numbers each entry into the world, each warp and each
    // return to the roster, so that readiness given for one of them never opens sending for a later one.
    uint64_t Entry = 0;
  };

  // The queues and flags the main thread and the network task share (OnlineSession.Shared.h).
  struct Shared;

  using ShotTarget = KelvoChannel::ShootTarget;
  using SwitchbotRule = KelvoChannel::SwitchbotRule;
  using WindowCell = KelvoChannel::AlchemyItem;

  OnlineSession(std::string login, Platform::SecretBytes password, std::string host, std::string language,
                int32_t releaseVersion);
  // The same over the given connector, cipher and clock (tests).
  OnlineSession(std::string login, Platform::SecretBytes password, std::string host, std::string language,
                int32_t releaseVersion, const KelvoTransport::Environment& environment);
  // Over a state whose network task runs elsewhere, or not at all (benchmarks).
  explicit OnlineSession(std::shared_ptr<Shared> shared);
  // Stops the task and waits for it: at most one poll slice and a write in flight.
  ~OnlineSession();
  OnlineSession(const OnlineSession&) = delete;
  OnlineSession& operator=(const OnlineSession&) = delete;

  bool TryRead(Update& update);
  void Select(uint8_t slot);
  void ChooseEmpire(uint8_t empire);
  void CreateCharacter(uint8_t slot, std::string name, uint16_t race);
  void DeleteCharacter(uint8_t slot, std::string code);
  void Interact(uint8_t header, uint32_t vid);
  void Answer(uint8_t answer);
  void QuestButton(uint32_t index);
  void QuestInput(std::string text);
  void QuestConfirm(uint32_t pid, uint8_t answer);
  void QuestItem(uint32_t cell);
  void Restart(bool town);
  void UseItem(uint16_t cell);
  void Fishing(uint8_t rotation);
  void Messenger(uint8_t action, uint32_t vid, std::string name);
  void Party(uint8_t header, uint32_t id, uint8_t value, uint8_t flag);
  void Guild(uint8_t action, uint32_t id, uint8_t value, std::string text);
  void MoveWindowItem(uint8_t window, uint16_t cell, uint8_t destinationWindow, uint16_t destination);
  void Switchbot(uint8_t slot, std::optional<std::vector<SwitchbotRule>> rules);
  void PlayerShop(std::string sign, uint8_t duration, std::vector<KelvoChannel::PlayerOffer> offers);
  void AlchemyRefine(uint8_t action, std::vector<WindowCell> items);
  void EquipAlchemy(uint16_t source, uint16_t destination);
  void ApplyToAlchemy(uint16_t cell, uint16_t target);
  void MoveItem(uint16_t cell, uint16_t destination, uint8_t count);
  void DropItem(uint16_t cell, uint8_t count);
  void UseItemOnItem(uint16_t cell, uint16_t target);
  void GiveItem(uint32_t vid, uint16_t cell, uint8_t count);
  void Refine(uint8_t cell, uint8_t type);
  void StorageTransfer(uint8_t header, uint8_t storage, uint16_t inventory);
  void StorageMove(uint8_t from, uint8_t to);
  void BindQuickSkill(uint8_t index, uint8_t skillSlot);
  void ClearQuickSkill(uint8_t index);
  void CastSkill(uint8_t skill, uint32_t target);
  void HitWithSkill(uint8_t skill, uint32_t target);
  void ShootSkill(uint8_t skill, uint32_t target, int32_t x, int32_t y, std::vector<ShotTarget> additional);
  void Shop(uint8_t action, uint16_t position);
  void Chat(uint8_t type, std::string text);
  void Whisper(std::string target, std::string text);
  void Exchange(uint8_t action, int64_t value, uint16_t cell, uint8_t display);
  void SendPosition(int32_t x, int32_t y, uint8_t rotation, bool moving);
  // Raised on the caller's thread with every movement SendPosition is given, before the latest-wins hand-off,
  // so that a program can show what the world uploads.
  Platform::Signal<const Move&> PositionGiven;
  // Drops every queued command and movement, then opens sending for the entry (or warp) last taken from
  // TryRead; readiness meant for an earlier one opens nothing.
  void SetWorldReady();
  // Ends the session: once it returns, no update is queued any more.
  void Stop();

 private:
  std::shared_ptr<Shared> shared_;
  std::thread task_;
  // The number of the last numbered update handed out by TryRead.
  uint64_t lastEntry_ = 0;
};

}  // namespace Kelvox::Network
