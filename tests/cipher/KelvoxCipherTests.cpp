/*
 * Checks the cipher through its C interface: what one end seals the other opens, each direction
 * and connection has its own keystream, and calls with bad arguments or in the wrong order are
 * refused. A connection needs Prepare on both handles, an exchange of the public values and then
 * Activate on both, which Connect does in one step. Each handle keeps its position in both
 * streams, so the two ends must process the same bytes in the same order. Many tests finish with a
 * message that only arrives intact if that state is still in step.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "cipher/KelvoxCipher.h"
#include "cipher/CipherHandle.h"
#include "platform/core/Random.h"

namespace Kelvox::Cipher::Testing {
namespace {

std::vector<uint8_t> RandomBytes(Platform::Random& random, size_t size) {
  std::vector<uint8_t> bytes(size);
  // Draws one number for each byte and keeps its low 8 bits, so the same seed gives the same data.
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random.NextInt());
  return bytes;
}

TEST(KelvoxCipher, ClientAndServerDecryptEachOther) {
  const CipherPair pair = Connect();
  const std::vector<uint8_t> request = Text("login alice, protocol 7");
  const std::vector<uint8_t> reply = Text("welcome alice");

  const std::vector<uint8_t> sealedRequest = pair.client.Transform(request, true);
  // Transform returns an empty vector when the library refuses. Without this check, the comparison
  // below would pass on a refusal because empty also differs from the request.
  ASSERT_EQ(sealedRequest.size(), request.size());
  EXPECT_NE(sealedRequest, request);
  EXPECT_EQ(pair.server.Transform(sealedRequest, false), request);

  const std::vector<uint8_t> sealedReply = pair.server.Transform(reply, true);
  ASSERT_EQ(sealedReply.size(), reply.size());
  EXPECT_NE(sealedReply, reply);
  EXPECT_EQ(pair.client.Transform(sealedReply, false), reply);
}

TEST(KelvoxCipher, DirectionsUseDifferentKeystreams) {
  const CipherPair pair = Connect();
  // Both ends seal the same bytes at the start of their streams, so a difference in the results
  // can only come from the keystreams.
  const std::vector<uint8_t> zeros(64, 0);
  const std::vector<uint8_t> clientToServer = pair.client.Transform(zeros, true);
  const std::vector<uint8_t> serverToClient = pair.server.Transform(zeros, true);
  ASSERT_EQ(clientToServer.size(), zeros.size());
  ASSERT_EQ(serverToClient.size(), zeros.size());
  EXPECT_NE(clientToServer, zeros);
  EXPECT_NE(clientToServer, serverToClient);
}

TEST(KelvoxCipher, ConnectionsNeverShareAKeystream) {
  const CipherPair first = Connect();
  const CipherPair second = Connect();
  // The same message goes out on both connections, so equal results would mean that they share a
  // keystream.
  const std::vector<uint8_t> message = Text("the same bytes on two connections");
  const std::vector<uint8_t> firstSealed = first.client.Transform(message, true);
  const std::vector<uint8_t> secondSealed = second.client.Transform(message, true);
  ASSERT_FALSE(firstSealed.empty());
  EXPECT_NE(firstSealed, secondSealed);
  EXPECT_NE(first.server.Transform(message, true), second.server.Transform(message, true));
}

TEST(KelvoxCipher, ChunksOfAnySizeGiveTheWholeTransform) {
  constexpr size_t kStreamBytes = 20'000;
  constexpr int64_t kLargestChunk = 70;
  // Fixed seeds make a failure repeatable, and the trace names the seed that caused it.
  for (const uint64_t seed : {1u, 7u, 2024u}) {
    SCOPED_TRACE(seed);
    Platform::Random random(seed);
    const CipherPair pair = Connect();
    const std::vector<uint8_t> upstream = RandomBytes(random, kStreamBytes);
    const std::vector<uint8_t> downstream = RandomBytes(random, kStreamBytes);
    // Sealed in a single call, while the server opens it in pieces below, so the result must not
    // depend on where the chunks are cut.
    const std::vector<uint8_t> upSealed = pair.client.Transform(upstream, true);
    ASSERT_EQ(upSealed.size(), kStreamBytes);

    // The server opens the client's stream and seals its own in interleaved chunks, sizes 0 included.
    std::vector<uint8_t> upOpened = upSealed;
    std::vector<uint8_t> downSealed = downstream;
    // The draw is cut to what is left: with 19,980 bytes done, a draw of 55 becomes 20. A finished
    // direction gets chunks of 0 while the other one catches up.
    const auto chunk = [&random](size_t done) {
      return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(random.Range(0, kLargestChunk)),
                                                   kStreamBytes - done));
    };
    size_t upDone = 0;
    size_t downDone = 0;
    while (upDone < kStreamBytes || downDone < kStreamBytes) {
      const int32_t upChunk = chunk(upDone);
      // Works in place on the next unread bytes. Taking turns with the sealing call below shows
      // that each direction advances on its own.
      ASSERT_EQ(kv_cipher_transform(pair.server.Get(), upOpened.data() + upDone, upChunk, 0), 1);
      upDone += static_cast<size_t>(upChunk);
      const int32_t downChunk = chunk(downDone);
      ASSERT_EQ(kv_cipher_transform(pair.server.Get(), downSealed.data() + downDone, downChunk, 1), 1);
      downDone += static_cast<size_t>(downChunk);
    }
    // By now the buffer has been opened piece by piece over the sealed bytes, so any slip in the
    // stream position would show from that byte on.
    EXPECT_EQ(upOpened, upstream);
    EXPECT_EQ(pair.client.Transform(downSealed, false), downstream);
  }
}

// The two sizes start at 0 and the value at all zeros, so the checks show that the call filled in
// all three.
TEST(KelvoxCipher, PrepareWritesAFreshValueAndSetsBothSizes) {
  const CipherHandle first = CipherHandle::Client();
  const CipherHandle second = CipherHandle::Server();
  ASSERT_TRUE(first.Valid());
  ASSERT_TRUE(second.Valid());
  PublicValue value{};
  uint16_t agreed = 0;
  uint16_t size = 0;
  ASSERT_EQ(kv_cipher_prepare(first.Get(), value.data(), &agreed, &size), 1);
  EXPECT_EQ(agreed, KV_CIPHER_KEY_BYTES);
  EXPECT_EQ(size, KV_CIPHER_KEY_BYTES);
  EXPECT_NE(value, PublicValue{});
  // Two handles must not produce the same public value; the last check asks the first handle again
  // and must get the same one.
  EXPECT_NE(value, second.Prepare());
  EXPECT_EQ(value, first.Prepare()) << "the key belongs to the handle, not to the call";
}

TEST(KelvoxCipher, PrepareRejectsNullPointers) {
  const CipherHandle handle = CipherHandle::Client();
  PublicValue value{};
  uint16_t agreed = 0;
  uint16_t size = 0;
  // Each pointer is null in turn while the others are valid. The checks at the end show that a
  // refused call wrote nothing through the valid ones.
  EXPECT_EQ(kv_cipher_prepare(handle.Get(), nullptr, &agreed, &size), 0);
  EXPECT_EQ(kv_cipher_prepare(handle.Get(), value.data(), nullptr, &size), 0);
  EXPECT_EQ(kv_cipher_prepare(handle.Get(), value.data(), &agreed, nullptr), 0);
  EXPECT_EQ(value, PublicValue{});
  EXPECT_EQ(agreed, 0);
  EXPECT_EQ(size, 0);
}

TEST(KelvoxCipher, ActivateNeedsPrepareFirstAndHappensOnce) {
  const CipherHandle client = CipherHandle::Client();
  const CipherHandle server = CipherHandle::Server();
  const PublicValue serverValue = server.Prepare();
  // Refused because the client has not prepared yet. The attempt does no lasting harm, as the same
  // peer value is accepted after Prepare.
  EXPECT_EQ(client.Activate(serverValue), 0);
  const PublicValue clientValue = client.Prepare();
  EXPECT_EQ(client.Activate(serverValue), 1);
  // A handle takes one activation, and even the same peer value is refused the second time.
  EXPECT_EQ(client.Activate(serverValue), 0);
  ASSERT_EQ(server.Activate(clientValue), 1);

  // The refused second activation left the keys alone.
  const std::vector<uint8_t> message = Text("still the first keys");
  EXPECT_EQ(server.Transform(client.Transform(message, true), false), message);
}

TEST(KelvoxCipher, TransformRefusesBadArgumentsWithoutTouchingData) {
  const CipherHandle client = CipherHandle::Client();
  const CipherHandle server = CipherHandle::Server();
  const std::vector<uint8_t> original = Text("untouched");
  std::vector<uint8_t> data = original;
  const auto size = static_cast<int32_t>(data.size());

  EXPECT_EQ(kv_cipher_transform(client.Get(), data.data(), size, 1), 0) << "before activation";
  // Before activation even an empty transform is refused, while the same call succeeds further
  // down once the keys are agreed.
  EXPECT_EQ(kv_cipher_transform(client.Get(), data.data(), 0, 1), 0) << "before activation, empty";
  const PublicValue clientValue = client.Prepare();
  ASSERT_EQ(client.Activate(server.Prepare()), 1);
  ASSERT_EQ(server.Activate(clientValue), 1);

  // Negative sizes are refused in both directions, down to the smallest value the type can hold.
  EXPECT_EQ(kv_cipher_transform(client.Get(), data.data(), -1, 1), 0);
  EXPECT_EQ(kv_cipher_transform(client.Get(), data.data(), INT32_MIN, 0), 0);
  EXPECT_EQ(kv_cipher_transform(client.Get(), nullptr, 1, 1), 0);
  EXPECT_EQ(data, original);
  // A null pointer is accepted with size 0, since there is nothing to read, but refused with size
  // 1 above.
  EXPECT_EQ(kv_cipher_transform(client.Get(), nullptr, 0, 1), 1);
  EXPECT_EQ(kv_cipher_transform(client.Get(), data.data(), 0, 0), 1);
  EXPECT_EQ(data, original);

  // Refused calls did not move the keystream.
  EXPECT_EQ(server.Transform(client.Transform(original, true), false), original);
}

}  // namespace
}  // namespace Kelvox::Cipher::Testing
