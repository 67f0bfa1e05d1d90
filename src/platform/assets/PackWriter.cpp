/*
 * Collects named blobs in memory and lays them out as one pack: header, index, then the blobs in
 * the order they were added. The text, JSON and scene adders all end in AddBlob, whose checks let
 * Build narrow the name and tag lengths without testing them again. Build leaves the collected
 * entries as they are, so it can run repeatedly, with more entries added in between.
 */
#include "platform/assets/PackWriter.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <limits>

#include "platform/assets/AssetNames.h"
#include "platform/assets/Crc32.h"
#include "platform/assets/PackFormat.h"
#include "platform/assets/TextAsset.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

size_t EntryBytes(const std::string& name, const std::string& tag) {
  return PackFormat::kMinEntryBytes + name.size() + tag.size();
}

}  // namespace

void PackWriter::AddBlob(std::string name, std::string tag, std::string blob) {
  // The size limits here and for the tag match the two-byte and one-byte length fields that Build
  // writes. A refused entry leaves the writer unchanged.
  if (!AssetNames::IsConfined(name) || name.size() > std::numeric_limits<uint16_t>::max()) {
    throw Error(ErrorKind::Argument, fmt::format("'{}' cannot name a pack entry.", name));
  }
  if (tag.empty() || tag.size() > std::numeric_limits<uint8_t>::max()) {
    throw Error(ErrorKind::Argument, fmt::format("Entry {} needs a type tag of 1 to 255 bytes.", name));
  }
  if (std::ranges::any_of(entries_, [&](const Pending& e) { return e.name == name; })) {
    throw Error(ErrorKind::Argument, fmt::format("The pack already has an entry {}.", name));
  }
  entries_.push_back(Pending{std::move(name), std::move(tag), std::move(blob)});
}

void PackWriter::AddText(std::string name, std::string_view text) {
  AddBlob(std::move(name), std::string(TextAsset::kTag), std::string(text));
}

void PackWriter::AddJson(std::string name, std::string tag, const nlohmann::json& record) {
  AddBlob(std::move(name), std::move(tag), record.dump());
}

void PackWriter::AddScene(std::string path, std::string_view builder, nlohmann::json data) {
  // The record is this method's own, so the caller's stays as it was; a "builder" already in it is
  // overwritten.
  data["builder"] = builder;
  AddJson(std::move(path), "scene", data);
}

std::vector<uint8_t> PackWriter::Build() const {
  uint64_t indexLength = 0;
  for (const Pending& e : entries_) indexLength += EntryBytes(e.name, e.tag);

  ByteWriter out;
  out.Text(PackFormat::kMagic).U32(PackFormat::kVersion).U32(static_cast<uint32_t>(entries_.size())).U64(indexLength);
  // Offsets count from the start of the file, so the whole index must be measured before its first
  // entry is written. If the first blob starts at 100 and has 10 bytes, the second starts at 110.
  uint64_t offset = PackFormat::kHeaderBytes + indexLength;
  for (const Pending& e : entries_) {
    out.U16(static_cast<uint16_t>(e.name.size())).Text(e.name);
    out.U8(static_cast<uint8_t>(e.tag.size())).Text(e.tag);
    out.U64(offset).U64(e.blob.size()).U32(Crc32(e.blob));
    offset += e.blob.size();
  }
  // The blobs must follow in the same order in which the offsets were handed out.
  for (const Pending& e : entries_) out.Text(e.blob);
  return out.Take();
}

void PackWriter::Write(const std::filesystem::path& path) const {
  const std::vector<uint8_t> bytes = Build();
  std::filesystem::path temporary = path;
  // The bytes go to a neighbouring file first, so the target keeps its old contents until the
  // rename.
  temporary += ".partial";
  {
    // The inner scope closes the stream before the file is renamed.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) throw Error(ErrorKind::Io, fmt::format("Cannot write {}.", temporary.string()));
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    throw Error(ErrorKind::Io, fmt::format("Cannot write {}.", path.string()));
  }
}

}  // namespace Kelvox::Platform
