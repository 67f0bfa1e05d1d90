// World travel's catalog lookups over 1,000 rows, as world entry and the roster's playability check make them:
// the point search in its worst case (every row holds the point, areas shrinking towards the end, one name
// excluded) and the search by the server's map name, whose row comes last. The catalog is read once, before
// timing; each lookup copies the row it returns.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Signal.h"
#include "protocol/OnlineWorldTravel.h"
#include "protocol/TravelContentSource.h"

namespace Kelvox::Bench {
namespace {

using Network::OnlineWorldTravel;

constexpr int Rows = 1000;

// Only the main catalog text, held in memory.
class CatalogOnly final : public Network::TravelContentSource {
 public:
  explicit CatalogOnly(std::string catalog) : catalog_(std::move(catalog)) {}
  std::optional<std::string> Text(std::string_view name) override {
    if (name == OnlineWorldTravel::MainCatalog) return catalog_;
    return std::nullopt;
  }
  bool PatchingEnabled() override { return false; }
  bool WorldPackHoldsScene(std::string_view) override { return false; }
  Platform::Subscription ContentChanged(std::function<void()> subscriber) override {
    return changed_.Connect(std::move(subscriber));
  }

 private:
  std::string catalog_;
  Platform::Signal<> changed_;
};

std::string NestedCatalog() {
  nlohmann::json maps = nlohmann::json::array();
  for (int row = 0; row < Rows; ++row) {
    const int inset = row * 100;
    maps.push_back({{"name", fmt::format("kelvox_map_{:04}", row)},
                    {"collision", fmt::format("KelvoxWorlds/attr_{:04}", row)},
                    {"x", inset},
                    {"y", inset},
                    {"width", 1000000 - 2 * inset},
                    {"height", 1000000 - 2 * inset}});
  }
  return nlohmann::json{{"maps", maps}}.dump();
}

class TravelCatalog {
 public:
  TravelCatalog()
      : registration_(Network::TravelContentSource::Register(std::make_shared<CatalogOnly>(NestedCatalog()))) {
    OnlineWorldTravel::ResetForTests();
    if (OnlineWorldTravel::LoadMaps()->size() != Rows) throw std::runtime_error("the bench catalog did not load");
  }
  ~TravelCatalog() { OnlineWorldTravel::ResetForTests(); }
  TravelCatalog(const TravelCatalog&) = delete;
  TravelCatalog& operator=(const TravelCatalog&) = delete;

 private:
  Platform::Subscription registration_;
};

void FindByPointOverThousandRows(benchmark::State& state) {
  const TravelCatalog catalog;
  const Platform::Vec2Int centre{500000, 500000};
  for (auto _ : state) {
    auto found = OnlineWorldTravel::Find(centre, "kelvox_map_0999");
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(FindByPointOverThousandRows)->Unit(benchmark::kMicrosecond);

void FindByMapNameOverThousandRows(benchmark::State& state) {
  const TravelCatalog catalog;
  Network::Position position;
  position.MapIndex = 41;
  position.MapName = "KELVOX_MAP_0999";
  position.X = 500000;
  position.Y = 500000;
  for (auto _ : state) {
    auto found = OnlineWorldTravel::Find(position);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}
BENCHMARK(FindByMapNameOverThousandRows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Kelvox::Bench
