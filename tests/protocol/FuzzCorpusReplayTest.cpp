#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../../fuzz/DecoderFuzzChecks.h"
#include "support/TestPaths.h"

namespace Kelvox::Fuzz {
namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Target {
  const char* name = "";
  Failure (*entry)(std::span<const uint8_t>) = nullptr;
};

// Every saved input of the decoder fuzzers, past findings included, still gives events or a platform error.
TEST(FuzzCorpusReplayTest, DecoderCorporaGiveEventsOrErrorsOnly) {
  const Target targets[] = {
      {"fuzz_framer", FuzzFramer},       {"fuzz_dispatch", FuzzDispatch}, {"fuzz_shop", FuzzShop},
      {"fuzz_messenger", FuzzMessenger}, {"fuzz_quest", FuzzQuest},       {"fuzz_records", FuzzRecords},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    const std::filesystem::path corpus = Testing::SourceDir() / "fuzz" / "corpus" / target.name;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    size_t replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(target.entry(ReadFile(entry.path())), std::nullopt) << entry.path().filename();
      ++replayed;
    }
    EXPECT_GT(replayed, 0U) << "empty corpus " << corpus;
  }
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
    const std::vector<uint8_t> input = ReadFile(Testing::SourceDir() / "fuzz" / "corpus" / "fuzz_framer" / seed.file);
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
