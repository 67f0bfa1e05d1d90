/*
 * Checks that request timeouts follow the runtime's manual clock and not real time. Each test
 * brings a request to a standstill on real sockets while stepping frames of zero length, which
 * uses up none of the limit. ExpectTimeoutAt then moves the clock to just before the limit and on
 * to it.
 */
#include <gtest/gtest.h>

#include "platform/core/Error.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpFixture.h"
#include "platform/net/TcpListener.h"

namespace Kelvox::Platform::Testing {
namespace {

using PatchServer::PathKnob;

class HttpTimeoutTest : public HttpFixture {
 protected:
  // Frames of the manual clock: just short of the limit the request still runs, at the limit it has failed.
  void ExpectTimeoutAt(const std::shared_ptr<HttpOperation>& operation, std::chrono::milliseconds limit) {
    const double seconds = std::chrono::duration<double>(limit).count();
    // For a limit of 12000 ms this steps 11.999 s, and the next step adds the last millisecond.
    runtime_->Step(seconds - 0.001);
    EXPECT_FALSE(operation->IsDone());
    runtime_->Step(0.001);
    // A failed ASSERT leaves this helper, so the response of an unfinished operation is not read.
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->Response().failure, ErrorKind::Timeout);
    EXPECT_FALSE(operation->Response().succeeded);
  }
};

TEST_F(HttpTimeoutTest, AServerThatNeverSendsTheBodyTimesOutAtTheLimitOnTheRuntimeClock) {
  server_->Server().SetKnob("manifest.json", PathKnob{.body = "{}", .holdAfterBytes = 0});
  StartClient();
  runtime_->Step(0);
  auto operation = Get<HttpClient>().Send(Get(server_->Url("manifest.json")));
  ASSERT_TRUE(runtime_->RunUntil([&] { return server_->Server().WaitUntilHolding("manifest.json", {}); }, kWallLimit));
  ExpectTimeoutAt(operation, HttpRequest::kDefaultTimeout);
  server_->Server().Release("manifest.json");
}

TEST_F(HttpTimeoutTest, AStalledHandshakeTimesOutAtTheRequestsOwnLimit) {
  // The listener does not answer the TLS handshake, so the request stalls before any HTTP is
  // exchanged.
  TcpListener silent(server_->Ip(), 0);
  StartClient();
  Get<HttpClient>().SetHttpsPort(silent.Port());
  runtime_->Step(0);
  HttpRequest request = Get(server_->Url("manifest.json"));
  request.timeout = std::chrono::milliseconds(12000);
  auto operation = Get<HttpClient>().Send(std::move(request));
  // Twenty frames of zero length give the connection a chance to start without spending any of the
  // timeout.
  for (int frame = 0; frame < 20; ++frame) runtime_->Step(0);
  ExpectTimeoutAt(operation, request.timeout);
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
