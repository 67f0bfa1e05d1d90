/*
 * Builds the walkable decks of a map from its JSON layout and answers how high the bridge surface
 * is at a given x and z. Load reads and parses the text, then the constructor makes one mesh per
 * surface and one collider object per placement. A layout of the wrong shape is refused as a
 * whole, while a flawed surface or placement is only skipped, with one warning for the map. Height
 * queries filter by the stored bounds before casting a ray at a deck's collider.
 */
#include "world/BridgeDecks.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

#include "content/PatchContent.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Log.h"
#include "platform/core/Ray.h"
#include "platform/physics/RaycastHit.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneObject.h"
#include "world/OriginalMapEffectsData.h"

namespace Kelvox::World {

using Platform::Vec3;

namespace {

struct Layout {
  std::vector<BridgeDecks::Surface> surfaces;
  std::vector<BridgeDecks::Placement> placements;
};

float Number(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  // The throw is caught in ParseLayout, so one missing or non-numeric field refuses the whole
  // layout.
  if (it == object.end() || !it->is_number()) throw std::invalid_argument(key);
  return it->get<float>();
}

// Anything that is not the layout's shape counts as no layout.
std::optional<Layout> ParseLayout(std::string_view text) {
  // With exceptions switched off, broken JSON comes back as a discarded value, which is not an
  // object and fails the next test.
  const auto document = nlohmann::json::parse(text, nullptr, false);
  if (!document.is_object()) return std::nullopt;
  try {
    Layout layout;
    // A missing list counts as empty, so an object without either key is a valid layout with no
    // decks.
    for (const auto& entry : document.value("surfaces", nlohmann::json::array())) {
      BridgeDecks::Surface surface;
      surface.name = entry.at("name").get<std::string>();
      for (const auto& v : entry.at("vertices")) {
        if (!v.is_number()) return std::nullopt;
        surface.vertices.push_back(v.get<float>());
      }
      layout.surfaces.push_back(std::move(surface));
    }
    for (const auto& entry : document.value("placements", nlohmann::json::array())) {
      if (!entry.is_object() || !entry.contains("surface") || !entry["surface"].is_number_integer()) {
        return std::nullopt;
      }
      const auto index = entry["surface"].get<int64_t>();
      BridgeDecks::Placement placement;
      // An index that does not fit an int becomes -1, which the constructor skips as unknown; the
      // other placements survive.
      placement.surface = index >= 0 && index <= std::numeric_limits<int>::max() ? static_cast<int>(index) : -1;
      placement.x = Number(entry, "x");
      placement.y = Number(entry, "y");
      placement.z = Number(entry, "z");
      placement.yaw = Number(entry, "yaw");
      placement.pitch = Number(entry, "pitch");
      placement.roll = Number(entry, "roll");
      layout.placements.push_back(placement);
    }
    return layout;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Whole triangles only, each turned to face up.
Platform::AssetRef<Platform::Mesh> SurfaceMesh(const BridgeDecks::Surface& surface, bool& trimmed) {
  // Nine floats make a triangle: 20 floats give two triangles, and the last two floats are dropped
  // and reported through `trimmed`.
  const size_t triangles = surface.vertices.size() / 9;
  trimmed = trimmed || surface.vertices.size() != triangles * 9;
  if (triangles == 0) return {};
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
  vertices.reserve(triangles * 3);
  indices.reserve(triangles * 3);
  for (size_t k = 0; k < triangles * 3; ++k) {
    vertices.push_back({surface.vertices[3 * k], surface.vertices[3 * k + 1], surface.vertices[3 * k + 2]});
  }
  for (uint32_t t = 0; t < triangles; ++t) {
    const Vec3 a = vertices[3 * t];
    const Vec3 b = vertices[3 * t + 1];
    const Vec3 c = vertices[3 * t + 2];
    // This is the y part of the cross product (b - a) x (c - a). For a = (0,0,0), b = (1,0,0), c =
    // (0,0,1) it is 0 * 0 - 1 * 1 = -1, so b and c swap places in the indices. A result of 0, from
    // an upright or collapsed triangle, keeps its order.
    const bool downward = (b.z - a.z) * (c.x - a.x) - (b.x - a.x) * (c.z - a.z) < 0;
    indices.insert(indices.end(), {3 * t, downward ? 3 * t + 2 : 3 * t + 1, downward ? 3 * t + 1 : 3 * t + 2});
  }
  auto mesh = std::make_shared<Platform::Mesh>(std::move(vertices), std::move(indices));
  mesh->SetName(surface.name + std::string(BridgeDecks::MeshSuffix));
  return Platform::AssetRef<Platform::Mesh>(std::move(mesh));
}

bool Finite(const BridgeDecks::Placement& p) {
  for (const float v : {p.x, p.y, p.z, p.yaw, p.pitch, p.roll}) {
    if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<BridgeDecks> BridgeDecks::Load(std::string_view mapName, Platform::SceneObject& parent) {
  const auto asset = Network::PatchContent::Load<Platform::TextAsset>(std::string(AssetPrefix) + std::string(mapName));
  if (!asset) return nullptr;
  const auto layout = ParseLayout(asset->Text());
  if (!layout) {
    Platform::Log::Warning(fmt::format("The bridge layout of {} is not valid; the map has no bridges", mapName));
    return nullptr;
  }
  return std::make_unique<BridgeDecks>(mapName, layout->surfaces, layout->placements, parent);
}

BridgeDecks::BridgeDecks(std::string_view mapName, const std::vector<Surface>& surfaces,
                         const std::vector<Placement>& placements, Platform::SceneObject& parent) {
  bool flawed = false;
  meshes_.reserve(surfaces.size());
  for (const Surface& surface : surfaces) {
    // An empty surface still takes its place as a null mesh, so that placement indices keep
    // matching the surface list.
    meshes_.push_back(SurfaceMesh(surface, flawed));
    flawed = flawed || !meshes_.back();
  }
  Platform::Scene& scene = parent.OwnerScene();
  for (const Placement& placement : placements) {
    // The sign is tested before the cast, since -1 as size_t would be a huge number.
    const bool known = placement.surface >= 0 && static_cast<size_t>(placement.surface) < meshes_.size();
    if (!known || !meshes_[static_cast<size_t>(placement.surface)] || !Finite(placement)) {
      flawed = true;
      continue;
    }
    const auto index = static_cast<size_t>(placement.surface);
    Platform::SceneObject& deck = scene.CreateObject(std::string(DeckPrefix) + surfaces[index].name, &parent);
    deck.SetLayer(DeckLayer);
    deck.SetPosition({placement.x, placement.y, placement.z});
    OriginalMapEffectsData::Placement turn;
    turn.yaw = placement.yaw;
    turn.pitch = placement.pitch;
    turn.roll = placement.roll;
    deck.SetRotation(OriginalMapEffectsData::Orientation(turn));
    auto& collider = deck.AddComponent<Platform::MeshCollider>(meshes_[index]);
    // The bounds are copied once, so they must be read after position and rotation are set;
    // otherwise the pre-filter would test the wrong area.
    decks_.push_back({Platform::Ref<Platform::MeshCollider>(&collider), collider.WorldBounds()});
  }
  if (flawed) {
    Platform::Log::Warning(fmt::format(
        "The bridge layout of {} has empty surfaces, unfinished triangles or placements of unknown surfaces; "
        "they were skipped",
        mapName));
  }
}

bool BridgeDecks::TryGetHeight(Vec3 point, float& height) const {
  // Minus infinity marks that nothing was hit, which lets decks at negative heights count. The
  // point's own y plays no part.
  float best = -std::numeric_limits<float>::infinity();
  for (const Deck& deck : decks_) {
    const Vec3 lo = deck.bounds.Min();
    const Vec3 hi = deck.bounds.Max();
    // Written as a negated range test so that a NaN coordinate fails it and skips the deck.
    if (!(point.x >= lo.x && point.x <= hi.x && point.z >= lo.z && point.z <= hi.z)) continue;
    Platform::MeshCollider* collider = deck.collider.Get();
    if (collider == nullptr) continue;
    // The ray starts 0.25 above the box and ends 0.25 below it. With centre 10 and extent 2 it
    // runs from 12.25 over 4.5 units down to 7.75, and a perfectly flat deck still gets a ray 0.5
    // long.
    const float top = deck.bounds.center.y + deck.bounds.extents.y + 0.25f;
    Platform::RaycastHit hit;
    if (collider->Raycast(Platform::Ray({point.x, top, point.z}, Vec3::Down()), hit,
                          2 * deck.bounds.extents.y + 0.5f) &&
        hit.point.y > best) {
      best = hit.point.y;
    }
  }
  // On a miss `height` keeps the caller's value.
  if (best == -std::numeric_limits<float>::infinity()) return false;
  height = best;
  return true;
}

void BridgeDecks::Dispose() {
  for (const Deck& deck : decks_) {
    // Colliders let go of their mesh before the list is cleared. Those already gone with their
    // object yield null and are passed over. Afterwards no deck is left, so height queries return
    // false.
    if (Platform::MeshCollider* collider = deck.collider.Get()) collider->SetSharedMesh({});
  }
  meshes_.clear();
  decks_.clear();
}

}  // namespace Kelvox::World
