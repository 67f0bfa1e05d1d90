#pragma once
// A runtime over a manual clock whose HTTP client trusts a loopback patch server of the test's own, reached
// through the platform options as the product would be.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "patchserver/LoopbackPatchServer.h"
#include "platform/http/HttpClient.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {

class HttpFixture : public RuntimeFixture {
 protected:
  static constexpr std::chrono::seconds kWallLimit{20};

  explicit HttpFixture(PatchServer::LoopbackPatchServerOptions server = {})
      : server_(std::make_unique<PatchServer::LoopbackPatchServer>(std::move(server))) {}
  // The client goes first: a connection it keeps alive would hold the server's shutdown.
  ~HttpFixture() override { runtime_.reset(); }

  HttpClient& StartClient(std::vector<std::string> extraArguments = {}) {
    RuntimeOptions options = Options();
    options.arguments = server_->ClientArguments();
    options.arguments.insert(options.arguments.end(), extraArguments.begin(), extraArguments.end());
    Start(std::move(options));
    return Get<HttpClient>();
  }

  static HttpRequest Get(std::string url) {
    HttpRequest request;
    request.url = std::move(url);
    return request;
  }
  using RuntimeFixture::Get;

  // Frames of dt 0 while the transfer runs on real sockets. The operation is kept until the test ends, so the
  // response stays valid.
  const HttpResponse& Wait(std::shared_ptr<HttpOperation> operation) {
    finished_.push_back(operation);
    EXPECT_TRUE(runtime_->RunUntil([&] { return operation->IsDone(); }, kWallLimit));
    return operation->Response();
  }

  const HttpResponse& Fetch(std::string url) { return Wait(Get<HttpClient>().Send(Get(std::move(url)))); }

  std::unique_ptr<PatchServer::LoopbackPatchServer> server_;
  std::vector<std::shared_ptr<HttpOperation>> finished_;
};

}  // namespace Kelvox::Platform::Testing
