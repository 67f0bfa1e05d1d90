/*
 * Filters events by kind, chat type and speaker, then passes the text to ServerCommand if set.
 */
#include "online/shell/OnlineChatPort.h"

namespace Kelvox::Network {

void OnlineChatPort::Null::Receive(const WorldEvent& event, uint32_t ownVid) {
  if (event.Kind != WorldKind::Chat || event.Type != CommandChatType) return;
  if (event.Vid != 0 && event.Vid != ownVid) return;
  if (ServerCommand) ServerCommand(event.Text);
}

}  // namespace Kelvox::Network
