/*
 * Installs a factory that builds an OnlineActors for the document, map, walker, session and own
 * vid it is handed; nothing is created until the factory is called.
 */
#include "online/actors/RegisterActors.h"

#include <memory>

#include "online/actors/OnlineActors.h"
#include "online/shell/WorldPanels.h"

namespace Kelvox::Network {

void RegisterActors(WorldPanels& panels) {
  panels.Actors = [](Platform::Element& document, World::WorldMap& map, World::WorldWalker& walker,
                     OnlineSession& session, uint32_t ownVid) -> std::unique_ptr<OnlineActorsPort> {
    return std::make_unique<OnlineActors>(document, map, walker, session, ownVid);
  };
}

}  // namespace Kelvox::Network
