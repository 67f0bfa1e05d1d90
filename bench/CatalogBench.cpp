// The game-data catalogs' hot paths: building the item catalog from a generated 10 MB catalog of 20,000
// records (2,000 of them ranges) against nlohmann-json's own parse of the same text into a document; Get of an
// exact record; the first resolution of a vnum in the last of the 2,000 ranges; a full Describe walk of a
// socketed weapon with seven attributes; and a repaint of the round map clipped by map edges, with the
// allocations it makes next to those of the platform's mesh writer alone.

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "content/GameText.h"
#include "content/OriginalItemInfo.h"
#include "content/OriginalMapSurface.h"
#include "content/PatchContent.h"
#include "platform/assets/Texture.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"
#include "platform/ui/Panel.h"
#include "support/AllocationCounter.h"
#include "support/ScratchFolder.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::Network::GameText;
using Kelvox::Network::ItemAttribute;
using Kelvox::Network::ItemDetails;
using Kelvox::Network::OriginalItemInfo;
using Kelvox::Network::OriginalMapSurface;
using Kelvox::Network::PatchContent;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kRecords = 20000;
constexpr int kRanges = 2000;
// Ranges are every tenth record, each 10,000 numbers wide from 10,000,000 on; the last reaches the int32 end,
// so the range benchmark always has a vnum it has not resolved yet.
constexpr int32_t kRangeBase = 10000000;
constexpr int32_t kRangeWidth = 10000;
constexpr int32_t kLastRangeStart = kRangeBase + (kRanges - 1) * kRangeWidth;
constexpr int32_t kWeapon = 19;
constexpr std::array<int32_t, 3> kStones{28440, 28441, 28442};

// The fastest of the repetitions: on a shared machine the least disturbed run is the one to compare.
double Fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }


const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-catalog-bench");
  return folder.Path();
}

json Record(int i) {
  const bool range = i % (kRecords / kRanges) == 0;
  const int index = i / (kRecords / kRanges);
  json record = {
      {"vnum", range ? kRangeBase + index * kRangeWidth : i + 100},
      {"gold", 1000 + i},
      {"refined", i + 101},
      {"sockets", 3},
      {"type", i % 3 == 0 ? "ITEM_WEAPON" : "ITEM_ARMOR"},
      {"subtype", i % 3 == 0 ? "WEAPON_SWORD" : "ARMOR_BODY"},
      {"anti", "ANTI_ASSASSIN|ANTI_JAJA|ANTI_GIVE"},
      {"flags", "ITEM_STACKABLE"},
      {"wear", "body"},
      {"description",
       fmt::format("Obiectul {} a fost făurit de meșterii din nord, în apele reci ale munților. "
                   "Nu se poate negocia.",
                   i)},
      {"summary", fmt::format("Armă de nivelul {}.", i % 120)},
      {"limits", {{{"type", "LEVEL"}, {"value", i % 120}}, {{"type", "REAL_TIME"}, {"value", 0}}}},
      {"applies", {{{"type", 1}, {"value", i % 50}}, {{"type", 7}, {"value", 12}}, {{"type", 0}, {"value", 0}}}},
      {"values", {i % 7, 10, 20, 30 + i % 11, 45 + i % 13, 2}},
  };
  if (range) {
    const bool last = index == kRanges - 1;
    record["end"] = last ? std::numeric_limits<int32_t>::max() : kRangeBase + (index + 1) * kRangeWidth - 1;
  }
  return record;
}

std::string CatalogText() {
  json items = json::array();
  for (int i = 0; i < kRecords; ++i) items.push_back(Record(i));
  items.push_back({{"vnum", kWeapon}, {"type", "ITEM_WEAPON"}, {"values", {0, 10, 14, 30, 44, 2}},
                   {"anti", "ANTI_SHAMAN|ANTI_MUDANG|ANTI_GIVE"}, {"description", "Sabie cu trei pietre."},
                   {"applies", {{{"type", 1}, {"value", 22}}, {{"type", 7}, {"value", 5}}}}});
  for (int32_t stone : kStones) {
    items.push_back({{"vnum", stone}, {"type", "ITEM_KELVO"}, {"applies", {{{"type", stone % 10 + 1}, {"value", 4}}}}});
  }
  json applies = json::array();
  for (int type = 1; type <= 90; ++type) {
    applies.push_back({{"id", type}, {"text", fmt::format("Bonus {} +%d%%", type)}});
  }
  return json{{"items", items}, {"applies", applies}}.dump();
}

// A runtime over a scratch folder whose built-in resources hold the generated item catalog.
struct CatalogRuntime {
  ManualClock clock;
  std::unique_ptr<Runtime> runtime;
  std::string text;

  CatalogRuntime() {
    const fs::path root = Scratch() / "catalog";
    const fs::path file = root / "resources" / "KelvoxItems" / "catalog.json";
    text = CatalogText();
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    RuntimeOptions options;
    options.dataFolder = root / "data";
    options.resourcesFolder = root / "resources";
    options.clock = &clock;
    runtime = std::make_unique<Runtime>(options);
    PatchContent::ResetForTests();
    GameText::ResetForTests();
    OriginalItemInfo::ResetForTests();
  }
  ~CatalogRuntime() {
    OriginalItemInfo::ResetForTests();
    GameText::ResetForTests();
    PatchContent::ResetForTests();
  }
};

void BuildItemCatalog(benchmark::State& state) {
  const CatalogRuntime catalog;
  for (auto _ : state) {
    OriginalItemInfo::ResetForTests();
    benchmark::DoNotOptimize(OriginalItemInfo::Instance().Get(kWeapon));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * catalog.text.size()));
  state.counters["megabytes"] = static_cast<double>(catalog.text.size()) / 1e6;
}
BENCHMARK(BuildItemCatalog)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", Fastest);

// The reference: nlohmann-json parsing the same text into a document.
void ParseCatalogDocument(benchmark::State& state) {
  const std::string text = CatalogText();
  for (auto _ : state) {
    json document = json::parse(text);
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ParseCatalogDocument)->Unit(benchmark::kMillisecond)->MinTime(2)->ComputeStatistics("min", Fastest);

// Every exact record in turn, none of them ranges.
void GetExactRecord(benchmark::State& state) {
  const CatalogRuntime catalog;
  OriginalItemInfo& info = OriginalItemInfo::Instance();
  std::vector<int32_t> vnums;
  for (int i = 0; i < kRecords; ++i) {
    if (i % (kRecords / kRanges) != 0) vnums.push_back(i + 100);
  }
  size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(info.Get(vnums[next]));
    next = next + 1 == vnums.size() ? 0 : next + 1;
  }
}
BENCHMARK(GetExactRecord);

// Each lookup is a vnum never asked before in the last range, so every one scans all 2,000 ranges.
void FirstRangeResolution(benchmark::State& state) {
  const CatalogRuntime catalog;
  OriginalItemInfo& info = OriginalItemInfo::Instance();
  int32_t next = kLastRangeStart + 1;
  for (auto _ : state) {
    const OriginalItemInfo::Facts* facts = info.Get(next++);
    if (facts == nullptr || facts->vnum != kLastRangeStart) {
      state.SkipWithError("the range did not resolve");
      return;
    }
  }
}
BENCHMARK(FirstRangeResolution)->Unit(benchmark::kMicrosecond);

void DescribeSocketedWeapon(benchmark::State& state) {
  const CatalogRuntime catalog;
  OriginalItemInfo& info = OriginalItemInfo::Instance();
  auto details = std::make_shared<ItemDetails>();
  details->Sockets = {kStones[0], kStones[1], kStones[2]};
  details->Attributes = {ItemAttribute{1, 5}, {2, 7}, {3, -4}, {4, 12}, {5, 3}, {6, 9}, {7, 11}};
  const std::vector<int64_t> points{0, 75};
  const auto names = [](int32_t vnum) { return fmt::format("Piatra {}", vnum); };
  const auto lines = info.Describe(kWeapon, details, names, points);
  size_t count = 0;
  for (auto _ : state) {
    count = 0;
    for (const OriginalItemInfo::Line& line : lines) {
      benchmark::DoNotOptimize(line.Text.data());
      ++count;
    }
  }
  state.counters["lines"] = static_cast<double>(count);
}
BENCHMARK(DescribeSocketedWeapon)->Unit(benchmark::kMicrosecond);

// The round minimap crossing the map's left and top edges, repainted the way the UI update does it.
void DrawClippedDisc(benchmark::State& state) {
  Panel panel;
  auto& surface = panel.Root().Add<OriginalMapSurface>();
  surface.SetLayout({0, 0, 200, 200});
  surface.Texture = AssetRef<Texture>(std::make_shared<Texture2D>(1024, 1024));
  surface.Extent = {1000, 1000};
  surface.Center = {40, 60};
  surface.PixelsPerMeter = 1.5f;
  surface.Circular = true;
  MeshCapture capture;
  MeshWriter writer(surface, capture);
  surface.Draw(writer);
  const size_t vertices = capture.draws.at(0).vertices.size();
  const uint64_t allocationsBefore = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    capture.draws.clear();
    surface.Draw(writer);
    benchmark::DoNotOptimize(capture.draws.data());
  }
  state.counters["vertices"] = static_cast<double>(vertices);
  // The capture's own copy of the vertex and index lists is the platform writer's (the engine's upload).
  state.counters["allocations/repaint"] = static_cast<double>(Kelvox::Bench::AllocationCount() - allocationsBefore) /
                                          static_cast<double>(state.iterations());
}
BENCHMARK(DrawClippedDisc)->Unit(benchmark::kMicrosecond);

// The reference: the platform writer alone copying a mesh of the same size into the capture, so that the
// repaint's allocations beyond these would be the surface's own.
void MeshWriterCopyAlone(benchmark::State& state) {
  Panel panel;
  auto& element = panel.Root().Add<Element>();
  const AssetRef<Texture> texture(std::make_shared<Texture2D>(1024, 1024));
  const std::vector<UiVertex> vertices(50);
  std::vector<uint16_t> indices;
  for (uint16_t j = 1; j + 1 < 50; ++j) indices.insert(indices.end(), {0, j, static_cast<uint16_t>(j + 1)});
  MeshCapture capture;
  MeshWriter writer(element, capture);
  writer.Allocate(vertices, indices, texture);
  const uint64_t allocationsBefore = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    capture.draws.clear();
    writer.Allocate(vertices, indices, texture);
    benchmark::DoNotOptimize(capture.draws.data());
  }
  state.counters["allocations/repaint"] = static_cast<double>(Kelvox::Bench::AllocationCount() - allocationsBefore) /
                                          static_cast<double>(state.iterations());
}
BENCHMARK(MeshWriterCopyAlone)->Unit(benchmark::kMicrosecond);

}  // namespace
