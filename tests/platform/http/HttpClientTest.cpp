/*
 * Drives the HTTP client against a loopback HTTPS server and checks what it reports for each
 * outcome. A test sets up the server's answer, starts the client, sends a request and steps the
 * runtime until the operation is done. The response then tells success, status and failure kind,
 * while the server's request log proves what did or did not reach it. Requests that are malformed
 * throw from Send instead. The later tests cover option parsing without a server, and certificates
 * that must be refused.
 */
#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <string>

#include "patchserver/CertificateAuthority.h"
#include "platform/core/Error.h"
#include "platform/http/HttpFixture.h"
#include "platform/net/TcpListener.h"

namespace Kelvox::Platform::Testing {
namespace {

using PatchServer::CertificateAuthority;
using PatchServer::LoopbackPatchServerOptions;
using PatchServer::PathKnob;

class HttpClientTest : public HttpFixture {};

TEST_F(HttpClientTest, FetchesABodyThroughThePortMappingWithTheUrlsOwnHost) {
  server_->Put("manifest.json", R"({"payload":"e30=","signature":""})");
  StartClient();
  const HttpResponse& response = Fetch(server_->Url("manifest.json"));
  ASSERT_TRUE(response.succeeded) << response.message;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.Text(), R"({"payload":"e30=","signature":""})");
  EXPECT_FALSE(response.failure.has_value());
  const auto requests = server_->Server().RequestsFor("manifest.json");
  ASSERT_EQ(requests.size(), 1u);
  // The Host header carries the bare address with no port, although the connection goes to the
  // port the server listens on.
  EXPECT_EQ(requests[0].Header("Host"), server_->Ip());
  EXPECT_EQ(requests[0].method, "GET");
}

TEST_F(HttpClientTest, AnswersOutsideTwoHundredFailAndRedirectsAreNotFollowed) {
  // The target exists, so a client that followed the 302 would end with a success and leave a
  // request in the log.
  server_->Put("public/target.bin", "moved here");
  StartClient();
  struct Case {
    int status;
    std::string location;
  };
  for (const Case& answer :
       {Case{404, ""}, Case{302, server_->Url("public/target.bin")}, Case{301, "/x"}, Case{500, ""}, Case{204, ""}}) {
    SCOPED_TRACE(answer.status);
    // Setting the knob again replaces the answer for the same path, so one client serves all the
    // rows.
    server_->Server().SetKnob("manifest.json",
                              PathKnob{.status = answer.status, .body = "{}", .location = answer.location});
    const HttpResponse& response = Fetch(server_->Url("manifest.json"));
    EXPECT_EQ(response.status, answer.status);
    // 204 is the one row within 200 to 299; the others keep their status but count as failures.
    EXPECT_EQ(response.succeeded, answer.status == 204);
    if (answer.status != 204) {
      EXPECT_EQ(response.failure, ErrorKind::InvalidData);
    }
  }
  EXPECT_TRUE(server_->Server().RequestsFor("public/target.bin").empty());
}

TEST_F(HttpClientTest, ARefusedPortFailsAsAConnectionError) {
  int closedPort = 0;
  {
    // Port 0 lets the system choose a free port. The listener closes at the end of this scope,
    // which leaves a port number that nothing listens on.
    TcpListener probe(server_->Ip(), 0);
    closedPort = probe.Port();
  }
  StartClient();
  // The port is written into the URL, so the request goes to the closed port and not to the
  // running server.
  const std::string url = "https://" + server_->Ip() + ":" + std::to_string(closedPort) + "/api/patch/android/v2/x";
  const HttpResponse& response = Fetch(url);
  EXPECT_FALSE(response.succeeded);
  // No answer arrived, so there is no status to report and it stays 0.
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.failure, ErrorKind::Connection);
}

TEST_F(HttpClientTest, ABodyOverTheCapFailsUnlessTheRequestTruncates) {
  StartClient();
  const std::string body(70000, 'm');
  server_->Server().SetKnob("manifest.json", PathKnob{.body = body});
  struct Case {
    size_t cap;
    OversizedBody oversized;
    bool succeeded;
    size_t kept;
  };
  // The body is 70000 bytes. A cap of 70000 still fits and 69999 is one byte short, so the limit
  // is inclusive. The truncating row keeps the first 65537 bytes and still succeeds.
  for (const Case& limit : {Case{70000, OversizedBody::Fail, true, 70000}, Case{69999, OversizedBody::Fail, false, 0},
                            Case{65537, OversizedBody::Truncate, true, 65537}}) {
    SCOPED_TRACE(limit.cap);
    // Get with a URL builds a request, while Get<HttpClient>() looks up the running client; the
    // fixture brings both overloads into scope.
    HttpRequest request = Get(server_->Url("manifest.json"));
    request.maxResponseBytes = limit.cap;
    request.oversized = limit.oversized;
    const HttpResponse& response = Wait(Get<HttpClient>().Send(std::move(request)));
    EXPECT_EQ(response.succeeded, limit.succeeded) << response.message;
    // This holds because the truncating row has a cap below the body size; the mode alone does not
    // set the flag.
    EXPECT_EQ(response.truncated, limit.oversized == OversizedBody::Truncate);
    if (limit.succeeded) {
      EXPECT_EQ(response.Text(), std::string_view(body).substr(0, limit.kept));
    } else {
      EXPECT_EQ(response.failure, ErrorKind::InvalidData);
    }
  }
}

TEST_F(HttpClientTest, TheDefaultCapIsSixtyFourKibibytes) {
  StartClient();
  // 64 * 1024 is 65536, which must pass; one byte more must fail.
  for (const size_t size : {size_t{65536}, size_t{65537}}) {
    server_->Server().SetKnob("manifest.json", PathKnob{.body = std::string(size, 'x')});
    EXPECT_EQ(Fetch(server_->Url("manifest.json")).succeeded, size == 65536) << size;
  }
}

TEST_F(HttpClientTest, PostsTheBodyWithItsHeaders) {
  server_->Server().SetKnob("authorize", PathKnob{.status = 200, .body = R"({"token":"t"})"});
  StartClient();
  HttpRequest request = Get(server_->Url("authorize"));
  request.method = "POST";
  request.headers = {{"Content-Type", "application/json"}};
  // The JSON text is 18 bytes long, the Content-Length expected below. The test does not set that
  // header, so the client has to derive it from the body.
  request.body = SecretBytes::FromText(R"({"login":"kelvox"})");
  const HttpResponse& response = Wait(Get<HttpClient>().Send(std::move(request)));
  EXPECT_TRUE(response.succeeded) << response.message;
  EXPECT_EQ(response.Text(), R"({"token":"t"})");
  const auto requests = server_->Server().RequestsFor("authorize");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/json");
  EXPECT_EQ(requests[0].Header("Content-Length"), "18");
}

// Send checks the request before it starts anything and reports a bad one by throwing, so there is
// no operation to wait for.
TEST_F(HttpClientTest, RefusesWhatIsNotAnHttpsRequest) {
  StartClient();
  // The rows are two other schemes, an empty host, a URL without a scheme, an empty string and a
  // space in the path.
  for (const std::string url :
       {"http://127.0.0.1/x", "ftp://127.0.0.1/x", "https:///x", "manifest.json", "", "https://127.0.0.1/a b"}) {
    EXPECT_THROW(Get<HttpClient>().Send(Get(url)), Error) << url;
  }
  HttpRequest lower = Get(server_->Url("x"));
  // The method must be in upper case; it is refused rather than converted.
  lower.method = "get";
  EXPECT_THROW(Get<HttpClient>().Send(std::move(lower)), Error);
  HttpRequest noTime = Get(server_->Url("x"));
  noTime.timeout = std::chrono::milliseconds(0);
  EXPECT_THROW(Get<HttpClient>().Send(std::move(noTime)), Error);
  HttpRequest split = Get(server_->Url("x"));
  // A line break inside a value would start a second header line in the request, so the whole
  // request is refused.
  split.headers = {{"X-Test", "a\r\nInjected: yes"}};
  EXPECT_THROW(Get<HttpClient>().Send(std::move(split)), Error);
  // A refused request must not stay behind in the count of running transfers.
  EXPECT_EQ(Get<HttpClient>().ActiveTransfers(), 0u);
}

TEST_F(HttpClientTest, ACaBundleThatCannotBeReadFailsEveryRequestWithoutConnecting) {
  server_->Put("manifest.json", "{}");
  const auto garbage = server_->Folder() / "garbage.pem";
  CertificateAuthority::WriteFile(garbage, "not a certificate", false);
  StartClient();
  // This fetch shows that the server and the original bundle work, so the failures below come from
  // the bundle alone. It is also the single request counted at the end.
  ASSERT_TRUE(Fetch(server_->Url("manifest.json")).succeeded);
  struct Case {
    std::filesystem::path bundle;
    ErrorKind kind;
  };
  // A missing file and a folder cannot be read, which is an Io failure. The garbage file can be
  // read but holds no certificate, which is a Crypto failure.
  for (const Case& trust : {Case{server_->Folder() / "missing.pem", ErrorKind::Io},
                            Case{server_->Folder(), ErrorKind::Io}, Case{garbage, ErrorKind::Crypto}}) {
    SCOPED_TRACE(trust.bundle.string());
    // The new bundle must apply to the next request even though the running client has already
    // fetched with the old one.
    Get<HttpClient>().SetCaBundle(trust.bundle);
    const HttpResponse& response = Fetch(server_->Url("manifest.json"));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.failure, trust.kind);
  }
  EXPECT_EQ(server_->Server().RequestsFor("manifest.json").size(), 1u);
}

TEST_F(HttpClientTest, TheCaBundleOptionIsReadFromTheCommandLine) {
  server_->Put("manifest.json", "{}");
  // StartClient appends these arguments after the server's own, and the last use of an option
  // wins, so this path takes effect.
  StartClient({"-kelvo-ca-bundle=" + (server_->Folder() / "missing.pem").string()});
  EXPECT_EQ(Fetch(server_->Url("manifest.json")).failure, ErrorKind::Io);
}

TEST_F(HttpClientTest, ReleasingTheOperationAbandonsTheTransfer) {
  server_->Server().SetKnob("manifest.json", PathKnob{.body = "{}", .holdAfterBytes = 0});
  StartClient();
  // The operation does not pass through Wait, which would store a second reference and keep it
  // alive after the reset below.
  auto operation = Get<HttpClient>().Send(Get(server_->Url("manifest.json")));
  // Wait until the server has the request and is holding the body, so that the transfer is surely
  // under way when it is dropped.
  ASSERT_TRUE(runtime_->RunUntil([&] { return server_->Server().WaitUntilHolding("manifest.json", {}); }, kWallLimit));
  EXPECT_EQ(Get<HttpClient>().ActiveTransfers(), 1u);
  operation.reset();
  // The client gets one frame, with no time passing, to drop the abandoned transfer.
  runtime_->Step(0);
  EXPECT_EQ(Get<HttpClient>().ActiveTransfers(), 0u);
  // Ends the server's hold before the fixture shuts the server down.
  server_->Server().Release("manifest.json");
}

TEST(HttpsSettingsTest, ReadsTheLastOfEachOptionAndIgnoresPortsThatAreNotPorts) {
  LogCapture log;
  struct Case {
    std::vector<std::string> arguments;
    std::string bundle;
    int port;
  };
  // The last use of an option decides even when it is invalid: 443 followed by "x" gives 0, not
  // 443. Valid ports run from 1 to 65535, so 0 and 65536 fall just outside, and "12ab" fails
  // because the whole text must be a number.
  const Case cases[] = {
      {{}, "", 0},
      {{"-kelvo-ca-bundle=/a.pem", "-kelvo-https-port=8443"}, "/a.pem", 8443},
      {{"-kelvo-https-port=8443", "-kelvo-https-port=9443", "-kelvo-ca-bundle=/a", "-kelvo-ca-bundle=/b"}, "/b", 9443},
      {{"-kelvo-https-port=0"}, "", 0},
      {{"-kelvo-https-port=65536"}, "", 0},
      {{"-kelvo-https-port=12ab"}, "", 0},
      {{"-kelvo-https-port="}, "", 0},
      {{"-kelvo-https-port=443", "-kelvo-https-port=x"}, "", 0},
  };
  for (const Case& c : cases) {
    const HttpsSettings settings = HttpsSettings::FromArguments(c.arguments);
    EXPECT_EQ(settings.caBundle, c.bundle);
    EXPECT_EQ(settings.httpsPort, c.port);
  }
  EXPECT_TRUE(log.Contains("Ignoring the HTTPS port option \"65536\""));
}

// A server certificate the client must refuse, also when the port mapping carries the connection.
struct RefusedCertificate {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::vector<std::string> certificateNames;
  // When set, the client gets the bundle of an unrelated CA, so the server's chain cannot be
  // verified whatever names it carries.
  bool trustAnotherCa;
};

class HttpCertificateTest : public HttpFixture, public ::testing::WithParamInterface<RefusedCertificate> {
 protected:
  // GetParam() can be used here because GoogleTest sets the parameter before it constructs the
  // fixture.
  HttpCertificateTest() : HttpFixture(LoopbackPatchServerOptions{GetParam().certificateNames}) {}
};

TEST_P(HttpCertificateTest, RefusesTheServer) {
  server_->Put("manifest.json", "{}");
  std::vector<std::string> arguments;
  if (GetParam().trustAnotherCa) {
    const auto other = server_->Folder() / "other-ca.pem";
    CertificateAuthority::WriteFile(other, CertificateAuthority("Another CA").CertificatePem(), false);
    arguments.push_back("-kelvo-ca-bundle=" + other.string());
  }
  StartClient(arguments);
  const HttpResponse& response = Fetch(server_->Url("manifest.json"));
  EXPECT_FALSE(response.succeeded);
  EXPECT_EQ(response.failure, ErrorKind::Crypto) << response.message;
  // The handshake must fail before any HTTP is sent, so the server has no request on record.
  EXPECT_TRUE(server_->Server().Requests().empty());
}

// The first row breaks trust and the other two break the name match. The "AnotherIp" row relies on
// the server's address not being 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Certificates, HttpCertificateTest,
                         ::testing::Values(RefusedCertificate{"AnotherCa", {}, true},
                                           RefusedCertificate{"AnotherIp", {"127.0.0.1"}, false},
                                           RefusedCertificate{"AnotherName", {"patch.example.invalid"}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Kelvox::Platform::Testing
