#pragma once
// The combat feedback asset: the templates of the selection and target marks, the experience orb and its
// arrival burst, and the ground drop; the orb's trail material; the drop and weapon sounds; and the orb's flight
// tuning. Loaded by name through the content loader.

#include <memory>
#include <string_view>

#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/assets/Template.h"
#include "platform/audio/AudioClip.h"
#include "platform/render/Material.h"

namespace Kelvox::Platform {
class JsonRecord;
}

namespace Kelvox::World {

class CombatFeedbackData : public Platform::Asset {
 public:
  static constexpr std::string_view ResourceName = "KelvoxCombatFeedback";
  static constexpr std::string_view TypeName = "CombatFeedbackData";

  // The orb's tuning, in the units the effect data was made in (OriginalExpFlight converts them).
  struct Flight {
    float InitialVelocity = 0;
    float ConeAngle = 0;
    float HomingStartTime = 0;
    float HomingMaxAngle = 0;
    float BombRange = 0;
    float Range = 0;
    float TailLength = 0;
    float TailSize = 0;
    float Period = 0;
    float Amplitude = 0;
    float acceleration = 0;
    float angularVelocity = 0;
  };

  Platform::AssetRef<Platform::Template> select;
  Platform::AssetRef<Platform::Template> target;
  Platform::AssetRef<Platform::Template> exp;
  Platform::AssetRef<Platform::Template> arrival;
  Platform::AssetRef<Platform::Template> drop;
  Platform::AssetRef<Platform::Material> tail;
  Platform::AssetRef<Platform::AudioClip> dropSound;
  Platform::AssetRef<Platform::AudioClip> weaponSound;
  Flight flight;

  static std::unique_ptr<CombatFeedbackData> FromJson(const Platform::JsonRecord& record);
  // Null when the content holds none or it does not load.
  static Platform::AssetRef<CombatFeedbackData> Load();
};

}  // namespace Kelvox::World
