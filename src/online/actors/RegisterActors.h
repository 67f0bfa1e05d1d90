#pragma once
// Puts the panels of the actors library into the shell's factory table.

namespace Kelvox::Network {

struct WorldPanels;

// The actor registry.
void RegisterActors(WorldPanels& panels);

}  // namespace Kelvox::Network
