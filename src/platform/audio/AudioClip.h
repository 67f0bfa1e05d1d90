#pragma once
// A sound as the headless engine knows it: a name and a length in seconds (nothing is decoded or heard).
// Stored under the tag "audio" as {"length": seconds}; built-in resources hold one as "<name>.audio.json".

#include <memory>
#include <string_view>

#include "platform/assets/Asset.h"

namespace Kelvox::Platform {

class JsonRecord;

class AudioClip : public Asset {
 public:
  static constexpr std::string_view kTag = "audio";
  static bool Accepts(std::string_view tag) { return tag == kTag; }
  // Error(Json) for a negative length.
  static std::unique_ptr<AudioClip> FromRecord(const JsonRecord& record);

  explicit AudioClip(float lengthSeconds) : length_(lengthSeconds) {}
  float Length() const { return length_; }

 private:
  float length_ = 0;
};

}  // namespace Kelvox::Platform
