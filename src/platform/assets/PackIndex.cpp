/*
 * Turns the front of a pack stream into a list of entries, or throws at the first thing that does
 * not hold. Read checks the fixed header, reads exactly the index bytes it announces, splits them
 * into entries and then checks these against each other and the file length. Each stage relies on
 * bounds proved by the one before, so the order of the checks matters. Blob bytes are not read
 * here, and each entry's crc is handed on unchecked.
 */
#include "platform/assets/PackIndex.h"

#include <fmt/format.h>

#include <algorithm>
#include <unordered_set>

#include "platform/assets/AssetNames.h"
#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"

namespace Kelvox::Platform {

namespace {

using PackFormat::Entry;

[[noreturn]] void Reject(const std::string& reason) { throw Error(ErrorKind::InvalidData, reason); }

// A stream may return fewer bytes than asked, so this loops until the span is full. A readBuffer
// of 0 is raised to 1, because a request for nothing would look like the end of the stream.
void ReadExactly(SeekableStream& stream, std::span<uint8_t> out, size_t readBuffer) {
  size_t done = 0;
  while (done < out.size()) {
    const size_t want = std::min(out.size() - done, std::max<size_t>(readBuffer, 1));
    const size_t got = stream.Read(out.subspan(done, want));
    if (got == 0) Reject("the pack is truncated");
    done += got;
  }
}

bool IsTag(std::string_view tag) {
  // Printable ASCII without the space: "data:enemy" passes, "my tag" does not.
  return !tag.empty() && std::ranges::all_of(tag, [](char c) { return c > 0x20 && c < 0x7f; });
}

std::vector<Entry> ParseEntries(const ByteReader& index, uint32_t count) {
  std::vector<Entry> entries;
  entries.reserve(count);
  size_t at = 0;
  try {
    for (uint32_t i = 0; i < count; ++i) {
      Entry entry;
      // A name of 3 bytes with a tag of 4 takes 2 + 3 + 1 + 4 + 20 = 30 bytes of index.
      const uint16_t nameLength = index.U16(at);
      const Bytes name = index.Slice(at + 2, nameLength);
      at += 2 + nameLength;
      const uint8_t tagLength = index.U8(at);
      const Bytes tag = index.Slice(at + 1, tagLength);
      at += 1 + tagLength;
      entry.name.assign(name.begin(), name.end());
      entry.tag.assign(tag.begin(), tag.end());
      entry.offset = index.U64(at);
      entry.length = index.U64(at + 8);
      entry.crc = index.U32(at + 16);
      at += 20;
      entries.push_back(std::move(entry));
    }
  } catch (const Error&) {
    // Only complete entries were pushed, so the size is the zero-based number of the one being
    // read.
    Reject(fmt::format("the index ends inside entry {}", entries.size()));
  }
  if (at != index.Size()) Reject(fmt::format("the index has {} bytes after its last entry", index.Size() - at));
  return entries;
}

void CheckEntries(std::vector<Entry>& entries, uint64_t blobStart, uint64_t fileLength) {
  // The views point into the entries' own names, so the vector must not change while this set is
  // in use.
  std::unordered_set<std::string_view> names;
  for (const Entry& entry : entries) {
    if (!AssetNames::IsConfined(entry.name)) Reject(fmt::format("the entry name '{}' is not confined", AssetNames::Printable(entry.name)));
    if (!IsTag(entry.tag)) Reject(fmt::format("entry {} has a malformed type tag", entry.name));
    if (!names.insert(entry.name).second) Reject(fmt::format("the name {} appears twice", entry.name));
    // Testing the offset first keeps the subtraction from wrapping, and offset + length, which
    // could overflow, is not computed. In a file of 100 bytes a blob at 90 may have length 10, not
    // 11.
    if (entry.offset < blobStart || entry.offset > fileLength || entry.length > fileLength - entry.offset) {
      Reject(fmt::format("entry {} lies outside the blobs of the file", entry.name));
    }
  }
  std::vector<const Entry*> byOffset;
  byOffset.reserve(entries.size());
  for (const Entry& entry : entries) {
    // Empty blobs occupy no bytes, so they may share an offset with another entry.
    if (entry.length > 0) byOffset.push_back(&entry);
  }
  std::ranges::sort(byOffset, {}, &Entry::offset);
  for (size_t i = 1; i < byOffset.size(); ++i) {
    // Once sorted, comparing neighbours is enough. A blob at 40 of length 10 may be followed by
    // one at 50, but not by one at 49.
    if (byOffset[i - 1]->offset + byOffset[i - 1]->length > byOffset[i]->offset) {
      Reject(fmt::format("entries {} and {} overlap", byOffset[i - 1]->name, byOffset[i]->name));
    }
  }
}

}  // namespace

std::vector<Entry> PackIndex::Read(SeekableStream& stream, size_t readBuffer) {
  const int64_t length = stream.Length();
  // The comparison is signed, so a negative length is refused before the cast below.
  if (length < static_cast<int64_t>(PackFormat::kHeaderBytes)) Reject("the pack is shorter than its header");
  const auto fileLength = static_cast<uint64_t>(length);

  std::array<uint8_t, PackFormat::kHeaderBytes> header{};
  stream.Seek(0, SeekOrigin::Begin);
  ReadExactly(stream, header, readBuffer);
  const ByteReader head(header);
  if (!std::ranges::equal(head.Slice(0, PackFormat::kMagic.size()), PackFormat::kMagic,
                          [](uint8_t a, char b) { return a == static_cast<uint8_t>(b); })) {
    Reject("the pack has a bad magic");
  }
  const uint32_t version = head.U32(8);
  if (version != PackFormat::kVersion) Reject(fmt::format("the pack version {} is not supported", version));
  const uint32_t count = head.U32(12);
  const uint64_t indexLength = head.U64(16);
  if (indexLength > PackFormat::kMaxIndexBytes) Reject("the pack index is oversized");
  if (indexLength > fileLength - PackFormat::kHeaderBytes) Reject("the pack index runs past the end of the file");
  // Bounds the memory that ParseEntries reserves before it has read a single entry.
  if (count > indexLength / PackFormat::kMinEntryBytes) Reject("the entry count does not fit the index");

  std::vector<uint8_t> index(static_cast<size_t>(indexLength));
  ReadExactly(stream, index, readBuffer);
  std::vector<Entry> entries = ParseEntries(ByteReader(index), count);
  CheckEntries(entries, PackFormat::kHeaderBytes + indexLength, fileLength);
  return entries;
}

}  // namespace Kelvox::Platform
