// Fuzzes the signed patch manifest reader, with raw bodies and with payloads signed by a key made at start-up
// that the harness's one runtime trusts.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "ManifestFuzz.h"
#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/scene/Runtime.h"

namespace {

namespace fs = std::filesystem;
using namespace Kelvox;

constexpr int KeyBits = 2048;

// A desktop runtime over a temporary folder whose built-in resources trust the harness's key.
class ManifestHarness {
 public:
  ManifestHarness() : key_(PatchServer::SigningKey::Generate(KeyBits)), folder_("kelvox-fuzz-manifest") {
    Platform::Log::SetEchoToStderr(false);
    fs::create_directories(folder_.Path() / "resources");
    std::ofstream(folder_.Path() / "resources" / (std::string(Network::PatchContent::TrustResource) + ".json"))
        << key_.TrustJson();
    Platform::RuntimeOptions options;
    options.dataFolder = folder_.Path() / "data";
    options.resourcesFolder = folder_.Path() / "resources";
    options.clock = &clock_;
    runtime_ = std::make_unique<Platform::Runtime>(std::move(options));
  }
  ManifestHarness(const ManifestHarness&) = delete;
  ManifestHarness& operator=(const ManifestHarness&) = delete;

  const PatchServer::SigningKey& Key() const { return key_; }

 private:
  PatchServer::SigningKey key_;
  Fuzz::ScratchFolder folder_;
  Platform::ManualClock clock_;
  std::unique_ptr<Platform::Runtime> runtime_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManifestHarness harness;
  return Fuzz::AbortOnFailure(Fuzz::CheckManifestInput({data, size}, harness.Key()),
                              "manifest reader broke its contract");
}
