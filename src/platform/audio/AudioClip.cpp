/*
 * Builds a clip from its stored record and refuses a negative length; a length of zero is
 * accepted.
 */
#include "platform/audio/AudioClip.h"

#include "platform/assets/JsonRecord.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

std::unique_ptr<AudioClip> AudioClip::FromRecord(const JsonRecord& record) {
  const float length = record.Float("length");
  if (length < 0) throw Error(ErrorKind::Json, "an audio clip cannot have a negative length");
  return std::make_unique<AudioClip>(length);
}

}  // namespace Kelvox::Platform
