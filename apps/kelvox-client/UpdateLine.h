#pragma once
// The transcript's lines for one update of the game session, as the player would read them.

#include <string>
#include <vector>

#include "protocol/OnlineSession.h"

namespace Kelvox::Client {

class UpdateLine {
 public:
  // One line, or two for a roster that carries a result text.
  static std::vector<std::string> Describe(const Network::OnlineSession::Update& update);
  // "1 character", "3 characters".
  static std::string Characters(size_t count);
};

}  // namespace Kelvox::Client
