/*
 * Holds the one process-wide factory table, built on first call.
 */
#include "online/shell/WorldPanels.h"

namespace Kelvox::Network {

WorldPanels& WorldPanels::Process() {
  static WorldPanels table;
  return table;
}

}  // namespace Kelvox::Network
