// The outgoing commands of the game connection and the code page their texts travel in.

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/text/Cp1250.h"
#include "platform/text/Utf16.h"
#include "platform/text/WhiteSpace.h"
#include "protocol/KelvoChannel.h"
#include "protocol/SecretPacket.h"

namespace Kelvox::Network {

using Platform::ByteWriter;

namespace {

constexpr uint8_t AttackHeader = 2;
constexpr uint8_t ChatHeader = 3;
constexpr uint8_t MoveHeader = 7;
constexpr uint8_t ItemUseHeader = 11;
constexpr uint8_t ItemMoveHeader = 13;
constexpr uint8_t QuickSkillHeader = 16;
constexpr uint8_t QuickSkillDeleteHeader = 17;
constexpr uint8_t WhisperHeader = 19;
constexpr uint8_t ItemDropHeader = 20;
constexpr uint8_t ExchangeHeader = 27;
constexpr uint8_t AnswerHeader = 29;
constexpr uint8_t QuestInputHeader = 30;
constexpr uint8_t QuestConfirmHeader = 31;
constexpr uint8_t ShopHeader = 50;
constexpr uint8_t ShootHeader = 51;
constexpr uint8_t SkillCastHeader = 52;
constexpr uint8_t ShootTargetHeader = 53;
constexpr uint8_t ShootSkillHeader = 54;
constexpr uint8_t PlayerShopHeader = 55;
constexpr uint8_t ItemUseToItemHeader = 60;
constexpr uint8_t QuestButtonHeader = 66;
constexpr uint8_t MessengerHeader = 67;
constexpr uint8_t PartyAnswerHeader = 73;
constexpr uint8_t PartyRoleHeader = 75;
constexpr uint8_t PartyHealHeader = 76;
constexpr uint8_t StorageMoveHeader = 77;
constexpr uint8_t PartyShareHeader = 78;
constexpr uint8_t GuildHeader = 80;
constexpr uint8_t FishingHeader = 82;
constexpr uint8_t GiveItemHeader = 83;
constexpr uint8_t RefineHeader = 96;
constexpr uint8_t QuestItemHeader = 114;
constexpr uint8_t SwitchbotHeader = 171;
constexpr uint8_t AlchemyHeader = 205;
constexpr uint8_t ChestContentsHeader = 215;

// Header, uint16 length, type before the text; its NUL after it.
constexpr size_t ChatOverhead = 5;
// Counted in encoded bytes. The longest chat packet is therefore 511 + 5 = 516 bytes, far above
// the stack buffer, which is why chat uses a buffer of its own size.
constexpr size_t ChatTextLimit = 511;
constexpr std::string_view CommandPrefix = "/";
constexpr std::string_view RestartTown = "/restart_town";
constexpr std::string_view RestartHere = "/restart_here";
// The types SendChat accepts; a text with any other type is dropped.
constexpr std::array<uint8_t, 4> ChatTypes{0, 3, 4, 6};
// Commands that carry a storage password: never kept for replay, and their packets are wiped once written.
constexpr std::array<std::string_view, 3> SecretCommands{"/safebox_password", "/mall_password",
                                                         "/safebox_change_password"};

// Holds the 24 bytes of the longest target and a NUL.
constexpr size_t WhisperTargetField = 25;
constexpr size_t WhisperTargetLimit = 24;
// With the overhead of 29 bytes, the longest whisper packet is 283 bytes.
constexpr size_t WhisperTextLimit = 254;
// Header, length, target field and the closing NUL.
constexpr size_t WhisperOverhead = 1 + 2 + WhisperTargetField + 1;

// One byte more than the limit, so even a cut answer ends in a NUL.
constexpr size_t QuestInputField = 65;
constexpr size_t QuestInputLimit = 64;

constexpr uint8_t ShopBuy = 1;

constexpr size_t PlayerShopSignField = 33;
constexpr size_t PlayerShopSignMinimum = 2;
constexpr size_t PlayerShopSignLimit = 30;
constexpr size_t PlayerShopRowLimit = 40;
// Header, sign field, row count and duration: 1 + 33 + 1 + 1 = 36.
constexpr size_t PlayerShopHead = 36;
// One offer: vnum 4, count 1, gap 8, inventory cell 3, vode 4 and slot 1, which makes 21.
constexpr size_t PlayerShopRow = 21;
constexpr size_t PlayerShopRowGap = 8;

constexpr uint8_t MessengerAddByVid = 0;
constexpr size_t MessengerNameField = 24;
constexpr size_t MessengerNameLimit = 23;

constexpr uint8_t StorageWindow = 3;

// A header and three 32-bit values: 1 + 4 + 4 + 4. The first shot and each further target have
// this same size.
constexpr size_t ShootPart = 13;
constexpr size_t ShootSkillPart = 2;

constexpr uint8_t SwitchbotSlots = 5;
constexpr size_t SwitchbotRuleCount = 10;
// Header, 32-bit size, the stop byte and the slot: 1 + 4 + 1 + 1 = 7.
constexpr size_t SwitchbotHead = 7;
// An attribute byte and a 16-bit value.
constexpr size_t SwitchbotRuleBytes = 3;
constexpr uint8_t SwitchbotStop = 1;

constexpr uint8_t AlchemyFirstAction = 1;
constexpr uint8_t AlchemyLastAction = 4;
constexpr size_t AlchemySlots = 15;

// The largest command of fixed size (quest input); every other command of bounded size fits too.
constexpr size_t StackPacket = 66;

// The forms of packet 80 after its action byte.
enum class GuildForm { Id, RankName, RankRights, Notice, Bare, IdValue, Skill };
// The action byte is the index, so the order of the entries is the mapping itself. An entry
// inserted in the middle would give every later action the wrong form.
constexpr std::array<GuildForm, 13> GuildForms{
    GuildForm::Id,          // 0 invite a player
    GuildForm::Id,          // 1 remove a member
    GuildForm::RankName,    // 2 rename a grade
    GuildForm::RankRights,  // 3 change a grade's rights
    GuildForm::Id,          // 4 donate experience
    GuildForm::Notice,      // 5 post on the board
    GuildForm::Id,          // 6 delete a message
    GuildForm::Bare,        // 7 ask for the board
    GuildForm::IdValue,     // 8 change a member's grade
    GuildForm::Skill,       // 9 use a guild skill
    GuildForm::IdValue,     // 10 general title
    GuildForm::IdValue,     // 11 answer an invitation
    GuildForm::Id,          // 12 recharge guild power
};
constexpr uint32_t GuildFirstGrade = 2;
constexpr uint32_t GuildLastGrade = 15;
// Holds the 8 bytes of the longest grade name and a NUL.
constexpr size_t GuildRankNameField = 9;
constexpr size_t GuildRankNameMinimum = 2;
constexpr size_t GuildRankNameLimit = 8;
constexpr size_t GuildNoticeLimit = 49;
constexpr uint32_t GuildFirstSkill = 152;
constexpr uint32_t GuildLastSkill = 157;
constexpr size_t GuildSkillGap = 4;

// The header, whatever `fill` adds, then one write of exactly those bytes.
template <class Fill>
void WriteInto(KelvoTransport& transport, std::span<uint8_t> buffer, uint8_t header, Fill&& fill) {
  ByteWriter packet(buffer);
  packet.U8(header);
  std::forward<Fill>(fill)(packet);
  // Sends only the part that was written. The stack buffer is not initialised, so anything behind
  // that part would be leftover memory.
  transport.Write(buffer.first(packet.Size()));
}

// A command of bounded size, built on the stack.
template <class Fill>
void Send(KelvoTransport& transport, uint8_t header, Fill&& fill) {
  // Left uninitialised, so a fill has to write every byte of its packet, with Zeros for the gaps,
  // and cannot skip ahead.
  std::array<uint8_t, StackPacket> buffer;
  WriteInto(transport, buffer, header, std::forward<Fill>(fill));
}

// A command whose size depends on its input.
template <class Fill>
void SendSized(KelvoTransport& transport, size_t size, uint8_t header, Fill&& fill) {
  // The size has to count the header byte too, since WriteInto writes it into this same buffer.
  std::vector<uint8_t> buffer(size);
  WriteInto(transport, buffer, header, std::forward<Fill>(fill));
}

// A command holding a secret: built in wiped memory and wiped again once written.
template <class Fill>
void SendSecret(KelvoTransport& transport, size_t size, uint8_t header, Fill&& fill) {
  // Puts the header first as WriteInto does, but SecretPacket owns the buffer and does the write,
  // so no ordinary buffer holds the secret.
  SecretPacket::Send(transport, size, [&](ByteWriter& packet) {
    packet.U8(header);
    fill(packet);
  });
}

// The texts in these packets are closed by a NUL, so one inside a text would end it early. One
// overload checks the raw text, the other the encoded bytes.
bool HasNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }
bool HasNul(std::span<const uint8_t> bytes) { return std::ranges::find(bytes, uint8_t{0}) != bytes.end(); }

bool IsCommand(std::string_view text) { return text.starts_with(CommandPrefix); }

// Compares by prefix, so the command is recognised together with the password typed after it. The
// change command needs its own entry because it does not start with the text of the first one.
bool IsSecret(std::string_view text) {
  return std::ranges::any_of(SecretCommands, [&](std::string_view command) { return text.starts_with(command); });
}

// The bytes cut to `kept`, NUL-filled to `width`.
void CutField(ByteWriter& packet, std::span<const uint8_t> bytes, size_t kept, size_t width) {
  // Longer input is shortened without notice. Keeping fewer bytes than the width is what leaves
  // room for the final NUL.
  packet.Field(bytes.first(std::min(bytes.size(), kept)), width);
}

// Packet 3. The text is written straight into the packet buffer, so a password never sits in a buffer of its own;
// a code-page text has one byte per UTF-16 unit, so its size is known before it is encoded.
void WriteChat(KelvoTransport& transport, uint8_t type, std::string_view text, bool codePage) {
  // The size is needed early: it sets the buffer size and the length field, and both come before
  // the text. The letter ż counts 1 when sent in the code page and 2 when its UTF-8 bytes are sent
  // as they are.
  const size_t size = codePage ? Platform::Text::Utf16Units(text) : text.size();
  // A NUL in the text is the only source of a NUL in either encoding.
  if (size == 0 || size > ChatTextLimit || HasNul(text)) return;
  auto fill = [&](ByteWriter& packet) {
    // The length covers the whole packet, header and closing NUL included: a text of 3 bytes gives
    // 8. The limit keeps it well within 16 bits.
    packet.U16(static_cast<uint16_t>(size + ChatOverhead)).U8(type);
    if (codePage) {
      Platform::Text::EncodeCp1250FoldedInto(text, packet);
    } else {
      packet.Text(text);
    }
    packet.U8(0);
  };
  // The choice is made on the final text and affects only the memory used; the bytes sent have the
  // same layout either way.
  if (IsSecret(text)) {
    SendSecret(transport, size + ChatOverhead, ChatHeader, fill);
  } else {
    SendSized(transport, size + ChatOverhead, ChatHeader, fill);
  }
}

bool IsGrade(uint32_t id) { return id >= GuildFirstGrade && id <= GuildLastGrade; }

// Decides whether a guild command may be sent at all. The text is already encoded, so its limits
// count code-page bytes, not UTF-8 bytes. The forms Id, Bare and IdValue pass with any arguments.
bool GuildAccepts(GuildForm form, uint32_t id, std::span<const uint8_t> text) {
  switch (form) {
    case GuildForm::RankName:
      return IsGrade(id) && text.size() >= GuildRankNameMinimum && text.size() <= GuildRankNameLimit && !HasNul(text);
    case GuildForm::RankRights:
      return IsGrade(id);
    case GuildForm::Notice:
      return !text.empty() && text.size() <= GuildNoticeLimit && !HasNul(text);
    case GuildForm::Skill:
      return id >= GuildFirstSkill && id <= GuildLastSkill;
    case GuildForm::Id:
    case GuildForm::Bare:
    case GuildForm::IdValue:
      return true;
  }
  // Reached only by a value outside the enumeration, which is refused.
  return false;
}

// What follows the action byte; grades are 2..15 by then, so they fit their byte.
void WriteGuildArguments(ByteWriter& packet, GuildForm form, uint32_t id, uint8_t value,
                         std::span<const uint8_t> text) {
  switch (form) {
    case GuildForm::Id:
      packet.U32(id);
      return;
    case GuildForm::RankName:
      packet.U8(static_cast<uint8_t>(id)).Field(text, GuildRankNameField);
      return;
    case GuildForm::RankRights:
      packet.U8(static_cast<uint8_t>(id)).U8(value);
      return;
    case GuildForm::Notice:
      // The length byte includes the closing NUL: a notice of 5 bytes sends 6, the text and a 0.
      // The longest, 49 bytes, gives 50 and so fits the byte.
      packet.U8(static_cast<uint8_t>(text.size() + 1)).Raw(text).U8(0);
      return;
    case GuildForm::Bare:
      return;
    case GuildForm::IdValue:
      packet.U32(id).U8(value);
      return;
    case GuildForm::Skill:
      // The skill form ends with four zero bytes after the id; the value passed to SendGuild is
      // not sent.
      packet.U32(id).Zeros(GuildSkillGap);
      return;
  }
}

}  // namespace

std::vector<uint8_t> KelvoChannel::EncodeChatText(std::string_view text) {
  // No character takes more UTF-16 units than UTF-8 bytes, so the text's size bounds the result.
  std::vector<uint8_t> encoded(text.size());
  ByteWriter writer(encoded);
  Platform::Text::EncodeCp1250FoldedInto(text, writer);
  // Trims the buffer to what was really written: ż reserves two bytes and uses one. Callers check
  // their limits against this final size.
  encoded.resize(writer.Size());
  return encoded;
}

// Three bytes, with the window before the cell, the reverse of the parameter order. The item, shop
// and storage commands share it, so a change here alters all their packets.
void KelvoChannel::WriteInventoryCell(ByteWriter& packet, uint16_t cell, uint8_t window) {
  packet.U8(window).U16(cell);
}

// Sends 16 bytes. The server time is read while the packet is being built, so it belongs to this
// packet and not to the moment the position was measured.
void KelvoChannel::SendPosition(int32_t x, int32_t y, uint8_t rotation, bool moving) {
  Send(*transport_, MoveHeader, [&](ByteWriter& packet) {
    packet.U8(moving ? 1 : 0).U8(0).U8(rotation).I32(x).I32(y).U32(transport_->ServerTime());
  });
}

// Drops blank texts and unknown types. A single slash repeats the last command, and any other
// command is remembered for that, unless it carries a password.
void KelvoChannel::SendChat(std::string_view text, uint8_t type) {
  if (Platform::Text::IsBlank(text) || std::ranges::find(ChatTypes, type) == ChatTypes.end()) return;
  if (text == CommandPrefix) {
    // The view now points into the remembered command, and the call below works on that text. If
    // no command was remembered yet, the text is empty and WriteChat sends nothing.
    text = lastChatCommand;
  } else if (IsCommand(text) && !IsSecret(text)) {
    lastChatCommand = text;
  }
  // Commands travel in the code page, ordinary chat in the bytes it was given.
  WriteChat(*transport_, type, text, IsCommand(text));
}

// The target is encoded in the code page while the text keeps its given bytes. A name or text that
// is empty, too long or contains a NUL drops the whole whisper. Cutting a long name could address
// somebody else.
void KelvoChannel::SendWhisper(std::string_view target, std::string_view text) {
  const std::vector<uint8_t> name = EncodeChatText(target);
  if (name.empty() || name.size() > WhisperTargetLimit || HasNul(name)) return;
  if (text.empty() || text.size() > WhisperTextLimit || HasNul(text)) return;
  // A text of 10 bytes gives 39; the same number is the buffer size and the length field.
  const size_t size = text.size() + WhisperOverhead;
  SendSized(*transport_, size, WhisperHeader, [&](ByteWriter& packet) {
    packet.U16(static_cast<uint16_t>(size)).Field(name, WhisperTargetField).Text(text).U8(0);
  });
}

// Calls WriteChat directly, so a restart does not replace the command that a single slash repeats.
// Both commands are plain ASCII and need no encoding.
void KelvoChannel::SendRestart(bool town) { WriteChat(*transport_, 0, town ? RestartTown : RestartHere, false); }

void KelvoChannel::SendQuestButton(uint32_t index) {
  Send(*transport_, QuestButtonHeader, [&](ByteWriter& packet) { packet.U32(index); });
}

// An answer over 64 bytes is cut rather than dropped, unlike a whisper. An empty answer is still
// sent, as a field of zeros.
void KelvoChannel::SendQuestInput(std::string_view text) {
  const std::vector<uint8_t> answer = EncodeChatText(text);
  Send(*transport_, QuestInputHeader,
       [&](ByteWriter& packet) { CutField(packet, answer, QuestInputLimit, QuestInputField); });
}

// The answer goes before the pid, the reverse of the parameter order.
void KelvoChannel::SendQuestConfirm(uint32_t pid, uint8_t answer) {
  Send(*transport_, QuestConfirmHeader, [&](ByteWriter& packet) { packet.U8(answer).U32(pid); });
}

void KelvoChannel::SendQuestItem(uint32_t cell) {
  Send(*transport_, QuestItemHeader, [&](ByteWriter& packet) { packet.U32(cell); });
}

void KelvoChannel::SendAnswer(uint8_t answer) {
  Send(*transport_, AnswerHeader, [&](ByteWriter& packet) { packet.U8(answer); });
}

// Most headers carry just the vid. An attack has a longer form with a skill byte and two trailing
// zeros, so it is handed to SendSkillHit with skill 0.
void KelvoChannel::SendInteraction(uint8_t header, uint32_t vid) {
  if (header == AttackHeader) {
    SendSkillHit(0, vid);
    return;
  }
  Send(*transport_, header, [&](ByteWriter& packet) { packet.U32(vid); });
}

void KelvoChannel::SendSkillHit(uint8_t skill, uint32_t target) {
  Send(*transport_, AttackHeader, [&](ByteWriter& packet) { packet.U8(skill).U32(target).Zeros(2); });
}

// Three zero bytes separate the skill from the target, for 9 bytes in total.
void KelvoChannel::SendSkillCast(uint8_t skill, uint32_t target) {
  Send(*transport_, SkillCastHeader, [&](ByteWriter& packet) { packet.U8(skill).Zeros(3).U32(target); });
}

// The number of extra targets is open, so the buffer is sized from it: two extras give 13 * 3 + 2
// = 41 bytes.
void KelvoChannel::SendSkillShoot(uint8_t skill, uint32_t target, int32_t x, int32_t y,
                                  std::span<const ShootTarget> additional) {
  // The shot, each further target and the skill go out as consecutive packets in one write.
  const size_t size = ShootPart * (1 + additional.size()) + ShootSkillPart;
  SendSized(*transport_, size, ShootHeader, [&](ByteWriter& packet) {
    // SendSized has already written the header of the first shot. The packets that follow in the
    // same buffer must write their own.
    packet.U32(target).I32(x).I32(y);
    for (const ShootTarget& extra : additional) packet.U8(ShootTargetHeader).U32(extra.Vid).I32(extra.X).I32(extra.Y);
    packet.U8(ShootSkillHeader).U8(skill);
  });
}

void KelvoChannel::SendQuickSkill(uint8_t index, uint8_t skillSlot) {
  // 2 marks the slot as holding a skill.
  Send(*transport_, QuickSkillHeader, [&](ByteWriter& packet) { packet.U8(index).U8(2).U8(skillSlot); });
}

void KelvoChannel::SendQuickSkillDelete(uint8_t index) {
  Send(*transport_, QuickSkillDeleteHeader, [&](ByteWriter& packet) { packet.U8(index); });
}

void KelvoChannel::SendFishing(uint8_t rotation) {
  Send(*transport_, FishingHeader, [&](ByteWriter& packet) { packet.U8(rotation); });
}

void KelvoChannel::SendItemUse(uint16_t cell) {
  Send(*transport_, ItemUseHeader, [&](ByteWriter& packet) { WriteInventoryCell(packet, cell); });
}

// Each cell is sent with its own window, so an item can move between windows.
void KelvoChannel::SendItemMove(uint16_t cell, uint16_t destination, uint8_t count, uint8_t sourceWindow,
                                uint8_t destinationWindow) {
  Send(*transport_, ItemMoveHeader, [&](ByteWriter& packet) {
    WriteInventoryCell(packet, cell, sourceWindow);
    WriteInventoryCell(packet, destination, destinationWindow);
    packet.U8(count);
  });
}

void KelvoChannel::SendItemDropCount(uint16_t cell, uint8_t count) {
  // A count of zero sends nothing.
  if (count == 0) return;
  Send(*transport_, ItemDropHeader, [&](ByteWriter& packet) {
    WriteInventoryCell(packet, cell);
    packet.Zeros(4).U8(count);
  });
}

void KelvoChannel::SendItemUseToItem(uint16_t cell, uint16_t target, uint8_t targetWindow) {
  Send(*transport_, ItemUseToItemHeader, [&](ByteWriter& packet) {
    WriteInventoryCell(packet, cell);
    WriteInventoryCell(packet, target, targetWindow);
  });
}

void KelvoChannel::SendGiveItem(uint32_t target, uint16_t cell, uint8_t count) {
  Send(*transport_, GiveItemHeader, [&](ByteWriter& packet) {
    packet.U32(target);
    WriteInventoryCell(packet, cell);
    packet.U8(count);
  });
}

// The cell is a single byte here, so only cells 0 to 255 can be named.
void KelvoChannel::SendRefine(uint8_t cell, uint8_t type) {
  Send(*transport_, RefineHeader, [&](ByteWriter& packet) { packet.U8(cell).U8(type); });
}

// The cell goes out without the window byte that most item commands put before it.
void KelvoChannel::SendChestContents(uint16_t cell) {
  Send(*transport_, ChestContentsHeader, [&](ByteWriter& packet) { packet.U16(cell); });
}

void KelvoChannel::SendShop(uint8_t action, uint16_t position) {
  Send(*transport_, ShopHeader, [&](ByteWriter& packet) {
    // The byte after the position is 1 for a buy and 0 for every other action. Three zeros fill
    // the packet up to 8 bytes.
    packet.U8(action).U16(position).U8(action == ShopBuy ? 1 : 0).Zeros(3);
  });
}

// Nothing is sent unless the encoded sign has 2 to 30 bytes without a NUL and there are 1 to 40
// offers. A full shop takes 36 + 21 * 40 = 876 bytes, so the buffer is sized from the rows.
void KelvoChannel::SendPlayerShop(std::string_view sign, uint8_t duration, std::span<const PlayerOffer> rows) {
  const std::vector<uint8_t> title = EncodeChatText(sign);
  if (title.size() < PlayerShopSignMinimum || title.size() > PlayerShopSignLimit || HasNul(title)) return;
  if (rows.empty() || rows.size() > PlayerShopRowLimit) return;
  SendSized(*transport_, PlayerShopHead + PlayerShopRow * rows.size(), PlayerShopHeader, [&](ByteWriter& packet) {
    // The row limit of 40 keeps the count within its byte.
    packet.Field(title, PlayerShopSignField).U8(static_cast<uint8_t>(rows.size())).U8(duration);
    for (const PlayerOffer& row : rows) {
      packet.U32(row.Vnum).U8(row.Count).Zeros(PlayerShopRowGap);
      WriteInventoryCell(packet, row.Cell);
      packet.U32(row.Vode).U8(row.Slot);
    }
  });
}

void KelvoChannel::SendExchange(uint8_t action, int64_t value, uint16_t cell, uint8_t display) {
  Send(*transport_, ExchangeHeader, [&](ByteWriter& packet) {
    // The display byte comes before the cell, unlike in the parameter list.
    packet.U8(action).I64(value).U8(display);
    WriteInventoryCell(packet, cell);
  });
}

// Action 0 names the other player by vid and ignores the name. All other actions ignore the vid
// and send the encoded name, cut to 23 bytes in a field of 24.
void KelvoChannel::SendMessenger(uint8_t action, uint32_t vid, std::string_view name) {
  if (action == MessengerAddByVid) {
    Send(*transport_, MessengerHeader, [&](ByteWriter& packet) { packet.U8(action).U32(vid); });
    return;
  }
  const std::vector<uint8_t> friendName = EncodeChatText(name);
  Send(*transport_, MessengerHeader, [&](ByteWriter& packet) {
    packet.U8(action);
    CutField(packet, friendName, MessengerNameLimit, MessengerNameField);
  });
}

// The header decides which arguments are sent and in what order. Healing puts the value before the
// id, sharing sends the value alone, and only the role packet uses the flag. A header not listed
// here sends the id alone.
void KelvoChannel::SendParty(uint8_t header, uint32_t id, uint8_t value, uint8_t flag) {
  Send(*transport_, header, [&](ByteWriter& packet) {
    if (header == PartyAnswerHeader) {
      packet.U32(id).U8(value);
    } else if (header == PartyHealHeader) {
      packet.U8(value).U32(id);
    } else if (header == PartyRoleHeader) {
      packet.U32(id).U8(value).U8(flag);
    } else if (header == PartyShareHeader) {
      packet.U8(value);
    } else {
      packet.U32(id);
    }
  });
}

// The action selects a form, the form decides whether the text is encoded, and GuildAccepts checks
// the arguments before anything is written. An unknown action or a refused argument sends nothing.
// The check has to stay ahead of the write, because the grade is narrowed to a byte there.
void KelvoChannel::SendGuild(uint8_t action, uint32_t id, uint8_t value, std::string_view text) {
  if (action >= GuildForms.size()) return;
  const GuildForm form = GuildForms[action];
  const bool hasText = form == GuildForm::RankName || form == GuildForm::Notice;
  const std::vector<uint8_t> encoded = hasText ? EncodeChatText(text) : std::vector<uint8_t>();
  if (!GuildAccepts(form, id, encoded)) return;
  Send(*transport_, GuildHeader, [&](ByteWriter& packet) {
    packet.U8(action);
    WriteGuildArguments(packet, form, id, value, encoded);
  });
}

// The caller's header selects the transfer; the layout is the same for all of them. The storage
// cell is a bare byte, while the inventory cell carries its window.
void KelvoChannel::SendStorageTransfer(uint8_t header, uint8_t storageCell, uint16_t inventoryCell) {
  Send(*transport_, header, [&](ByteWriter& packet) {
    packet.U8(storageCell);
    WriteInventoryCell(packet, inventoryCell);
  });
}

void KelvoChannel::SendStorageMove(uint8_t from, uint8_t to) {
  // The trailing 0 moves the whole stack.
  Send(*transport_, StorageMoveHeader, [&](ByteWriter& packet) {
    WriteInventoryCell(packet, from, StorageWindow);
    WriteInventoryCell(packet, to, StorageWindow);
    packet.U8(0);
  });
}

// No rules at all means stop, and exactly ten rules set the slot. Any other number is dropped,
// including a list that is present but empty, so that case does not act as a stop.
void KelvoChannel::SendSwitchbot(uint8_t slot, std::optional<std::span<const SwitchbotRule>> rules) {
  if (slot >= SwitchbotSlots) return;
  if (rules && rules->size() != SwitchbotRuleCount) return;
  const std::span<const SwitchbotRule> given = rules.value_or(std::span<const SwitchbotRule>());
  // A stop takes 7 bytes, ten rules take 7 + 3 * 10 = 37.
  const size_t size = SwitchbotHead + SwitchbotRuleBytes * given.size();
  SendSized(*transport_, size, SwitchbotHeader, [&](ByteWriter& packet) {
    // The size field counts the whole packet, including the header already written. The stop byte
    // depends on whether rules were given, not on how many.
    packet.I32(static_cast<int32_t>(size)).U8(rules ? 0 : SwitchbotStop).U8(slot);
    for (const SwitchbotRule& rule : given) packet.U8(rule.Attribute).I16(rule.Value);
  });
}

// The packet has a fixed length: header, action and 15 cells of 3 bytes make 47, which fits the
// stack buffer. An action outside 1 to 4 or more than 15 items sends nothing.
void KelvoChannel::SendAlchemyRefine(uint8_t action, std::span<const AlchemyItem> selected) {
  if (action < AlchemyFirstAction || action > AlchemyLastAction || selected.size() > AlchemySlots) return;
  Send(*transport_, AlchemyHeader, [&](ByteWriter& packet) {
    packet.U8(action);
    for (size_t slot = 0; slot < AlchemySlots; ++slot) {
      // Places beyond the selection are filled with a default item, so the server finds every cell
      // at its fixed offset: with 3 items, slots 3 to 14 are defaults.
      const AlchemyItem item = slot < selected.size() ? selected[slot] : AlchemyItem{};
      WriteInventoryCell(packet, item.Cell, item.Window);
    }
  });
}

}  // namespace Kelvox::Network
