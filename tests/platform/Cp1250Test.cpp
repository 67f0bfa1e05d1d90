/*
 * Compares the Windows-1250 conversion with the system's iconv, byte by byte, and then checks
 * encoding back, folding and replacement marks. The five unassigned bytes are treated apart,
 * because iconv rejects them while this decoder turns them into control characters. That choice
 * lets each of the 256 byte values survive decoding and encoding.
 */
#include "platform/text/Cp1250.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/text/Utf8.h"

namespace Kelvox::Platform::Text {
namespace {

constexpr std::array<uint8_t, 5> kUnassigned{0x81, 0x83, 0x88, 0x90, 0x98};

bool IsUnassigned(uint8_t byte) { return std::ranges::find(kUnassigned, byte) != kUnassigned.end(); }

// The C library's converter, as an independent reading of the code page.
class SystemCp1250 {
 public:
  SystemCp1250() : handle_(::iconv_open("UTF-8", "CP1250")) {}
  ~SystemCp1250() {
    if (Available()) ::iconv_close(handle_);
  }
  // A copy would share the handle, and both destructors would close it.
  SystemCp1250(const SystemCp1250&) = delete;
  SystemCp1250& operator=(const SystemCp1250&) = delete;

  // iconv_open reports failure with the value -1, not with a null pointer.
  bool Available() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  // nullopt when the converter rejects the byte.
  std::optional<std::string> Decode(uint8_t byte) {
    ::iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    char in = static_cast<char>(byte);
    std::array<char, 8> out{};
    char* inPointer = &in;
    char* outPointer = out.data();
    size_t inLeft = 1;
    size_t outLeft = out.size();
    // A rejected byte is an ordinary answer here and becomes nullopt, so the caller decides
    // whether it is an error.
    if (::iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1)) return std::nullopt;
    // iconv lowers outLeft by what it writes, so the difference is the length of the UTF-8 text.
    return std::string(out.data(), out.size() - outLeft);
  }

 private:
  iconv_t handle_;
};

std::string DecodeByte(uint8_t byte) { return DecodeCp1250(std::span(&byte, 1)); }
std::vector<uint8_t> Encode(std::string_view utf8) { return EncodeCp1250Folded(utf8); }
std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Cp1250Test, DecodesEveryAssignedByteAsTheSystemConverterDoes) {
  SystemCp1250 system;
  ASSERT_TRUE(system.Available()) << "iconv has no CP1250 converter";
  for (unsigned value = 0; value <= 0xFF; ++value) {
    const auto byte = static_cast<uint8_t>(value);
    if (IsUnassigned(byte)) continue;
    const std::optional<std::string> expected = system.Decode(byte);
    ASSERT_TRUE(expected.has_value()) << "iconv rejects 0x" << std::hex << value;
    EXPECT_EQ(DecodeByte(byte), *expected) << "byte 0x" << std::hex << value;
  }
}

TEST(Cp1250Test, DecodesUnassignedBytesAsTheControlOfTheSameValue) {
  SystemCp1250 system;
  for (const uint8_t byte : kUnassigned) {
    std::string control;
    // Byte 0x81, for example, is expected as U+0081 in UTF-8.
    AppendUtf8(byte, control);
    EXPECT_EQ(DecodeByte(byte), control) << std::hex << unsigned{byte};
    if (system.Available()) {
      EXPECT_FALSE(system.Decode(byte).has_value()) << "iconv assigns 0x" << std::hex << unsigned{byte};
    }
  }
}

TEST(Cp1250Test, DecodesAWholeBufferToValidUtf8) {
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  const std::string decoded = DecodeCp1250(all);
  std::string concatenated;
  // Decoding byte by byte must give the same text as decoding the whole buffer, so no byte may
  // affect its neighbours.
  for (const uint8_t byte : all) concatenated += DecodeByte(byte);
  EXPECT_EQ(decoded, concatenated);
  EXPECT_TRUE(DecodeUtf8Strict(Bytes(decoded)).has_value());
}

TEST(Cp1250Test, EncodeRoundTripsEveryByte) {
  for (unsigned value = 0; value <= 0xFF; ++value) {
    const auto byte = static_cast<uint8_t>(value);
    EXPECT_EQ(Encode(DecodeByte(byte)), std::vector<uint8_t>{byte}) << "byte 0x" << std::hex << value;
  }
}

TEST(Cp1250Test, EncodesSpecialCases) {
  struct Case {
    const char* name = "";
    std::string utf8;
    std::vector<uint8_t> expected;
  };
  // Marks are counted differently by cause: an unmapped character gives one, the emoji beyond the
  // BMP gives two, and broken UTF-8 gives one for each byte. U+0080 becomes a mark although byte
  // 0x80 exists, because that byte is the euro sign.
  const std::vector<Case> cases{
      {"CommaBelowFoldsToCedilla", "\xC8\x99\xC8\x98\xC8\x9B\xC8\x9A", {0xBA, 0xAA, 0xFE, 0xDE}},
      {"CedillaItself", "\xC5\x9F\xC5\x9E\xC5\xA3\xC5\xA2", {0xBA, 0xAA, 0xFE, 0xDE}},
      {"Euro", "\xE2\x82\xAC", {0x80}},
      {"UnmappedBmpIsOneMark", "a\xE4\xB8\xAD" "b", Bytes("a?b")},
      {"EmojiIsTwoMarks", "\xF0\x9F\x98\x80", Bytes("??")},
      {"C1ControlWithoutByteIsAMark", "\xC2\x80", Bytes("?")},
      {"InvalidByte", "x\xFFy", Bytes("x?y")},
      {"TruncatedSequenceIsOneMarkPerByte", "a\xE2\x82", Bytes("a??")},
      {"OverlongIsOneMarkPerByte", "\xC0\x80", Bytes("??")},
      {"Empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.utf8), c.expected) << c.name;
}

TEST(Cp1250Test, EncodesIntoAFixedWriterAndStopsAtItsEnd) {
  std::array<uint8_t, 6> buffer{};
  buffer.fill(0xEE);
  ByteWriter writer{std::span<uint8_t>(buffer).first(4)};
  EncodeCp1250FoldedInto("\xC5\xBD" "ab", writer);
  EXPECT_EQ(writer.Take(), (std::vector<uint8_t>{0x8E, 'a', 'b'}));
  try {
    // Three of the four bytes are taken, and Take has not rewound the fixed writer. The c
    // therefore lands in buffer[3] and stays there when the d raises: a failed call can leave part
    // of its text behind.
    EncodeCp1250FoldedInto("cd", writer);
    FAIL() << "wrote past the fixed buffer";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Argument);
  }
  EXPECT_EQ(buffer[3], 'c');
  EXPECT_EQ(buffer[4], 0xEE);
  EXPECT_EQ(buffer[5], 0xEE);
}

}  // namespace
}  // namespace Kelvox::Platform::Text
