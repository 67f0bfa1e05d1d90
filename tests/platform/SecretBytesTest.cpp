/*
 * Checks that SecretBytes owns a copy of its bytes, zeroes them on request and hands its storage
 * over when moved. SecureWipe and WipeGuard zero memory owned by someone else, the guard when its
 * scope ends.
 */
#include "platform/core/SecretBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace Kelvox::Platform {
namespace {

bool AllZero(std::span<const uint8_t> bytes) {
  return std::ranges::all_of(bytes, [](uint8_t b) { return b == 0; });
}

TEST(SecretBytesTest, HoldsACopyOfItsBytes) {
  std::vector<uint8_t> source{1, 2, 3};
  const SecretBytes secret(source);
  // Changing the source afterwards shows that the secret does not merely view it.
  source[0] = 9;
  EXPECT_EQ(secret.Size(), 3U);
  EXPECT_EQ(secret.Data()[0], 1);
  EXPECT_EQ(SecretBytes::FromText("key").View(), "key");
  EXPECT_TRUE(AllZero(SecretBytes(4).Data()));
  EXPECT_TRUE(SecretBytes().Empty());
}

TEST(SecretBytesTest, WipeZerosAndKeepsTheSize) {
  SecretBytes secret = SecretBytes::FromText("hunter2");
  secret.Wipe();
  EXPECT_EQ(secret.Size(), 7U);
  EXPECT_TRUE(AllZero(secret.Data()));
}

TEST(SecretBytesTest, MoveLeavesTheSourceEmpty) {
  SecretBytes source = SecretBytes::FromText("abc");
  // Taken before the move, so that the same address afterwards proves the storage changed hands
  // and no second copy of the bytes was made.
  const uint8_t* storage = source.Data().data();
  SecretBytes moved(std::move(source));
  EXPECT_TRUE(source.Empty());  // NOLINT(bugprone-use-after-move): the moved-from state is what is tested
  EXPECT_EQ(moved.View(), "abc");
  EXPECT_EQ(moved.Data().data(), storage);

  SecretBytes target = SecretBytes::FromText("old");
  // The target already holds bytes here, so the assignment has to replace them as well as empty
  // the source.
  target = std::move(moved);
  EXPECT_TRUE(moved.Empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(target.View(), "abc");
}

TEST(SecretBytesTest, WipeGuardWipesWhenTheScopeUnwinds) {
  std::array<uint8_t, 4> buffer{1, 2, 3, 4};
  try {
    // The buffer lives outside the try block so that it can still be read after the guard has been
    // destroyed by unwinding.
    const WipeGuard guard(buffer);
    throw std::runtime_error("fails while holding the key");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(AllZero(buffer));
  std::array<uint8_t, 2> other{5, 6};
  SecureWipe(other);
  EXPECT_TRUE(AllZero(other));
}

}  // namespace
}  // namespace Kelvox::Platform
