// The content service's hot paths, each next to the bare operation it is measured against: hashing a 256 MiB
// cached pack with progress against a raw OpenSSL EVP SHA-256 loop over the same file in the same blocks and
// against EVP_Digest over the same bytes in memory (apart, and in turns in one loop), text
// lookups in a 10,000-entry catalog against a plain unordered_map find with a prebuilt key plus a copy, a format
// with two N0 numbers, and a lookup of an asset already loaded from the core pack with a premium pack mounted.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "content/GameText.h"
#include "content/PatchContent.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/PackWriter.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/FileStream.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"
#include "support/AllocationCounter.h"
#include "support/CachedFile.h"
#include "support/ScratchFolder.h"
#include "support/ThreadClock.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::Network::GameText;
using Kelvox::Network::PatchContent;
namespace fs = std::filesystem;

constexpr size_t kPackBytes = size_t{256} << 20;
constexpr int kCatalogEntries = 10000;
// Every other lookup misses, as status lines built from server text do.
constexpr int kLookups = 2 * kCatalogEntries;

const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-content-bench");
  return folder.Path();
}

// A 256 MiB file of varied bytes in the page cache, with its digest.
const Kelvox::Bench::CachedFile& Pack() {
  static const Kelvox::Bench::CachedFile pack(Scratch() / "pack.bin", kPackBytes, PatchContent::HashBlockBytes,
                                              0x9e3779b97f4a7c15ull);
  return pack;
}

void ValidFileWithProgress(benchmark::State& state) {
  const Kelvox::Bench::CachedFile& pack = Pack();
  std::atomic<int64_t> hashed{0};
  const PatchContent::Progress progress = [&](int64_t bytes) { hashed.exchange(bytes); };
  for (auto _ : state) {
    if (!PatchContent::ValidFile(pack.path, pack.sha256, static_cast<int64_t>(kPackBytes), progress)) {
      state.SkipWithError("the pack did not verify");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(ValidFileWithProgress)->Unit(benchmark::kMillisecond)->MinTime(3);

// The reference: read(2) into one block buffer and EVP_DigestUpdate, nothing else.
void BareEvpSha256Loop(benchmark::State& state) {
  const Kelvox::Bench::CachedFile& pack = Pack();
  std::vector<uint8_t> block(PatchContent::HashBlockBytes);
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  for (auto _ : state) {
    const int file = ::open(pack.path.c_str(), O_RDONLY | O_CLOEXEC);
    EVP_DigestInit_ex2(context, EVP_sha256(), nullptr);
    for (;;) {
      const ssize_t got = ::read(file, block.data(), block.size());
      if (got <= 0) break;
      EVP_DigestUpdate(context, block.data(), static_cast<size_t>(got));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
    ::close(file);
  }
  EVP_MD_CTX_free(context);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(BareEvpSha256Loop)->Unit(benchmark::kMillisecond)->MinTime(3);

// The same bytes read into memory once: the limit hashing can reach, with no file in the way.
const std::vector<uint8_t>& PackBytes() {
  static const std::vector<uint8_t> bytes = [] {
    const std::unique_ptr<FileStream> file = FileStream::OpenRead(Pack().path);
    std::vector<uint8_t> all(static_cast<size_t>(file->Length()));
    file->ReadAt(0, all);
    return all;
  }();
  return bytes;
}

bool DigestInMemory(const std::vector<uint8_t>& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) == 1;
  benchmark::DoNotOptimize(digest);
  return ok;
}

void BareEvpDigestInMemory(benchmark::State& state) {
  const std::vector<uint8_t>& bytes = PackBytes();
  for (auto _ : state) {
    if (!DigestInMemory(bytes)) {
      state.SkipWithError("EVP_Digest failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(BareEvpDigestInMemory)->Unit(benchmark::kMillisecond)->MinTime(3);

// ValidFile with progress and the in-memory digest in turns within one loop, each timed in the thread's CPU time,
// so that a change of clock speed or a neighbour on the shared core touches both alike; "ratio" is ValidFile's
// speed as a fraction of the in-memory digest's, held against 0.95.
void ValidFileAgainstInMemoryDigest(benchmark::State& state) {
  const Kelvox::Bench::CachedFile& pack = Pack();
  const std::vector<uint8_t>& bytes = PackBytes();
  std::atomic<int64_t> hashed{0};
  const PatchContent::Progress progress = [&](int64_t done) { hashed.exchange(done); };
  std::chrono::nanoseconds file{};
  std::chrono::nanoseconds memory{};
  for (auto _ : state) {
    const auto start = Kelvox::Bench::ThreadCpuNow();
    const bool valid = PatchContent::ValidFile(pack.path, pack.sha256, static_cast<int64_t>(kPackBytes), progress);
    const auto middle = Kelvox::Bench::ThreadCpuNow();
    const bool digested = DigestInMemory(bytes);
    const auto end = Kelvox::Bench::ThreadCpuNow();
    if (!valid || !digested) {
      state.SkipWithError("the pack did not verify");
      return;
    }
    file += middle - start;
    memory += end - middle;
  }
  state.counters["valid_file_ms"] = std::chrono::duration<double, std::milli>(file).count() / state.iterations();
  state.counters["in_memory_ms"] = std::chrono::duration<double, std::milli>(memory).count() / state.iterations();
  state.counters["ratio"] = static_cast<double>(memory.count()) / static_cast<double>(file.count());
}
BENCHMARK(ValidFileAgainstInMemoryDigest)->Unit(benchmark::kMillisecond)->MinTime(5);

std::string Source(int i) { return fmt::format("Mesajul de stare numărul {} al jocului", i); }
std::string Translation(int i) { return fmt::format("Status message number {} of the game", i); }

// The sources looked up: entry i, then a text no catalog holds.
std::vector<std::string> LookedUp() {
  std::vector<std::string> sources;
  sources.reserve(kLookups);
  for (int i = 0; i < kCatalogEntries; ++i) {
    sources.push_back(Source(i));
    sources.push_back(fmt::format("Text fără traducere {}", i));
  }
  return sources;
}

// A runtime over a scratch folder whose built-in resources hold the 10,000-entry English catalog.
struct TextRuntime {
  ManualClock clock;
  std::unique_ptr<Runtime> runtime;

  TextRuntime() {
    const fs::path root = Scratch() / "text";
    const fs::path catalog = root / "resources" / "KelvoxLocalization" / "en" / "bench.json";
    if (!fs::exists(catalog)) {
      nlohmann::json entries = nlohmann::json::array();
      for (int i = 0; i < kCatalogEntries; ++i) {
        entries.push_back({{"key", std::string(GameText::TextPrefix) + Source(i)}, {"text", Translation(i)}});
      }
      fs::create_directories(catalog.parent_path());
      std::ofstream(catalog) << nlohmann::json{{"entries", entries}}.dump();
    }
    RuntimeOptions options;
    options.dataFolder = root / "data";
    options.resourcesFolder = root / "resources";
    options.clock = &clock;
    runtime = std::make_unique<Runtime>(options);
    GameText::ResetForTests();
  }
  ~TextRuntime() { GameText::ResetForTests(); }
};

void GameTextLookup(benchmark::State& state) {
  const TextRuntime text;
  const std::vector<std::string> sources = LookedUp();
  benchmark::DoNotOptimize(GameText::T(sources[0]));  // reads the catalog
  size_t next = 0;
  const uint64_t allocationsBefore = Kelvox::Bench::AllocationCount();
  for (auto _ : state) {
    std::string shown = GameText::T(sources[next]);
    benchmark::DoNotOptimize(shown);
    next = next + 1 == sources.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
  // Both the translations and the sources are longer than the small-string buffer: one allocation is the copy.
  state.counters["allocations/lookup"] = static_cast<double>(Kelvox::Bench::AllocationCount() - allocationsBefore) /
                                         static_cast<double>(state.iterations());
}
BENCHMARK(GameTextLookup);

// The reference: a find with the "text." key built beforehand, then a copy of the text (or of the source).
void BareMapLookup(benchmark::State& state) {
  std::unordered_map<std::string, std::string> catalog;
  for (int i = 0; i < kCatalogEntries; ++i) catalog.emplace(std::string(GameText::TextPrefix) + Source(i), Translation(i));
  const std::vector<std::string> sources = LookedUp();
  std::vector<std::string> keys;
  for (const std::string& source : sources) keys.push_back(std::string(GameText::TextPrefix) + source);
  size_t next = 0;
  for (auto _ : state) {
    const auto found = catalog.find(keys[next]);
    std::string shown = found != catalog.end() ? found->second : sources[next];
    benchmark::DoNotOptimize(shown);
    next = next + 1 == keys.size() ? 0 : next + 1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BareMapLookup);

void GameTextFormatTwoN0(benchmark::State& state) {
  const TextRuntime text;
  int64_t value = 1234567;
  for (auto _ : state) {
    std::string shown = GameText::F("{0:N0} / {1:N0} MB", value, 480000000);
    benchmark::DoNotOptimize(shown);
    ++value;
  }
}
BENCHMARK(GameTextFormatTwoN0)->Unit(benchmark::kNanosecond);

// Core and world adopted, a premium pack mounted from a stream; the asset asked for is in the core pack only.
void LoadLoadedCoreAsset(benchmark::State& state) {
  const fs::path root = Scratch() / "load";
  fs::create_directories(root);
  const auto write = [&](const char* file, const auto& fill) {
    PackWriter writer;
    fill(writer);
    writer.Write(root / file);
    return root / file;
  };
  const fs::path corePath = write("core.pack", [](PackWriter& w) {
    for (int i = 0; i < 2000; ++i) w.AddText(fmt::format("KelvoxItems/icon_{}", i), "icon");
  });
  const fs::path worldPath = write("world.pack", [](PackWriter& w) { w.AddScene("Scenes/kelvox_map_a1.scene", "map"); });
  const fs::path premiumPath = write("premium.pack", [](PackWriter& w) {
    for (int i = 0; i < 200; ++i) w.AddText(fmt::format("KelvoxPremium/mount_{}", i), "mount");
  });

  ManualClock clock;
  RuntimeOptions options;
  options.dataFolder = root / "data";
  options.resourcesFolder = root / "resources";
  options.clock = &clock;
  Runtime runtime(options);
  auto& packs = runtime.Get<AssetPacks>();
  auto core = packs.MountFileAsync(corePath);
  auto world = packs.MountFileAsync(worldPath);
  runtime.Step(0);
  PatchContent::CheckedContent content;
  content.origin = "https://patch.kelvox.test/api/patch/android/v2/";
  content.core = core->Pack();
  content.world = world->Pack();
  PatchContent::Adopt(content);
  auto premium = PatchContent::StartPremiumMount(FileStream::OpenRead(premiumPath));
  runtime.Step(0);
  PatchContent::FinishPremiumMount(premium);

  const std::string name = "KelvoxItems/icon_1234";
  if (!PatchContent::Load<TextAsset>(name)) state.SkipWithError("the core asset did not load");
  for (auto _ : state) {
    auto asset = PatchContent::Load<TextAsset>(name);
    benchmark::DoNotOptimize(asset);
  }
  PatchContent::ResetForTests();
}
BENCHMARK(LoadLoadedCoreAsset)->Unit(benchmark::kNanosecond);

}  // namespace
