// The signed manifest and the pack verification, each next to the bare operation it is measured against: the
// whole VerifyManifest of a typical manifest against one EVP_DigestVerify of the same payload with a key built
// beforehand, a manifest as large as the cap allows, and the verification pass of GetPacks (a worker task watched
// frame by frame) over a cached 256 MiB pack against ValidFile alone on the same file.

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "content/PatchContent.h"
#include "platform/scene/Component.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/SceneManager.h"
#include "platform/scene/SceneObject.h"
#include "platform/text/Base64.h"
#include "support/CachedFile.h"
#include "support/ScratchFolder.h"

namespace {

using namespace Kelvox::Platform;
using Kelvox::Network::PatchContent;
namespace fs = std::filesystem;

constexpr int kKeyBits = 3072;
constexpr size_t kPackBytes = size_t{256} << 20;
constexpr size_t kMaxBody = 65536;

const fs::path& Scratch() {
  static const Kelvox::Bench::ScratchFolder folder("kelvox-manifest-bench");
  return folder.Path();
}

// The signing key of the bench, the size of the deployed one.
EVP_PKEY* Key() {
  static EVP_PKEY* const key = EVP_RSA_gen(kKeyBits);
  return key;
}

std::vector<uint8_t> KeyNumber(const char* name) {
  BIGNUM* number = nullptr;
  if (EVP_PKEY_get_bn_param(Key(), name, &number) != 1) std::abort();
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(number)));
  BN_bn2bin(number, bytes.data());
  BN_free(number);
  return bytes;
}

std::vector<uint8_t> Sign(const std::string& payload) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t length = 0;
  const auto* data = reinterpret_cast<const uint8_t*>(payload.data());
  EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, Key());
  EVP_DigestSign(context, nullptr, &length, data, payload.size());
  std::vector<uint8_t> signature(length);
  EVP_DigestSign(context, signature.data(), &length, data, payload.size());
  EVP_MD_CTX_free(context);
  return signature;
}

std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

nlohmann::ordered_json TypicalPayload() {
  const auto pack = [](char digit, int64_t bytes, int64_t plain) {
    return nlohmann::ordered_json{{"sha256", std::string(64, digit)}, {"bytes", bytes}, {"plainBytes", plain}};
  };
  return {{"format", 2},
          {"minClient", 2},
          {"revision", 1042},
          {"core", pack('1', 734003200, 734003200)},
          {"world", pack('2', 1288490188, 1288490188)},
          {"premium", pack('3', 52428848, 52428817)},
          {"apk", {{"versionCode", 1042}, {"sha256", std::string(64, '4')}, {"bytes", 148897792}}}};
}

struct SignedManifest {
  std::string payload;
  std::vector<uint8_t> signature;
  std::string body;

  explicit SignedManifest(std::string text) : payload(std::move(text)), signature(Sign(payload)) {
    body = nlohmann::ordered_json{{"payload", Text::Base64Encode(Bytes(payload))},
                                  {"signature", Text::Base64Encode(signature)}}
               .dump();
  }
};

// A typical payload with an ignored member long enough for the envelope to come as close to the cap as it can.
SignedManifest Largest() {
  nlohmann::ordered_json payload = TypicalPayload();
  size_t padding = 0;
  for (size_t step = kMaxBody; step > 0; step /= 2) {
    payload["notes"] = std::string(padding + step, 'n');
    if (SignedManifest(payload.dump()).body.size() <= kMaxBody) padding += step;
  }
  payload["notes"] = std::string(padding, 'n');
  return SignedManifest(payload.dump());
}

// A runtime over a scratch folder whose built-in resources hold the bench key as "TamskoPatchTrust".
struct TrustedRuntime {
  std::unique_ptr<Runtime> runtime;

  TrustedRuntime() {
    const fs::path resources = Scratch() / "resources";
    fs::create_directories(resources);
    std::ofstream(resources / "TamskoPatchTrust.json") << nlohmann::json{
        {"modulus", Text::Base64Encode(KeyNumber(OSSL_PKEY_PARAM_RSA_N))},
        {"exponent", Text::Base64Encode(
                         KeyNumber(OSSL_PKEY_PARAM_RSA_E))}}.dump();
    RuntimeOptions options;
    options.dataFolder = Scratch() / "data";
    options.resourcesFolder = resources;
    runtime = std::make_unique<Runtime>(options);
  }
  ~TrustedRuntime() { PatchContent::ResetForTests(); }
};

void VerifyManifestOf(benchmark::State& state, const SignedManifest& manifest) {
  const TrustedRuntime trusted;
  for (auto _ : state) benchmark::DoNotOptimize(PatchContent::VerifyManifest(Bytes(manifest.body)));
  state.counters["body_bytes"] = static_cast<double>(manifest.body.size());
}

void ManifestVerifyTypical(benchmark::State& state) {
  VerifyManifestOf(state, SignedManifest(TypicalPayload().dump()));
}
BENCHMARK(ManifestVerifyTypical)->Unit(benchmark::kMicrosecond);

void ManifestVerifyAtTheCap(benchmark::State& state) { VerifyManifestOf(state, Largest()); }
BENCHMARK(ManifestVerifyAtTheCap)->Unit(benchmark::kMicrosecond);

// The reference: one EVP_DigestVerify of the same payload, with the public key already in hand.
void BareDigestVerify(const SignedManifest& manifest) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_PKEY_CTX* keyContext = nullptr;
  EVP_DigestVerifyInit(context, &keyContext, EVP_sha256(), nullptr, Key());
  EVP_PKEY_CTX_set_rsa_padding(keyContext, RSA_PKCS1_PADDING);
  benchmark::DoNotOptimize(EVP_DigestVerify(context, manifest.signature.data(), manifest.signature.size(),
                                            Bytes(manifest.payload).data(), manifest.payload.size()));
  EVP_MD_CTX_free(context);
}

void ManifestBareDigestVerify(benchmark::State& state) {
  const SignedManifest manifest(TypicalPayload().dump());
  for (auto _ : state) {
    BareDigestVerify(manifest);
  }
}
BENCHMARK(ManifestBareDigestVerify)->Unit(benchmark::kMicrosecond);

// Both in turns within one loop, so that a change of clock speed during the run touches both alike; the counter
// "ratio" is the figure held against its bound of 1.5.
void ManifestVerifyAgainstBare(benchmark::State& state) {
  const TrustedRuntime trusted;
  const SignedManifest manifest(TypicalPayload().dump());
  std::chrono::nanoseconds whole{};
  std::chrono::nanoseconds bare{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(PatchContent::VerifyManifest(Bytes(manifest.body)));
    const auto middle = std::chrono::steady_clock::now();
    BareDigestVerify(manifest);
    const auto end = std::chrono::steady_clock::now();
    whole += middle - start;
    bare += end - middle;
  }
  state.counters["verify_us"] = std::chrono::duration<double, std::micro>(whole).count() / state.iterations();
  state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / state.iterations();
  state.counters["ratio"] = static_cast<double>(whole.count()) / static_cast<double>(bare.count());
}
BENCHMARK(ManifestVerifyAgainstBare)->Unit(benchmark::kMicrosecond);

// ---- The verification pass over a cached pack.

struct CachedPack {
  Kelvox::Bench::CachedFile file{Scratch() / "cached.pack", kPackBytes, PatchContent::HashBlockBytes,
                                 0x2545f4914f6cdd1dull};
  fs::path path = file.path;
  PatchContent::Pack pack{file.sha256, file.bytes, file.bytes};
};

const CachedPack& Cached() {
  static const CachedPack cached;
  return cached;
}

void ManifestValidFileAlone(benchmark::State& state) {
  const CachedPack& cached = Cached();
  for (auto _ : state) {
    if (!PatchContent::ValidFile(cached.path, cached.pack.sha256, cached.pack.bytes)) {
      state.SkipWithError("the pack did not verify");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}
BENCHMARK(ManifestValidFileAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

class RoutineHost final : public Component {};

// One first pass of GetPacks over the cached pack, in frames of `frame` that sleep as the product's frame loop does,
// so the main thread leaves the core to the hash worker between frames. Nothing when the pack did not verify, else
// the time from the start to the frame that reported done (the sleep after that frame is not the pass's).
std::optional<std::chrono::nanoseconds> VerifyPass(Runtime& runtime, RoutineHost& host,
                                                   std::chrono::microseconds frame) {
  const CachedPack& cached = Cached();
  std::optional<std::optional<std::vector<bool>>> found;
  const auto start = std::chrono::steady_clock::now();
  host.StartRoutine(PatchContent::VerifyPacks(
      {cached.path}, {cached.pack}, std::nullopt, "Checking", nullptr,
      [&](std::optional<std::vector<bool>> result) { found = result; }, [](float) {}));
  for (;;) {
    runtime.Step(std::chrono::duration<double>(frame).count());
    if (found) break;
    std::this_thread::sleep_for(frame);
  }
  const auto took = std::chrono::steady_clock::now() - start;
  if (!*found || !(**found)[0]) return std::nullopt;
  return took;
}

void VerifyPacksInFrames(benchmark::State& state, std::chrono::microseconds frame) {
  TrustedRuntime trusted;
  RoutineHost& host = trusted.runtime->Get<SceneManager>().CreateObject("bench").AddComponent<RoutineHost>();
  for (auto _ : state) {
    if (!VerifyPass(*trusted.runtime, host, frame)) {
      state.SkipWithError("the pack did not verify");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPackBytes));
}

void ManifestVerifyPacksPass(benchmark::State& state) { VerifyPacksInFrames(state, std::chrono::milliseconds(1)); }
BENCHMARK(ManifestVerifyPacksPass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The same at 60 frames a second: the end is seen at the next frame and done comes one frame later, so at most two
// frames (33 ms) after the hash whatever the size of the pack.
void ManifestVerifyPacksPassAt60Hz(benchmark::State& state) {
  VerifyPacksInFrames(state, std::chrono::microseconds(16667));
}
BENCHMARK(ManifestVerifyPacksPassAt60Hz)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// ValidFile and the pass (in frames of the argument's length) in turns, so a change of clock speed touches both
// alike. "ratio" is held against 1.05 at 4 ms frames; "frames_after_hash", the pass's time beyond the hash alone
// in frames, against 2 at 60 Hz.
void ManifestVerifyPacksAgainstValidFile(benchmark::State& state) {
  const CachedPack& cached = Cached();
  TrustedRuntime trusted;
  RoutineHost& host = trusted.runtime->Get<SceneManager>().CreateObject("bench").AddComponent<RoutineHost>();
  const std::chrono::microseconds frame(state.range(0));
  std::chrono::nanoseconds alone{};
  std::chrono::nanoseconds pass{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const bool valid = PatchContent::ValidFile(cached.path, cached.pack.sha256, cached.pack.bytes);
    const auto middle = std::chrono::steady_clock::now();
    const std::optional<std::chrono::nanoseconds> passed = VerifyPass(*trusted.runtime, host, frame);
    if (!valid || !passed) {
      state.SkipWithError("the pack did not verify");
      return;
    }
    alone += middle - start;
    pass += *passed;
    // The frame loop's sleep after the frame that reported done, as the product's loop has it, before the next turn.
    std::this_thread::sleep_for(frame);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["valid_file_ms"] = std::chrono::duration<double, std::milli>(alone).count() / iterations;
  state.counters["pass_ms"] = std::chrono::duration<double, std::milli>(pass).count() / iterations;
  state.counters["ratio"] = static_cast<double>(pass.count()) / static_cast<double>(alone.count());
  state.counters["frames_after_hash"] =
      static_cast<double>((pass - alone).count()) / iterations / static_cast<double>(
                                                                        std::chrono::nanoseconds(frame).count());
}
BENCHMARK(ManifestVerifyPacksAgainstValidFile)
    ->ArgName("frame_us")
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16667)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(5);

}  // namespace
