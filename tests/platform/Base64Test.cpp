/*
 * Checks Base64 encoding against published vectors and runs both decoders, the plain one and the
 * one returning a secret, over the same inputs. They must agree on results, on skipped white space
 * and on the error raised, so a change to one decoder has to be matched in the other.
 */
#include "platform/text/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Error.h"

namespace Kelvox::Platform::Text {
namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

struct Vector {
  std::string plain;
  std::string encoded;
};

// RFC 4648, section 10.
const std::vector<Vector> kRfcVectors{
    {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
    {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
};

TEST(Base64Test, EncodesRfcVectors) {
  for (const Vector& v : kRfcVectors) EXPECT_EQ(Base64Encode(Bytes(v.plain)), v.encoded) << v.plain;
}

TEST(Base64Test, DecodesRfcVectors) {
  for (const Vector& v : kRfcVectors) {
    EXPECT_EQ(Base64Decode(v.encoded), Bytes(v.plain)) << v.encoded;
    EXPECT_EQ(Base64DecodeSecret(v.encoded).View(), v.plain) << v.encoded;
  }
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  std::vector<uint8_t> all(256);
  // The values run downwards from 255 to 0. Cutting 0 to 5 bytes off the end gives lengths 256 to
  // 251, so each remainder modulo 3, and with it each form of padding, occurs twice.
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(255 - i);
  for (size_t length = 0; length <= 5; ++length) {
    const std::vector<uint8_t> bytes(all.begin(), all.end() - static_cast<std::ptrdiff_t>(length));
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes) << "length " << bytes.size();
  }
}

TEST(Base64Test, IgnoresAsciiWhiteSpaceAnywhere) {
  // White space may even split the padding, and text made of nothing else decodes to an empty
  // result instead of failing.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Zm9v\r\nYmFy\n", "foobar"},
      {" Z g = = \t", "f"},
      {"\f\vZm8=", "fo"},
      {"Zm9vYg=\n=", "foob"},
      {" \t\r\n", ""},
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(Base64Decode(text), Bytes(plain)) << text;
    EXPECT_EQ(Base64DecodeSecret(text).View(), plain) << text;
  }
}

TEST(Base64Test, RejectsMalformedText) {
  struct Case {
    const char* name = "";
    std::string text;
  };
  // The last two rows have correct length and padding but unused bits that are not zero. In "Zh=="
  // the h is 33, binary 100001, and its low four bits belong to no byte; "Zg==" with 32 is the
  // valid form. The Nul row passes its length of 5 explicitly, since a plain C string would end
  // before the zero byte.
  const std::vector<Case> cases{
      {"MissingPadding", "Zg"},
      {"ShortPadding", "Zg="},
      {"ImpossibleLength", "Zm9vY"},
      {"ImpossibleLengthPadded", "Zm9vY==="},
      {"ThreePads", "Z==="},
      {"OnlyPadding", "===="},
      {"PadThenData", "Zg=a"},
      {"DataAfterPadding", "Zg==Zg=="},
      {"PaddingInsideQuartet", "Z=g="},
      {"ExtraPadding", "Zm9v===="},
      {"UrlAlphabet", "Zm9-"},
      {"Punctuation", "Zm9v!"},
      {"Nul", std::string("Zm9v\0", 5)},
      {"NonAscii", "Zm9v\xC3\xA9"},
      {"LooseBitsUnderTwoPads", "Zh=="},
      {"LooseBitsUnderOnePad", "Zm9="},
  };
  for (const Case& c : cases) {
    for (const bool secret : {false, true}) {
      try {
        if (secret) {
          Base64DecodeSecret(c.text);
        } else {
          Base64Decode(c.text);
        }
        ADD_FAILURE() << c.name << " decoded" << (secret ? " as a secret" : "");
      } catch (const Error& error) {
        EXPECT_EQ(error.Kind(), ErrorKind::InvalidData) << c.name;
        // The message is the same for every kind of fault, so it does not tell the caller which
        // rule the text broke.
        EXPECT_STREQ(error.what(), "Invalid Base64 text.") << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace Kelvox::Platform::Text
