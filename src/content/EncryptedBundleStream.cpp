#include "content/EncryptedBundleStream.h"

#include <algorithm>
#include <array>

#include "platform/core/Error.h"

namespace Kelvox::Network {

namespace {

using Platform::Error;
using Platform::ErrorKind;

constexpr std::string_view kInvalidParameters = "Invalid bundle encryption parameters.";
constexpr std::string_view kNegativeOffset = "Negative bundle offset.";
constexpr std::string_view kIncompleteBlock = "Incomplete asset bundle block.";

constexpr int64_t RoundUpToBlock(int64_t bytes) {
  return (bytes + EncryptedBundleStream::BlockSize - 1) / EncryptedBundleStream::BlockSize *
         EncryptedBundleStream::BlockSize;
}

std::unique_ptr<Platform::AesCbcDecryptor> MakeCipher(std::span<const uint8_t> key, int64_t length) {
  if (length <= 0 || key.size() != EncryptedBundleStream::KeySize) {
    throw Error(ErrorKind::Argument, std::string(kInvalidParameters));
  }
  // Every chunk restarts the chain with its own IV, so the first one does not matter.
  const std::array<uint8_t, EncryptedBundleStream::BlockSize> unused{};
  return std::make_unique<Platform::AesCbcDecryptor>(key, unused);
}

}  // namespace

EncryptedBundleStream::EncryptedBundleStream(const std::filesystem::path& path, std::span<const uint8_t> key,
                                             int64_t length)
    : cipher_(MakeCipher(key, length)), key_(key), length_(length) {
  // When the file cannot be opened the members unwind, and the key copy is wiped with them.
  file_ = Platform::FileStream::OpenRead(path, Platform::FileLinks::Refuse);
  buffer_.assign(BlockSize + ChunkSize, 0);
}

EncryptedBundleStream::~EncryptedBundleStream() { Dispose(); }

void EncryptedBundleStream::RequireOpen() const {
  if (!file_) throw Error(ErrorKind::InvalidOperation, "The bundle stream is disposed.");
}

size_t EncryptedBundleStream::Read(std::span<uint8_t> out) {
  const std::lock_guard lock(mutex_);
  RequireOpen();
  const size_t wanted = Available(position_, out.size());
  // The position moves only once every chunk of the read was decrypted, so a failed read can be retried.
  Serve(position_, out.first(wanted));
  position_ += static_cast<int64_t>(wanted);
  return wanted;
}

void EncryptedBundleStream::ReadAt(int64_t offset, std::span<uint8_t> out) {
  const std::lock_guard lock(mutex_);
  RequireOpen();
  if (offset < 0) throw Error(ErrorKind::Argument, std::string(kNegativeOffset));
  if (Available(offset, out.size()) != out.size()) {
    throw Error(ErrorKind::EndOfStream, "The bundle ends before the bytes asked for.");
  }
  Serve(offset, out);
}

size_t EncryptedBundleStream::Available(int64_t at, size_t wanted) const {
  const int64_t left = std::max<int64_t>(0, length_ - at);
  return static_cast<size_t>(std::min<uint64_t>(wanted, static_cast<uint64_t>(left)));
}

void EncryptedBundleStream::Serve(int64_t at, std::span<uint8_t> out) {
  for (size_t done = 0; done < out.size();) {
    const int64_t position = at + static_cast<int64_t>(done);
    const int64_t chunk = position / ChunkSize * ChunkSize;
    if (chunk != cachedChunk_) DecryptChunk(chunk);
    const auto offset = static_cast<size_t>(position - chunk);
    const size_t take = std::min(out.size() - done, static_cast<size_t>(ChunkSize) - offset);
    std::copy_n(buffer_.data() + BlockSize + offset, take, out.data() + done);
    done += take;
  }
}

// The IV of the chunk at plain offset c is the cipher block before it, at file offset c, and its cipher text
// follows at c + BlockSize; the padding block after the last plain byte is decrypted but never served.
void EncryptedBundleStream::DecryptChunk(int64_t chunk) {
  cachedChunk_ = -1;
  const int64_t cipherBytes = RoundUpToBlock(std::min<int64_t>(ChunkSize, length_ - chunk));
  const std::span<uint8_t> block = std::span(buffer_).first(static_cast<size_t>(BlockSize + cipherBytes));
  file_->ReadAt(chunk, block);
  const std::span<uint8_t> text = block.subspan(BlockSize);
  try {
    cipher_->Restart(key_.Data(), block.first(BlockSize));
    cipher_->Transform(text, text);
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::Crypto) throw;
    throw Error(ErrorKind::Crypto, std::string(kIncompleteBlock), std::current_exception());
  }
  cachedChunk_ = chunk;
  decrypts_.fetch_add(1, std::memory_order_relaxed);
}

int64_t EncryptedBundleStream::Seek(int64_t offset, Platform::SeekOrigin origin) {
  const std::lock_guard lock(mutex_);
  RequireOpen();
  int64_t base = 0;
  switch (origin) {
    case Platform::SeekOrigin::Begin: base = 0; break;
    case Platform::SeekOrigin::Current: base = position_; break;
    case Platform::SeekOrigin::End: base = length_; break;
    default: throw Error(ErrorKind::Argument, "origin");
  }
  int64_t target = 0;
  if (__builtin_add_overflow(base, offset, &target)) throw Error(ErrorKind::Argument, "Bundle offset overflows.");
  if (target < 0) throw Error(ErrorKind::Io, std::string(kNegativeOffset));
  position_ = target;
  return position_;
}

int64_t EncryptedBundleStream::Position() const {
  const std::lock_guard lock(mutex_);
  return position_;
}

void EncryptedBundleStream::Dispose() {
  const std::lock_guard lock(mutex_);
  if (file_) file_->Dispose();
  file_.reset();
  cipher_.reset();
  key_.Wipe();
  Platform::SecureWipe(buffer_);
  cachedChunk_ = -1;
}

bool EncryptedBundleStream::SecretsWiped() const {
  const std::lock_guard lock(mutex_);
  const auto zero = [](uint8_t byte) { return byte == 0; };
  return std::ranges::all_of(key_.Data(), zero) && std::ranges::all_of(buffer_, zero);
}

}  // namespace Kelvox::Network
