/*
 * Reads the filter's one template field, a reference to a mesh asset.
 */
#include "platform/render/MeshFilter.h"

#include "platform/assets/JsonRecord.h"

namespace Kelvox::Platform {

MeshFilter::Fields MeshFilter::ReadFields(const JsonRecord& record) { return Fields{record.Reference<Mesh>("mesh")}; }

}  // namespace Kelvox::Platform
