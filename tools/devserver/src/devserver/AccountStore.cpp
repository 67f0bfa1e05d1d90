/*
 * Builds the table of logins and passwords from text and answers login checks against it. FromFile
 * loads the whole file and hands it to FromText, which either returns a complete store or throws
 * at the first bad line. Check then looks up the login before it compares the password.
 */
#include "devserver/AccountStore.h"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Kelvox::DevServer {

namespace {

constexpr size_t LongestLogin = 30;
constexpr size_t LongestPassword = 16;

// Bytes above 0x7E fail whether char is signed or not: they are either negative or too large.
bool PrintableAscii(std::string_view text, size_t longest) {
  return !text.empty() && text.size() <= longest &&
         std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// getline removes just the line feed, so a file with CRLF line ends would otherwise leave a
// carriage return in the password.
std::string_view WithoutCarriageReturn(std::string_view line) {
  return line.ends_with('\r') ? line.substr(0, line.size() - 1) : line;
}

}  // namespace

AccountStore::AccountStore() { passwords_.emplace(DevelopmentLogin, DevelopmentPassword); }

AccountStore AccountStore::FromText(std::string_view text) {
  AccountStore store;
  // The constructor has put the development account in; a supplied list replaces it.
  store.passwords_.clear();
  std::istringstream lines{std::string(text)};
  int number = 0;
  for (std::string raw; std::getline(lines, raw);) {
    ++number;
    const std::string_view line = WithoutCarriageReturn(raw);
    if (line.empty() || line.starts_with('#')) continue;
    // The first colon separates the two, so "a:b:c" is login "a" with password "b:c". Without a
    // colon the password stays empty and the check below refuses the line.
    const size_t colon = line.find(':');
    const std::string_view login = line.substr(0, std::min(colon, line.size()));
    const std::string_view password = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
    if (!PrintableAscii(login, LongestLogin) || !PrintableAscii(password, LongestPassword)) {
      throw std::runtime_error(fmt::format("Account line {0} is not \"login:password\" with a login of 1 to {1} and "
                                           "a password of 1 to {2} printable ASCII characters.",
                                           number, LongestLogin, LongestPassword));
    }
    // The last line wins when a login is repeated.
    store.passwords_.insert_or_assign(std::string(login), std::string(password));
  }
  return store;
}

AccountStore AccountStore::FromFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("Cannot read the accounts file " + path + ".");
  std::ostringstream text;
  text << file.rdbuf();
  return FromText(text.str());
}

std::string AccountStore::Check(std::string_view login, std::string_view password) const {
  const auto found = passwords_.find(std::string(login));
  if (found == passwords_.end()) return "NOID";
  return found->second == password ? "OK" : "WRONGPWD";
}

}  // namespace Kelvox::DevServer
