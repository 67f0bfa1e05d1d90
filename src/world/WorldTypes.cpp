#include "world/WorldTypes.h"

#include <mutex>

#include "platform/assets/DataAssetRegistry.h"
#include "platform/assets/JsonRecord.h"
#include "world/OriginalAudioData.h"

namespace Kelvox::World {

void WorldTypes::Register() {
  static std::once_flag once;
  std::call_once(once, [] {
    Platform::DataAssetRegistry::Register<OriginalAudioData>(std::string(OriginalAudioData::TypeName));
  });
}

}  // namespace Kelvox::World
