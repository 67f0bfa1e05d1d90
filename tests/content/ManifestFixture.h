#pragma once
// Patch tests against a real patch server: a signing key for the suite whose public half is the runtime's
// "TamskoPatchTrust", a loopback HTTPS server with a CA of its own that the client trusts through the platform
// options, the Android profile with the headless download service, packs and manifests published on the server,
// and a recorder of the four callbacks a patch screen would receive.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/AndroidClientUpdate.h"
#include "content/ContentFixture.h"
#include "content/PatchPublishing.h"
#include "content/PatchContent.h"
#include "patchserver/CertificateAuthority.h"
#include "patchserver/LoopbackAddress.h"
#include "patchserver/LoopbackPatchServer.h"
#include "patchserver/PatchManifest.h"
#include "patchserver/PatchServer.h"
#include "patchserver/SigningKey.h"
#include "platform/android/AndroidBridge.h"
#include "platform/android/HeadlessDownloadManager.h"
#include "platform/assets/PackWriter.h"
#include "platform/crypto/Sha256.h"
#include "platform/http/HttpClient.h"
#include "platform/prefs/Preferences.h"
#include "platform/scene/Probe.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "support/TestPaths.h"

namespace Kelvox::Network::Testing {

// What a patch screen would have been told.
struct ScreenRecord {
  std::vector<std::string> statuses{};
  std::vector<std::optional<std::string>> dones{};
  std::vector<bool> backgrounds{};
  std::vector<float> progress{};

  PatchCallbacks::Report Report() {
    return [this](std::string text) { statuses.push_back(std::move(text)); };
  }
  PatchCallbacks::Done Done() {
    return [this](std::optional<std::string> failure) { dones.push_back(std::move(failure)); };
  }
  PatchCallbacks::Background Background() {
    return [this](bool offered) { backgrounds.push_back(offered); };
  }
  PatchCallbacks::Progress Progress() {
    return [this](float value) { progress.push_back(value); };
  }
};

// A second patch host beside the fixture's: another loopback address with the same port and CA, so one set of
// client options reaches both.
class SecondPatchHost {
 public:
  explicit SecondPatchHost(const PatchServer::LoopbackPatchServer& first)
      : address_(PatchServer::LoopbackAddress::Claim()), root_(folder_.Path() / "root") {
    std::filesystem::create_directories(root_ / PatchServer::PatchServer::kPublicFolder);
    const auto certificate = first.Authority().SignServerCertificate({address_.Ip()});
    PatchServer::CertificateAuthority::WriteFile(folder_.Path() / "server.pem", certificate.certificatePem, false);
    PatchServer::CertificateAuthority::WriteFile(folder_.Path() / "server.key", certificate.privateKeyPem, true);
    server_ = std::make_unique<PatchServer::PatchServer>(PatchServer::PatchServerOptions{
        address_.Ip(), first.Port(), folder_.Path() / "server.pem", folder_.Path() / "server.key", root_, {}});
  }
  const std::string& Ip() const { return address_.Ip(); }
  PatchServer::PatchServer& Server() { return *server_; }
  const std::filesystem::path& Root() const { return root_; }

 private:
  PatchServer::LoopbackAddress address_;
  Kelvox::Testing::TemporaryFolder folder_;
  std::filesystem::path root_;
  std::unique_ptr<PatchServer::PatchServer> server_;
};

class ManifestFixture : public ContentFixture {
 public:
  static constexpr std::string_view kPackage = "ro.tamsko.kelvox";

  static Platform::AndroidProfile Profile(int64_t installed = 41, int sdk = 34, bool canInstall = true) {
    return Platform::AndroidProfile{std::string(kPackage), installed, sdk, canInstall};
  }

 protected:
  static constexpr std::chrono::seconds kWallLimit = PatchTransfers::WallLimit;

  explicit ManifestFixture(PatchServer::LoopbackPatchServerOptions server = {})
      : server_(std::make_unique<PatchServer::LoopbackPatchServer>(std::move(server))) {
    AndroidClientUpdate::ResetForTests();
  }
  // The mounted packs go while their runtime is there, and the client before the server, whose shutdown a
  // kept-alive connection would hold.
  ~ManifestFixture() override {
    PatchContent::ResetForTests();
    AndroidClientUpdate::ResetForTests();
    runtime_.reset();
  }

  // A runtime in the Android profile (or the desktop one) that trusts the fixture's server and the suite's key.
  Platform::Runtime& StartClient(Platform::AndroidProfile profile = Profile(), bool android = true) {
    WriteResource("TamskoPatchTrust.json", ManifestSigner::Key().TrustJson());
    Platform::RuntimeOptions options = Options();
    options.arguments = server_->ClientArguments();
    if (android) options.arguments.push_back("-kelvo-platform=android");
    options.android = std::move(profile);
    Platform::Runtime& runtime = Start(std::move(options));
    // Kept across loads: the first frame swaps in build scene 0, and a routine owner must outlive that.
    Platform::SceneObject& patcher = Get<Platform::SceneManager>().CreateObject("patcher");
    patcher.KeepAcrossLoads();
    owner_ = &patcher.AddComponent<Platform::Testing::Probe>(journal_, "patcher");
    return runtime;
  }
  // A new runtime over the same data folder: the app started again.
  Platform::Runtime& RestartClient(Platform::AndroidProfile profile = Profile()) {
    PatchContent::ResetForTests();
    AndroidClientUpdate::ResetForTests();
    runtime_.reset();
    return StartClient(std::move(profile));
  }
  Platform::RoutineId Run(Platform::Routine routine) { return owner_->StartRoutine(std::move(routine)); }

  std::string Host() const { return server_->Ip(); }
  std::string Address() const { return server_->ApiUrl(); }
  PatchServer::PatchServer& Server() { return server_->Server(); }
  Platform::Preferences& Prefs() { return Get<Platform::Preferences>(); }
  std::filesystem::path Cache() const { return DataFolder() / PatchContent::CacheFolder; }
  std::filesystem::path CachePath(const PatchContent::Pack& pack) const {
    return Cache() / (pack.sha256 + std::string(PatchContent::PackExtension));
  }

  static std::string HashOf(std::span<const uint8_t> bytes) { return PatchPublishing::HashOf(bytes); }
  static std::string FileOf(const PatchContent::Pack& pack) { return PatchPublishing::FileOf(pack); }

  // A pack built with the pack writer and published as public/<sha256>.pack; `padding` bytes of text make it
  // larger.
  PatchContent::Pack PublishPack(const std::function<void(Platform::PackWriter&)>& fill, size_t padding = 0,
                                 PatchServer::PatchServer* on = nullptr) {
    return PatchPublishing::Pack(RootOf(on), fill, padding);
  }
  PatchContent::Pack PublishCore(std::string_view marker = "core", size_t padding = 0,
                                 PatchServer::PatchServer* on = nullptr) {
    return PatchPublishing::Core(RootOf(on), marker, padding);
  }
  PatchContent::Pack PublishWorld(std::string_view marker = "world", size_t padding = 0,
                                  PatchServer::PatchServer* on = nullptr) {
    return PatchPublishing::World(RootOf(on), marker, padding);
  }
  // A pack built with the pack writer, encrypted and published as the publisher does it: premium/<sha256>.pack,
  // its key in the server's private folder.
  PatchContent::Pack PublishPremium(const std::function<void(Platform::PackWriter&)>& fill) {
    Platform::PackWriter writer;
    fill(writer);
    const PatchServer::PackRecord record = server_->PublishPremium(writer.Build());
    return PatchContent::Pack{record.sha256, record.bytes, record.plainBytes};
  }
  static void WriteBytes(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
    PatchPublishing::WriteBytes(file, bytes);
  }

  // A manifest of these packs (a premium record that fits the size rule), signed and published.
  static PatchServer::PatchManifest ManifestOf(const PatchContent::Pack& core, const PatchContent::Pack& world,
                                               int64_t revision = 1) {
    return PatchPublishing::ManifestOf(core, world, revision);
  }
  void PublishManifest(const PatchServer::PatchManifest& manifest, PatchServer::PatchServer* on = nullptr) {
    PatchPublishing::Manifest(RootOf(on), manifest);
  }

  // Mounted content as a check of the fixture's host would leave it, for the periodic check.
  void AdoptAs(const PatchServer::PatchManifest& published) {
    auto content =
        Checked(MountPack("adopted-core.pack", [](Platform::PackWriter& w) { w.AddText("a", "b"); }),
                MountPack("adopted-world.pack", [](Platform::PackWriter& w) { w.AddText("c", "d"); }), Host());
    content.manifest.revision = published.revision;
    content.manifest.minClient = published.minClient;
    content.manifest.core = {published.core.sha256, published.core.bytes, published.core.plainBytes};
    content.manifest.world = {published.world.sha256, published.world.bytes, published.world.plainBytes};
    content.manifest.premium = {published.premium.sha256, published.premium.bytes, published.premium.plainBytes};
    PatchContent::Adopt(std::move(content));
  }

  Platform::HeadlessDownloadManager* Downloads() { return PatchTransfers(*runtime_).Downloads(); }
  // Every job the service knows (its ids start at 1 and are never reused).
  std::vector<Platform::DownloadRow> Jobs() { return PatchTransfers(*runtime_).Jobs(); }
  std::vector<std::string> DownloadKeys() {
    std::vector<std::string> keys;
    for (const auto& entry : std::filesystem::directory_iterator(Cache())) {
      const std::string key = "Tamsko.Download." + entry.path().filename().string();
      if (Prefs().HasKey(key)) keys.push_back(key);
    }
    return keys;
  }

  // Frames until `done` holds, while the client's transfers run (see PatchTransfers::Drive).
  bool Drive(const std::function<bool()>& done) { return PatchTransfers(*runtime_).Drive(done); }
  bool DriveUntilDone(const ScreenRecord& screen) {
    return Drive([&] { return !screen.dones.empty(); });
  }

  std::unique_ptr<PatchServer::LoopbackPatchServer> server_;
  Platform::Testing::Probe* owner_ = nullptr;

 private:
  const std::filesystem::path& RootOf(PatchServer::PatchServer* on) const {
    return on != nullptr ? on->Root() : server_->Root();
  }
};

}  // namespace Kelvox::Network::Testing
