// The cipher library's transform against bare EVP AES-256-CTR on the same buffers, and the cost of one key
// agreement between a client and a server handle.
#include <array>
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include "cipher/KelvoxCipher.h"

namespace {

using PublicValue = std::array<uint8_t, KV_CIPHER_KEY_BYTES>;

// Fetches the handle's public value for the peer; the two sizes the call also reports are dropped.
PublicValue Prepare(intptr_t handle) {
  PublicValue value{};
  uint16_t agreed = 0;
  uint16_t size = 0;
  kv_cipher_prepare(handle, value.data(), &agreed, &size);
  return value;
}

// Both public values are taken before either side activates, then crossed: the client gets the
// server's and the server the client's. If the client's activation fails, && skips the server's.
bool Agree(intptr_t client, intptr_t server) {
  const PublicValue clientValue = Prepare(client);
  const PublicValue serverValue = Prepare(server);
  return kv_cipher_activate(client, KV_CIPHER_KEY_BYTES, serverValue.data(), KV_CIPHER_KEY_BYTES) == 1 &&
         kv_cipher_activate(server, KV_CIPHER_KEY_BYTES, clientValue.data(), KV_CIPHER_KEY_BYTES) == 1;
}

// Key agreement and buffer set-up stay outside the timed loop, so only the transform is measured.
// It works in place, each pass taking the previous pass's output as input.
void BM_CipherTransform(benchmark::State& state) {
  const intptr_t client = kv_cipher_new();
  const intptr_t server = kv_cipher_new_server();
  if (!Agree(client, server)) state.SkipWithError("key agreement failed");
  std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)), 0x42);
  const auto size = static_cast<int32_t>(buffer.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(kv_cipher_transform(client, buffer.data(), size, 1));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  kv_cipher_free(client);
  kv_cipher_free(server);
}
// The small sizes show mostly per-call cost, the large ones throughput; 23 is one 16-byte AES
// block plus 7 bytes. Keep the list equal to the raw benchmark's, or the rows no longer pair up.
BENCHMARK(BM_CipherTransform)->Arg(1)->Arg(3)->Arg(23)->Arg(1400)->Arg(65536);

void BM_CipherRawEvpCtr(benchmark::State& state) {
  const std::array<uint8_t, 32> key{1, 2, 3};
  const std::array<uint8_t, 16> iv{4, 5, 6};
  // Cipher lookup and key set-up happen once, before timing starts.
  EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CTR", nullptr);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  if (EVP_EncryptInit_ex2(context, cipher, key.data(), iv.data(), nullptr) != 1) state.SkipWithError("init failed");
  std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)), 0x42);
  const auto size = static_cast<int>(buffer.size());
  for (auto _ : state) {
    int written = 0;
    // CTR needs no padding, so any length is accepted and the output can overwrite the input. The
    // context carries its counter on from one pass to the next.
    benchmark::DoNotOptimize(EVP_EncryptUpdate(context, buffer.data(), &written, buffer.data(), size));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
  EVP_CIPHER_CTX_free(context);
  EVP_CIPHER_free(cipher);
}
BENCHMARK(BM_CipherRawEvpCtr)->Arg(1)->Arg(3)->Arg(23)->Arg(1400)->Arg(65536);

// Handles are created and freed inside the loop, so the time covers their whole life as well as
// both prepares and activations. Fresh handles make every pass a first agreement.
void BM_CipherKeyAgreementPair(benchmark::State& state) {
  for (auto _ : state) {
    const intptr_t client = kv_cipher_new();
    const intptr_t server = kv_cipher_new_server();
    if (!Agree(client, server)) state.SkipWithError("key agreement failed");
    kv_cipher_free(client);
    kv_cipher_free(server);
  }
}
BENCHMARK(BM_CipherKeyAgreementPair)->Unit(benchmark::kMillisecond);

}  // namespace
