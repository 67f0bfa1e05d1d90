#pragma once
// Registers the world's data asset types and template component types with the platform, once per process.
// Every world entry point that loads content calls it first, so no caller has to remember to.

namespace Kelvox::World {

class WorldTypes {
 public:
  WorldTypes() = delete;
  static void Register();
};

}  // namespace Kelvox::World
