#pragma once
// What the pack fuzzer checks on one input, shared with the corpus replay test. The first byte's bit 0 picks the
// reader. A pack (bit 0 clear): the rest is the pack file, with its blob checksums made right first when bit 1 is
// set, so that blobs load; bits 2 and 3 pick the read buffer. The index is read, the pack mounted and every entry
// loaded: an index it takes keeps each blob inside the file after the index, a mounted pack names only confined
// entries, and a blob loads exactly when its checksum matches, holding the bytes of its range in the file. The
// premium stream (bit 0 set): the rest gives the plain length, the file's size against what that length needs,
// a list of seeks and reads, and the bytes the file is tiled from; every seek and read must agree with a model
// of the stream over one whole-file decrypt.

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "FuzzSupport.h"
#include "content/EncryptedBundleStream.h"
#include "platform/assets/AssetFactory.h"
#include "platform/assets/AssetNames.h"
#include "platform/assets/AssetPacks.h"
#include "platform/assets/Crc32.h"
#include "platform/assets/PackIndex.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/CompletionQueue.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"
#include "platform/crypto/AesCbcDecryptor.h"

namespace Kelvox::Fuzz {

namespace fs = std::filesystem;
using Platform::ErrorKind;

// ---- Asset packs

inline constexpr std::array<size_t, 4> PackReadBuffers{1, 7, 4096, Platform::AssetPacks::kDefaultReadBuffer};

inline std::string_view Range(std::span<const uint8_t> file, uint64_t offset, uint64_t length) {
  return AsText(file.subspan(static_cast<size_t>(offset), static_cast<size_t>(length)));
}

inline bool InsideFile(uint64_t offset, uint64_t length, size_t fileSize) {
  return offset <= fileSize && length <= fileSize - offset;
}

// Writes the true checksum of every entry whose range lies in the file, walking the index as far as it reads.
inline void FixChecksums(std::vector<uint8_t>& file) {
  const Platform::ByteReader reader(file);
  if (file.size() < Platform::PackFormat::kHeaderBytes) return;
  const uint32_t count = reader.U32(12);
  const uint64_t indexLength = reader.U64(16);
  const size_t end =
      Platform::PackFormat::kHeaderBytes +
      static_cast<size_t>(std::min<uint64_t>(indexLength, file.size() - Platform::PackFormat::kHeaderBytes));
  size_t at = Platform::PackFormat::kHeaderBytes;
  for (uint32_t i = 0; i < count; ++i) {
    if (end - at < 2) return;
    at += 2 + reader.U16(at);
    if (at >= end) return;
    at += 1 + reader.U8(at);
    if (at > end || end - at < 20) return;
    const uint64_t offset = reader.U64(at);
    const uint64_t length = reader.U64(at + 8);
    if (InsideFile(offset, length, file.size())) {
      const uint32_t crc = Platform::Crc32(Range(file, offset, length));
      for (size_t b = 0; b < 4; ++b) file[at + 16 + b] = static_cast<uint8_t>(crc >> (8 * b));
    }
    at += 20;
  }
}

// Loads one entry of a mounted pack the way its type is loaded, and checks what came out against the file.
inline Failure CheckBlob(Platform::AssetPack& pack, const Platform::PackFormat::Entry& entry,
                         std::span<const uint8_t> file) {
  const std::string_view expected = Range(file, entry.offset, entry.length);
  const bool intact = Platform::Crc32(expected) == entry.crc;
  if (Platform::TextAsset::Accepts(entry.tag)) {
    const Platform::AssetRef<Platform::TextAsset> text = pack.Load<Platform::TextAsset>(entry.name);
    if (static_cast<bool>(text) != intact) return "a text blob loads against its checksum";
    if (text && text->Text() != expected) return "a text blob holds other bytes than its range";
  } else if (entry.tag == Platform::AssetFactory::kSceneTag) {
    const std::optional<std::string> scene = pack.ReadScene(entry.name);
    if (scene.has_value() != intact) return "a scene reads against its checksum";
    if (scene && *scene != expected) return "a scene holds other bytes than its range";
  } else if (pack.Load<Platform::Asset>(entry.name) && !intact) {
    return "a blob that fails its checksum loaded";
  }
  return std::nullopt;
}

inline Failure CheckMountedPack(Platform::AssetPack& pack, const std::vector<Platform::PackFormat::Entry>& entries,
                                std::span<const uint8_t> file) {
  std::vector<std::string> listed = pack.AssetNames();
  const std::vector<std::string> scenes = pack.ScenePaths();
  listed.insert(listed.end(), scenes.begin(), scenes.end());
  if (!std::ranges::all_of(listed, Platform::AssetNames::IsConfined)) return "a mounted pack lists an unconfined name";
  std::vector<std::string> indexed;
  for (const auto& entry : entries) indexed.push_back(entry.name);
  std::ranges::sort(listed);
  std::ranges::sort(indexed);
  if (listed != indexed) return "the mounted pack lists other names than its index";
  for (const auto& entry : entries) {
    if (Failure failure = CheckBlob(pack, entry, file)) return failure;
  }
  pack.Unload(true);
  return std::nullopt;
}

inline Failure CheckPack(const fs::path& folder, uint8_t mode, std::span<const uint8_t> bytes) {
  std::vector<uint8_t> file(bytes.begin(), bytes.end());
  if ((mode & 2) != 0) FixChecksums(file);
  const size_t readBuffer = PackReadBuffers[(mode >> 2) % PackReadBuffers.size()];
  const fs::path path = folder / "fuzzed.kvxpack";
  WriteWholeFile(path, file);

  std::optional<std::vector<Platform::PackFormat::Entry>> entries;
  try {
    entries = Platform::PackIndex::Read(*Platform::FileStream::OpenRead(path), readBuffer);
  } catch (const Platform::Error& error) {
    if (error.Kind() != ErrorKind::InvalidData) return "the index reader fails with a kind other than InvalidData";
  }
  if (entries) {
    const uint64_t blobStart = Platform::PackFormat::kHeaderBytes + Platform::ByteReader(file).U64(16);
    for (const auto& entry : *entries) {
      if (!Platform::AssetNames::IsConfined(entry.name)) return "the index holds an unconfined name";
      if (entry.offset < blobStart || !InsideFile(entry.offset, entry.length, file.size())) {
        return "the index holds a blob outside the file's blobs";
      }
    }
  }

  const auto completions = std::make_shared<Platform::CompletionQueue>();
  Platform::AssetPacks packs(completions);
  const std::shared_ptr<Platform::PackLoad> load = packs.MountStreamAsync(
      std::shared_ptr<Platform::SeekableStream>(Platform::FileStream::OpenRead(path)), readBuffer);
  packs.MountPending();
  completions->RunPending();
  const std::shared_ptr<Platform::AssetPack> pack = load->Pack();
  if (static_cast<bool>(pack) != entries.has_value()) return "the mount and the index reader disagree";
  return pack ? CheckMountedPack(*pack, *entries, file) : std::nullopt;
}

// ---- The premium stream

inline constexpr int64_t BundleChunk = Network::EncryptedBundleStream::ChunkSize;
inline constexpr int64_t BundleBlock = Network::EncryptedBundleStream::BlockSize;
// Files of up to a few chunks reach every path that chunk boundaries make.
inline constexpr int64_t BundleFileCap = 3 * BundleChunk + 4096;
inline constexpr int BundleOperationCap = 32;

inline constexpr std::array<uint8_t, Network::EncryptedBundleStream::KeySize> BundleKey{
    0x4b, 0x65, 0x6c, 0x76, 0x6f, 0x78, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20, 0x6b, 0x65, 0x79, 0x01,
    0x02, 0x03, 0x05, 0x07, 0x0b, 0x0d, 0x11, 0x13, 0x17, 0x1d, 0x1f, 0x25, 0x29, 0x2b, 0x2f, 0x35};

inline int64_t RoundUpToBlock(int64_t bytes) { return (bytes + BundleBlock - 1) / BundleBlock * BundleBlock; }

// The stream as a model: its plain length, its file's size, the whole file decrypted in one pass, its position.
struct BundleModel {
  int64_t length = 0;
  int64_t fileSize = 0;
  std::vector<uint8_t> plain;
  int64_t position = 0;

  // Whether the file holds the chunk at plain offset `chunk`: its IV, and its cipher text up to the last block.
  bool Holds(int64_t chunk) const {
    return fileSize - BundleBlock - chunk >= RoundUpToBlock(std::min(BundleChunk, length - chunk));
  }
};

// An IV and CBC cipher text, decrypted as one chain over every whole block the file holds.
inline std::vector<uint8_t> DecryptWholeFile(std::span<const uint8_t> file) {
  if (file.size() < 2 * static_cast<size_t>(BundleBlock)) return {};
  const std::span<const uint8_t> text =
      file.subspan(BundleBlock, (file.size() - BundleBlock) / BundleBlock * BundleBlock);
  std::vector<uint8_t> plain(text.size());
  Platform::AesCbcDecryptor(BundleKey, file.first(BundleBlock)).Transform(text, plain);
  return plain;
}

// Eight bytes, low half first (two reads in one expression would run in no fixed order).
inline uint64_t U64(FuzzInput& input) {
  const uint64_t low = input.U32();
  return low | static_cast<uint64_t>(input.U32()) << 32;
}

inline int64_t FuzzedLength(uint64_t raw) {
  switch (raw >> 62) {
    case 0:
    case 1: return 1 + static_cast<int64_t>(raw % static_cast<uint64_t>(3 * BundleChunk + 64));
    case 2: return static_cast<int64_t>(raw & INT64_MAX);
    default: return -static_cast<int64_t>(raw & 0xFFFF);
  }
}

inline Failure CheckSeek(Network::EncryptedBundleStream& stream, BundleModel& model, Platform::SeekOrigin origin,
                         int64_t offset) {
  const int64_t base = origin == Platform::SeekOrigin::Begin     ? 0
                       : origin == Platform::SeekOrigin::Current ? model.position
                                                                 : model.length;
  int64_t target = 0;
  const bool overflows = __builtin_add_overflow(base, offset, &target);
  try {
    const int64_t moved = stream.Seek(offset, origin);
    if (overflows || target < 0) return "a seek past the ends was taken";
    if (moved != target) return "a seek went elsewhere than asked";
    model.position = target;
  } catch (const Platform::Error& error) {
    const ErrorKind expected = overflows ? ErrorKind::Argument : ErrorKind::Io;
    if ((!overflows && target >= 0) || error.Kind() != expected) return "a seek failed unlike its contract";
  }
  return std::nullopt;
}

inline Failure CheckRead(Network::EncryptedBundleStream& stream, BundleModel& model, size_t size) {
  const auto wanted = static_cast<size_t>(
      std::min<uint64_t>(size, static_cast<uint64_t>(std::max<int64_t>(0, model.length - model.position))));
  bool held = true;
  if (wanted > 0) {
    const int64_t last = (model.position + static_cast<int64_t>(wanted) - 1) / BundleChunk;
    for (int64_t chunk = model.position / BundleChunk; chunk <= last; ++chunk)
      held = held && model.Holds(chunk * BundleChunk);
  }
  std::vector<uint8_t> out(size);
  try {
    const size_t got = stream.Read(out);
    if (!held) return "a read past what the file holds succeeded";
    if (got != wanted) return "a read gave another count than the length allows";
    if (got > 0 && !std::ranges::equal(std::span(out).first(got),
                                       std::span(model.plain).subspan(static_cast<size_t>(model.position), got))) {
      return "a read differs from the whole-file decrypt";
    }
    model.position += static_cast<int64_t>(got);
  } catch (const Platform::Error& error) {
    if (held || error.Kind() != ErrorKind::EndOfStream) return "a read failed unlike its contract";
  }
  if (stream.Position() != model.position) return "the position moved unlike the model";
  return std::nullopt;
}

inline Failure CheckBundleStream(const fs::path& folder, std::span<const uint8_t> bytes) {
  FuzzInput input(bytes);
  BundleModel model;
  model.length = FuzzedLength(U64(input));
  const auto delta = static_cast<int16_t>(input.U16());
  const int64_t needed =
      model.length > 0 && model.length <= BundleFileCap ? BundleBlock + RoundUpToBlock(model.length) : BundleFileCap;
  model.fileSize = std::clamp<int64_t>(needed + delta, 0, BundleFileCap);
  const auto operations = input.Byte() % (BundleOperationCap + 1);
  std::vector<std::pair<uint8_t, uint64_t>> steps;
  for (int i = 0; i < operations; ++i) {
    const uint8_t kind = input.Byte();
    steps.emplace_back(kind, U64(input));
  }
  const std::span<const uint8_t> seed = input.Rest();
  std::vector<uint8_t> file(static_cast<size_t>(model.fileSize));
  for (size_t i = 0; i < file.size(); ++i)
    file[i] = seed.empty() ? static_cast<uint8_t>(i * 31) : seed[i % seed.size()];
  const fs::path path = folder / "fuzzed.bundle";
  WriteWholeFile(path, file);
  model.plain = DecryptWholeFile(file);

  std::unique_ptr<Network::EncryptedBundleStream> stream;
  try {
    stream = std::make_unique<Network::EncryptedBundleStream>(path, BundleKey, model.length);
  } catch (const Platform::Error& error) {
    if (model.length > 0 || error.Kind() != ErrorKind::Argument) return "the stream refused good parameters";
    return std::nullopt;
  }
  if (model.length <= 0) return "the stream took a length below 1";
  if (stream->Length() != model.length) return "the stream reports another length";
  for (const auto& [kind, value] : steps) {
    // Bit 2 keeps a seek's offset to 32 bits, where the interesting positions are.
    const int64_t offset = (kind & 4) != 0 ? static_cast<int32_t>(value) : static_cast<int64_t>(value);
    Failure failure;
    switch (kind % 4) {
      case 0: failure = CheckSeek(*stream, model, Platform::SeekOrigin::Begin, offset); break;
      case 1: failure = CheckSeek(*stream, model, Platform::SeekOrigin::Current, offset); break;
      case 2: failure = CheckSeek(*stream, model, Platform::SeekOrigin::End, offset); break;
      default: failure = CheckRead(*stream, model, static_cast<size_t>(value % (2 * BundleChunk + 33)));
    }
    if (failure) return failure;
  }
  stream->Dispose();
  if (!stream->SecretsWiped()) return "the disposed stream keeps its key or a plain chunk";
  try {
    std::array<uint8_t, 1> one{};
    stream->Read(one);
    return "a disposed stream still reads";
  } catch (const Platform::Error& error) {
    if (error.Kind() != ErrorKind::InvalidOperation) return "a disposed stream fails with another kind";
  }
  return std::nullopt;
}

inline Failure CheckPackInput(std::span<const uint8_t> data) {
  static const ScratchFolder scratch("kelvox-fuzz-pack");
  if (data.empty()) return std::nullopt;
  ClearFolder(scratch.Path());
  try {
    if ((data[0] & 1) == 0) return CheckPack(scratch.Path(), data[0], data.subspan(1));
    return CheckBundleStream(scratch.Path(), data.subspan(1));
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  }
}

}  // namespace Kelvox::Fuzz
