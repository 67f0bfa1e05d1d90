#pragma once
// The imported sound set: short sounds and music keyed by their imported file paths, timed effect sounds, item
// sounds by item number range, and positional ambience. Keys of `sounds` and `music` compare ordinally ignoring
// case; a later entry with the same key replaces an earlier one.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/assets/AssetRef.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/Vec3.h"
#include "platform/text/IgnoreCase.h"

namespace Kelvox::Platform {
class JsonRecord;
}

namespace Kelvox::World {

class OriginalAudioData : public Platform::Asset {
 public:
  static constexpr std::string_view ResourceName = "KelvoxOriginalAudio";
  static constexpr std::string_view TypeName = "OriginalAudioData";
  static constexpr std::string_view DefaultItemKey = "sound/ui/drop.wav";

  struct Sound {
    std::string key;
    Platform::AssetRef<Platform::AudioClip> clip;
  };
  struct TimedSound {
    float time = 0;
    std::string sound;
  };
  struct EffectSound {
    std::string key;
    std::vector<TimedSound> events;
  };
  struct ItemSound {
    int32_t first = 0;
    int32_t last = 0;
    std::string use;
    std::string drop;
  };
  struct Ambience {
    Platform::AssetRef<Platform::AudioClip> clip;
    Platform::Vec3 position{};
    float range = 0;
    // The fraction of `range` within which the volume is full.
    float fullVolume = 0;
  };

  std::vector<Sound> sounds;
  std::vector<Sound> music;
  std::vector<EffectSound> effects;
  std::vector<ItemSound> items;
  std::vector<Ambience> ambience;

  static std::unique_ptr<OriginalAudioData> FromJson(const Platform::JsonRecord& record);
  // Through the content loader; null when the content holds none (or a malformed one).
  static Platform::AssetRef<OriginalAudioData> Load();

  // The clip of a sound or music key, or null. Allocates nothing once the lookup is built.
  const Platform::AssetRef<Platform::AudioClip>& Find(std::string_view key) const;
  // Each distinct key (ignoring case) of `sounds` and `music` has a slot, numbered from 0, so players can keep
  // per-key state in plain arrays: the slot of a key, or none; its clip (null when the entry names none that
  // loaded); and how many slots there are.
  static constexpr size_t NoSlot = static_cast<size_t>(-1);
  size_t SlotOf(std::string_view key) const;
  const Platform::AssetRef<Platform::AudioClip>& SlotClip(size_t slot) const { return ByName().clips[slot]; }
  size_t SlotCount() const { return ByName().clips.size(); }
  // The first `items` entry whose range holds the number: its drop or use key; else the default key.
  std::string_view ItemKey(int32_t itemNumber, bool drop) const;

 private:
  struct Lookup {
    std::unordered_map<std::string, size_t, Platform::Text::IgnoreCaseOrdinalHash,
                       Platform::Text::IgnoreCaseOrdinalEqual>
        slots;
    std::vector<Platform::AssetRef<Platform::AudioClip>> clips;
  };
  const Lookup& ByName() const { return byName_ ? *byName_ : BuildLookup(); }
  const Lookup& BuildLookup() const;
  mutable std::unique_ptr<Lookup> byName_;
};

}  // namespace Kelvox::World
