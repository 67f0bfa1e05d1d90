/*
 * Trades an account's login for a token that opens one premium pack, then checks that token on
 * later downloads. Authorize parses the request body, asks the account store, reads the pack's key
 * from disk and records a new token against the pack's hash. Allows looks the token up in the same
 * map, while PremiumHashOf gets the hash to compare from the requested path. The mutex guards the
 * accounts and the token map, which serving threads share.
 */
#include "patchserver/PremiumAccess.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <nlohmann/json.hpp>
#include <utility>

#include "patchserver/HttpStatus.h"
#include "patchserver/PatchPublisher.h"
#include "patchserver/PatchServer.h"
#include "platform/core/SecretBytes.h"
#include "platform/crypto/SecureRandom.h"
#include "platform/crypto/Sha256.h"
#include "platform/text/Base64.h"

namespace Kelvox::PatchServer {

namespace {

using Json = nlohmann::json;

using namespace HttpStatus;
constexpr size_t kHashLength = 64;
constexpr std::string_view kAccepted = "OK";

bool IsHash(std::string_view text) {
  return text.size() == kHashLength &&
         std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

struct Credentials {
  std::string login{};
  std::string password{};
  std::string pack{};
};

// Parsing runs without exceptions: malformed JSON gives a discarded value, which is not an object
// and so ends as nullopt like a missing or non-string field. Additional fields are ignored.
std::optional<Credentials> ReadCredentials(std::string_view body) {
  const Json json = Json::parse(body, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  Credentials credentials;
  for (const auto& [name, field] : {std::pair{"login", &credentials.login}, std::pair{"password", &credentials.password},
                                    std::pair{"pack", &credentials.pack}}) {
    const auto found = json.find(name);
    if (found == json.end() || !found->is_string()) return std::nullopt;
    *field = found->get<std::string>();
  }
  return credentials;
}

// 32 random bytes become 64 hex digits, which fit in a header and in JSON without escaping.
std::string NewToken() {
  std::array<uint8_t, PremiumAccess::kTokenBytes> bytes{};
  Platform::SecureRandom::Fill(bytes);
  return Platform::HexLower(bytes);
}

}  // namespace

PremiumAccess::PremiumAccess(std::filesystem::path root, std::optional<DevServer::AccountStore> accounts)
    : root_(std::move(root)), accounts_(std::move(accounts)) {}

// Tokens already issued stay in the map and keep working; only later calls of Authorize see the
// new accounts.
void PremiumAccess::SetAccounts(std::optional<DevServer::AccountStore> accounts) {
  std::lock_guard lock(mutex_);
  accounts_ = std::move(accounts);
}

PremiumAccess::Answer PremiumAccess::Authorize(std::string_view body) {
  const std::optional<Credentials> credentials = ReadCredentials(body);
  if (!credentials) return Answer{kBadRequest};
  std::lock_guard lock(mutex_);
  // The account is checked before the pack, so only an accepted account can learn from a 404 that
  // a pack does not exist.
  if (!accounts_ || accounts_->Check(credentials->login, credentials->password) != kAccepted) {
    return Answer{kUnauthorized};
  }
  // The hash test comes first because the pack name becomes part of a file name: text such as
  // "../x" never reaches the file system and ends as 404.
  const std::optional<std::string> key = IsHash(credentials->pack) ? KeyBase64(credentials->pack) : std::nullopt;
  if (!key) return Answer{kNotFound};
  const std::string token = NewToken();
  tokens_.emplace(token, credentials->pack);
  return Answer{kOk, Json{{"token", token}, {"key", *key}}.dump()};
}

bool PremiumAccess::Allows(std::string_view authorization, std::string_view sha256) const {
  if (!authorization.starts_with(kBearer)) return false;
  std::lock_guard lock(mutex_);
  // The prefix test above keeps substr in range, and the map's transparent std::less<> finds the
  // view without building a string.
  const auto found = tokens_.find(authorization.substr(kBearer.size()));
  return found != tokens_.end() && found->second == sha256;
}

std::optional<std::string> PremiumAccess::PremiumHashOf(std::string_view path) {
  if (!path.starts_with(PatchServer::kPremiumFolder) || !path.ends_with(PatchPublisher::kPackExtension)) {
    return std::nullopt;
  }
  path.remove_prefix(PatchServer::kPremiumFolder.size());
  path.remove_suffix(PatchPublisher::kPackExtension.size());
  if (!IsHash(path)) return std::nullopt;
  return std::string(path);
}

// A published premium pack has its encrypted file and its key of exactly kKeyBytes.
std::optional<std::string> PremiumAccess::KeyBase64(const std::string& sha256) const {
  if (!std::filesystem::is_regular_file(root_ / PatchPublisher::kPremium /
                                        (sha256 + std::string(PatchPublisher::kPackExtension)))) {
    return std::nullopt;
  }
  std::ifstream in(root_ / PatchPublisher::kPrivate / (sha256 + std::string(PatchPublisher::kKeyExtension)),
                   std::ios::binary);
  // One spare byte exposes a key file that is too long: 33 or more bytes give a count of 33, a
  // short file its own size and an unopened one 0, and all of these are refused.
  Platform::SecretBytes key(kKeyBytes + 1);
  in.read(reinterpret_cast<char*>(key.Data().data()), static_cast<std::streamsize>(key.Size()));
  if (static_cast<size_t>(in.gcount()) != kKeyBytes) return std::nullopt;
  return Platform::Text::Base64Encode(key.Data().first(kKeyBytes));
}

}  // namespace Kelvox::PatchServer
