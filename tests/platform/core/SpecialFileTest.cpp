// Every reader of the files the client keeps meets something that is not a regular file where its file belongs.
// A reader that opened such a FIFO blocking would never return from these tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/android/DownloadTable.h"
#include "platform/android/PackageArchive.h"
#include "platform/core/Error.h"
#include "platform/core/FileStream.h"
#include "platform/core/Log.h"
#include "platform/core/PrivateFile.h"
#include "platform/prefs/Preferences.h"
#include "support/SpecialFiles.h"
#include "support/TestPaths.h"

namespace Kelvox::Platform {
namespace {

namespace fs = std::filesystem;

// One row of the table below: the test puts a FIFO at the file name given here, then runs the
// check.
struct Reader {
  const char* name = "";
  const char* file = "";
  // Reads the FIFO at folder / file and checks what the reader made of it.
  std::function<void(const fs::path& folder, const LogCapture& log)> check{};
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

// True when the FIFO itself was renamed to the same name plus ".bad" and nothing is left at the
// old path. symlink_status does not follow links, so even a dangling link there would count as
// something left.
bool SetAside(const fs::path& file) {
  return fs::is_fifo(file.string() + ".bad") && !fs::exists(fs::symlink_status(file));
}

// The readers differ in what they make of the same refusal: FileStream and PrivateFile throw,
// DownloadTable and Preferences rename the file and start empty, and PackageArchive returns no
// value.
const Reader kReaders[] = {
    {"FileStream", "pack.pack",
     [](const fs::path& folder, const LogCapture&) {
       EXPECT_THROW(FileStream::OpenRead(folder / "pack.pack"), Error);
       // AsMissing turns the refusal into a null stream, as if there were no file, while AsError
       // reports it.
       EXPECT_EQ(FileStream::TryOpenRead(folder / "pack.pack", Refused::AsMissing), nullptr);
       EXPECT_THROW(FileStream::TryOpenRead(folder / "pack.pack", Refused::AsError), Error);
     }},
    {"PrivateFile", "table.json",
     [](const fs::path& folder, const LogCapture&) {
       EXPECT_THROW(PrivateFile::Read(folder / "table.json", 1024), Error);
     }},
    {"DownloadTable", "downloads.json",
     [](const fs::path& folder, const LogCapture& log) {
       // Load still returns a usable table, with no jobs and ids starting at 1.
       const DownloadTable::Contents contents = DownloadTable(folder / "downloads.json").Load();
       EXPECT_TRUE(contents.jobs.empty());
       EXPECT_EQ(contents.nextId, 1);
       EXPECT_TRUE(log.Contains("is unusable and was set aside"));
       EXPECT_TRUE(SetAside(folder / "downloads.json"));
     }},
    {"Preferences", "preferences.json",
     [](const fs::path& folder, const LogCapture& log) {
       Preferences preferences(folder);
       EXPECT_FALSE(preferences.GetString("anything"));
       EXPECT_TRUE(log.Contains("preferences.json was set aside as preferences.json.bad"));
       EXPECT_TRUE(SetAside(folder / "preferences.json"));
       // Moving the FIFO away frees the path, so saving works again, and a second Preferences
       // object reads the value back from disk.
       preferences.SetString("kept", "yes");
       EXPECT_TRUE(preferences.Save());
       EXPECT_EQ(Preferences(folder).GetString("kept"), "yes");
     }},
    {"PackageArchive", "package.apk",
     [](const fs::path& folder, const LogCapture&) {
       EXPECT_EQ(PackageArchive::Read(folder / "package.apk"), std::nullopt);
     }},
};

class SpecialFileTest : public ::testing::TestWithParam<Reader> {};

TEST_P(SpecialFileTest, AFifoIsRefusedWithoutBlockingAsTheReadersBadOrMissingFile) {
  const Reader& reader = GetParam();
  Testing::TemporaryFolder folder;
  Testing::MakeFifo(folder.Path() / reader.file);
  // Created before the check runs, because some checks look for messages logged while reading.
  const LogCapture log;
  reader.check(folder.Path(), log);
}

// Each reader's name becomes part of its test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Readers, SpecialFileTest, ::testing::ValuesIn(kReaders),
                         [](const ::testing::TestParamInfo<Reader>& info) { return std::string(info.param.name); });

// What stands at the path, and whether a reader that refuses links still takes it.
struct Node {
  const char* name = "";
  // Receives the path to fill and the folder around it, where a link can put its target.
  std::function<void(const fs::path& at, const fs::path& folder)> make{};
  bool opensFollowingLinks = false;
};

void PrintTo(const Node& node, std::ostream* out) { *out << node.name; }

void Regular(const fs::path& at, const std::string& text) { std::ofstream(at, std::ios::binary) << text; }

// Only the last entry sets the flag: a followed link is judged by what it points to, so links to a
// device or a FIFO are refused like the nodes themselves.
const Node kNodes[] = {
    {"Folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
    {"Socket", [](const fs::path& at, const fs::path&) { Testing::MakeSocketNode(at); }},
    {"LinkToADevice", [](const fs::path& at, const fs::path&) { fs::create_symlink("/dev/null", at); }},
    {"LinkToAFifo",
     [](const fs::path& at, const fs::path& folder) {
       Testing::MakeFifo(folder / "fifo");
       fs::create_symlink(folder / "fifo", at);
     }},
    {"LinkToAFile",
     [](const fs::path& at, const fs::path& folder) {
       // These five bytes are what the length check in the test below expects, which shows that
       // the link's target was opened and not the link.
       Regular(folder / "target", "bytes");
       fs::create_symlink(folder / "target", at);
     },
     true},
};

class SpecialNodeTest : public ::testing::TestWithParam<Node> {};

TEST_P(SpecialNodeTest, OnlyARegularFileOpensAndALinkOnlyWhenLinksAreFollowed) {
  const Node& node = GetParam();
  Testing::TemporaryFolder folder;
  const fs::path at = folder.Path() / "node";
  node.make(at, folder.Path());

  const std::unique_ptr<FileStream> followed = FileStream::TryOpenRead(at, Refused::AsMissing, FileLinks::Follow);
  EXPECT_EQ(followed != nullptr, node.opensFollowingLinks);
  if (followed) {
    EXPECT_EQ(followed->Length(), 5);
  }
  // With links refused no entry opens, not even the link to a regular file, which is the one case
  // where the two modes differ.
  EXPECT_EQ(FileStream::TryOpenRead(at, Refused::AsMissing, FileLinks::Refuse), nullptr);
  EXPECT_THROW(FileStream::OpenRead(at, FileLinks::Refuse), Error);
}

INSTANTIATE_TEST_SUITE_P(Nodes, SpecialNodeTest, ::testing::ValuesIn(kNodes),
                         [](const ::testing::TestParamInfo<Node>& info) { return std::string(info.param.name); });

TEST(MissingFileTest, NothingAtThePathIsMissingEitherWay) {
  Testing::TemporaryFolder folder;
  // AsError covers only something unsuitable at the path. Absence gives null all the same, also
  // when the parent folder is missing, as in the next line.
  EXPECT_EQ(FileStream::TryOpenRead(folder.Path() / "none", Refused::AsError), nullptr);
  EXPECT_EQ(FileStream::TryOpenRead(folder.Path() / "none" / "below", Refused::AsError), nullptr);
  // An absent file gives no value here, whereas the FIFO in the table above makes the same call
  // throw.
  EXPECT_EQ(PrivateFile::Read(folder.Path() / "none", 1024), std::nullopt);
}

}  // namespace
}  // namespace Kelvox::Platform
