/*
 * Starts a runtime with the Android platform argument, reaches the key store through AndroidBridge
 * and compares what its calls return with the bytes they leave in keystore.bin. That file is the
 * state the steps of a test share: it outlives runtime_.reset(), so a second Start has to find the
 * same keys in it. Refusals are checked by the kind of Error thrown, and damaged files are made by
 * editing the bytes of a good one.
 */
#include "platform/android/KeyStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/android/AndroidBridge.h"
#include "platform/core/Error.h"
#include "platform/scene/RuntimeFixture.h"

namespace Kelvox::Platform::Testing {
namespace {

std::span<const uint8_t> BytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes are on disk before the
// caller's next step. Truncation drops whatever a longer earlier file held.
void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns the kind of the Error the call throws. When nothing is thrown the failure is recorded
// first, so the Io returned after it cannot make a test pass that expects Io. An exception of
// another type is not caught here.
ErrorKind KindOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.Kind();
  }
  ADD_FAILURE() << "no error";
  return ErrorKind::Io;
}

class KeyStoreTest : public RuntimeFixture {
 protected:
  RuntimeOptions AndroidOptions() {
    RuntimeOptions options = Options();
    options.arguments = {"-kelvo-platform=android"};
    return options;
  }
  // Looked up on every call rather than kept, because a restart replaces the runtime the store is
  // reached through.
  KeyStore& Keys() { return Get<AndroidBridge>().Keys(); }
  std::filesystem::path File() { return Options().dataFolder / "android-system" / "keystore.bin"; }
};

TEST_F(KeyStoreTest, KeysLiveInAPrivateFileAndOpenAfterARestart) {
  Start(AndroidOptions());
  EXPECT_FALSE(Keys().ContainsAlias("first"));
  Keys().CreateAesGcmKey("first");
  Keys().CreateAesGcmKey("second");
  ASSERT_TRUE(Keys().ContainsAlias("first"));
  EXPECT_EQ(Keys().File(), File());
  // Same key, text and associated data twice: the nonces must still differ, since GCM loses both
  // secrecy and authenticity when a nonce repeats under one key.
  const GcmSealed a = Keys().Seal("first", BytesOf("attack at dawn"), BytesOf("host\nana"));
  const GcmSealed b = Keys().Seal("first", BytesOf("attack at dawn"), BytesOf("host\nana"));
  EXPECT_NE(a.nonce, b.nonce);
  EXPECT_NE(a.ciphertext, b.ciphertext);
  // The runtime ends before the file is examined, so the checks see what stays on disk. The sealed
  // values a and b live on in the test and are opened after the restart.
  runtime_.reset();

  EXPECT_EQ(std::filesystem::status(File()).permissions(), std::filesystem::perms::owner_read |
                                                                  std::filesystem::perms::owner_write);
  EXPECT_EQ(std::filesystem::status(File().parent_path()).permissions(), std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadFile(File()).find("attack"), std::string::npos);

  Start(AndroidOptions());
  Get<AndroidBridge>().SetActivityAttached(false);  // the keystore is the system's, not the activity's
  EXPECT_EQ(Keys().Open("first", a, BytesOf("host\nana")).View(), "attack at dawn");
  // "second" exists, so this fails because of the wrong key and not a missing alias. The next line
  // changes one letter of the associated data, which must fail in the same way.
  EXPECT_EQ(KindOf([&] { Keys().Open("second", a, BytesOf("host\nana")); }), ErrorKind::Crypto);
  EXPECT_EQ(KindOf([&] { Keys().Open("first", a, BytesOf("host\nane")); }), ErrorKind::Crypto);
  // Creating a key under a taken alias replaces it, and what was sealed with the old key can no
  // longer be opened.
  Keys().CreateAesGcmKey("first");
  EXPECT_EQ(KindOf([&] { Keys().Open("first", b, BytesOf("host\nana")); }), ErrorKind::Crypto) << "key replaced";
}

TEST_F(KeyStoreTest, RefusesWhatItCannotServe) {
  Start();
  EXPECT_EQ(KindOf([&] { Get<AndroidBridge>().Keys(); }), ErrorKind::AndroidBridge) << "desktop";
  runtime_.reset();

  Start(AndroidOptions());
  EXPECT_EQ(KindOf([&] { Keys().Seal("absent", BytesOf("x"), {}); }), ErrorKind::Crypto);
  EXPECT_EQ(KindOf([&] { Keys().Open("absent", GcmSealed{}, {}); }), ErrorKind::Crypto);
  EXPECT_EQ(KindOf([&] { Keys().ContainsAlias(""); }), ErrorKind::Argument);
  // The longest alias is 255 bytes, the most that the one length byte in the file can express; 256
  // is refused.
  EXPECT_EQ(KindOf([&] { Keys().CreateAesGcmKey(std::string(256, 'a')); }), ErrorKind::Argument);
  Keys().CreateAesGcmKey(std::string(255, 'a'));
  EXPECT_TRUE(Keys().ContainsAlias(std::string(255, 'a')));

  // A file that cannot be read is not replaced: the keys it may hold are not thrown away.
  std::filesystem::remove(File());
  // A directory at that path exists but cannot be read as a file, which brings out Io. The file
  // has to be removed first because create_directory does not replace one.
  std::filesystem::create_directory(File());
  EXPECT_EQ(KindOf([&] { Keys().ContainsAlias("a"); }), ErrorKind::Io);
  EXPECT_EQ(KindOf([&] { Keys().CreateAesGcmKey("a"); }), ErrorKind::Io);
  EXPECT_TRUE(std::filesystem::is_directory(File()));
}

TEST_F(KeyStoreTest, AMalformedFileIsSetAsideAndTheStoreStartsEmpty) {
  Start(AndroidOptions());
  Keys().CreateAesGcmKey("only");
  const std::string good = ReadFile(File());
  // The layout for one key: 8 bytes of magic, a 2-byte count, then an entry of 1 length byte, the
  // 4 bytes of "only" and a 32-byte key, 47 in all. The offsets 8, 10 and 15 used below follow
  // from it.
  ASSERT_EQ(good.size(), 8u + 2u + 1u + 4u + 32u);
  // Appends the 37-byte entry again and sets the low byte of the count to 2, so count and size
  // agree and only the repeated alias is wrong.
  std::string repeated = good + good.substr(10);
  repeated[8] = 2;
  // Puts a zero length byte at offset 10 and continues with the key at 15, leaving a consistent
  // 43-byte file whose alias is empty.
  std::string emptyAlias = good.substr(0, 10) + std::string(1, '\0') + good.substr(15);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Empty", ""},
      {"OtherMagic", "KVKEYS2\n" + good.substr(8)},
      {"CutShort", good.substr(0, good.size() - 1)},
      {"TrailingByte", good + "x"},
      {"CountTooHigh", good.substr(0, 8) + std::string("\x02\x00", 2) + good.substr(10)},
      {"RepeatedAlias", repeated},
      {"EmptyAlias", emptyAlias},
  };
  for (const auto& [name, bytes] : cases) {
    // The file is swapped under a running store, so the next call has to notice the new content.
    // Each round also expects the .bad file to hold its own bytes, so an earlier one must be
    // overwritten.
    WriteFile(File(), bytes);
    EXPECT_FALSE(Keys().ContainsAlias("only")) << name;
    EXPECT_FALSE(std::filesystem::exists(File())) << name;
    EXPECT_EQ(ReadFile(File().string() + ".bad"), bytes) << name;
    Keys().CreateAesGcmKey("only");
    EXPECT_TRUE(Keys().ContainsAlias("only")) << name;
  }
  // One line for each damaged file and none for the keys created in between.
  EXPECT_EQ(log_.Lines().size(), cases.size());
  EXPECT_TRUE(log_.Contains("keystore"));
}

}  // namespace
}  // namespace Kelvox::Platform::Testing
