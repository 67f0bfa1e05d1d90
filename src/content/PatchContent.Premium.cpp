// The premium pack of PatchContent: the account's authorisation at the patch server, the download of the
// encrypted pack with the bearer token it gives, and the mount through a decrypting stream over the cached file
// with the key that came with it. Login, password, token and key live only in wiped memory and are never logged.

#include "content/PatchContent.h"

#include <fmt/format.h>

#include <exception>
#include <utility>

#include "content/ActorCatalog.h"
#include "content/CallOnce.h"
#include "content/EncryptedBundleStream.h"
#include "content/GameText.h"
#include "content/HostName.h"
#include "platform/android/SecretJson.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/scene/Runtime.h"
#include "platform/text/Base64.h"

namespace Kelvox::Network {

namespace {

namespace fs = std::filesystem;
using Platform::Error;
using Platform::ErrorKind;
using Platform::Routine;
using Platform::SecretBytes;

constexpr std::string_view kNotChecked = "Resursele jocului trebuie verificate înainte de conectare.";
constexpr std::string_view kAuthorizing = "Se autorizează descărcarea resurselor…";
constexpr std::string_view kNoAccess = "Accesul la resursele premium nu a putut fi verificat.";
constexpr std::string_view kIncompletePermit = "Serverul a trimis o autorizare incompletă.";
constexpr std::string_view kNotVerified = "Pachetul premium nu a trecut verificarea.";
constexpr std::string_view kLoading = "Se încarcă modelele și iconițele…";
constexpr std::string_view kUndecryptable = "Pachetul premium nu poate fi decriptat.";
constexpr std::string_view kIncompatible = "Pachetul premium nu este compatibil cu acest client.";
constexpr std::string_view kJsonType = "application/json";

using Finish = CallOnce<std::optional<std::string>>;

// What the server's answer grants: the bearer token for the download and the pack's key as Base64 text.
struct Permit {
  SecretBytes token{};
  SecretBytes key{};
};

// {"login","password","pack"} in that order, escaped into wiped memory; the caller's login and password are
// wiped as soon as the body holds them.
SecretBytes Credentials(SecretBytes& login, SecretBytes& password, std::string_view pack) {
  Platform::SecretJsonWriter writer;
  writer.BeginObject();
  writer.Key("login");
  writer.String(login.View());
  writer.Key("password");
  writer.String(password.View());
  writer.Key("pack");
  writer.String(pack);
  writer.EndObject();
  login = SecretBytes{};
  password = SecretBytes{};
  return SecretBytes(writer.Bytes());
}

// The response is kept to one byte past the cap, so that an oversized permit counts as none rather than as a
// failed request.
std::shared_ptr<Platform::HttpOperation> RequestPermit(const std::string& origin, SecretBytes body) {
  Platform::HttpRequest request;
  request.method = "POST";
  request.url = origin + std::string(PatchContent::AuthorizeFile);
  request.headers.emplace_back("Content-Type", kJsonType);
  request.body = std::move(body);
  request.timeout = PatchContent::AuthorizeTimeout;
  request.maxResponseBytes = PatchContent::MaxPermitBytes + 1;
  request.oversized = Platform::OversizedBody::Truncate;
  return Platform::Runtime::Current().Get<Platform::HttpClient>().Send(std::move(request));
}

SecretBytes TextMember(const Platform::SecretJson& permit, std::string_view name) {
  const Platform::SecretJson* member = permit.Find(name);
  if (member == nullptr || member->GetKind() != Platform::SecretJson::Kind::String) return {};
  return SecretBytes::FromText(member->Text());
}

// None for an oversized or malformed answer, or one without both a token and a key.
std::optional<Permit> ReadPermit(const Platform::HttpResponse& response) {
  if (response.Bytes().size() > PatchContent::MaxPermitBytes) return std::nullopt;
  try {
    const Platform::SecretJson answer = Platform::SecretJson::Parse(response.Bytes());
    if (answer.GetKind() != Platform::SecretJson::Kind::Object) return std::nullopt;
    Permit permit{TextMember(answer, "token"), TextMember(answer, "key")};
    if (permit.token.Empty() || permit.key.Empty()) return std::nullopt;
    return permit;
  } catch (const Error& error) {
    if (error.Kind() != ErrorKind::InvalidData) throw;
    return std::nullopt;
  }
}

bool IsStreamFailure(ErrorKind kind) {
  return kind == ErrorKind::Format || kind == ErrorKind::Crypto || kind == ErrorKind::Io ||
         kind == ErrorKind::Argument || kind == ErrorKind::InvalidData;
}

// The decoded key lives only until the stream has its own copy. A key that is not Base64 (InvalidData), of
// another length (Argument) or a file that does not open (Io) is none, with the warning.
std::shared_ptr<EncryptedBundleStream> OpenStream(const fs::path& file, const SecretBytes& keyText,
                                                  int64_t plainBytes) {
  try {
    const SecretBytes key = Platform::Text::Base64DecodeSecret(keyText.View());
    return std::make_shared<EncryptedBundleStream>(file, key.Data(), plainBytes);
  } catch (const Error& error) {
    if (!IsStreamFailure(error.Kind())) throw;
    Platform::Log::Warning(fmt::format("TAMSK_PATCH invalid premium stream: {}", error.TypeName()));
    return nullptr;
  }
}

// A premium mount that its routine stopped waiting for ends the session, so its pack is unmounted and its stream
// disposed (the key wiped) once the mount completes, instead of staying mounted with nobody to take it.
class PremiumMountWait {
 public:
  explicit PremiumMountWait(std::shared_ptr<Platform::PackLoad> load) : load_(std::move(load)) {}
  ~PremiumMountWait() {
    if (PatchContent::PremiumLoad() == load_) PatchContent::EndSession();
  }
  PremiumMountWait(const PremiumMountWait&) = delete;
  PremiumMountWait& operator=(const PremiumMountWait&) = delete;

 private:
  std::shared_ptr<Platform::PackLoad> load_;
};

// The mount from the stream, reported each frame until it completes; a pack without the premium mounts is not
// this client's and ends the session.
Routine MountPremium(std::shared_ptr<EncryptedBundleStream> stream, Finish& finish,
                     const PatchCallbacks::Progress& progress) {
  const std::shared_ptr<Platform::PackLoad> load = PatchContent::StartPremiumMount(std::move(stream));
  const PremiumMountWait wait(load);
  while (!load->IsDone()) {
    PatchCallbacks::Notify(progress, load->Progress());
    co_await Platform::NextFrame{};
  }
  const std::shared_ptr<Platform::AssetPack> pack = PatchContent::FinishPremiumMount(load);
  std::optional<std::string> failure;
  if (pack && pack->Contains(ActorCatalog::PremiumMounts)) {
    PatchCallbacks::Notify(progress, 1.0f);
    Platform::Log::Info(fmt::format("TAMSK_PATCH premium mounted assets={}", pack->AssetNames().size()));
  } else {
    PatchContent::EndSession();
    failure = GameText::T(kIncompatible);
  }
  finish(std::move(failure));
}

// `failure` follows the steps, so that an unexpected error ends with the text of the step it came from.
Routine PremiumSteps(const std::string& host, SecretBytes& login, SecretBytes& password,
                     const PatchCallbacks::Report& report, Finish& finish, std::string_view& failure,
                     const PatchCallbacks::Background& background, const PatchCallbacks::Progress& progress) {
  if (!HostName::Valid(host)) {
    finish(GameText::T(PatchContent::InvalidAddressText));
    co_return;
  }
  if (!PatchContent::Checked(host)) {
    finish(GameText::T(kNotChecked));
    co_return;
  }
  const PatchContent::Pack premium = PatchContent::MountedManifest()->premium;
  const std::string origin = PatchContent::Origin();
  PatchCallbacks::Notify(report, GameText::T(kAuthorizing));

  failure = kNoAccess;
  std::shared_ptr<Platform::HttpOperation> request =
      RequestPermit(origin, Credentials(login, password, premium.sha256));
  co_await request;
  if (!PatchCallbacks::Succeeded(request->Response(), "premium authorization failed")) {
    finish(GameText::T(kNoAccess));
    co_return;
  }
  failure = kIncompletePermit;
  std::optional<Permit> permit = ReadPermit(request->Response());
  request.reset();
  if (!permit) {
    finish(GameText::T(kIncompletePermit));
    co_return;
  }

  failure = kNotVerified;
  std::optional<std::vector<fs::path>> paths;
  PatchContent::PacksDone got = [&paths](std::optional<std::vector<fs::path>> verified) {
    paths = std::move(verified);
  };
  std::vector<PatchContent::Pack> packs{premium};
  co_await PatchContent::GetPacks(origin, std::move(packs), std::move(permit->token), report, std::move(got),
                                  background, progress);
  if (!paths) {
    finish(GameText::T(kNotVerified));
    co_return;
  }

  PatchCallbacks::Notify(report, GameText::T(kLoading));
  failure = kUndecryptable;
  std::shared_ptr<EncryptedBundleStream> stream = OpenStream(paths->front(), permit->key, premium.plainBytes);
  permit.reset();
  if (!stream) {
    finish(GameText::T(kUndecryptable));
    co_return;
  }
  failure = kIncompatible;
  co_await MountPremium(std::move(stream), finish, progress);
}

}  // namespace

Routine PatchContent::LoadPremium(std::string host, SecretBytes login, SecretBytes password,
                                  PatchCallbacks::Report report, PatchCallbacks::Done done,
                                  PatchCallbacks::Background background, PatchCallbacks::Progress progress) {
  Finish finish(std::move(done));
  std::string_view failure = kNoAccess;
  std::exception_ptr unexpected;
  try {
    co_await PremiumSteps(host, login, password, report, finish, failure, background, progress);
  } catch (...) {
    unexpected = std::current_exception();
  }
  if (unexpected) {
    PatchCallbacks::Warn("premium load failed", unexpected);
    EndSession();
    finish(GameText::T(failure));
  }
}

}  // namespace Kelvox::Network
