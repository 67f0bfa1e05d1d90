/*
 * Feeds malformed packs to the mount and expects each to be refused with its own reason in the
 * log. Every row of the table starts from the same correct two-entry pack and changes one thing,
 * or cuts the file short. The parameterized test builds the bytes, mounts them and checks that
 * nothing stays mounted. A separate test mounts the unchanged pack, which shows that the refusals
 * come from the changes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>

#include "platform/assets/PackFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

struct Rejection {
  const char* label;
  RawPack pack;
  const char* reason;
  // Zero means the file is written in full.
  size_t truncateTo = 0;
  // Found by GoogleTest when it prints a parameter, so a failure shows the label instead of a dump
  // of the struct.
  friend void PrintTo(const Rejection& rejection, std::ostream* out) { *out << rejection.label; }
};

RawPack Two() { return RawPack{.entries = {{"a", "hello"}, {"b", "world"}}}; }

// Works on its own copy, so each row stays independent. For example, "b" normally starts at 85:
// moved to 88 it would end at 93, past the file's 90 bytes, and moved to 82 it falls into the 80
// to 84 held by "a". The huge length is chosen near the 64-bit limit: added to offset 80 it wraps
// round to 69, which would look as if it fitted.
RawPack With(RawPack pack, const std::function<void(RawPack&)>& change) {
  change(pack);
  return pack;
}

// Two entries of 28 index bytes each: the blobs start at 24 + 56 = 80, and the file is 90 bytes long.
const Rejection kRejections[] = {
    {"bad magic", With(Two(), [](RawPack& p) { p.magic = "KVXPACK0"; }), "bad magic"},
    {"bad version", With(Two(), [](RawPack& p) { p.version = 2; }), "version 2 is not supported"},
    {"short header", Two(), "shorter than its header", 20},
    {"truncated index", Two(), "index runs past the end of the file", 60},
    {"oversized index", With(Two(), [](RawPack& p) { p.indexLength = 65ull << 20; }), "index is oversized"},
    {"count beyond the index", With(Two(), [](RawPack& p) { p.count = 1000; }), "count does not fit the index"},
    {"index ends inside an entry", With(Two(), [](RawPack& p) { p.indexLength = 50; }), "index ends inside entry 1"},
    {"trailing index bytes", With(Two(), [](RawPack& p) { p.extraIndexBytes = 3; }), "3 bytes after its last entry"},
    {"entry past the end", With(Two(), [](RawPack& p) { p.entries[1].offset = 88; }), "entry b lies outside"},
    {"huge entry length", With(Two(), [](RawPack& p) { p.entries[0].length = ~0ull - 10; }), "entry a lies outside"},
    {"entry inside the index", With(Two(), [](RawPack& p) { p.entries[0].offset = 30; }), "entry a lies outside"},
    {"overlapping blobs", With(Two(), [](RawPack& p) { p.entries[1].offset = 82; }), "entries a and b overlap"},
    {"duplicate name", With(Two(), [](RawPack& p) { p.entries[1].name = "a"; }), "the name a appears twice"},
    {"parent folder", With(Two(), [](RawPack& p) { p.entries[0].name = "../secret"; }), "'../secret' is not confined"},
    {"absolute name", With(Two(), [](RawPack& p) { p.entries[0].name = "/etc/passwd"; }), "is not confined"},
    {"backslash", With(Two(), [](RawPack& p) { p.entries[0].name = "a\\b"; }), "is not confined"},
    {"NUL in a name", With(Two(), [](RawPack& p) { p.entries[0].name = std::string("a\0b", 3); }), "'a\\x00b' is not confined"},
    {"not UTF-8", With(Two(), [](RawPack& p) { p.entries[0].name = "caf\xe9"; }), "'caf\\xE9' is not confined"},
    {"empty name", With(Two(), [](RawPack& p) { p.entries[0].name = ""; }), "is not confined"},
    {"empty tag", With(Two(), [](RawPack& p) { p.entries[0].tag = ""; }), "entry a has a malformed type tag"},
};

class PackRejectionTest : public PackFixture, public ::testing::WithParamInterface<Rejection> {};

TEST_P(PackRejectionTest, DoesNotMountAndWarnsWithTheReason) {
  const Rejection& rejection = GetParam();
  std::vector<uint8_t> bytes = rejection.pack.Bytes();
  // Cuts the finished bytes and leaves the header's own numbers alone: 20 bytes end inside the
  // 24-byte header, and 60 end inside the index, which runs to 80.
  if (rejection.truncateTo != 0) bytes.resize(rejection.truncateTo);
  auto load = Mount(WriteBytes(bytes));
  EXPECT_TRUE(load->IsDone());
  EXPECT_TRUE(load->Failed());
  EXPECT_EQ(load->Pack(), nullptr);
  // Prints the actual reason when the expected one is not in the log.
  EXPECT_TRUE(log_.Contains(rejection.reason)) << load->FailureReason();
  EXPECT_TRUE(packs_->Mounted().empty());
}

INSTANTIATE_TEST_SUITE_P(Malformed, PackRejectionTest, ::testing::ValuesIn(kRejections),
                         [](const auto& info) {
                           std::string name = info.param.label;
                           // Test names may hold only letters and digits here, so "not UTF-8"
                           // becomes "notUTF8". Labels must still differ once the other characters
                           // are gone.
                           std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                           return name;
                         });

TEST_F(PackFixture, TheUntouchedTwoEntryPackMounts) {
  auto load = Mount(WriteBytes(Two().Bytes()));
  EXPECT_FALSE(load->Failed());
  EXPECT_EQ(load->Pack()->AssetNames().size(), 2u);
}

TEST_F(PackFixture, AMissingFileDoesNotMount) {
  // No file is written under this name, so the failure comes from opening it and not from its
  // content.
  auto load = Mount(data_.Path() / "nowhere.pack");
  EXPECT_TRUE(load->Failed());
  EXPECT_TRUE(log_.Contains("was not mounted: Cannot open"));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
