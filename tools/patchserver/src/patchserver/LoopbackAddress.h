#pragma once
// Tests of the patch server claim their loopback address from the same pool as the local game server's.

#include "platform/net/LoopbackAddress.h"

namespace Kelvox::PatchServer {

using LoopbackAddress = Platform::LoopbackAddress;

}  // namespace Kelvox::PatchServer
