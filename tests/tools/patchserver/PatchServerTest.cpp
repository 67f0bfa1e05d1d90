#include "patchserver/PatchServer.h"

#include <gtest/gtest.h>

#include <thread>

#include "patchserver/LoopbackPatchServer.h"
#include "platform/core/CompletionQueue.h"
#include "platform/core/MonotonicClock.h"
#include "platform/http/HttpClient.h"

namespace Kelvox::PatchServer {
namespace {

using Platform::HttpClient;
using Platform::HttpRequest;
using Platform::HttpResponse;

class PatchServerTest : public ::testing::Test {
 protected:
  PatchServerTest() {
    for (size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<char>('a' + i % 26);
    server_.Put("public/file.bin", file_);
  }

  // Drives the client without a runtime until the request ends.
  const HttpResponse& Fetch(std::string_view below, std::vector<std::pair<std::string, std::string>> headers = {}) {
    HttpRequest request;
    request.url = server_.Url(below);
    request.headers = std::move(headers);
    request.maxResponseBytes = 1 << 20;
    auto operation = client_.Send(std::move(request));
    operations_.push_back(operation);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < limit) {
      client_.Pump();
      std::this_thread::yield();
    }
    EXPECT_TRUE(operation->IsDone());
    return operation->Response();
  }

  LoopbackPatchServer server_;
  Platform::ManualClock clock_;
  std::shared_ptr<Platform::CompletionQueue> completions_ = std::make_shared<Platform::CompletionQueue>();
  HttpClient client_{clock_, completions_, Platform::HttpsSettings{server_.CaBundle(), server_.Port()}};
  std::vector<std::shared_ptr<Platform::HttpOperation>> operations_;
  std::string file_ = std::string(1000, ' ');
};

TEST_F(PatchServerTest, ServesSingleRangesOfAPublishedFile) {
  struct Case {
    std::string range;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"bytes=990-", 206, file_.substr(990)},
      {"bytes=10-19", 206, file_.substr(10, 10)},
      {"bytes=995-2000", 206, file_.substr(995)},
      {"bytes=1000-", 416, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    const HttpResponse& response = Fetch("public/file.bin", {{"Range", c.range}});
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.Text(), c.body);
  }
}

TEST_F(PatchServerTest, KnobsShapeTheServedBytes) {
  struct Case {
    const char* name;
    PathKnob knob;
    std::string body;
  };
  std::string flipped = file_;
  flipped[500] = static_cast<char>(flipped[500] ^ 0xFF);
  const Case cases[] = {
      {"missing", PathKnob{.missingBytes = 10}, file_.substr(0, 990)},
      {"extra", PathKnob{.extraBytes = 3}, file_ + "\xA5\xA5\xA5"},
      {"wrong", PathKnob{.wrongContent = true}, flipped},
      {"body", PathKnob{.body = "replaced"}, "replaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Server().SetKnob("public/file.bin", c.knob);
    const HttpResponse& response = Fetch("public/file.bin");
    EXPECT_TRUE(response.succeeded) << response.message;
    EXPECT_EQ(response.Text(), c.body);
  }
  server_.Server().ClearKnob("public/file.bin");
  EXPECT_EQ(Fetch("public/file.bin").Text(), file_);
}

TEST_F(PatchServerTest, ADropCutsTheAnnouncedBodyOnlyForTheResponsesItCounts) {
  server_.Server().SetKnob("public/file.bin", PathKnob{.dropAfterBytes = 100, .dropResponses = 2});
  for (int attempt = 0; attempt < 2; ++attempt) {
    const HttpResponse& cut = Fetch("public/file.bin");
    EXPECT_FALSE(cut.succeeded);
    EXPECT_EQ(cut.failure, Platform::ErrorKind::Connection);
  }
  EXPECT_EQ(Fetch("public/file.bin").Text(), file_);
}

TEST_F(PatchServerTest, OnlyTheManifestAndPublicFilesAreServed) {
  server_.Put("manifest.json", "{}");
  server_.Put("secret.key", "k");
  server_.Put("public/.hidden", "h");
  EXPECT_EQ(Fetch("manifest.json").status, 200);
  for (const std::string path : {"secret.key", "public/.hidden", "public/", "public/sub/x.bin",
                                 "public/%2e%2e/secret.key", "premium/file.bin", "public/missing.bin"}) {
    EXPECT_EQ(Fetch(path).status, 404) << path;
  }
}

TEST_F(PatchServerTest, TheLogKeepsEachRequestWithItsHeadersAndStatus) {
  Fetch("public/file.bin", {{"Authorization", "Bearer abc"}});
  Fetch("public/missing.bin");
  const auto requests = server_.Server().Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/api/patch/android/v2/public/file.bin");
  EXPECT_EQ(requests[0].Header("authorization"), "Bearer abc");
  EXPECT_EQ(requests[0].status, 200);
  EXPECT_EQ(requests[1].status, 404);
  EXPECT_EQ(server_.Server().RequestsFor("public/file.bin").size(), 1u);
}

}  // namespace
}  // namespace Kelvox::PatchServer
