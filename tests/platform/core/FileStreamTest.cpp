/*
 * Checks reading, seeking and failure in FileStream against a file of ten digits, where each
 * byte's value equals its offset. Sequential reads move the position and may come back short,
 * while ReadAt leaves the position alone and must fill its buffer. Failures are told apart by the
 * ErrorKind they carry.
 */
#include "platform/core/FileStream.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <limits>
#include <string>

#include "platform/core/Error.h"
#include "support/TestPaths.h"

namespace Kelvox::Platform {
namespace {

class FileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(path_, std::ios::binary) << "0123456789";
    stream_ = FileStream::OpenRead(path_);
  }
  std::string ReadText(size_t count) {
    std::string out(count, '\0');
    // Shrinks the text to the count that Read returned, so a short read shows as shorter text.
    out.resize(stream_->Read({reinterpret_cast<uint8_t*>(out.data()), out.size()}));
    return out;
  }
  Testing::TemporaryFolder folder_;
  // Members are built in this order and destroyed in reverse: the path needs the folder, and the
  // stream closes before the folder goes.
  std::filesystem::path path_ = folder_.Path() / "digits.bin";
  std::unique_ptr<FileStream> stream_;
};

TEST_F(FileStreamTest, ReadsFromThePositionAndSeeksFromEachOrigin) {
  EXPECT_EQ(stream_->Length(), 10);
  EXPECT_EQ(ReadText(3), "012");
  EXPECT_EQ(stream_->Seek(2, SeekOrigin::Current), 5);
  EXPECT_EQ(ReadText(2), "56");
  // Three back from the length of 10 is 7, leaving three bytes for the ten requested next.
  EXPECT_EQ(stream_->Seek(-3, SeekOrigin::End), 7);
  EXPECT_EQ(ReadText(10), "789");
  EXPECT_EQ(stream_->Seek(4, SeekOrigin::Begin), 4);
  EXPECT_EQ(ReadText(1), "4");
}

TEST_F(FileStreamTest, PositionsPastTheEndReadAsTheEnd) {
  EXPECT_EQ(stream_->Seek(100, SeekOrigin::Begin), 100);
  EXPECT_EQ(ReadText(4), "");
}

TEST_F(FileStreamTest, RejectsBadSeeksAndUseAfterDispose) {
  struct Case {
    int64_t offset;
    SeekOrigin origin;
    ErrorKind kind;
  };
  // With ten bytes, -11 from the end lands at -1, an Io error. Adding the length to the largest
  // int64_t would overflow, which counts as a bad argument instead.
  for (const Case& c : {Case{-1, SeekOrigin::Begin, ErrorKind::Io},
                        Case{-11, SeekOrigin::End, ErrorKind::Io},
                        Case{std::numeric_limits<int64_t>::max(), SeekOrigin::End, ErrorKind::Argument}}) {
    try {
      stream_->Seek(c.offset, c.origin);
      ADD_FAILURE() << "seek to " << c.offset << " was accepted";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), c.kind);
    }
  }
  stream_->Dispose();
  // Disposing twice is allowed; only use afterwards fails.
  stream_->Dispose();
  try {
    ReadText(1);
    ADD_FAILURE() << "read after dispose";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::InvalidOperation);
  }
}

TEST_F(FileStreamTest, ReadAtFailsWhenTheFileEndsFirst) {
  std::array<uint8_t, 4> out{};
  // Four bytes from offset 6 end exactly at the end of the file. From offset 8 only two are left,
  // so the later call throws.
  stream_->ReadAt(6, out);
  EXPECT_EQ(out[0], '6');
  EXPECT_EQ(stream_->Position(), 0);
  try {
    stream_->ReadAt(8, out);
    ADD_FAILURE() << "short read accepted";
  } catch (const Error& error) {
    EXPECT_EQ(error.Kind(), ErrorKind::EndOfStream);
  }
}

TEST_F(FileStreamTest, OpeningAMissingFileOrAFolderIsAnIoError) {
  for (const auto& path : {folder_.Path() / "missing", folder_.Path()}) {
    try {
      FileStream::OpenRead(path);
      ADD_FAILURE() << path << " opened";
    } catch (const Error& error) {
      EXPECT_EQ(error.Kind(), ErrorKind::Io);
      // The message has to name the path that could not be opened.
      EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace Kelvox::Platform
