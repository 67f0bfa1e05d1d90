/*
 * Checks the Null ports of the social and trade panels. At compile time each must be a concrete,
 * default-constructible implementation of its port; at run time the chat Null, which does more
 * than ignore its input, must still pass server commands on. The chat tests hand events to Receive
 * and watch the ServerCommand hook, with and without one set.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "online/shell/OnlineAlchemyPort.h"
#include "online/shell/OnlineChatPort.h"
#include "online/shell/OnlineCubePort.h"
#include "online/shell/OnlineFriendsPort.h"
#include "online/shell/OnlineGiftsPort.h"
#include "online/shell/OnlineGuildPort.h"
#include "online/shell/OnlineMinimapPort.h"
#include "online/shell/OnlinePartyPort.h"
#include "online/shell/OnlinePlayerActionsPort.h"
#include "online/shell/OnlinePlayerShopsPort.h"
#include "online/shell/OnlinePremiumShopPort.h"
#include "online/shell/OnlineQuestsPort.h"
#include "online/shell/OnlineShopPort.h"
#include "online/shell/OnlineSwitchbotPort.h"

namespace Kelvox::Network {
namespace {

// The shell builds a Null wherever a panel is missing, so each must stand alone as a complete port.
template <class Port>
constexpr bool UsableNull = std::is_base_of_v<Port, typename Port::Null> && !std::is_abstract_v<typename Port::Null> &&
                            std::is_default_constructible_v<typename Port::Null>;
// A pure virtual added to one of these ports without an override in its Null stops the build here,
// before a test runs.
static_assert(UsableNull<OnlineChatPort> && UsableNull<OnlineFriendsPort> && UsableNull<OnlineGuildPort> &&
              UsableNull<OnlineMinimapPort> && UsableNull<OnlinePartyPort> && UsableNull<OnlinePlayerActionsPort> &&
              UsableNull<OnlineQuestsPort> && UsableNull<OnlineShopPort> && UsableNull<OnlineSwitchbotPort> &&
              UsableNull<OnlineAlchemyPort> && UsableNull<OnlineCubePort> && UsableNull<OnlineGiftsPort> &&
              UsableNull<OnlinePlayerShopsPort> && UsableNull<OnlinePremiumShopPort>);

constexpr uint32_t OwnVid = 7001;

// Sets the kind to Chat, so the table varies only type, sender and text; the whisper case is built
// by hand because its kind differs.
WorldEvent ChatLine(int32_t type, uint32_t vid, std::string text) {
  return WorldEvent{.Kind = WorldKind::Chat, .Vid = vid, .Type = type, .Text = std::move(text)};
}

TEST(NullChatTest, ForwardsOnlyCommandLinesFromTheServerOrTheOwnActor) {
  struct Case {
    const char* name;
    WorldEvent event;
    uint32_t ownVid;
    bool forwarded;
  };
  // A line is forwarded only if its kind is Chat, its type is 5 and its sender is 0 or the own id.
  // For example, 7001 passes and 7002 does not. Each refused case breaks just one of these
  // conditions, so a failure points at the check that went missing.
  const Case cases[] = {
      {"from actor 0", ChatLine(5, 0, "PlayMusic 1 town.mp3"), OwnVid, true},
      {"from the own id", ChatLine(5, OwnVid, "messenger_auth Ana"), OwnVid, true},
      {"before the own id is known", ChatLine(5, 0, "cube open"), 0, true},
      {"from another actor", ChatLine(5, OwnVid + 1, "diamond_shop open"), OwnVid, false},
      {"another chat type from actor 0", ChatLine(1, 0, "PlayMusic 1 town.mp3"), OwnVid, false},
      {"a talk line from the own id", ChatLine(0, OwnVid, "Salut!"), OwnVid, false},
      {"a whisper carrying type 5", WorldEvent{.Kind = WorldKind::Whisper, .Type = 5, .Text = "cube open"}, OwnVid,
       false},
  };
  for (const Case& c : cases) {
    // A new Null and a new list per case keep one case's commands out of the next.
    OnlineChatPort::Null chat;
    std::vector<std::string> commands;
    // The text arrives as a view, so it is copied into a string to be compared after Receive
    // returns.
    chat.ServerCommand = [&](std::string_view text) { commands.emplace_back(text); };
    chat.Receive(c.event, c.ownVid);
    // Comparing whole lists also catches a command forwarded twice or with altered text.
    const std::vector<std::string> expected =
        c.forwarded ? std::vector<std::string>{c.event.Text} : std::vector<std::string>{};
    EXPECT_EQ(commands, expected) << c.name;
  }
}

TEST(NullChatTest, CommandLineWithoutAHookIsDropped) {
  OnlineChatPort::Null chat;
  // This line would be forwarded if a hook were set, so it reaches the point where the unset hook
  // matters; calling an empty std::function would throw.
  EXPECT_NO_THROW(chat.Receive(ChatLine(5, 0, "PlayMusic 1 town.mp3"), OwnVid));
}

}  // namespace
}  // namespace Kelvox::Network
