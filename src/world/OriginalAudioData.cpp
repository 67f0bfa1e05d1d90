/*
 * Reads the sound set from a JSON record and answers queries by key or item number. Find goes
 * through SlotOf and SlotClip, which share one lookup built at the first query and then kept.
 * Entries added to the sound or music lists after that query are therefore not found.
 */
#include "world/OriginalAudioData.h"

#include "platform/assets/JsonRecord.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {

namespace {

using Platform::JsonRecord;

OriginalAudioData::Sound ReadSound(const JsonRecord& record) {
  return {record.Text("key"), record.Reference<Platform::AudioClip>("clip")};
}

}  // namespace

std::unique_ptr<OriginalAudioData> OriginalAudioData::FromJson(const JsonRecord& record) {
  auto data = std::make_unique<OriginalAudioData>();
  data->sounds = record.List("sounds", ReadSound);
  data->music = record.List("music", ReadSound);
  data->effects = record.List("effects", [](const JsonRecord& effect) {
    return EffectSound{effect.Text("key"), effect.List("events", [](const JsonRecord& timed) {
                         return TimedSound{timed.Float("time"), timed.Text("sound")};
                       })};
  });
  data->items = record.List("items", [](const JsonRecord& item) {
    return ItemSound{item.Int("first"), item.Int("last"), item.Text("use"), item.Text("drop")};
  });
  data->ambience = record.List("ambience", [](const JsonRecord& entry) {
    return Ambience{entry.Reference<Platform::AudioClip>("clip"), entry.Vector("position"), entry.Float("range"),
                    entry.Float("fullVolume")};
  });
  return data;
}

Platform::AssetRef<OriginalAudioData> OriginalAudioData::Load() {
  return WorldTypes::Load<OriginalAudioData>(ResourceName);
}

const OriginalAudioData::Lookup& OriginalAudioData::BuildLookup() const {
  byName_ = std::make_unique<Lookup>();
  for (const auto* list : {&sounds, &music}) {
    for (const Sound& sound : *list) {
      // The slot offered is the clip count before the push, so slots and clips stay in step. Keys
      // "a", "b", "A" give slots 0 and 1, and the third entry overwrites the clip in slot 0. Music
      // is read second, so it wins over a sound with the same key.
      const auto [entry, added] = byName_->slots.try_emplace(sound.key, byName_->clips.size());
      if (added) {
        byName_->clips.push_back(sound.clip);
      } else {
        byName_->clips[entry->second] = sound.clip;
      }
    }
  }
  return *byName_;
}

size_t OriginalAudioData::SlotOf(std::string_view key) const {
  const Lookup& byName = ByName();
  const auto found = byName.slots.find(key);
  return found != byName.slots.end() ? found->second : NoSlot;
}

const Platform::AssetRef<Platform::AudioClip>& OriginalAudioData::Find(std::string_view key) const {
  // Static because the function returns a reference, which must outlive the call.
  static const Platform::AssetRef<Platform::AudioClip> kNone;
  const size_t slot = SlotOf(key);
  return slot != NoSlot ? SlotClip(slot) : kNone;
}

std::string_view OriginalAudioData::ItemKey(int32_t itemNumber, bool drop) const {
  for (const ItemSound& item : items) {
    // Both ends count: a range of 10 to 19 holds 10 and 19. Where ranges overlap, list order
    // decides. A matching entry with an empty key returns that empty key, not the default.
    if (item.first <= itemNumber && itemNumber <= item.last) return drop ? item.drop : item.use;
  }
  return DefaultItemKey;
}

}  // namespace Kelvox::World
