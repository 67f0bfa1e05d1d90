#include "devserver/EntryScript.h"

#include "devserver/ServerPackets.h"

namespace Kelvox::DevServer {

namespace {

constexpr uint8_t InfoChat = 1;

}  // namespace

EntryScript EntryScript::Default() {
  EntryScript script;
  script.BeforeMain.push_back(ServerPackets::Chat(InfoChat, 0, "Welcome to the Kelvox development server."));
  script.BeforePlaying.push_back(ServerPackets::One(ServerPackets::SkillGroupHeader, script.SkillGroup));
  script.MapIndex = 1;
  script.MapName = "kelvox_vale";
  return script;
}

}  // namespace Kelvox::DevServer
