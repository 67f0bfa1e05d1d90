/*
 * Keeps named keys in one small binary file that is loaded whole for each operation, so no key
 * stays in the object between calls. Seal, Open and ContainsAlias go through KeyOf, which checks
 * the alias, decodes the file and moves out the one key asked for. CreateAesGcmKey instead edits
 * the decoded list, encodes it in full and replaces the file. Contents that fail to decode are
 * renamed aside and count as an empty store, while an error from reading the file reaches the
 * caller.
 */
#include "platform/android/KeyStore.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/ByteReader.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateFile.h"
#include "platform/crypto/SecureRandom.h"

namespace Kelvox::Platform {

namespace {

// The file: the magic, a uint16 count of entries, then per entry a uint8 alias length, the alias and the key's
// kKeySize bytes. Little-endian, like every format of ours.
constexpr std::string_view kMagic = "KVKEYS1\n";
// The header writes the magic's length as a plain 8, and this ties it to the real one. The sum is
// 8 + 2 + 256 * (1 + 255 + 32) = 73738 bytes, so Load's size limit still admits the fullest store
// Encode can make.
static_assert(KeyStore::kMaxFileBytes ==
              kMagic.size() + 2 + KeyStore::kMaxEntries * (1 + KeyStore::kMaxAliasBytes + KeyStore::kKeySize));

struct Entry {
  std::string alias;
  SecretBytes key;
};

void CheckAlias(std::string_view alias) {
  if (alias.empty() || alias.size() > KeyStore::kMaxAliasBytes) {
    throw Error(ErrorKind::Argument, "A keystore alias has 1 to 255 bytes.");
  }
}

// Takes the whole file or nothing. An Error of another kind raised while decoding leaves as
// InvalidData, so Load sees one kind for every malformed file.
std::vector<Entry> Decode(std::span<const uint8_t> bytes) {
  const ByteReader reader(bytes);
  try {
    if (std::memcmp(reader.Slice(0, kMagic.size()).data(), kMagic.data(), kMagic.size()) != 0) {
      throw Error(ErrorKind::InvalidData, "The keystore file has another format.");
    }
    size_t offset = kMagic.size();
    const size_t count = reader.U16(offset);
    offset += 2;
    if (count > KeyStore::kMaxEntries) throw Error(ErrorKind::InvalidData, "The keystore file holds too many keys.");
    std::vector<Entry> entries;
    for (size_t i = 0; i < count; ++i) {
      // The alias "ab" takes 1 + 2 bytes and its key 32 more, so the next entry starts 35 bytes
      // further on.
      const size_t length = reader.U8(offset);
      const auto alias = reader.Slice(offset + 1, length);
      offset += 1 + length;
      Entry entry{std::string(alias.begin(), alias.end()), SecretBytes(reader.Slice(offset, KeyStore::kKeySize))};
      offset += KeyStore::kKeySize;
      // Lookups stop at the first match, so a second entry with the same alias could never be
      // reached or replaced.
      if (entry.alias.empty() ||
          std::ranges::any_of(entries, [&](const Entry& other) { return other.alias == entry.alias; })) {
        throw Error(ErrorKind::InvalidData, "The keystore file holds an empty or repeated alias.");
      }
      entries.push_back(std::move(entry));
    }
    if (offset != bytes.size()) throw Error(ErrorKind::InvalidData, "The keystore file has bytes after its keys.");
    return entries;
  } catch (const Error& error) {
    if (error.Kind() == ErrorKind::InvalidData) throw;
    throw Error(ErrorKind::InvalidData, "The keystore file is cut short.");
  }
}

// The size is summed first because the copies below write through a bare pointer with no bounds
// check; both passes must count the same parts. The narrowing casts rely on the limits kept by
// CheckAlias, Decode and CreateAesGcmKey: 256 entries are written as 00 01.
SecretBytes Encode(const std::vector<Entry>& entries) {
  size_t size = kMagic.size() + 2;
  for (const Entry& entry : entries) size += 1 + entry.alias.size() + KeyStore::kKeySize;
  SecretBytes bytes(size);
  uint8_t* out = bytes.Data().data();
  out = std::copy(kMagic.begin(), kMagic.end(), out);
  *out++ = static_cast<uint8_t>(entries.size() & 0xff);
  *out++ = static_cast<uint8_t>(entries.size() >> 8);
  for (const Entry& entry : entries) {
    *out++ = static_cast<uint8_t>(entry.alias.size());
    out = std::copy(entry.alias.begin(), entry.alias.end(), out);
    out = std::ranges::copy(entry.key.Data(), out).out;
  }
  return bytes;
}

std::vector<Entry> Load(const std::filesystem::path& file) {
  // Outside the try, so that a failed read is reported and does not get the file set aside.
  const std::optional<SecretBytes> bytes = PrivateFile::Read(file, KeyStore::kMaxFileBytes);
  if (!bytes) return {};
  try {
    return Decode(bytes->Data());
  } catch (const Error& error) {
    Log::Warning(fmt::format("The keystore {} is unusable and was set aside: {}", file.string(), error.what()));
    std::error_code ignored;
    // A failed rename is ignored because the store counts as empty either way.
    std::filesystem::rename(file, file.string() + std::string(KeyStore::kBadSuffix), ignored);
    return {};
  }
}

}  // namespace

void KeyStore::Prepare(std::string_view alias) {
  CheckAlias(alias);
  // The flag is set before the cleaning runs, so it is tried once per object even if it throws. A
  // bad alias has already thrown by then and does not use up that one try.
  if (!std::exchange(cleaned_, true)) PrivateFile::RemoveStaleTemporaries(file_);
}

SecretBytes KeyStore::KeyOf(std::string_view alias) {
  Prepare(alias);
  std::vector<Entry> entries = Load(file_);
  const auto found = std::ranges::find(entries, alias, &Entry::alias);
  return found == entries.end() ? SecretBytes() : std::move(found->key);
}

bool KeyStore::ContainsAlias(std::string_view alias) { return !KeyOf(alias).Empty(); }

void KeyStore::CreateAesGcmKey(std::string_view alias) {
  Prepare(alias);
  std::vector<Entry> entries = Load(file_);
  SecretBytes key(kKeySize);
  SecureRandom::Fill(key.Data());
  // A known alias gets its new key in place, so a full store can still renew a key; the limit
  // applies only to a new alias.
  const auto found = std::ranges::find(entries, alias, &Entry::alias);
  if (found != entries.end()) {
    found->key = std::move(key);
  } else {
    if (entries.size() >= kMaxEntries) throw Error(ErrorKind::InvalidOperation, "The keystore is full.");
    entries.push_back(Entry{std::string(alias), std::move(key)});
  }
  PrivateFile::Replace(file_, Encode(entries).Data());
}

GcmSealed KeyStore::Seal(std::string_view alias, std::span<const uint8_t> plain, std::span<const uint8_t> aad) {
  const SecretBytes key = KeyOf(alias);
  if (key.Empty()) throw Error(ErrorKind::Crypto, "The keystore holds no key under that alias.");
  return AesGcmSeal(key.Data(), plain, aad);
}

SecretBytes KeyStore::Open(std::string_view alias, const GcmSealed& sealed, std::span<const uint8_t> aad) {
  const SecretBytes key = KeyOf(alias);
  if (key.Empty()) throw Error(ErrorKind::Crypto, "The keystore holds no key under that alias.");
  return AesGcmOpen(key.Data(), sealed, aad);
}

}  // namespace Kelvox::Platform
