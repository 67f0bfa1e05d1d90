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
// Below this a run of whole blocks goes through the cache: its own file read and cipher restart would cost more
// than copying it out of a chunk that the reads around it use too.
constexpr size_t kDirectRun = 16384;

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

// Chunk by chunk: the cached chunk is copied; a run of whole blocks large enough to be worth its own file read
// and cipher restart is decrypted in the caller's buffer; what is left (a read that starts or stops inside a
// block, small reads) decrypts its chunk into the cache, where the reads that follow find it.
void EncryptedBundleStream::Serve(int64_t at, std::span<uint8_t> out) {
  for (size_t done = 0; done < out.size();) {
    const int64_t position = at + static_cast<int64_t>(done);
    const int64_t chunk = position / ChunkSize * ChunkSize;
    const auto offset = static_cast<size_t>(position - chunk);
    const size_t take = std::min(out.size() - done, static_cast<size_t>(ChunkSize) - offset);
    const int64_t end = position + static_cast<int64_t>(take);
    const bool wholeChunk = offset == 0 && (take == static_cast<size_t>(ChunkSize) || end == length_);
    const bool blockAligned = position % BlockSize == 0 && (end % BlockSize == 0 || end == length_);
    if (chunk != cachedChunk_ && blockAligned && (wholeChunk || take >= kDirectRun)) {
      DecryptInto(position, out.subspan(done, take));
    } else {
      if (chunk != cachedChunk_) DecryptChunk(chunk);
      std::copy_n(buffer_.data() + BlockSize + offset, take, out.data() + done);
    }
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
  Decrypt(chunk, block.first(BlockSize), block.subspan(BlockSize), {});
  cachedChunk_ = chunk;
  decrypts_.fetch_add(1, std::memory_order_relaxed);
}

// `at` starts a block. When the plain text ends inside the last block, that block is decrypted beside the
// buffer and only its plain bytes are served, so nothing is written past `out`.
void EncryptedBundleStream::DecryptInto(int64_t at, std::span<uint8_t> out) {
  const size_t whole = out.size() / BlockSize * BlockSize;
  std::array<uint8_t, BlockSize> iv{};
  std::array<uint8_t, BlockSize> tail{};
  const Platform::WipeGuard wipeTail(tail);
  const std::span<uint8_t> last = std::span(tail).first(whole < out.size() ? BlockSize : 0);
  if (chainAt_ != at) file_->ReadAt(at, iv);
  file_->ReadAt(at + BlockSize, out.first(whole));
  if (!last.empty()) file_->ReadAt(at + BlockSize + static_cast<int64_t>(whole), last);
  Decrypt(at, iv, out.first(whole), last);
  std::copy_n(last.data(), out.size() - whole, out.data() + whole);
  decrypts_.fetch_add(1, std::memory_order_relaxed);
}

// Decrypts in place the cipher text of the plain bytes from `at`, `more` continuing the chain of `text` in other
// memory. A decrypt that starts where the last one ended continues its chain: no IV, no restart of the cipher.
void EncryptedBundleStream::Decrypt(int64_t at, std::span<const uint8_t> iv, std::span<uint8_t> text,
                                    std::span<uint8_t> more) {
  try {
    if (chainAt_ != at) cipher_->Restart(key_.Data(), iv);
    chainAt_ = -1;
    cipher_->Transform(text, text);
    cipher_->Transform(more, more);
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::Crypto) throw;
    throw Error(ErrorKind::Crypto, std::string(kIncompleteBlock), std::current_exception());
  }
  chainAt_ = at + static_cast<int64_t>(text.size() + more.size());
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
  chainAt_ = -1;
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
