#include "OnlineStart.h"

#include <fmt/format.h>

#include <cstdlib>
#include <exception>
#include <map>
#include <string>
#include <utility>

#include "ClientRuntime.h"
#include "OnlineTour.h"
#include "Transcript.h"
#include "online/actors/RegisterActors.h"
#include "online/shell/OnlinePanel.h"
#include "online/shell/WorldPanels.h"
#include "world/MapPicker.h"

extern char** environ;

namespace Kelvox::Client {

namespace {

// The runtime sees the process's environment (KELVO_SERVER_HOST among it).
std::map<std::string, std::string, std::less<>> ProcessEnvironment() {
  std::map<std::string, std::string, std::less<>> variables;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string::npos) variables.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return variables;
}

}  // namespace

int OnlineStart::Run(Platform::SecretBytes password) {
  try {
    const RunFolder data;
    Platform::ManualClock clock;
    // Only this mode has the shell: the offline tour keeps its free-walking map. The world's panels are those
    // of the libraries linked in; every other panel stays the shell's null object.
    const Platform::Subscription shell = Network::OnlinePanel::RegisterShell();
    Network::RegisterActors(Network::WorldPanels::Process());
    const std::unique_ptr<Platform::Runtime> runtime = StartMapRuntime(
        options_, data.Path(), clock, {std::string(World::MapPicker::TouchArgument)}, ProcessEnvironment(), {});
    return OnlineTour(*runtime, options_, std::move(password)).Run();
  } catch (const std::exception& error) {
    Transcript::Say(fmt::format("The client could not run: {}", error.what()));
    return EXIT_FAILURE;
  }
}

}  // namespace Kelvox::Client
