/*
 * Checks the JSON writer and reader against each other, then the reader alone on hand-written
 * text. The writer's bytes go straight into SecretJson::Parse, and values are taken out by member
 * name and by type. Anything that is not exactly one well-formed value, or is asked for as the
 * wrong type, must throw Error.
 */
#include "platform/android/SecretJson.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Error.h"

namespace Kelvox::Platform::Testing {
namespace {

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string TextOf(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

TEST(SecretJsonTest, WhatTheWriterWritesTheReaderReadsBack) {
  // The zero byte is added as a counted string because a literal converted from a char pointer
  // would end there. The rest mixes characters JSON must escape with two-byte and four-byte UTF-8.
  const std::string awkward = "quote \" backslash \\ tab \t nul " + std::string(1, '\0') + " ș 🙂 \x01";
  SecretJsonWriter out;
  out.BeginObject();
  out.Key("text");
  out.String(awkward);
  out.Key("numbers");
  out.BeginArray();
  // INT64_MIN has no positive counterpart in 64 bits, so code that negates first and then prints
  // or parses digits would overflow here.
  out.Integer(INT64_MIN);
  out.Integer(0);
  out.Integer(INT64_MAX);
  out.EndArray();
  out.Key("empty");
  out.BeginArray();
  out.EndArray();
  out.Key("flags");
  out.BeginArray();
  out.Boolean(true);
  out.Boolean(false);
  out.EndArray();
  out.EndObject();
  // JSON forbids raw control characters inside strings, so the tab must leave the writer as an
  // escape.
  EXPECT_EQ(TextOf(out.Bytes()).find('\t'), std::string::npos);

  const SecretJson document = SecretJson::Parse(out.Bytes());
  EXPECT_EQ(document.At("text").Text(), awkward);
  const auto numbers = document.At("numbers").Items();
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_EQ(numbers[0].Integer(), INT64_MIN);
  EXPECT_EQ(numbers[2].Integer(), INT64_MAX);
  EXPECT_TRUE(document.At("empty").Items().empty());
  EXPECT_TRUE(document.At("flags").Items()[0].Boolean());
  EXPECT_FALSE(document.At("flags").Items()[1].Boolean());
  // Find answers a missing member with nullptr, while At throws.
  EXPECT_EQ(document.Find("missing"), nullptr);
  EXPECT_THROW(document.At("missing"), Error);
  EXPECT_THROW(document.At("text").Integer(), Error);
}

TEST(SecretJsonTest, ReadsStandardEscapesAndSurrogatePairs) {
  // The raw literal passes the escapes to the parser undecoded. The pair d83d de42 joins as
  // 0x10000 + (0x3D << 10) + 0x242 = 0x1F642, one character. The blanks around the value are
  // skipped.
  const SecretJson value = SecretJson::Parse(BytesOf(R"( "\u0041\u021b\ud83d\ude42\/\n" )"));
  EXPECT_EQ(value.Text(), "Aț🙂/\n");
  EXPECT_EQ(SecretJson::Parse(BytesOf("null")).GetKind(), SecretJson::Kind::Null);
}

// Found by fuzzing against nlohmann-json: a name given twice read as its first value, where other readers take
// the last.
TEST(SecretJsonTest, ARepeatedMemberReadsAsItsLastValue) {
  const SecretJson document = SecretJson::Parse(BytesOf(R"({"token":"first-value","id":1,"token":"second-value"})"));
  EXPECT_EQ(document.At("token").Text(), "second-value");
  EXPECT_EQ(document.At("id").Integer(), 1);
}

TEST(SecretJsonTest, RejectsWhatIsNotOneWellFormedValue) {
  // Some entries are valid JSON that the reader still refuses: 1.5 and 1e3, because numbers are
  // integers only, and 9223372036854775808, which is one above INT64_MAX. The surrogate cases
  // cover a high half alone, a low half alone and a high half followed by an ordinary letter.
  const std::string cases[] = {
      "",
      "{",
      R"({"a":1,})",
      R"({"a" 1})",
      R"([1 2])",
      "[1]x",
      "1.5",
      "1e3",
      "01",
      "-",
      "9223372036854775808",
      R"("\ud83d")",
      R"("\ude42")",
      R"("\ud83dx")",
      R"("\x")",
      R"("\u12")",
      "\"a\nb\"",
      "\"open",
      "tru",
      "nul",
      std::string(SecretJson::kMaxDepth + 2, '['),
  };
  for (const std::string& text : cases) EXPECT_THROW(SecretJson::Parse(BytesOf(text)), Error) << text;
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
