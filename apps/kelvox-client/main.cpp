// kelvox-client: the headless client. Connects to the game server, runs the opening and reads packets until the
// server closes the session, printing what happens.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ClientOptions.h"
#include "platform/core/Error.h"
#include "protocol/KelvoChannel.h"
#include "protocol/KelvoTransport.h"

namespace {

using Kelvox::Network::KelvoChannel;
using Kelvox::Network::KelvoTransport;
using Kelvox::Platform::Error;
using Kelvox::Platform::ErrorKind;

void Say(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

int Run(const Kelvox::Client::ClientOptions& options) {
  Say("Connecting to " + options.host + ":" + std::to_string(options.gamePort) + "\u2026");
  auto transport = std::make_unique<KelvoTransport>(options.host, options.gamePort);
  transport->Negotiate(KelvoTransport::GameLoginPhase);
  Say("Opening done: " + std::to_string(transport->HandshakesAnswered()) +
      " handshakes answered, keys agreed, stream encrypted (phase " + std::to_string(KelvoTransport::GameLoginPhase) +
      ").");

  KelvoChannel channel(std::move(transport));
  for (;;) {
    try {
      const KelvoChannel::Packet packet = channel.ReadPacket();
      if (packet.Header == KelvoTransport::Ping) {
        Say("Answered a ping.");
      } else if (packet.Header == KelvoTransport::Handshake) {
        Say("Answered a handshake; server time " + std::to_string(channel.Transport().ServerTime()) + " ms.");
      } else {
        Say("Received packet " + std::to_string(packet.Header) + " (" + std::to_string(packet.Body.size()) + " bytes).");
      }
    } catch (const Error& error) {
      if (error.Kind() != ErrorKind::EndOfStream || std::string_view(error.what()) != KelvoChannel::ClosedMessage) throw;
      Say(error.what());
      return EXIT_SUCCESS;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  Kelvox::Client::ClientOptions options;
  if (!Kelvox::Client::ParseClientOptions(argc, argv, options)) return 2;
  try {
    return Run(options);
  } catch (const std::exception& error) {
    Say(std::string("Connection failed: ") + error.what());
    return EXIT_FAILURE;
  }
}
