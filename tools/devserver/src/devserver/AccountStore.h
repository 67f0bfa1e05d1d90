#pragma once
// The accounts the local game server knows, as login and password pairs. They come from a setting (a file of
// "login:password" lines); without one there is a single development account. The passwords are development
// settings of this local server, never secrets of the product.

#include <map>
#include <string>
#include <string_view>

namespace Kelvox::DevServer {

class AccountStore {
 public:
  static constexpr const char* DevelopmentLogin = "kelvox";
  static constexpr const char* DevelopmentPassword = "kelvox-dev";

  // The development account only.
  AccountStore();
  // One account per "login:password" line; blank lines and lines starting with "#" are skipped. A malformed
  // line, a login of more than 30 or a password of more than 16 printable ASCII characters is a
  // std::runtime_error naming the line.
  static AccountStore FromText(std::string_view text);
  static AccountStore FromFile(const std::string& path);

  bool Exists(std::string_view login) const { return passwords_.contains(std::string(login)); }
  // "OK", "NOID" for an unknown login, "WRONGPWD" for a wrong password.
  std::string Check(std::string_view login, std::string_view password) const;

 private:
  std::map<std::string, std::string> passwords_;
};

}  // namespace Kelvox::DevServer
