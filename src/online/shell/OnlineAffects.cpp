#include "online/shell/OnlineAffects.h"

namespace Kelvox::Network {

OnlineAffects::OnlineAffects(Platform::Element& /*document*/) {}

OnlineAffects::~OnlineAffects() { Dispose(); }

void OnlineAffects::Receive(const WorldEvent& /*event*/, uint32_t /*ownVid*/) {}

void OnlineAffects::Tick() {}

bool OnlineAffects::Blocks(const Platform::Element& /*element*/) const { return false; }

void OnlineAffects::Dispose() {}

}  // namespace Kelvox::Network
