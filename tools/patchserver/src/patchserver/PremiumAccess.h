#pragma once
// Who may download the premium pack: "authorize" checks an account and hands out a random bearer token, bound to
// one published premium pack, together with that pack's key; "premium/" files are served only against such a
// token. Safe to use from the serving threads.

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "devserver/AccountStore.h"

namespace Kelvox::PatchServer {

class PremiumAccess {
 public:
  static constexpr size_t kTokenBytes = 32;
  static constexpr size_t kKeyBytes = 32;
  static constexpr std::string_view kBearer = "Bearer ";

  struct Answer {
    int status = 0;
    // The permit {"token","key"} when the status is 200, else empty.
    std::string body{};
  };

  // `root` is the published folder (premium/, private/). Without accounts every authorisation is refused.
  PremiumAccess(std::filesystem::path root, std::optional<DevServer::AccountStore> accounts);

  void SetAccounts(std::optional<DevServer::AccountStore> accounts);

  // For a JSON body {"login","password","pack"} of strings: 200 with a new token and the Base64 of the pack's
  // key; 400 for any other body; 401 for an account the store does not accept (or no store); 404 for a pack that
  // has no encrypted file and key.
  Answer Authorize(std::string_view body);
  // Whether `authorization` is kBearer + a token issued for the pack of hash `sha256`.
  bool Allows(std::string_view authorization, std::string_view sha256) const;

  // "premium/" + 64 lower-case hex digits + ".pack": the hash; anything else is none.
  static std::optional<std::string> PremiumHashOf(std::string_view path);

 private:
  std::optional<std::string> KeyBase64(const std::string& sha256) const;

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::optional<DevServer::AccountStore> accounts_;
  // Issued token → the pack hash it was issued for.
  std::map<std::string, std::string, std::less<>> tokens_;
};

}  // namespace Kelvox::PatchServer
