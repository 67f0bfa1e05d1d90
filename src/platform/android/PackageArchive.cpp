/*
 * Reads and builds package files made of a fixed prefix, a JSON header and a payload. Read checks
 * the magic, the length and the JSON in that order and returns nothing at the first that fails,
 * without reading the payload. Make lays out the same parts in memory, and Write saves its result.
 */
#include "platform/android/PackageArchive.h"

#include <fmt/format.h>

#include <array>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/core/ByteReader.h"
#include "platform/core/ByteWriter.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"

namespace Kelvox::Platform {

namespace {

// 4 bytes of magic and 4 of length, so the JSON starts at offset 8.
constexpr size_t kPrefixBytes = PackageArchive::kMagic.size() + sizeof(uint32_t);

std::optional<PackageInfo> InfoOf(const nlohmann::json& header) {
  if (!header.is_object()) return std::nullopt;
  const auto name = header.find("packageName");
  const auto version = header.find("versionCode");
  if (name == header.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) return std::nullopt;
  if (version == header.end() || !version->is_number_integer()) return std::nullopt;
  // The conversion below does no range check, so 2^63 is refused here before it could turn
  // negative.
  if (version->is_number_unsigned() && version->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
  const auto code = version->get<int64_t>();
  if (code < 0) return std::nullopt;
  return PackageInfo::Of(name->get<std::string>(), code);
}

}  // namespace

std::optional<PackageInfo> PackageArchive::Read(const std::filesystem::path& file) {
  std::string text;
  try {
    const std::unique_ptr<FileStream> in = FileStream::TryOpenRead(file, Refused::AsMissing);
    if (!in) return std::nullopt;
    std::array<uint8_t, kPrefixBytes> prefix{};
    in->ReadAt(0, prefix);
    if (std::string_view(reinterpret_cast<const char*>(prefix.data()), kMagic.size()) != kMagic) return std::nullopt;
    const uint32_t length = ByteReader(prefix).U32(kMagic.size());
    // Checked before the resize, since a damaged length could otherwise ask for almost 4 GiB.
    if (length == 0 || length > kMaxHeaderBytes) return std::nullopt;
    text.resize(length);
    in->ReadAt(kPrefixBytes, {reinterpret_cast<uint8_t*>(text.data()), text.size()});
  } catch (const Error&) {
    return std::nullopt;
  }
  // With exceptions turned off, malformed text gives a discarded value, which has to be ruled out
  // before its members are looked up.
  const nlohmann::json header = nlohmann::json::parse(text, nullptr, false);
  return header.is_discarded() ? std::nullopt : InfoOf(header);
}

std::vector<uint8_t> PackageArchive::Make(std::string_view packageName, int64_t versionCode,
                                          std::span<const uint8_t> payload) {
  // The name "a" with version 7 gives {"packageName":"a","versionCode":7}, which is 35 bytes, so
  // the length field holds 35 and the payload starts at offset 43.
  const std::string header = nlohmann::json{{"packageName", packageName}, {"versionCode", versionCode}}.dump();
  ByteWriter out;
  out.Raw({reinterpret_cast<const uint8_t*>(kMagic.data()), kMagic.size()});
  out.U32(static_cast<uint32_t>(header.size()));
  out.Raw({reinterpret_cast<const uint8_t*>(header.data()), header.size()});
  out.Raw(payload);
  return out.Take();
}

void PackageArchive::Write(const std::filesystem::path& file, std::string_view packageName, int64_t versionCode,
                           std::span<const uint8_t> payload) {
  const std::vector<uint8_t> bytes = Make(packageName, versionCode, payload);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Stream errors persist, so this one test covers a failed open, write or flush.
  if (!out.flush()) throw Error(ErrorKind::Io, fmt::format("Cannot write the package {}.", file.string()));
}

}  // namespace Kelvox::Platform
