// kelvox-client: the headless client. Authenticates, logs in to the game server, chooses an empire, creates a
// character, selects it and enters the world, printing what the player would see.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <string>

#include "ClientOptions.h"
#include "platform/core/Error.h"
#include "platform/core/Log.h"
#include "platform/core/SecretBytes.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoLogin.h"

namespace {

using Kelvox::Network::KelvoChannel;
using Kelvox::Network::KelvoLogin;
using Kelvox::Platform::Error;
using Kelvox::Platform::ErrorKind;

constexpr const char* PasswordVariable = "KELVOX_PASSWORD";
constexpr uint8_t ChosenEmpire = 1;
constexpr uint8_t ChosenSlot = 0;
constexpr const char* Language = "en";

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

const KelvoChannel::Character& InSlot(const KelvoChannel& channel, uint8_t slot) {
  const KelvoChannel::CharacterList& characters = channel.Characters();
  const auto found = std::ranges::find(*characters, slot, &KelvoChannel::Character::Slot);
  if (found == characters->end()) throw Error(ErrorKind::InvalidOperation, fmt::format("Slot {0} is empty.", slot));
  return *found;
}

int Run(const Kelvox::Client::ClientOptions& options, const Kelvox::Platform::SecretBytes& password) {
  KelvoLogin::LoginReply ticket = KelvoLogin::Authenticate(options.host, options.authPort, options.login, password);
  // A refusal is the server's status code ("WRONGPWD", "NOID", ...), reported like any other failure.
  if (!ticket.Accepted()) throw Error(ErrorKind::InvalidData, ticket.Status);
  Say(fmt::format("Authenticated as {0}.", options.login));

  KelvoChannel channel(options.host, options.gamePort, options.login, ticket);
  Say(channel.SetEmpire(ChosenEmpire));
  Say(channel.CreateCharacter(ChosenSlot, options.character, static_cast<uint16_t>(options.race)));
  const KelvoChannel::Character& character = InSlot(channel, ChosenSlot);
  Say(fmt::format("Slot {0}: {1}, race {2}, level {3}.", ChosenSlot, character.Name, character.Race, character.Level));

  int events = 0;
  const auto count = [&events](const KelvoChannel::WorldEvent&) { ++events; };
  KelvoChannel::Position position = channel.Select(ChosenSlot, count);
  position = channel.Enter(position, count, Language, KelvoChannel::ReleaseVersion);
  Say(fmt::format("Entered as {0} on map {1} \"{2}\" at {3},{4} ({5} events during entry).", position.Name,
                  position.MapIndex, position.MapName, position.X, position.Y, events));
  channel.Dispose();
  Say("Disconnected.");
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  Kelvox::Client::ClientOptions options;
  if (!Kelvox::Client::ParseClientOptions(argc, argv, options)) return 2;
  const char* password = std::getenv(PasswordVariable);
  if (password == nullptr) {
    std::fprintf(stderr, "kelvox-client: set %s to the account's password.\n", PasswordVariable);
    return 2;
  }
  // The transcript is the program's output; diagnostics stay out of it.
  Kelvox::Platform::Log::SetEchoToStderr(false);
  try {
    return Run(options, Kelvox::Platform::SecretBytes::FromText(password));
  } catch (const std::exception& error) {
    Say(std::string("Connection failed: ") + error.what());
    return EXIT_FAILURE;
  }
}
