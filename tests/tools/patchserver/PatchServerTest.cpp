/*
 * Runs a patch server on the loopback interface and talks to it with the platform's HTTPS client,
 * checking statuses, bodies and the server's request log. A test puts files on the server, may set
 * a knob that spoils or holds the answer for one path, then starts a request and pumps the client
 * until it ends. The slow-client tests add raw TCP connections that stay silent. The premium tests
 * first set accounts and publish a pack, then trade a login for a token and use that token to
 * fetch the file.
 */
#include "patchserver/PatchServer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "patchserver/LoopbackPatchServer.h"
#include "platform/core/CompletionQueue.h"
#include "platform/core/MonotonicClock.h"
#include "platform/http/HttpClient.h"
#include "platform/net/TcpConnector.h"
#include "platform/text/Base64.h"

namespace Kelvox::PatchServer {
namespace {

using Platform::HttpClient;
using Platform::HttpRequest;
using Platform::HttpResponse;

// Server, client and one published file for a test. The client makes progress only while it is
// pumped, so a started request needs Finish or a pumping loop of the test's own.
class PatchServerTest : public ::testing::Test {
 protected:
  PatchServerTest() {
    // Byte i is the letter at i % 26, so a range served from the wrong offset shows up: byte 990
    // is 'c', byte 991 is 'd'.
    for (size_t i = 0; i < file_.size(); ++i) file_[i] = static_cast<char>('a' + i % 26);
    server_.Put("public/file.bin", file_);
  }

  // Queues a request and returns without waiting; a body turns it into a POST. The operation is
  // also kept in operations_, so the response references handed out by Finish stay usable when
  // later requests are made.
  std::shared_ptr<Platform::HttpOperation> Start(std::string_view below,
                                                 std::vector<std::pair<std::string, std::string>> headers = {},
                                                 std::optional<std::string> postBody = std::nullopt) {
    HttpRequest request;
    request.url = server_.Url(below);
    request.headers = std::move(headers);
    request.maxResponseBytes = 1 << 20;
    if (postBody) {
      request.method = "POST";
      request.body = Platform::SecretBytes::FromText(*postBody);
    }
    operations_.push_back(client_.Send(std::move(request)));
    return operations_.back();
  }
  // Drives the client without a runtime until the request ends.
  const HttpResponse& Finish(const std::shared_ptr<Platform::HttpOperation>& operation) {
    // A real-time limit, so a request that never ends fails the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!operation->IsDone() && std::chrono::steady_clock::now() < limit) {
      client_.Pump();
      std::this_thread::yield();
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return nothing and this function
    // must return a response.
    EXPECT_TRUE(operation->IsDone());
    return operation->Response();
  }
  const HttpResponse& Fetch(std::string_view below, std::vector<std::pair<std::string, std::string>> headers = {}) {
    return Finish(Start(below, std::move(headers)));
  }
  const HttpResponse& Authorize(const std::string& body) {
    return Finish(Start(PatchServer::kAuthorize, {{"Content-Type", "application/json"}}, body));
  }

  LoopbackPatchServer server_;
  Platform::ManualClock clock_;
  std::shared_ptr<Platform::CompletionQueue> completions_ = std::make_shared<Platform::CompletionQueue>();
  // Members are built in the order of declaration: the server has to exist before its certificate
  // bundle and port are read here, and so do the clock and the queue.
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
  // The last byte of the file is 999. The range 995-2000 is cut to the five bytes that exist,
  // while 1000- starts past the end and gets 416.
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
  // The wrongContent knob keeps the length and inverts the byte at 500, here 'g', 0x67 to 0x98.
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
    // A shortened, lengthened or replaced body still arrives as a complete response; only its
    // content tells the client that something is wrong.
    EXPECT_TRUE(response.succeeded) << response.message;
    EXPECT_EQ(response.Text(), c.body);
  }
  server_.Server().ClearKnob("public/file.bin");
  EXPECT_EQ(Fetch("public/file.bin").Text(), file_);
}

TEST_F(PatchServerTest, ADropCutsTheAnnouncedBodyOnlyForTheResponsesItCounts) {
  // The first two responses break off after 100 of the 1000 bytes. The third is whole although the
  // knob was not cleared.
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
  // Each of these gets 404: a file outside public, a hidden name, a bare folder, a subfolder, an
  // escaped "..", a premium name that is not a pack and a file that does not exist.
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
  // Sent as "Authorization" and found in lower case, so the lookup ignores case.
  EXPECT_EQ(requests[0].Header("authorization"), "Bearer abc");
  EXPECT_EQ(requests[0].status, 200);
  EXPECT_EQ(requests[1].status, 404);
  // RequestsFor takes the path below the API prefix, while the record's own path includes it.
  EXPECT_EQ(server_.Server().RequestsFor("public/file.bin").size(), 1u);
}

// Clients that open a connection and say nothing, as a stalled or hostile client would.
class SlowClientsTest : public PatchServerTest {
 protected:
  // One at a time, each taken into service before the next, as the library's listen backlog is short.
  bool ConnectSlowClients(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      slow_.push_back(Platform::TcpConnector::Default().Connect(server_.Ip(), server_.Port(), {}));
      if (!InServiceReaches(slow_.size())) return false;
    }
    return true;
  }
  // Real-time wait for the serving threads to take the connections; no time-out is waited out.
  bool InServiceReaches(size_t count) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waits for the exact number, so it serves for a falling count as well as a rising one.
    while (server_.Server().ConnectionsInService() != count) {
      if (std::chrono::steady_clock::now() >= limit) return false;
      std::this_thread::yield();
    }
    return true;
  }
  // None of the slow clients was cut by the server.
  bool AllStillConnected() {
    // A closed connection polls as readable because its end can be read. These clients send
    // nothing and so are owed no answer; readable here means the server hung up. The zero time-out
    // only looks and does not wait.
    return std::ranges::none_of(slow_, [](auto& client) { return client->PollReadable(std::chrono::milliseconds(0)); });
  }

  std::vector<std::unique_ptr<Platform::ByteStream>> slow_;
};

TEST_F(SlowClientsTest, AnotherRequestIsAnsweredWhileTwentySlowClientsHoldTheirConnections) {
  ASSERT_TRUE(ConnectSlowClients(20));
  const HttpResponse& answer = Fetch("public/file.bin");
  EXPECT_EQ(answer.status, 200);
  EXPECT_EQ(answer.Text(), file_);
  EXPECT_TRUE(AllStillConnected());
}

TEST_F(SlowClientsTest, AConnectionPastTheCapIsRefusedAtOnceAndServedOnceOneCloses) {
  ASSERT_TRUE(ConnectSlowClients(PatchServer::kConnectionCap));
  const HttpResponse& refused = Fetch("public/file.bin");
  EXPECT_FALSE(refused.succeeded);
  // Status 0 means that the connection ended before any HTTP answer came.
  EXPECT_EQ(refused.status, 0);
  EXPECT_TRUE(AllStillConnected());

  slow_.back()->Close();
  slow_.pop_back();
  // The server notices the close in its own time; fetching before the count drops could be refused
  // like the request above.
  ASSERT_TRUE(InServiceReaches(PatchServer::kConnectionCap - 1));
  EXPECT_EQ(Fetch("public/file.bin").status, 200);
}

// One account a line, with the login before the first colon. Alice's password has a colon and a
// quote of its own, to test that split and the JSON escaping.
constexpr std::string_view kAccounts = "alice:pa\"ss:w0rd\nbob:builder\n";

std::string Credentials(std::string_view login, std::string_view password, std::string_view pack) {
  return nlohmann::json{{"login", login}, {"password", password}, {"pack", pack}}.dump();
}

std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PremiumAccessTest : public PatchServerTest {
 protected:
  // A different filler gives a pack with different content and so a hash, key and path of its own.
  PackRecord Publish(char filler) {
    return server_.PublishPremium(std::vector<uint8_t>(1000, static_cast<uint8_t>(filler)));
  }
  std::string KeyOf(const PackRecord& pack) const {
    return ReadText(server_.Root() / "private" / (pack.sha256 + ".key"));
  }
  std::string FileOf(const PackRecord& pack) const {
    return ReadText(server_.Root() / "premium" / (pack.sha256 + ".pack"));
  }
  static std::string PathOf(const PackRecord& pack) { return "premium/" + pack.sha256 + ".pack"; }
  // Logs in as bob, so the accounts must be set first. Each call is a new authorisation and adds a
  // record to the server's log.
  std::string TokenFor(const PackRecord& pack) {
    const HttpResponse& permit = Authorize(Credentials("bob", "builder", pack.sha256));
    EXPECT_EQ(permit.status, 200);
    return nlohmann::json::parse(permit.Text(), nullptr, false).value("token", "");
  }
};

TEST_F(PremiumAccessTest, AuthorizeGivesAFreshTokenAndTheKeyOnlyToAKnownAccountForAPublishedPack) {
  const PackRecord pack = Publish('a');
  EXPECT_EQ(Authorize(Credentials("bob", "builder", pack.sha256)).status, 401) << "no accounts, no access";

  server_.SetAccounts(kAccounts);
  struct Case {
    const char* name;
    std::string body;
    int status;
  };
  // Malformed bodies get 400 and bad credentials 401. Both 404 cases log in correctly, so only the
  // pack is at fault; the last tries to climb into the private folder through the pack's name.
  const Case cases[] = {
      {"not JSON", "{\"login\":", 400},
      {"not an object", "[]", 400},
      {"no pack", nlohmann::json{{"login", "bob"}, {"password", "builder"}}.dump(), 400},
      {"a number for a string", nlohmann::json{{"login", 7}, {"password", "builder"}, {"pack", pack.sha256}}.dump(),
       400},
      {"wrong password", Credentials("bob", "Builder", pack.sha256), 401},
      {"unknown login", Credentials("carol", "builder", pack.sha256), 401},
      {"unpublished pack", Credentials("bob", "builder", std::string(64, 'f')), 404},
      {"not a hash", Credentials("bob", "builder", "../private/" + pack.sha256), 404},
  };
  for (const Case& c : cases) EXPECT_EQ(Authorize(c.body).status, c.status) << c.name;

  const std::string body = Credentials("alice", "pa\"ss:w0rd", pack.sha256);
  const HttpResponse& first = Authorize(body);
  ASSERT_EQ(first.status, 200);
  const auto permit = nlohmann::json::parse(first.Text());
  const std::string token = permit.at("token");
  // 64 lower-case hex digits, the form of 32 bytes.
  EXPECT_EQ(token.size(), 64u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
  const std::string key = KeyOf(pack);
  EXPECT_EQ(Platform::Text::Base64Decode(permit.at("key").get<std::string>()),
            std::vector<uint8_t>(key.begin(), key.end()));
  EXPECT_NE(TokenFor(pack), token) << "every authorisation gets a token of its own";

  const auto records = server_.Server().RequestsFor(PatchServer::kAuthorize);
  ASSERT_FALSE(records.empty());
  // TokenFor has just logged bob's request as the last one, so alice's is the one before it.
  const RequestRecord& record = records[records.size() - 2];
  EXPECT_EQ(record.body, body);
  EXPECT_EQ(record.Summary(), "POST /api/patch/android/v2/authorize 200");
}

TEST_F(PremiumAccessTest, APremiumFileIsServedOnlyAgainstATokenIssuedForItsHash) {
  server_.SetAccounts(kAccounts);
  const PackRecord pack = Publish('a');
  const PackRecord other = Publish('b');
  const std::string token = TokenFor(pack);
  const std::string otherToken = TokenFor(other);
  ASSERT_FALSE(token.empty());

  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  // The made-up token has the right length and alphabet, and the other pack's token is valid for
  // the same account, so neither form nor login alone opens the file.
  const Case refused[] = {
      {"no header", {}},
      {"a token never issued", {{"Authorization", "Bearer " + std::string(64, '0')}}},
      {"the token of another pack", {{"Authorization", "Bearer " + otherToken}}},
      {"no Bearer scheme", {{"Authorization", token}}},
  };
  for (const Case& c : refused) EXPECT_EQ(Fetch(PathOf(pack), c.headers).status, 401) << c.name;

  const std::string file = FileOf(pack);
  const HttpResponse& whole = Fetch(PathOf(pack), {{"Authorization", "Bearer " + token}});
  EXPECT_EQ(whole.status, 200);
  EXPECT_EQ(whole.Text(), file);
  // The stored file is longer than its 1000 plain bytes, so this range still finds a tail, where
  // the same range on the public file gets 416.
  const HttpResponse& tail = Fetch(PathOf(pack), {{"Authorization", "Bearer " + token}, {"Range", "bytes=1000-"}});
  EXPECT_EQ(tail.status, 206);
  EXPECT_EQ(tail.Text(), file.substr(1000));
  for (const auto& record : server_.Server().Requests()) {
    EXPECT_EQ(record.Summary().find(token), std::string::npos) << "a log line never shows the token";
  }
}

TEST_F(PremiumAccessTest, KnobsShapeTheAuthorizeAnswer) {
  server_.SetAccounts(kAccounts);
  const PackRecord pack = Publish('a');
  const std::string body = Credentials("bob", "builder", pack.sha256);
  // Fetch sends a GET, which this path refuses; it takes a POST.
  EXPECT_EQ(Fetch(PatchServer::kAuthorize).status, 405);

  server_.Server().SetKnob(std::string(PatchServer::kAuthorize), PathKnob{.status = 500});
  EXPECT_EQ(Authorize(body).status, 500);
  server_.Server().SetKnob(std::string(PatchServer::kAuthorize), PathKnob{.body = R"({"token":""})"});
  EXPECT_EQ(Authorize(body).Text(), R"({"token":""})");

  // Holds the answer before the first byte of its body. Start is used because Finish would pump
  // until its time limit on a held request.
  server_.Server().SetKnob(std::string(PatchServer::kAuthorize), PathKnob{.holdAfterBytes = 0});
  const auto held = Start(PatchServer::kAuthorize, {}, body);
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Asks with a zero wait and pumps in between: client and test share this thread, so a blocking
  // wait would keep the request from ever being sent.
  while (!server_.Server().WaitUntilHolding(PatchServer::kAuthorize, {}) && std::chrono::steady_clock::now() < limit) {
    client_.Pump();
  }
  // The loop also ends at the time limit, so the hold is checked once more.
  ASSERT_TRUE(server_.Server().WaitUntilHolding(PatchServer::kAuthorize, {}));
  client_.Pump();
  EXPECT_FALSE(held->IsDone());
  server_.Server().Release(PatchServer::kAuthorize);
  EXPECT_TRUE(nlohmann::json::parse(Finish(held).Text()).contains("key")) << "the real permit, once released";
}

}  // namespace
}  // namespace Kelvox::PatchServer
