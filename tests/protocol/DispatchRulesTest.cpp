/*
 * Checks rules that hold across the decoder tables instead of for a single packet. It walks the
 * header numbers, asks IncomingDecoders::Find for a decoder and PacketFraming::Rule for the
 * framing, and tests that the two agree and that Dispatch handles unknown headers and wrong
 * lengths uniformly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ByteWriter.h"
#include "protocol/IncomingDecoders.h"
#include "protocol/PacketFraming.h"
#include "protocol/support/DecodedEvents.h"

namespace Kelvox::Testing {
namespace {

using Network::FrameKind;
using Network::IncomingDecoders;
using Network::PacketFraming;
using Platform::ErrorKind;

TEST(DispatchRulesTest, UnknownHeadersGiveNothing) {
  // 200 has no framing at all; the others are framed by length but have no decoder.
  for (const uint8_t header : {200, 40, 110, 115, 152, 153}) {
    SCOPED_TRACE(static_cast<int>(header));
    for (const size_t size : {size_t{0}, size_t{1}, size_t{50}}) {
      const Decoded decoded = Dispatch(header, std::vector<uint8_t>(size, 0xAB));
      EXPECT_FALSE(decoded.failureKind) << decoded.failure;
      EXPECT_TRUE(decoded.events.empty());
    }
  }
}

TEST(DispatchRulesTest, EveryDecodedHeaderIsFramed) {
  size_t decoded = 0;
  // The counter is an int because a uint8_t would wrap to 0 and never reach 256.
  for (int header = 0; header < 256; ++header) {
    if (IncomingDecoders::Find(static_cast<uint8_t>(header)) == nullptr) continue;
    ++decoded;
    const FrameKind kind = PacketFraming::Rule(static_cast<uint8_t>(header)).Kind;
    EXPECT_TRUE(kind != FrameKind::Unsupported && kind != FrameKind::Ping && kind != FrameKind::Handshake) << header;
  }
  // A header listed twice is counted once by the loop but twice by the table sizes, so the sums
  // also reveal duplicates.
  EXPECT_EQ(decoded, IncomingDecoders::WorldRows().size() + IncomingDecoders::FeatureRows().size());
}

TEST(DispatchRulesTest, FixedBodyOfTheWrongLengthIsAnArgumentErrorNamingTheHeader) {
  size_t checked = 0;
  for (int number = 0; number < 256; ++number) {
    const auto header = static_cast<uint8_t>(number);
    const Network::FrameRule& rule = PacketFraming::Rule(header);
    if (rule.Kind != FrameKind::Fixed || IncomingDecoders::Find(header) == nullptr) continue;
    ++checked;
    SCOPED_TRACE(number);
    std::vector<size_t> sizes{size_t{rule.Size} + 1, size_t{rule.Size} + 100};
    // For a size of 0 the empty body is correct, and subtracting 1 would wrap to a huge number.
    if (rule.Size > 0) sizes.insert(sizes.end(), {size_t{0}, size_t{rule.Size} - 1});
    for (const size_t size : sizes) {
      // A body of 0xFF bytes, so that any decoder reading past the end would meet no early stop.
      const std::vector<uint8_t> body(size, 0xFF);
      const Decoded decoded = Dispatch(header, std::span(body.data(), size));
      ASSERT_TRUE(decoded.failureKind) << size;
      EXPECT_EQ(*decoded.failureKind, ErrorKind::Argument);
      // The space after the number matters: without it, packet 12 would accept a message about
      // packet 121.
      EXPECT_NE(decoded.failure.find("Game packet " + std::to_string(number) + " "), std::string::npos)
          << decoded.failure;
      EXPECT_TRUE(decoded.events.empty());
    }
  }
  // Keeps the test from passing with nothing checked, should the filter above skip nearly every
  // header.
  EXPECT_GT(checked, 50u);
}

}  // namespace
}  // namespace Kelvox::Testing
