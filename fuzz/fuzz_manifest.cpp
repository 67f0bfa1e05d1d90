// Fuzzes the signed patch manifest reader, with raw bodies and with payloads signed by a key made at start-up
// that the harness's one runtime trusts.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "ManifestFuzz.h"
#include "platform/core/Log.h"
#include "platform/core/MonotonicClock.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/scene/Runtime.h"

namespace {

namespace fs = std::filesystem;
using namespace Kelvox;

constexpr int KeyBits = 2048;

fs::path NewFolder() {
  for (;;) {
    uint64_t tag = 0;
    Platform::SecureRandom::Fill({reinterpret_cast<uint8_t*>(&tag), sizeof tag});
    const fs::path folder = fs::temp_directory_path() / fmt::format("kelvox-fuzz-manifest-{:016x}", tag);
    if (fs::create_directory(folder)) return folder;
  }
}

// A desktop runtime over a temporary folder whose built-in resources trust the harness's key.
class ManifestHarness {
 public:
  ManifestHarness() : key_(PatchServer::SigningKey::Generate(KeyBits)), folder_(NewFolder()) {
    Platform::Log::SetEchoToStderr(false);
    fs::create_directories(folder_ / "resources");
    std::ofstream(folder_ / "resources" / (std::string(Network::PatchContent::TrustResource) + ".json"))
        << key_.TrustJson();
    Platform::RuntimeOptions options;
    options.dataFolder = folder_ / "data";
    options.resourcesFolder = folder_ / "resources";
    options.clock = &clock_;
    runtime_ = std::make_unique<Platform::Runtime>(std::move(options));
  }
  ~ManifestHarness() {
    runtime_.reset();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  ManifestHarness(const ManifestHarness&) = delete;
  ManifestHarness& operator=(const ManifestHarness&) = delete;

  const PatchServer::SigningKey& Key() const { return key_; }

 private:
  PatchServer::SigningKey key_;
  fs::path folder_;
  Platform::ManualClock clock_;
  std::unique_ptr<Platform::Runtime> runtime_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ManifestHarness harness;
  if (const std::optional<std::string> failure = Fuzz::CheckManifestInput({data, size}, harness.Key())) {
    std::fprintf(stderr, "manifest reader broke its contract: %s\n", failure->c_str());
    std::abort();
  }
  return 0;
}
