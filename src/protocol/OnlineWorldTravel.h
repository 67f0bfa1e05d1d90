#pragma once
// Moving a live session from one map scene to another. The map catalog says which scene holds a server
// position (read from the content's catalog texts, kept until the content changes); Begin creates the carrier,
// an object kept across scene loads that loads the destination, waits up to 15 s of real time for the first
// component of the new scene that adopts world sessions, and hands it the session. A carrier that goes while it
// still holds the session stops it. Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Vec2Int.h"
#include "platform/scene/Component.h"
#include "platform/scene/Routine.h"
#include "protocol/OnlineSession.h"
#include "protocol/Position.h"

namespace Kelvox::Network {

class OnlineWorldTravel : public Platform::Component {
 public:
  static constexpr std::string_view CarrierName = "Online world transfer";
  static constexpr std::string_view MainCatalog = "KelvoxWorlds/catalog";
  static constexpr std::string_view CatalogFolder = "KelvoxWorlds/";
  // Appended after the main list, in this order, each when present.
  static constexpr std::array<std::string_view, 3> ExtraCatalogs = {"monkey_dungeons", "dungeon_routes",
                                                                    "additional_maps"};
  static constexpr double PanelWaitSeconds = 15;
  static constexpr std::string_view TransferOkTag = "WORLD_TRANSFER_OK";
  static constexpr std::string_view TransferFailedTag = "WORLD_TRANSFER_FAILED";

  // One catalog row: the scene name, its collision asset and the map's rectangle in server units.
  struct MapEntry {
    std::string name{};
    std::string collision{};
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    // x ≤ point.x < x + width and y ≤ point.y < y + height, the sums in 64 bits.
    bool Contains(Platform::Vec2Int point) const;
    int64_t Area() const { return int64_t{width} * int64_t{height}; }
    bool operator==(const MapEntry&) const = default;
  };

  // The root of a catalog text.
  struct Catalog {
    std::vector<MapEntry> maps{};
  };

  // The catalog: the main list, then the extras, each text that is missing or unreadable left out (an
  // unreadable one with a warning naming it), rows without a name or with a field of the wrong kind skipped
  // (one warning per text). Read on first use and again after a content change; empty without a source.
  static std::shared_ptr<const std::vector<MapEntry>> LoadMaps();
  // Among the maps not named `except` (empty excludes nothing) whose rectangle holds the point, the one of the
  // smallest area; the earlier row on equal areas. None when no map holds it.
  static std::optional<MapEntry> Find(Platform::Vec2Int point, std::string_view except = {});
  // Map index 0: the point search. Otherwise the first row, in catalog order, named (ignoring case) as the
  // server's map name or its alias, that holds the point; never the point search.
  static std::optional<MapEntry> Find(const Position& position);
  // The scene a server map name stands for: its alias (the name lower-cased) when it has one, else the name.
  static std::string_view SceneNameFor(std::string_view mapName);

  // Starts carrying `session` to the destination's scene and takes it (it is null afterwards). False, with the
  // session left where it is and nothing created, for no destination, no session, or a scene that cannot be
  // loaded: with patching on one the world pack does not hold, else one the build does not hold; a name that is
  // not a plain scene name (a path, say) is never loadable.
  static bool Begin(std::shared_ptr<OnlineSession>& session, const Position& point, std::string name,
                    int32_t level, std::string social, const std::optional<MapEntry>& destination);

  // Tests only: forget the cached catalog.
  static void ResetForTests();

  // The carrier's cargo, while it has it.
  bool HoldsSession() const { return static_cast<bool>(connection_); }

 protected:
  void OnDestroy() override;

 private:
  static bool CanLoad(std::string_view scene);
  Platform::Routine Transfer(std::string scene);
  void Fail(std::string_view scene);

  std::shared_ptr<OnlineSession> connection_;
  Position position_{};
  std::string selectedName_{};
  std::string identity_{};
  int32_t selectedLevel_ = 0;
};

}  // namespace Kelvox::Network
