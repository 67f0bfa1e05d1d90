#pragma once
// The names of party members the party panel has seen, for one account at a time. It lives for the process, so
// the panel of a scene that a session travels to still knows them; a different account, or a return to the
// character selection, starts it empty. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace Kelvox::Network {

class PartyNameBook {
 public:
  PartyNameBook() = delete;

  // The table of `identity` (host + ":" + login); it is emptied when the identity is not the one it held.
  static std::map<uint32_t, std::string>& For(std::string_view identity);
  static void Clear();
  static const std::string& Identity();
};

}  // namespace Kelvox::Network
