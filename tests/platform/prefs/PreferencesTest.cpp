/*
 * Checks a typed key and value store kept as JSON in data/preferences.json: round trips, numbers
 * out of range, damaged files, leftover temporaries and failing saves. Unlike fixtures that start
 * the runtime in their constructor, this one leaves Start() to the test, so that a prepared file
 * can be in place before the store reads it. The data folder outlives the runtime, which lets
 * Restart() show what really reached the disk.
 */
#include "platform/prefs/Preferences.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/Error.h"
#include "platform/scene/Runtime.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

class PreferencesTest : public RuntimeFixture {
 protected:
  std::filesystem::path File() const { return data_.Path() / "data" / "preferences.json"; }
  // The old runtime is gone before the new one starts, so two stores never work on the same folder
  // at once. References from Get<Preferences>() dangle afterwards and must be fetched again.
  void Restart() {
    runtime_.reset();
    Start();
  }
  void WriteFile(const std::string& text) {
    // The folder may not exist before the first Start(). The stream is a temporary, so the text is
    // flushed and closed by the end of the next statement, before a runtime can read it.
    std::filesystem::create_directories(File().parent_path());
    std::ofstream(File(), std::ios::binary) << text;
  }
};

TEST_F(PreferencesTest, ValuesSurviveANewRuntimeOnTheSameFolder) {
  Start();
  auto& prefs = Get<Preferences>();
  prefs.SetString("Kelvox.AndroidHost", "play.example.org");
  prefs.SetInt("Kelvox.Revision", -42);
  prefs.SetFloat("Kelvox.Volume", 0.3f);
  prefs.SetString("name", "Ștefan 🙂");
  // No test code calls Save() here: the values must reach the file through the setters or the
  // shutdown of the old runtime.
  Restart();
  auto& again = Get<Preferences>();
  EXPECT_EQ(again.GetString("Kelvox.AndroidHost"), "play.example.org");
  EXPECT_EQ(again.GetInt("Kelvox.Revision"), -42);
  // Compared exactly: a float must come back from its JSON text without loss.
  EXPECT_EQ(again.GetFloat("Kelvox.Volume"), 0.3f);
  EXPECT_EQ(again.GetString("name"), "Ștefan 🙂");
}

TEST_F(PreferencesTest, AValueOfAnotherTypeReadsAsAbsent) {
  Start();
  auto& prefs = Get<Preferences>();
  prefs.SetInt("count", 3);
  EXPECT_EQ(prefs.GetString("count"), std::nullopt);
  EXPECT_EQ(prefs.GetFloat("count"), std::nullopt);
  // A key holds one value of one type, so setting a string replaces the integer rather than
  // standing beside it.
  prefs.SetString("count", "three");
  EXPECT_EQ(prefs.GetInt("count"), std::nullopt);
  EXPECT_EQ(prefs.GetString("count"), "three");
  prefs.DeleteKey("count");
  EXPECT_FALSE(prefs.HasKey("count"));
}

TEST_F(PreferencesTest, ANumberItsTypeCannotHoldReadsAsAbsentOnceWarnedAndStaysUntilTheKeyIsSet) {
  // Integers must fit 32 bits, -2147483648 to 2147483647, so "low" misses by one. Floats must stay
  // within about 3.4028e38 in size, which 3.4e38 does and -3.5e38 does not.
  WriteFile(R"({"format": 1, "values": {"huge": {"float": 1e300}, "deep": {"float": -3.5e38},)"
            R"( "wide": {"int": 3000000000}, "low": {"int": -2147483649}, "edge": {"float": 3.4e38},)"
            R"( "plain": {"int": 7}}})");
  Start();
  auto& prefs = Get<Preferences>();
  EXPECT_EQ(prefs.GetFloat("huge"), std::nullopt);
  EXPECT_EQ(prefs.GetFloat("deep"), std::nullopt);
  EXPECT_EQ(prefs.GetInt("wide"), std::nullopt);
  EXPECT_EQ(prefs.GetInt("low"), std::nullopt);
  EXPECT_FALSE(prefs.HasKey("huge"));
  EXPECT_EQ(prefs.GetFloat("edge"), 3.4e38f);
  EXPECT_EQ(prefs.GetInt("plain"), 7);
  // A second read of the same key must not warn again, which is why the count below is four, one
  // for each unreadable key.
  EXPECT_EQ(prefs.GetFloat("huge"), std::nullopt);
  size_t warnings = 0;
  for (const auto& line : log_.Lines()) warnings += line.text.find("cannot hold") != std::string::npos;
  EXPECT_EQ(warnings, 4u);
  EXPECT_TRUE(log_.Contains("The preference huge holds a number its type cannot hold"));

  // Setting or deleting a key replaces its unreadable number. "wide" and "low" are left alone, and
  // saving must write their original numbers back instead of dropping or clipping them.
  prefs.SetFloat("huge", 2.5f);
  prefs.DeleteKey("deep");
  prefs.SetInt("plain", 8);
  ASSERT_TRUE(prefs.Save());
  std::ifstream in(File());
  const auto values = nlohmann::json::parse(in)["values"];
  EXPECT_EQ(values["huge"], (nlohmann::json{{"float", 2.5}}));
  EXPECT_FALSE(values.contains("deep"));
  EXPECT_EQ(values["wide"], (nlohmann::json{{"int", 3000000000LL}}));
  EXPECT_EQ(values["low"], (nlohmann::json{{"int", -2147483649LL}}));
  Restart();
  EXPECT_EQ(Get<Preferences>().GetFloat("huge"), 2.5f);
  EXPECT_EQ(Get<Preferences>().GetInt("wide"), std::nullopt);
}

TEST_F(PreferencesTest, TemporariesACrashLeftBesideTheFileGoAtTheNextStart) {
  WriteFile(R"({"format": 1, "values": {"login": {"string": "someone"}}})");
  // The two neighbours differ in their suffix: six mixed characters, the form mkstemp produces,
  // mark a temporary to remove, while ".saved" has five and stays. The temporary holds a password
  // entry, which would otherwise linger on disk.
  const std::filesystem::path stale = File().string() + ".q9Xr2B";
  const std::filesystem::path other = File().string() + ".saved";
  std::ofstream(stale) << R"({"format": 1, "values": {"Kelvox.RememberedPassword": {"string": "pw"}}})";
  std::ofstream(other) << "kept";
  Start();
  EXPECT_EQ(Get<Preferences>().GetString("login"), "someone");
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(PreferencesTest, TheFileIsPrivateAndReplacedWithoutLeftovers) {
  Start();
  Get<Preferences>().SetString("login", "someone");
  ASSERT_TRUE(Get<Preferences>().Save());
  struct stat info {};
  ASSERT_EQ(::stat(File().c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(File().parent_path())) ++files;
  // Counts whatever lies in the folder, so a temporary left over from the save would make it two.
  EXPECT_EQ(files, 1u);
}

TEST_F(PreferencesTest, RefusesTextThatIsNotUtf8AndFloatsThatAreNotFinite) {
  Start();
  auto& prefs = Get<Preferences>();
  // The byte 0xff never occurs in UTF-8, and 0xc0 0x80 is an overlong form of the zero character,
  // which UTF-8 forbids. The rule covers keys as well as values.
  EXPECT_THROW(prefs.SetString("bad\xff", "x"), Error);
  EXPECT_THROW(prefs.SetString("key", "\xc0\x80"), Error);
  EXPECT_THROW(prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN()), Error);
  EXPECT_FALSE(prefs.HasKey("key"));
}

TEST_F(PreferencesTest, AnUnparsableFileIsSetAsideAndTheStoreStartsEmpty) {
  // Broken syntax, valid JSON that is not an object, an unknown format number, and bytes that are
  // not text: all four are handled alike.
  for (const std::string bad : {"{not json", "[1, 2]", R"({"format": 9, "values": {}})", "\xff\xfe"}) {
    WriteFile(bad);
    Start();
    EXPECT_FALSE(Get<Preferences>().HasKey("anything"));
    EXPECT_TRUE(log_.Contains("set aside as preferences.json.bad")) << bad;
    EXPECT_FALSE(std::filesystem::exists(File())) << bad;
    std::ifstream aside(File().string() + ".bad");
    // The copy must hold the same bytes as the input. From the second pass on, an older .bad file
    // is already there and has to be replaced.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), bad);
    // Drops the runtime before the next pass writes its file, so the old store cannot touch it.
    runtime_.reset();
  }
}

TEST_F(PreferencesTest, MalformedEntriesAreDroppedAndTheRestKept) {
  // One bad entry must not cost the others: "big" is 2^32 and overflows an int, "odd" has an
  // unknown type name, and "flat" is a bare number instead of an object naming its type.
  WriteFile(R"({"format": 1, "values": {"ok": {"int": 5}, "big": {"int": 4294967296}, "odd": {"bool": true},
               "flat": 3, "text": {"string": "yes"}}})");
  Start();
  auto& prefs = Get<Preferences>();
  EXPECT_EQ(prefs.GetInt("ok"), 5);
  EXPECT_EQ(prefs.GetString("text"), "yes");
  EXPECT_FALSE(prefs.HasKey("big"));
  EXPECT_FALSE(prefs.HasKey("odd"));
  EXPECT_FALSE(prefs.HasKey("flat"));
}

TEST_F(PreferencesTest, AFailingSaveWarnsAndKeepsTheValues) {
  // A plain file where the data folder should be makes every write fail.
  std::ofstream(data_.Path() / "data") << "in the way";
  Start();
  auto& prefs = Get<Preferences>();
  prefs.SetString("kept", "value");
  // The failure is reported by the return value and a warning, not by an exception, and the values
  // in memory stay usable.
  EXPECT_FALSE(prefs.Save());
  EXPECT_TRUE(log_.Contains("Preferences were not saved"));
  EXPECT_EQ(prefs.GetString("kept"), "value");
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
