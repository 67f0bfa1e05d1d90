#include "content/EncryptedBundleStream.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content/ContentFixture.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/PackWriter.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/Error.h"
#include "support/TestPaths.h"

namespace Kelvox::Network {
namespace {

using Platform::Error;
using Platform::ErrorKind;
using Platform::SeekOrigin;
using Bytes = std::vector<uint8_t>;

constexpr int64_t kChunk = EncryptedBundleStream::ChunkSize;

Bytes Key(size_t size = EncryptedBundleStream::KeySize) {
  Bytes key(size);
  for (size_t i = 0; i < size; ++i) key[i] = static_cast<uint8_t>(0xA0 + i * 7);
  return key;
}

// Varied bytes, so that a chunk served from the wrong offset never matches by accident.
Bytes Plain(size_t length) {
  Bytes plain(length);
  uint32_t state = 0x12345678u;
  for (uint8_t& byte : plain) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  return plain;
}

// The premium file as the server publishes it: the IV, then AES-256-CBC with PKCS#7 padding.
Bytes Encrypt(const Bytes& plain, const Bytes& key) {
  Bytes file(16 + plain.size() + 16);
  for (size_t i = 0; i < 16; ++i) file[i] = static_cast<uint8_t>(0x30 + i);
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int written = 0;
  int last = 0;
  const bool ok = EVP_EncryptInit_ex(context, EVP_aes_256_cbc(), nullptr, key.data(), file.data()) == 1 &&
                  EVP_EncryptUpdate(context, file.data() + 16, &written, plain.data(),
                                    static_cast<int>(plain.size())) == 1 &&
                  EVP_EncryptFinal_ex(context, file.data() + 16 + written, &last) == 1;
  EVP_CIPHER_CTX_free(context);
  if (!ok) throw std::runtime_error("OpenSSL could not encrypt the test pack");
  file.resize(16 + static_cast<size_t>(written + last));
  return file;
}

template <class Action>
Error CaughtError(Action&& action) {
  try {
    action();
  } catch (const Error& error) {
    return error;
  }
  ADD_FAILURE() << "no error";
  return Error(ErrorKind::Cancelled, "none");
}

class EncryptedBundleStreamTest : public ::testing::Test {
 protected:
  // Writes the encrypted file of `plain`, less `cut` bytes at its end, and opens a stream over it.
  std::unique_ptr<EncryptedBundleStream> Open(const Bytes& plain, size_t cut = 0) {
    Bytes file = Encrypt(plain, key_);
    file.resize(file.size() - cut);
    const auto path = folder_.Path() / "premium.pack";
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    fileSize_ = std::filesystem::file_size(path);
    return std::make_unique<EncryptedBundleStream>(path, key_, static_cast<int64_t>(plain.size()));
  }
  static Bytes ReadAt(EncryptedBundleStream& stream, int64_t offset, size_t count) {
    stream.Seek(offset, SeekOrigin::Begin);
    Bytes out(count);
    out.resize(stream.Read(out));
    return out;
  }
  static Bytes Slice(const Bytes& plain, int64_t offset, size_t count) {
    const auto start = std::min(plain.size(), static_cast<size_t>(offset));
    const auto end = std::min(plain.size(), start + count);
    return {plain.begin() + static_cast<std::ptrdiff_t>(start), plain.begin() + static_cast<std::ptrdiff_t>(end)};
  }

  Kelvox::Testing::TemporaryFolder folder_;
  Bytes key_ = Key();
  uintmax_t fileSize_ = 0;
};

TEST_F(EncryptedBundleStreamTest, ServesTheExactPlainBytesForEveryLength) {
  constexpr size_t kReadSize = 10007;  // odd, so reads start and end at every kind of offset within the blocks
  for (const size_t length : {1, 15, 16, 17, 131071, 131072, 131073, 300000}) {
    SCOPED_TRACE(length);
    const Bytes plain = Plain(length);
    auto stream = Open(plain);
    EXPECT_EQ(fileSize_, 16 + length / 16 * 16 + 16);
    EXPECT_EQ(stream->Length(), static_cast<int64_t>(length));

    Bytes all;
    Bytes part(kReadSize);
    while (const size_t got = stream->Read(part)) all.insert(all.end(), part.begin(), part.begin() + got);
    EXPECT_EQ(all, plain);
    EXPECT_EQ(stream->Position(), static_cast<int64_t>(length));

    // Backwards from the end, a block and a chunk apart, across the last chunk's boundary.
    for (const int64_t offset : {int64_t(length) - 1, int64_t(length) - 17, kChunk - 3, int64_t{15}, int64_t{0}}) {
      if (offset < 0) continue;
      EXPECT_EQ(ReadAt(*stream, offset, 40), Slice(plain, offset, 40)) << offset;
    }
  }
}

TEST_F(EncryptedBundleStreamTest, AOneByteFileReadsOneByteOfTen) {
  const Bytes plain = Plain(1);
  auto stream = Open(plain);
  EXPECT_EQ(fileSize_, 32u);
  Bytes out(10, 0xEE);
  EXPECT_EQ(stream->Read(out), 1u);
  EXPECT_EQ(out[0], plain[0]);
  EXPECT_EQ(out[1], 0xEE) << "padding is never served";
  EXPECT_EQ(stream->Read(out), 0u);
}

TEST_F(EncryptedBundleStreamTest, DecryptsEachChunkOnceWhileItStaysCached) {
  const Bytes plain = Plain(300000);
  auto stream = Open(plain);
  EXPECT_EQ(stream->DecryptCount(), 0u);

  EXPECT_EQ(ReadAt(*stream, kChunk - 10, 20), Slice(plain, kChunk - 10, 20));
  EXPECT_EQ(stream->DecryptCount(), 2u) << "a read across the boundary decrypts both chunks";
  EXPECT_EQ(ReadAt(*stream, kChunk + 500, 100), Slice(plain, kChunk + 500, 100));
  EXPECT_EQ(stream->DecryptCount(), 2u) << "the second chunk is cached";
  EXPECT_EQ(ReadAt(*stream, 5, 100), Slice(plain, 5, 100));
  EXPECT_EQ(stream->DecryptCount(), 3u) << "only one chunk is kept";
  EXPECT_EQ(ReadAt(*stream, 300000, 100), Bytes{});
  EXPECT_EQ(stream->DecryptCount(), 3u) << "a read at the end decrypts nothing";
}

TEST_F(EncryptedBundleStreamTest, SeeksFromEachOriginAndRefusesBadTargets) {
  const Bytes plain = Plain(1000);
  auto stream = Open(plain);
  EXPECT_EQ(stream->Seek(-1, SeekOrigin::End), 999);
  EXPECT_EQ(stream->Seek(-99, SeekOrigin::Current), 900);
  EXPECT_EQ(ReadAt(*stream, 900, 200), Slice(plain, 900, 100));

  const Error negative = CaughtError([&] { stream->Seek(-1, SeekOrigin::Begin); });
  EXPECT_EQ(negative.Kind(), ErrorKind::Io);
  EXPECT_STREQ(negative.what(), "Negative bundle offset.");
  EXPECT_EQ(CaughtError([&] { stream->Seek(-1001, SeekOrigin::End); }).Kind(), ErrorKind::Io);
  EXPECT_EQ(stream->Position(), 1000) << "a refused seek leaves the position";

  EXPECT_EQ(stream->Seek(5000, SeekOrigin::Begin), 5000);
  Bytes out(10);
  EXPECT_EQ(stream->Read(out), 0u) << "past the end reads as the end";
  EXPECT_EQ(stream->Position(), 5000);

  stream->Seek(std::numeric_limits<int64_t>::max(), SeekOrigin::Begin);
  EXPECT_EQ(stream->Read(out), 0u);
  EXPECT_EQ(CaughtError([&] { stream->Seek(1, SeekOrigin::Current); }).Kind(), ErrorKind::Argument);
  const Error origin = CaughtError([&] { stream->Seek(0, static_cast<SeekOrigin>(7)); });
  EXPECT_EQ(origin.Kind(), ErrorKind::Argument);
  EXPECT_STREQ(origin.what(), "origin");
}

TEST_F(EncryptedBundleStreamTest, RefusesABadKeyOrLength) {
  Open(Plain(64));
  const auto path = folder_.Path() / "premium.pack";
  struct Case {
    size_t keySize = 32;
    int64_t length = 64;
  };
  for (const Case& c : {Case{31, 64}, Case{33, 64}, Case{0, 64}, Case{32, 0}, Case{32, -1}}) {
    SCOPED_TRACE(c.keySize);
    SCOPED_TRACE(c.length);
    const Error error = CaughtError([&] { EncryptedBundleStream(path, Key(c.keySize), c.length); });
    EXPECT_EQ(error.Kind(), ErrorKind::Argument);
    EXPECT_STREQ(error.what(), "Invalid bundle encryption parameters.");
  }
  EXPECT_EQ(CaughtError([&] { EncryptedBundleStream(folder_.Path() / "absent.pack", key_, 64); }).Kind(),
            ErrorKind::Io);
}

TEST_F(EncryptedBundleStreamTest, AFileOneBlockShortFailsItsLastChunk) {
  const Bytes plain = Plain(131073);
  auto stream = Open(plain, 16);
  EXPECT_EQ(ReadAt(*stream, 0, 100), Slice(plain, 0, 100)) << "the first chunk is whole";
  stream->Seek(kChunk - 4, SeekOrigin::Begin);
  Bytes out(10);
  EXPECT_EQ(CaughtError([&] { stream->Read(out); }).Kind(), ErrorKind::EndOfStream);
  EXPECT_EQ(stream->Position(), kChunk - 4) << "a failed read does not move";
  EXPECT_EQ(ReadAt(*stream, 10, 10), Slice(plain, 10, 10)) << "the stream still serves what the file holds";

  auto small = Open(Plain(17), 16);
  EXPECT_EQ(CaughtError([&] { small->Read(out); }).Kind(), ErrorKind::EndOfStream);
}

// A length that is a whole number of blocks ends with a block of padding alone; without it no plain byte is lost.
TEST_F(EncryptedBundleStreamTest, APaddingBlockCutAwayLosesNothing) {
  const Bytes plain = Plain(131072);
  auto stream = Open(plain, 16);
  EXPECT_EQ(ReadAt(*stream, 0, 131072), plain);
}

// The plain text counts its own offsets in 8-byte words, so every read can be checked without knowing where the
// other thread left the shared position: it must be one contiguous, whole run.
TEST_F(EncryptedBundleStreamTest, TwoReaderThreadsEachGetWholeRuns) {
  constexpr size_t kWords = 4 * kChunk / 8 + 125;
  Bytes plain(kWords * 8);
  for (uint64_t word = 0; word < kWords; ++word) std::memcpy(plain.data() + word * 8, &(word), 8);
  auto stream = Open(plain);

  const auto reader = [&](uint64_t firstWord, std::vector<std::string>& faults) {
    Bytes out(4104);
    for (uint64_t round = 0; round < 400 && faults.size() < 3; ++round) {
      const uint64_t word = (firstWord + round * 2049) % kWords;
      stream->Seek(static_cast<int64_t>(word * 8), SeekOrigin::Begin);
      const size_t got = stream->Read(out);
      // The position is shared: the other thread may have just read up to the end, leaving nothing to read.
      if (got == 0) continue;
      if (got % 8 != 0) faults.push_back("a read of " + std::to_string(got) + " bytes");
      uint64_t start = 0;
      std::memcpy(&start, out.data(), 8);
      if (got != std::min(out.size(), (kWords - start) * 8)) faults.push_back("a short read");
      for (size_t i = 1; i < got / 8; ++i) {
        uint64_t value = 0;
        std::memcpy(&value, out.data() + i * 8, 8);
        if (value != start + i) {
          faults.push_back("a torn read at word " + std::to_string(start + i));
          break;
        }
      }
    }
  };
  std::vector<std::string> faultsA;
  std::vector<std::string> faultsB;
  std::thread a(reader, 0, std::ref(faultsA));
  std::thread b(reader, kWords / 2, std::ref(faultsB));
  a.join();
  b.join();
  EXPECT_EQ(faultsA, std::vector<std::string>{});
  EXPECT_EQ(faultsB, std::vector<std::string>{});
}

// Large reads decrypt whole chunks in the reader's buffer and only their ragged ends through the cache; between
// them, small reads elsewhere move the cache and the position, which neither kind of read may depend on.
TEST_F(EncryptedBundleStreamTest, ReadsOfWholeChunksWithRaggedEndsMatchTheWholeFile) {
  const size_t length = 5 * kChunk + 1007;  // the last chunk ends inside a block
  const Bytes plain = Plain(length);
  auto stream = Open(plain);
  struct Case {
    int64_t offset;
    size_t count;
  };
  const Case cases[] = {
      {0, length},                          // everything, up to the ragged end
      {kChunk - 100, 3 * kChunk + 200},     // part of a chunk, three whole ones, part of the next
      {kChunk + 7, 2 * kChunk},             // starting inside a block
      {48, 2 * kChunk - 48 - 32},           // block-aligned at both ends, inside chunks
      {4 * kChunk - 16, kChunk + 1007 + 16}, // one block, then the last chunk to the end
      {5 * kChunk, 1007},                   // the last chunk alone
      {2 * kChunk, kChunk},                 // exactly one chunk, decrypted before as part of the first case
  };
  Bytes small(33);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    stream->Seek(static_cast<int64_t>(length) - 40, SeekOrigin::Begin);
    EXPECT_EQ(stream->Read(small), 33u);
    EXPECT_EQ(ReadAt(*stream, c.offset, c.count), Slice(plain, c.offset, c.count)) << "through Seek and Read";

    EXPECT_EQ(ReadAt(*stream, c.offset + 3 * kChunk / 2, 33), Slice(plain, c.offset + 3 * kChunk / 2, 33));
    const int64_t before = stream->Position();
    Bytes positional(c.count);
    stream->ReadAt(c.offset, positional);
    EXPECT_EQ(positional, Slice(plain, c.offset, c.count)) << "through ReadAt";
    EXPECT_EQ(stream->Position(), before) << "ReadAt leaves the position";
  }

  Bytes out(10);
  EXPECT_EQ(CaughtError([&] { stream->ReadAt(static_cast<int64_t>(length) - 5, out); }).Kind(),
            ErrorKind::EndOfStream);
  EXPECT_EQ(CaughtError([&] { stream->ReadAt(-1, out); }).Kind(), ErrorKind::Argument);
}

TEST_F(EncryptedBundleStreamTest, DisposeWipesTheKeyAndTheChunk) {
  auto stream = Open(Plain(5000));
  Bytes out(100);
  stream->Read(out);
  EXPECT_FALSE(stream->SecretsWiped());
  stream->Dispose();
  EXPECT_TRUE(stream->SecretsWiped());
  EXPECT_EQ(CaughtError([&] { stream->Read(out); }).Kind(), ErrorKind::InvalidOperation);
  EXPECT_EQ(CaughtError([&] { stream->Seek(0, SeekOrigin::Begin); }).Kind(), ErrorKind::InvalidOperation);
  stream->Dispose();
  EXPECT_TRUE(stream->SecretsWiped());
}

class EncryptedBundleMountTest : public Testing::ContentFixture {
 protected:
  // Writes a pack with `fill`, encrypts it as the server publishes it and mounts it through the stream.
  std::shared_ptr<Platform::PackLoad> MountEncrypted(const std::function<void(Platform::PackWriter&)>& fill) {
    Start();
    const auto packPath = WritePack("premium-plain.pack", fill);
    std::ifstream in(packPath, std::ios::binary);
    const Bytes plain{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Bytes key = Key();
    const Bytes file = Encrypt(plain, key);
    const auto encrypted = DataFolder() / "premium.pack";
    WriteFile(encrypted, std::string(file.begin(), file.end()));
    auto stream = std::make_shared<EncryptedBundleStream>(encrypted, key, static_cast<int64_t>(plain.size()));
    auto load = Get<Platform::AssetPacks>().MountStreamAsync(stream);
    Frames(1);
    return load;
  }
};

// The pack reader takes its index and blobs through the stream and never needs the padding behind the pack.
TEST_F(EncryptedBundleMountTest, APackMountsAndLoadsThroughTheStream) {
  auto load = MountEncrypted([](Platform::PackWriter& writer) {
    writer.AddText("KelvoxPremium/mounts", std::string(200000, 'm'));
    writer.AddText("KelvoxPremium/note", "premium");
  });
  ASSERT_TRUE(load->IsDone());
  ASSERT_TRUE(load->Pack());
  EXPECT_EQ(load->Pack()->Load<Platform::TextAsset>("KelvoxPremium/note")->Text(), "premium");
  EXPECT_EQ(load->Pack()->Load<Platform::TextAsset>("KelvoxPremium/mounts")->Text(), std::string(200000, 'm'));
}

// Loader threads read blobs by position: each gets its own bytes, whatever the other one left in the cache.
TEST_F(EncryptedBundleMountTest, TwoLoaderThreadsReadTheirOwnScenes) {
  const std::string east(300000, 'e');
  const std::string west(200000, 'w');
  auto load = MountEncrypted([&](Platform::PackWriter& writer) {
    writer.AddScene("Maps/east.scene", "terrain", {{"fill", east}});
    writer.AddScene("Maps/west.scene", "terrain", {{"fill", west}});
  });
  ASSERT_TRUE(load->Pack());
  const std::shared_ptr<Platform::AssetPack> pack = load->Pack();
  const std::optional<std::string> eastScene = pack->ReadScene("Maps/east.scene");
  const std::optional<std::string> westScene = pack->ReadScene("Maps/west.scene");
  ASSERT_TRUE(eastScene && westScene);
  ASSERT_NE(eastScene->find(east), std::string::npos);
  ASSERT_NE(westScene->find(west), std::string::npos);

  const auto reader = [&](const char* path, const std::string& expected, int& wrong) {
    for (int round = 0; round < 100; ++round) {
      if (pack->ReadScene(path) != expected) ++wrong;
    }
  };
  int wrongEast = 0;
  int wrongWest = 0;
  std::thread a(reader, "Maps/east.scene", std::cref(*eastScene), std::ref(wrongEast));
  std::thread b(reader, "Maps/west.scene", std::cref(*westScene), std::ref(wrongWest));
  a.join();
  b.join();
  EXPECT_EQ(wrongEast, 0);
  EXPECT_EQ(wrongWest, 0);
}

}  // namespace
}  // namespace Kelvox::Network
