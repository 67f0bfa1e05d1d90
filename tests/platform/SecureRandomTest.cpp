/*
 * Checks that Fill writes different bytes on each of two calls and stays within the span it is
 * given.
 */
#include "platform/crypto/SecureRandom.h"

#include <gtest/gtest.h>

#include <array>

namespace Kelvox::Platform {
namespace {

TEST(SecureRandomTest, TwoDrawsDiffer) {
  std::array<uint8_t, 32> first{};
  std::array<uint8_t, 32> second{};
  SecureRandom::Fill(first);
  SecureRandom::Fill(second);
  // Two random 32-byte draws match with odds of 1 in 2^256, so chance can be ruled out.
  EXPECT_NE(first, second);
  EXPECT_NE(first, (std::array<uint8_t, 32>{}));
}

TEST(SecureRandomTest, FillsOnlyTheGivenSpan) {
  std::array<uint8_t, 40> buffer{};
  // Covers bytes 4 to 35 and leaves four zero bytes on either side to reveal a stray write.
  SecureRandom::Fill(std::span(buffer).subspan(4, 32));
  EXPECT_EQ((std::array<uint8_t, 4>{buffer[0], buffer[1], buffer[2], buffer[3]}), (std::array<uint8_t, 4>{}));
  EXPECT_EQ((std::array<uint8_t, 4>{buffer[36], buffer[37], buffer[38], buffer[39]}), (std::array<uint8_t, 4>{}));
  SecureRandom::Fill({});
}

}  // namespace
}  // namespace Kelvox::Platform
