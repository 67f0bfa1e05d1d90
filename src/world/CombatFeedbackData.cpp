/*
 * Turns a JSON record into a combat feedback asset. FromJson fills the typed asset references from
 * the record's fields and passes the nested "flight" object to a helper that copies its numbers.
 * Load asks WorldTypes for the asset under the class's fixed resource name.
 */
#include "world/CombatFeedbackData.h"

#include "platform/assets/JsonRecord.h"
#include "world/WorldTypes.h"

namespace Kelvox::World {

namespace {

// Each key is spelled exactly like its field, mixed case included. The numbers are copied as they
// stand, still in the units of the effect data.
CombatFeedbackData::Flight ReadFlight(const Platform::JsonRecord& record) {
  CombatFeedbackData::Flight flight;
  flight.InitialVelocity = record.Float("InitialVelocity");
  flight.ConeAngle = record.Float("ConeAngle");
  flight.HomingStartTime = record.Float("HomingStartTime");
  flight.HomingMaxAngle = record.Float("HomingMaxAngle");
  flight.BombRange = record.Float("BombRange");
  flight.Range = record.Float("Range");
  flight.TailLength = record.Float("TailLength");
  flight.TailSize = record.Float("TailSize");
  flight.Period = record.Float("Period");
  flight.Amplitude = record.Float("Amplitude");
  flight.acceleration = record.Float("acceleration");
  flight.angularVelocity = record.Float("angularVelocity");
  return flight;
}

}  // namespace

std::unique_ptr<CombatFeedbackData> CombatFeedbackData::FromJson(const Platform::JsonRecord& record) {
  using Platform::AudioClip;
  using Platform::Template;
  auto data = std::make_unique<CombatFeedbackData>();
  data->select = record.Reference<Template>("select");
  data->target = record.Reference<Template>("target");
  data->exp = record.Reference<Template>("exp");
  data->arrival = record.Reference<Template>("arrival");
  data->drop = record.Reference<Template>("drop");
  data->tail = record.Reference<Platform::Material>("tail");
  data->dropSound = record.Reference<AudioClip>("dropSound");
  data->weaponSound = record.Reference<AudioClip>("weaponSound");
  // Filled inside the callback, so a record for which it does not run keeps the zeros that Flight
  // starts with.
  record.Object("flight", [&](const Platform::JsonRecord& flight) { data->flight = ReadFlight(flight); });
  return data;
}

Platform::AssetRef<CombatFeedbackData> CombatFeedbackData::Load() {
  return WorldTypes::Load<CombatFeedbackData>(ResourceName);
}

}  // namespace Kelvox::World
