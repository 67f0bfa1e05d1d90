/*
 * Builds a material from its JSON record, taking the shader name and colour straight from the
 * reader.
 */
#include "platform/render/Material.h"

#include "platform/assets/JsonRecord.h"

namespace Kelvox::Platform {

std::unique_ptr<Material> Material::FromRecord(const JsonRecord& record) {
  return std::make_unique<Material>(record.Text("shader"), record.Colour("color"));
}

}  // namespace Kelvox::Platform
