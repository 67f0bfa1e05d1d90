#pragma once
// What patch tests publish on a loopback patch server and how they wait for the client's transfers: the suite's
// signing key (whose public half a client trusts as "TamskoPatchTrust"), packs and signed manifests written into a
// server's published folder, and frames stepped while the client's HTTPS requests and downloads run on real
// sockets.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "content/PatchContent.h"
#include "patchserver/PatchManifest.h"
#include "patchserver/PatchServer.h"
#include "patchserver/SigningKey.h"
#include "platform/android/AndroidBridge.h"
#include "platform/android/HeadlessDownloadManager.h"
#include "platform/assets/PackWriter.h"
#include "platform/crypto/Sha256.h"
#include "platform/http/HttpClient.h"
#include "platform/scene/Runtime.h"

namespace Kelvox::Network::Testing {

// The suite's signing key; RSA key generation is the slow part, so it is made once.
class ManifestSigner {
 public:
  static const PatchServer::SigningKey& Key() {
    static const PatchServer::SigningKey key = PatchServer::SigningKey::Generate(2048);
    return key;
  }
  static std::string Sign(std::string_view payload) { return PatchServer::ManifestEnvelope::Sign(payload, Key()); }

  // A payload that passes every rule, as the publisher writes it.
  static nlohmann::json ValidPayload() {
    return {{"format", 2},
            {"minClient", 2},
            {"revision", 5},
            {"core", {{"sha256", std::string(64, '1')}, {"bytes", 100}, {"plainBytes", 100}}},
            {"world", {{"sha256", std::string(64, '2')}, {"bytes", 200}, {"plainBytes", 200}}},
            {"premium", {{"sha256", std::string(64, '3')}, {"bytes", 48}, {"plainBytes", 16}}}};
  }
};

// Files in a patch server's published folder.
class PatchPublishing {
 public:
  using Fill = std::function<void(Platform::PackWriter&)>;

  static std::string HashOf(std::span<const uint8_t> bytes) { return Platform::HexLower(Platform::Sha256::Of(bytes)); }
  static std::string FileOf(const PatchContent::Pack& pack) {
    return pack.sha256 + std::string(PatchContent::PackExtension);
  }
  static void WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // A pack built with the pack writer and published as public/<sha256>.pack below `root`; `padding` bytes of
  // text make it larger.
  static PatchContent::Pack Pack(const std::filesystem::path& root, const Fill& fill, size_t padding = 0) {
    Platform::PackWriter writer;
    fill(writer);
    if (padding > 0) writer.AddText("Padding/blob", std::string(padding, 'p'));
    const std::vector<uint8_t> bytes = writer.Build();
    const PatchContent::Pack pack{HashOf(bytes), static_cast<int64_t>(bytes.size()),
                                  static_cast<int64_t>(bytes.size())};
    WriteBytes(root / "public" / FileOf(pack), bytes);
    return pack;
  }
  // A core pack this client accepts (it holds the premium shop's catalog).
  static PatchContent::Pack Core(const std::filesystem::path& root, std::string_view marker = "core",
                                 size_t padding = 0) {
    return Pack(
        root,
        [&](Platform::PackWriter& w) {
          w.AddText(std::string(PatchContent::CoreCatalog), "{}");
          w.AddText("Core/marker", marker);
        },
        padding);
  }
  // A world pack this client accepts (it holds the first map).
  static PatchContent::Pack World(const std::filesystem::path& root, std::string_view marker = "world",
                                  size_t padding = 0) {
    return Pack(
        root,
        [&](Platform::PackWriter& w) {
          w.AddScene("Scenes/Maps/kelvox_map_a1.scene", "map");
          w.AddText("World/marker", marker);
        },
        padding);
  }

  // A manifest of these packs (a premium record that fits the size rule).
  static PatchServer::PatchManifest ManifestOf(const PatchContent::Pack& core, const PatchContent::Pack& world,
                                               int64_t revision = 1) {
    PatchServer::PatchManifest manifest;
    manifest.revision = revision;
    manifest.core = {core.sha256, core.bytes, core.plainBytes};
    manifest.world = {world.sha256, world.bytes, world.plainBytes};
    manifest.premium = {std::string(PatchContent::HashLength, 'e'), 48, 20};
    return manifest;
  }
  // Signs the manifest and publishes it below `root`.
  static void Manifest(const std::filesystem::path& root, const PatchServer::PatchManifest& manifest) {
    const std::string envelope = ManifestSigner::Sign(manifest.PayloadJson());
    WriteBytes(root / PatchServer::PatchServer::kManifest,
               {reinterpret_cast<const uint8_t*>(envelope.data()), envelope.size()});
  }
};

// The client's transfers as a test waits for them.
class PatchTransfers {
 public:
  static constexpr std::chrono::seconds WallLimit{30};

  explicit PatchTransfers(Platform::Runtime& runtime) : runtime_(runtime) {}

  Platform::HeadlessDownloadManager* Downloads() {
    auto& bridge = runtime_.Get<Platform::AndroidBridge>();
    if (!bridge.Available()) return nullptr;
    return dynamic_cast<Platform::HeadlessDownloadManager*>(&bridge.Downloads());
  }
  // Every job the service knows (its ids start at 1 and are never reused).
  std::vector<Platform::DownloadRow> Jobs() {
    std::vector<Platform::DownloadRow> rows;
    if (Platform::HeadlessDownloadManager* service = Downloads()) {
      for (int64_t id = 1; id <= kJobsLooked; ++id) {
        if (auto row = service->Query(id)) rows.push_back(*row);
      }
    }
    return rows;
  }

  // Frames until `done` holds: of dt 0 while an HTTPS request is in flight (its time-out reads the same clock),
  // else of half a second, the download poll interval, each taken once a running download has moved on, so the
  // manual clock never runs ahead of transfers on real sockets. Not while the server holds a running download:
  // every frame would wait out the wall limit for it to move on (step with RunUntil instead).
  bool Drive(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + WallLimit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (runtime_.Get<Platform::HttpClient>().ActiveTransfers() > 0) {
        runtime_.Step(0);
        std::this_thread::yield();
        continue;
      }
      const std::optional<Platform::DownloadRow> moving = RunningJob();
      runtime_.Step(kPollSeconds);
      if (moving) WaitForChange(*moving);
    }
    return true;
  }

 private:
  static constexpr int64_t kJobsLooked = 64;
  static constexpr double kPollSeconds = 0.5;

  std::optional<Platform::DownloadRow> RunningJob() {
    for (const Platform::DownloadRow& row : Jobs()) {
      if (row.status == Platform::DownloadStatus::kPending || row.status == Platform::DownloadStatus::kRunning) {
        return row;
      }
    }
    return std::nullopt;
  }
  void WaitForChange(const Platform::DownloadRow& seen) {
    Downloads()->WaitUntil(
        seen.id,
        [&](const std::optional<Platform::DownloadRow>& row) {
          return !row || row->status != seen.status || row->bytesSoFar != seen.bytesSoFar;
        },
        WallLimit);
  }

  Platform::Runtime& runtime_;
};

}  // namespace Kelvox::Network::Testing
