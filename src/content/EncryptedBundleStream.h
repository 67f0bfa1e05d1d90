#pragma once
// A read-only view of the premium pack as plain bytes over its encrypted file (an IV, then AES-256-CBC): the file
// is decrypted in chunks of 128 KiB on demand, one chunk cached. The pack loader reads it from its own threads.
// What a read covers in whole blocks (a whole chunk, or at least 16 KiB of one) is decrypted straight into the
// reader's buffer; only the rest (a read that starts or stops inside a block, small reads) goes through the cache,
// so large reads cost no copy.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/core/FileStream.h"
#include "platform/core/SecretBytes.h"
#include "platform/core/SeekableStream.h"
#include "platform/crypto/AesCbcDecryptor.h"

namespace Kelvox::Network {

class EncryptedBundleStream final : public Platform::SeekableStream {
 public:
  static constexpr int32_t BlockSize = 16;
  static constexpr int32_t ChunkSize = 131072;
  static constexpr size_t KeySize = 32;

  // Error(Argument) "Invalid bundle encryption parameters." for a length below 1 or a key of other than 32 bytes;
  // the file's own open error when it cannot be opened. The stream keeps its own copy of the key.
  EncryptedBundleStream(const std::filesystem::path& path, std::span<const uint8_t> key, int64_t length);
  ~EncryptedBundleStream() override;
  EncryptedBundleStream(const EncryptedBundleStream&) = delete;
  EncryptedBundleStream& operator=(const EncryptedBundleStream&) = delete;

  // A chunk the file cannot supply fails with Error(EndOfStream); the position then stays where it was.
  size_t Read(std::span<uint8_t> out) override;
  // Error(Argument) for a negative offset, Error(EndOfStream) when the plain text ends before out does.
  void ReadAt(int64_t offset, std::span<uint8_t> out) override;
  // Error(Argument) for an unknown origin or an overflowing target, Error(Io) "Negative bundle offset." for a
  // target before the start.
  int64_t Seek(int64_t offset, Platform::SeekOrigin origin) override;
  int64_t Length() const override { return length_; }
  int64_t Position() const override;
  // Closes the file, releases the cipher and wipes the key copy and the cached plain chunk.
  void Dispose() override;

  // Decrypts so far (a chunk into the cache, or a run straight into a reader's buffer), for tests and benchmarks
  // that check the cache.
  uint64_t DecryptCount() const { return decrypts_.load(std::memory_order_relaxed); }
  // Whether the key copy and the chunk buffer hold nothing but zeros, for tests of the wipe.
  bool SecretsWiped() const;

 private:
  void RequireOpen() const;
  size_t Available(int64_t at, size_t wanted) const;
  void Serve(int64_t at, std::span<uint8_t> out);
  void DecryptChunk(int64_t chunk);
  void DecryptInto(int64_t at, std::span<uint8_t> out);
  void Decrypt(int64_t at, std::span<const uint8_t> iv, std::span<uint8_t> text, std::span<uint8_t> more);

  mutable std::mutex mutex_;
  std::unique_ptr<Platform::FileStream> file_;
  std::unique_ptr<Platform::AesCbcDecryptor> cipher_;
  Platform::SecretBytes key_;
  int64_t length_ = 0;
  // The IV of a chunk followed by its cipher text, read in one call and decrypted in place: after a decrypt the
  // plain chunk starts at BlockSize. Allocated once.
  std::vector<uint8_t> buffer_;
  int64_t position_ = 0;
  int64_t cachedChunk_ = -1;
  // The plain offset where the cipher's chain stands after the last decrypt, -1 when unknown: sequential reads
  // continue it, with no IV to read and no key schedule to redo.
  int64_t chainAt_ = -1;
  std::atomic<uint64_t> decrypts_ = 0;
};

}  // namespace Kelvox::Network
