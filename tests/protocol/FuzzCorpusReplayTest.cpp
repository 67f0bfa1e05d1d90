#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "../../fuzz/DecoderFuzzChecks.h"
#include "support/FuzzCorpus.h"
#include "support/TestPaths.h"

namespace Kelvox::Fuzz {
namespace {

// Every saved input of the decoder fuzzers, past findings included, still gives events or a platform error.
TEST(FuzzCorpusReplayTest, DecoderCorporaGiveEventsOrErrorsOnly) {
  Testing::ExpectCorpusHolds("fuzz_framer", FuzzFramer);
  Testing::ExpectCorpusHolds("fuzz_dispatch", FuzzDispatch);
  Testing::ExpectCorpusHolds("fuzz_shop", FuzzShop);
  Testing::ExpectCorpusHolds("fuzz_messenger", FuzzMessenger);
  Testing::ExpectCorpusHolds("fuzz_quest", FuzzQuest);
  Testing::ExpectCorpusHolds("fuzz_records", FuzzRecords);
}

// The seeds at the framing's limits must be read whole, or the fuzzer starts its large inputs from broken ones:
// each packet is cut at its longest length and decoded, and the stream then ends cleanly.
TEST(FuzzCorpusReplayTest, LongestFramesAreReadWhole) {
  struct Seed {
    const char* file = "";
    WorldKind kind = WorldKind::Chat;
    size_t events = 0;
    size_t bytes = 0;  // of the last such event's text or payload
  };
  const Seed seeds[] = {
      {"chat-longest", WorldKind::Chat, 1, 65525},
      {"guild-longest", WorldKind::GuildName, 4095, 12},
      {"switchbot-longest", WorldKind::SwitchbotPayload, 1, 32763},
  };
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.file);
    const std::vector<uint8_t> input = ReadWholeFile(Testing::SourceDir() / "fuzz" / "corpus" / "fuzz_framer" / seed.file);
    const std::unique_ptr<KelvoChannel> channel = ClearWorldChannel(input);
    size_t events = 0;
    size_t bytes = 0;
    const auto receive = [&](const WorldEvent& event) {
      if (event.Kind != seed.kind) return;
      ++events;
      bytes = event.SwitchbotData ? event.SwitchbotData->size() : event.Text.size();
    };
    try {
      for (;;) channel->ReadWorld(receive);
    } catch (const Platform::Error& error) {
      EXPECT_EQ(error.Kind(), Platform::ErrorKind::EndOfStream) << error.what();
    }
    EXPECT_EQ(events, seed.events);
    EXPECT_EQ(bytes, seed.bytes);
  }
}

}  // namespace
}  // namespace Kelvox::Fuzz
