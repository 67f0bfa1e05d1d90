// The premium pack's decrypting stream against raw OpenSSL over the same 256 MiB encrypted file in the page
// cache: sequential 64 KiB reads against EVP AES-256-CBC decryption of the file in 131,072-byte blocks (apart,
// and in turns in one loop), random 4 KiB reads against a loop that per read reads one chunk with its IV and
// decrypts it, and reads inside the cached chunk. Each benchmark warms the file itself, so the suite can run them
// in any order. Stream benchmarks report heap allocations (operator new and OpenSSL's allocator) and decrypts per
// read.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/EncryptedBundleStream.h"
#include "support/AllocationCounter.h"
#include "support/ScratchFolder.h"
#include "support/ThreadClock.h"

namespace {

using Kelvox::Network::EncryptedBundleStream;
namespace fs = std::filesystem;

constexpr size_t kPlainBytes = size_t{256} << 20;
constexpr size_t kBlock = EncryptedBundleStream::BlockSize;
constexpr size_t kChunk = EncryptedBundleStream::ChunkSize;
constexpr size_t kSequentialRead = 65536;
constexpr size_t kRandomRead = 4096;
constexpr size_t kRandomPositions = 1 << 16;

// OpenSSL allocates with its own allocator, which operator new does not see; these count it too. They must be
// installed before OpenSSL's first allocation, hence at static initialisation.
std::atomic<uint64_t> opensslAllocations{0};
void* CountedMalloc(size_t size, const char*, int) {
  opensslAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void* CountedRealloc(void* block, size_t size, const char*, int) {
  opensslAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(block, size);
}
void CountedFree(void* block, const char*, int) { std::free(block); }
const bool opensslCounted = CRYPTO_set_mem_functions(CountedMalloc, CountedRealloc, CountedFree) == 1;

uint64_t Allocations() {
  return Kelvox::Bench::AllocationCount() + opensslAllocations.load(std::memory_order_relaxed);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() { return {EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free}; }

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

void ReadFully(int descriptor, uint8_t* out, size_t count, off_t offset) {
  for (size_t done = 0; done < count;) {
    const ssize_t got = ::pread(descriptor, out + done, count - done, offset + static_cast<off_t>(done));
    Require(got > 0, "the premium file ended early");
    done += static_cast<size_t>(got);
  }
}

// The encrypted 256 MiB premium file in a temporary folder, removed at exit, read once so it is in the page cache.
struct PremiumFile {
  Kelvox::Bench::ScratchFolder folder{"kelvox-premium-bench"};
  fs::path path = folder.Path() / "premium.pack";
  std::array<uint8_t, 32> key{};
  int descriptor = -1;

  PremiumFile() {
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 29 + 3);
    Write();
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    Require(descriptor >= 0, "cannot open the premium file");
    Warm();
  }
  // Reads the whole file, so it is in the page cache whatever ran since (a benchmark of other large files may
  // have pushed it out).
  void Warm() const {
    std::vector<uint8_t> warm(1 << 20);
    for (size_t offset = 0; offset < kPlainBytes; offset += warm.size()) {
      ReadFully(descriptor, warm.data(), warm.size(), static_cast<off_t>(offset));
    }
  }
  ~PremiumFile() {
    if (descriptor >= 0) ::close(descriptor);
  }

  // The IV, then the plain pack under AES-256-CBC with PKCS#7 padding, as the patch server publishes it.
  void Write() const {
    const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Require(out >= 0, "cannot create the premium file");
    std::array<uint8_t, kBlock> iv{};
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = static_cast<uint8_t>(0xC0 + i);
    CipherContext context = NewContext();
    Require(EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) == 1, "encrypt");
    std::vector<uint8_t> plain(1 << 20);
    std::vector<uint8_t> cipher(plain.size() + kBlock);
    uint64_t state = 0x9e3779b97f4a7c15ull;
    const auto put = [&](const uint8_t* data, size_t size) {
      Require(::write(out, data, size) == static_cast<ssize_t>(size), "cannot write the premium file");
    };
    put(iv.data(), iv.size());
    for (size_t written = 0; written < kPlainBytes; written += plain.size()) {
      for (uint8_t& byte : plain) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<uint8_t>(state);
      }
      int length = 0;
      const int size = static_cast<int>(plain.size());
      Require(EVP_EncryptUpdate(context.get(), cipher.data(), &length, plain.data(), size) == 1, "encrypt");
      put(cipher.data(), static_cast<size_t>(length));
    }
    int last = 0;
    Require(EVP_EncryptFinal_ex(context.get(), cipher.data(), &last) == 1, "encrypt");
    put(cipher.data(), static_cast<size_t>(last));
    ::close(out);
  }

  std::unique_ptr<EncryptedBundleStream> Open() const {
    return std::make_unique<EncryptedBundleStream>(path, key, static_cast<int64_t>(kPlainBytes));
  }
};

const PremiumFile& File() {
  static const PremiumFile file;
  return file;
}

// The same random 4 KiB read positions for the stream and the raw loop.
const std::vector<int64_t>& RandomPositions() {
  static const std::vector<int64_t> positions = [] {
    std::mt19937_64 random(20240601);
    std::uniform_int_distribution<int64_t> pick(0, static_cast<int64_t>(kPlainBytes - kRandomRead));
    std::vector<int64_t> picked(kRandomPositions);
    for (int64_t& position : picked) position = pick(random);
    return picked;
  }();
  return positions;
}

void ReportPerRead(benchmark::State& state, uint64_t reads, uint64_t allocations, uint64_t decrypts) {
  state.counters["allocations/read"] = static_cast<double>(allocations) / static_cast<double>(reads);
  state.counters["decrypts/read"] = static_cast<double>(decrypts) / static_cast<double>(reads);
  state.counters["openssl_counted"] = opensslCounted ? 1 : 0;
}

// The file in 131,072-byte blocks from its start (page-aligned reads, the cheapest the page cache serves): the
// first block starts with the IV, the bytes after the last block end the chain.
class RawPass {
 public:
  void Run(const PremiumFile& file) {
    const auto decrypt = [&](uint8_t* data, size_t size) {
      int length = 0;
      Require(EVP_DecryptUpdate(context_.get(), data, &length, data, static_cast<int>(size)) == 1, "decrypt");
    };
    for (size_t offset = 0; offset < kPlainBytes; offset += kChunk) {
      ReadFully(file.descriptor, block_.data(), kChunk, static_cast<off_t>(offset));
      if (offset == 0) {
        Require(EVP_DecryptInit_ex2(context_.get(), EVP_aes_256_cbc(), file.key.data(), block_.data(), nullptr) == 1 &&
                    EVP_CIPHER_CTX_set_padding(context_.get(), 0) == 1,
                "decrypt");
        decrypt(block_.data() + kBlock, kChunk - kBlock);
      } else {
        decrypt(block_.data(), kChunk);
      }
    }
    ReadFully(file.descriptor, block_.data(), kBlock, static_cast<off_t>(kPlainBytes));
    decrypt(block_.data(), kBlock);
    benchmark::DoNotOptimize(block_.data());
    benchmark::ClobberMemory();
  }

 private:
  CipherContext context_ = NewContext();
  std::vector<uint8_t> block_ = std::vector<uint8_t>(kChunk);
};

// The whole plain pack through the stream in 64 KiB reads, as the pack loader's read buffer takes it.
class StreamPass {
 public:
  explicit StreamPass(const PremiumFile& file) : stream_(file.Open()) {}
  uint64_t Run() {
    uint64_t reads = 0;
    stream_->Seek(0, Kelvox::Platform::SeekOrigin::Begin);
    while (stream_->Read(out_) != 0) ++reads;
    benchmark::DoNotOptimize(out_.data());
    benchmark::ClobberMemory();
    return reads;
  }
  const EncryptedBundleStream& Stream() const { return *stream_; }

 private:
  std::unique_ptr<EncryptedBundleStream> stream_;
  std::vector<uint8_t> out_ = std::vector<uint8_t>(kSequentialRead);
};

void RawSequentialDecrypt(benchmark::State& state) {
  const PremiumFile& file = File();
  file.Warm();
  RawPass pass;
  for (auto _ : state) pass.Run(file);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPlainBytes));
}
BENCHMARK(RawSequentialDecrypt)->Unit(benchmark::kMillisecond)->MinTime(3);

void StreamSequential64KiB(benchmark::State& state) {
  const PremiumFile& file = File();
  file.Warm();
  StreamPass pass(file);
  uint64_t reads = 0;
  const uint64_t allocationsBefore = Allocations();
  const uint64_t decryptsBefore = pass.Stream().DecryptCount();
  for (auto _ : state) reads += pass.Run();
  ReportPerRead(state, reads, Allocations() - allocationsBefore, pass.Stream().DecryptCount() - decryptsBefore);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPlainBytes));
}
BENCHMARK(StreamSequential64KiB)->Unit(benchmark::kMillisecond)->MinTime(3);

// Both in turns within one loop, each timed in the thread's CPU time, so that a change of clock speed or a
// neighbour on the shared core touches both alike; "ratio" is the stream's speed as a fraction of the raw loop's,
// held against 0.9.
void StreamSequentialAgainstRaw(benchmark::State& state) {
  const PremiumFile& file = File();
  file.Warm();
  RawPass raw;
  StreamPass stream(file);
  std::chrono::nanoseconds rawTime{};
  std::chrono::nanoseconds streamTime{};
  for (auto _ : state) {
    const auto start = Kelvox::Bench::ThreadCpuNow();
    raw.Run(file);
    const auto middle = Kelvox::Bench::ThreadCpuNow();
    stream.Run();
    const auto end = Kelvox::Bench::ThreadCpuNow();
    rawTime += middle - start;
    streamTime += end - middle;
  }
  state.counters["raw_ms"] = std::chrono::duration<double, std::milli>(rawTime).count() / state.iterations();
  state.counters["stream_ms"] = std::chrono::duration<double, std::milli>(streamTime).count() / state.iterations();
  state.counters["ratio"] = static_cast<double>(rawTime.count()) / static_cast<double>(streamTime.count());
}
BENCHMARK(StreamSequentialAgainstRaw)->Unit(benchmark::kMillisecond)->MinTime(5);

void RawRandomChunkDecrypt(benchmark::State& state) {
  const PremiumFile& file = File();
  const std::vector<int64_t>& positions = RandomPositions();
  CipherContext context = NewContext();
  Require(EVP_DecryptInit_ex2(context.get(), EVP_aes_256_cbc(), file.key.data(), nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(context.get(), 0) == 1,
          "decrypt");
  std::vector<uint8_t> block(kBlock + kChunk);
  size_t next = 0;
  for (auto _ : state) {
    const auto chunk = static_cast<size_t>(positions[next]) / kChunk * kChunk;
    next = (next + 1) % positions.size();
    ReadFully(file.descriptor, block.data(), block.size(), static_cast<off_t>(chunk));
    int length = 0;
    Require(EVP_DecryptInit_ex2(context.get(), nullptr, file.key.data(), block.data(), nullptr) == 1 &&
                EVP_DecryptUpdate(context.get(), block.data() + kBlock, &length, block.data() + kBlock,
                                  static_cast<int>(kChunk)) == 1,
            "decrypt");
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(RawRandomChunkDecrypt)->Unit(benchmark::kMicrosecond)->MinTime(3);

void StreamRandom4KiB(benchmark::State& state) {
  auto stream = File().Open();
  const std::vector<int64_t>& positions = RandomPositions();
  std::vector<uint8_t> out(kRandomRead);
  size_t next = 0;
  uint64_t reads = 0;
  const uint64_t allocationsBefore = Allocations();
  const uint64_t decryptsBefore = stream->DecryptCount();
  for (auto _ : state) {
    stream->Seek(positions[next], Kelvox::Platform::SeekOrigin::Begin);
    next = (next + 1) % positions.size();
    benchmark::DoNotOptimize(stream->Read(out));
    ++reads;
    benchmark::ClobberMemory();
  }
  ReportPerRead(state, reads, Allocations() - allocationsBefore, stream->DecryptCount() - decryptsBefore);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(StreamRandom4KiB)->Unit(benchmark::kMicrosecond)->MinTime(3);

// Every read lands in the chunk the first one decrypted.
void StreamCachedChunk4KiB(benchmark::State& state) {
  auto stream = File().Open();
  std::vector<uint8_t> out(kRandomRead);
  stream->Read(out);
  const std::vector<int64_t>& positions = RandomPositions();
  size_t next = 0;
  uint64_t reads = 0;
  const uint64_t allocationsBefore = Allocations();
  const uint64_t decryptsBefore = stream->DecryptCount();
  for (auto _ : state) {
    stream->Seek(positions[next] % static_cast<int64_t>(kChunk - kRandomRead), Kelvox::Platform::SeekOrigin::Begin);
    next = (next + 1) % positions.size();
    benchmark::DoNotOptimize(stream->Read(out));
    ++reads;
    benchmark::ClobberMemory();
  }
  ReportPerRead(state, reads, Allocations() - allocationsBefore, stream->DecryptCount() - decryptsBefore);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRandomRead));
}
BENCHMARK(StreamCachedChunk4KiB)->Unit(benchmark::kNanosecond);

}  // namespace
