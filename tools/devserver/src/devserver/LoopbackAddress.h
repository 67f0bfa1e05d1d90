#pragma once
// Tests and local runs of the game server claim a loopback address of their own (see the platform's
// LoopbackAddress), so the fixed ports 30001, 30003 and 30004 can run side by side.

#include "platform/net/LoopbackAddress.h"

namespace Kelvox::DevServer {

using LoopbackAddress = Platform::LoopbackAddress;

}  // namespace Kelvox::DevServer
