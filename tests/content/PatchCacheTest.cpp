/*
 * Checks how the patch cache decides which files on disk count as packs. ValidHash judges names,
 * ValidFile compares a file's size and then its hash, and RestoreVerifiedFile builds on such
 * checks to keep a good copy or promote a finished ".part". TrimCache deletes packs that the
 * manifest no longer names, and CacheOperation turns storage errors into one warning and a false
 * result. The tests write real files under CacheRoot(), each in a runtime started by SetUp(), and
 * compare what remains in the folder and the log.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "content/ContentFixture.h"
#include "content/PatchContent.h"
#include "platform/core/Error.h"
#include "platform/core/WorkerPool.h"
#include "platform/crypto/Sha256.h"
#include "support/SpecialFiles.h"

namespace Kelvox::Network {
namespace {

namespace fs = std::filesystem;
using Platform::Error;
using Platform::ErrorKind;

std::string Upper(std::string text) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values
  // other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Gives the lower-case form, the only one that ValidHash accepts.
std::string HashOf(std::string_view content) {
  return Platform::HexLower(Platform::Sha256::Of({reinterpret_cast<const uint8_t*>(content.data()), content.size()}));
}

class PatchCacheTest : public Testing::ContentFixture {
 protected:
  void SetUp() override { Start(); }

  // Writes straight into the cache folder under the given name, with no check that name and
  // content belong together.
  fs::path CacheFile(const std::string& name, std::string_view content) {
    const fs::path path = PatchContent::CacheRoot() / name;
    WriteFile(path, content);
    return path;
  }
  // Hash and sizes come from the same content, so only a file of exactly these bytes verifies
  // against the result.
  static PatchContent::Pack PackOf(std::string_view content) {
    return {HashOf(content), static_cast<int64_t>(content.size()), static_cast<int64_t>(content.size())};
  }
  // Sorted because directory_iterator promises no order. It throws if the cache folder doesn't
  // exist, so a test has to create something there first.
  std::vector<std::string> CacheListing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(PatchContent::CacheRoot())) {
      names.push_back(entry.path().filename().string());
    }
    std::ranges::sort(names);
    return names;
  }
};

TEST_F(PatchCacheTest, CacheRootIsInThePersistentDataFolder) {
  EXPECT_EQ(PatchContent::CacheRoot(), DataFolder() / "tamsko-patch");
}

TEST_F(PatchCacheTest, AcceptsExactlySixtyFourLowerCaseHexDigits) {
  const std::string good = HashOf("x");
  struct Case {
    std::string hash{};
    bool valid = false;
  };
  // The lengths 63 and 65 frame the limit. "A" in front guarantees an upper-case digit, and "g" is
  // the first letter beyond hex. All zeros is well formed: the test is about shape, not about
  // whether such a pack exists.
  const std::vector<Case> cases{
      {good, true},
      {good.substr(0, 63), false},
      {good + "0", false},
      {Upper(good), false},
      {"A" + good.substr(1), false},
      {std::string(63, 'f') + "g", false},
      {std::string(64, '0'), true},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(PatchContent::ValidHash(c.hash), c.valid) << c.hash;
}

TEST_F(PatchCacheTest, ChecksSizeBeforeHashAndHashIgnoringCase) {
  const std::string content = "the pack";
  const fs::path path = CacheFile("file", content);
  const std::string hash = HashOf(content);
  const auto size = static_cast<int64_t>(content.size());
  struct Case {
    const char* what = "";
    fs::path path{};
    std::string hash{};
    int64_t length = 0;
    bool valid = false;
    // Whether the progress callback is expected to run, which stands for whether the file was read
    // at all.
    bool hashed = false;
  };
  // The content is 8 bytes long, so lengths 7 and 9 are refused on size alone and nothing is
  // hashed. The other content keeps the size and fails only after hashing. An upper-case expected
  // hash is accepted here, although ValidHash refuses it as a name.
  const std::vector<Case> cases{
      {"matching", path, hash, size, true, true},
      {"upper-case expected hash", path, Upper(hash), size, true, true},
      {"other content", path, HashOf("another"), size, false, true},
      {"one byte short", path, hash, size - 1, false, false},
      {"one byte long", path, hash, size + 1, false, false},
      {"no file", path.parent_path() / "absent", hash, size, false, false},
  };
  for (const Case& c : cases) {
    int calls = 0;
    EXPECT_EQ(PatchContent::ValidFile(c.path, c.hash, c.length, [&](int64_t) { ++calls; }), c.valid) << c.what;
    EXPECT_EQ(calls > 0, c.hashed) << c.what;
    // The callback is optional, and leaving it out must not change the verdict.
    EXPECT_EQ(PatchContent::ValidFile(c.path, c.hash, c.length), c.valid) << c.what << " without progress";
  }
}

TEST_F(PatchCacheTest, ReportsCumulativeBytesAfterEveryBlock) {
  const size_t block = PatchContent::HashBlockBytes;
  // The sizes surround the block boundary. An empty file reports nothing, block + 1 reports block
  // and then block + 1, and 2 * block + 17 reports three totals.
  for (const size_t size : {size_t{0}, size_t{1}, block, block + 1, 2 * block + 17}) {
    std::string content(size, '\0');
    // A varying pattern, different for each size, so a block read twice or skipped would change
    // the hash.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 31 + size);
    const fs::path path = CacheFile("sized", content);
    std::vector<int64_t> reported;
    EXPECT_TRUE(PatchContent::ValidFile(path, HashOf(content), static_cast<int64_t>(size),
                                        [&](int64_t bytes) { reported.push_back(bytes); }))
        << size;
    std::vector<int64_t> expected;
    // The strict comparison leaves the last total to the line below. For size == block the loop
    // adds nothing and the single entry comes from there, so a full last block isn't reported
    // twice.
    for (size_t done = block; done < size; done += block) expected.push_back(static_cast<int64_t>(done));
    if (size > 0) expected.push_back(static_cast<int64_t>(size));
    EXPECT_EQ(reported, expected) << size;
  }
}

TEST_F(PatchCacheTest, ReadErrorsReachTheCallerAndFailAWorkerTask) {
  // A name longer than the file system allows cannot even be opened.
  const fs::path unopenable = PatchContent::CacheRoot() / (std::string(300, 'f') + ".pack");
  // The folder must exist, so that the name is what fails. A file that is merely absent gives
  // false, not an exception.
  fs::create_directories(PatchContent::CacheRoot());
  try {
    PatchContent::ValidFile(unopenable, HashOf(""), 0);
    ADD_FAILURE() << "an unopenable file was hashed";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::Io);
  }

  const std::string content = "verified on a worker";
  const fs::path good = CacheFile("good.pack", content);
  // The pool is given the runtime's completions, so the test keeps the runtime going with RunUntil
  // until both tasks are done, for at most 20 seconds.
  Platform::WorkerPool pool(runtime_->Completions());
  // Captured by value, so each task has its own path and content on the other thread.
  auto passed = pool.Run([=] { return PatchContent::ValidFile(good, HashOf(content), int64_t(content.size())); });
  auto failed = pool.Run([=] { return PatchContent::RestoreVerifiedFile(unopenable, PackOf(content)); });
  ASSERT_TRUE(runtime_->RunUntil([&] { return passed->IsDone() && failed->IsDone(); }, std::chrono::seconds(20)));
  EXPECT_FALSE(passed->Failed());
  EXPECT_TRUE(passed->Result());
  // The exception doesn't escape on the worker; it is kept in the task and comes out when the
  // caller rethrows it.
  EXPECT_TRUE(failed->Failed());
  EXPECT_THROW(std::rethrow_exception(failed->Exception()), Error);
}

// None of these is a pack of ours, whatever it leads to: each counts as no file and gives way to a valid part.
TEST_F(PatchCacheTest, WhatIsNotARegularFileOfOursCountsAsAbsentAndGivesWayToAValidPart) {
  struct Case {
    const char* name = "";
    // Puts the odd thing at the first path; the second is a good copy elsewhere, used by the link.
    std::function<void(const fs::path& at, const fs::path& valid)> make{};
  };
  const Case cases[] = {
      {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
      {"fifo", [](const fs::path& at, const fs::path&) { Kelvox::Testing::MakeFifo(at); }},
      {"link to a valid copy", [](const fs::path& at, const fs::path& valid) { fs::create_symlink(valid, at); }},
  };
  const std::string content = "the pack itself";
  const PatchContent::Pack pack = PackOf(content);
  const fs::path valid = CacheFile("elsewhere.bin", content);
  for (const Case& odd : cases) {
    const fs::path at = PatchContent::CacheRoot() / (pack.sha256 + ".pack");
    odd.make(at, valid);
    // ValidFile only judges and leaves the entry where it is; the restore on the next line is what
    // removes it.
    EXPECT_FALSE(PatchContent::ValidFile(at, pack.sha256, pack.bytes)) << odd.name;
    EXPECT_FALSE(PatchContent::RestoreVerifiedFile(at, pack)) << odd.name;
    // symlink_status looks at the entry itself. Plain exists(at) would follow a link and report on
    // its target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at))) << odd.name << ": deleted as a bad copy";

    // The same oddity now stands where the download would be, with no pack beside it, so the
    // restore has nothing to promote.
    odd.make(at.string() + ".part", valid);
    EXPECT_FALSE(PatchContent::RestoreVerifiedFile(at, pack)) << odd.name << ": an odd part is no copy either";
    // Clears the place for the real part written next; a folder there would be in its way.
    // Removing a path that is already gone does no harm.
    fs::remove(at.string() + ".part");
    CacheFile(pack.sha256 + ".pack.part", content);
    EXPECT_TRUE(PatchContent::RestoreVerifiedFile(at, pack)) << odd.name;
    EXPECT_TRUE(PatchContent::ValidFile(at, pack.sha256, pack.bytes)) << odd.name;
    // The next case needs the pack's path free to create its own entry there.
    fs::remove(at);
  }
  EXPECT_TRUE(PatchContent::ValidFile(valid, pack.sha256, pack.bytes)) << "a link's target is left alone";
}

TEST_F(PatchCacheTest, RestoresAVerifiedCopyOrPromotesAValidPart) {
  const std::string content = "pack bytes";
  const PatchContent::Pack pack = PackOf(content);
  const fs::path path = PatchContent::CacheRoot() / (pack.sha256 + ".pack");
  fs::path part = path;
  part += ".part";
  // The optional members say which files exist before the call: nullopt means no file, which is
  // different from an empty one.
  struct Case {
    const char* what = "";
    std::optional<std::string> pack{};
    std::optional<std::string> part{};
    bool restored = false;
    std::string packAfter;  // empty: no file left
    bool partLeft = false;
  };
  // "corrupt!!!" and "pack byteZ" are 10 bytes long like "pack bytes", so only the hash gives them
  // away; "pack" already fails on size. A bad pack is deleted, while a bad part stays on disk.
  const std::vector<Case> cases{
      {"valid pack", content, std::nullopt, true, content, false},
      {"valid part only", std::nullopt, content, true, content, false},
      {"bad pack, valid part", "corrupt!!!", content, true, content, false},
      {"bad pack, no part", "corrupt!!!", std::nullopt, false, "", false},
      {"nothing", std::nullopt, std::nullopt, false, "", false},
      {"bad part", std::nullopt, "pack byteZ", false, "", true},
      {"short part", std::nullopt, "pack", false, "", true},
  };
  for (const Case& c : cases) {
    // Some cases leave a part behind, as "bad part" does just before "short part", so both files
    // are cleared each time.
    fs::remove(path);
    fs::remove(part);
    if (c.pack) WriteFile(path, *c.pack);
    if (c.part) WriteFile(part, *c.part);
    EXPECT_EQ(PatchContent::RestoreVerifiedFile(path, pack), c.restored) << c.what;
    if (c.packAfter.empty()) {
      EXPECT_FALSE(fs::exists(path)) << c.what;
    } else {
      std::ifstream in(path, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.packAfter) << c.what;
    }
    EXPECT_EQ(fs::exists(part), c.partLeft) << c.what;
  }
}

TEST_F(PatchCacheTest, TrimDeletesOnlyStalePacksNamedByWellFormedHashes) {
  PatchContent::Manifest current;
  current.core = PackOf("core");
  current.world = PackOf("world");
  current.premium = PackOf("premium");
  const std::string old = HashOf("old");
  // Besides the three current packs, these names each miss the pattern in one way: too short,
  // upper case, a digit outside hex, a further extension, another extension or none.
  const std::string keptNames[] = {
      current.core.sha256 + ".pack",
      current.world.sha256 + ".pack",
      current.premium.sha256 + ".pack",
      "abc.pack",
      Upper(old) + ".pack",
      old.substr(0, 63) + "g.pack",
      old + ".pack.part",
      old + ".apk",
      old,
  };
  // The content doesn't match the names, and the files stay nonetheless: trimming goes by name and
  // never has to hash a pack.
  for (const std::string& name : keptNames) CacheFile(name, "x");
  CacheFile(old + ".pack", "stale");
  CacheFile(HashOf("older") + ".pack", "stale");
  // This name is well formed and stale, but it belongs to a folder, so it has to survive.
  fs::create_directories(PatchContent::CacheRoot() / (HashOf("folder") + ".pack"));

  const size_t before = log_.Lines().size();
  PatchContent::TrimCache(current);
  std::vector<std::string> expected(std::begin(keptNames), std::end(keptNames));
  expected.push_back(HashOf("folder") + ".pack");
  std::ranges::sort(expected);
  EXPECT_EQ(CacheListing(), expected);
  // Names that are passed over aren't worth a warning, so the log must not grow.
  EXPECT_EQ(log_.Lines().size(), before);
}

TEST_F(PatchCacheTest, TrimWithoutACacheFolderDoesNothing) {
  PatchContent::TrimCache({});
  // Trimming must not create the folder as a side effect.
  EXPECT_FALSE(fs::exists(PatchContent::CacheRoot()));
  EXPECT_FALSE(log_.Contains("TAMSK_PATCH"));
}

TEST_F(PatchCacheTest, AnUnusableCacheIsReportedAndOtherErrorsPass) {
  fs::create_directories(DataFolder());
  // A regular file at the root's path makes both creating folders below it and listing it fail.
  WriteFile(PatchContent::CacheRoot(), "a file where the folder belongs");
  const auto createCache = [] { fs::create_directories(PatchContent::CacheRoot() / "x"); };
  struct Case {
    const char* what = "";
    std::function<void()> action{};
    // The error kind expected in the warning. Empty marks the case that is called directly, for
    // which the check below expects "Io".
    const char* kind = "";
  };
  // The errors arrive in both forms, the platform's own Error and std::filesystem_error.
  // Permission denied and a read-only file system both end up as AccessDenied.
  const std::vector<Case> cases{
      {"folder in the way", createCache, "Io"},
      {"trim over the file", [] { PatchContent::TrimCache({}); }, ""},
      {"io error", [] { throw Error(ErrorKind::Io, "disk"); }, "Io"},
      {"denied", [] { throw Error(ErrorKind::AccessDenied, "denied"); }, "AccessDenied"},
      {"permission", [] {
         throw fs::filesystem_error("write", std::make_error_code(std::errc::permission_denied));
       }, "AccessDenied"},
      {"read-only", [] {
         throw fs::filesystem_error("write", std::make_error_code(std::errc::read_only_file_system));
       }, "AccessDenied"},
  };
  for (const Case& c : cases) {
    const size_t before = log_.Lines().size();
    if (*c.kind == '\0') {
      c.action();  // TrimCache reports through CacheOperation itself
    } else {
      EXPECT_FALSE(PatchContent::CacheOperation(c.action)) << c.what;
    }
    const auto lines = log_.Lines();
    // One line exactly: a failure that was reported both inside and outside would show up as two.
    ASSERT_EQ(lines.size(), before + 1) << c.what;
    EXPECT_EQ(lines.back().level, Platform::LogLevel::Warning);
    const std::string expected = std::string("TAMSK_PATCH cache unavailable: ") + (*c.kind ? c.kind : "Io");
    EXPECT_EQ(lines.back().text, expected) << c.what;
  }

  // Success gives true. Bad data and programming errors aren't storage trouble, so they pass
  // through to the caller instead of being taken for an unusable cache.
  EXPECT_TRUE(PatchContent::CacheOperation([] {}));
  EXPECT_THROW(PatchContent::CacheOperation([] { throw Error(ErrorKind::InvalidData, "bad"); }), Error);
  EXPECT_THROW(PatchContent::CacheOperation([] { throw std::logic_error("bug"); }), std::logic_error);
}

TEST_F(PatchCacheTest, AFolderThatRefusesWritesIsUnavailable) {
  // Permission bits do not stop root, which CI runs as; sysfs refuses new entries to every user.
  const fs::path refusing = "/sys";
  // Sysfs belongs to Linux, so elsewhere the test is skipped instead of failing.
  if (!fs::is_directory(refusing)) GTEST_SKIP() << "no sysfs here";
  EXPECT_FALSE(PatchContent::CacheOperation([&] { fs::create_directories(refusing / "tamsko-patch"); }));
  EXPECT_TRUE(log_.Contains("TAMSK_PATCH cache unavailable: AccessDenied"));
  EXPECT_FALSE(fs::exists(refusing / "tamsko-patch"));
}

}  // namespace
}  // namespace Kelvox::Network
