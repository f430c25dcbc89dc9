/*
 * Covers file streams from opening to closing, with the errors they raise and the locks they take,
 * and the saving of a whole file by writing it aside and renaming it over the target. Each test
 * has a temporary folder of its own. Results are checked twice where possible: through the stream
 * and on the disk with the standard file functions.
 */
#include "base/core/streams/FileStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "base/core/streams/MemoryStreams.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

namespace fs = std::filesystem;

namespace {

class FileStreamTest : public ::testing::Test {
protected:
  std::string Path(const std::string& name) const { return FDir / name; }
  // Counts what lies in the folder, so that a temporary file left by a save shows as one entry too
  // many.
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(FDir.Path()), fs::directory_iterator()));
  }
  testing_support::TempFolder FDir;
};

}  // namespace

TEST_F(FileStreamTest, WritesAndReadsBackTheSameBytes) {
  {
    TFileStream out(Path("a.bin"), fmCreate);
    StreamWriteInt(out, 42);
    StreamWriteStr(out, "工程");
    // The integer takes 4 bytes and the text 2 + 4 + 1 = 7, so 11 in all.
    EXPECT_EQ(out.Size(), 4 + 2 + 4 + 1);
  }
  TFileStream in(Path("a.bin"), fmOpenRead | fmShareDenyWrite);
  int32_t v = 0;
  std::string text;
  StreamReadInt(in, v);
  StreamReadStr(in, text);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(text, "工程");
  // Reading past the end raises and leaves the variable as it was.
  EXPECT_THROW(StreamReadInt(in, v), EReadError);
  EXPECT_EQ(v, 42);
}

TEST_F(FileStreamTest, AcceptsBackslashesAndSetsSize) {
  std::string path = Path("b.bin");
  std::string stored = path;
  for (char& c : stored)
    if (c == '/') c = '\\';
  {
    TFileStream out(stored, fmCreate);
    StreamWriteInt64(out, 1);
    // Eight bytes are written, so cutting to 3 must also pull the position back from 8 to 3;
    // otherwise the next write would leave a gap.
    out.SetSize(3);
    EXPECT_EQ(out.Position(), 3);
  }
  EXPECT_EQ(fs::file_size(path), 3u);
  TFileStream rw(path, fmOpenReadWrite);
  // Opening for read and write keeps the content and starts at the front, so without this step the
  // byte would replace the first one instead of making the size 3 + 1 = 4.
  rw.Seek(0, TSeekOrigin::soEnd);
  StreamWriteByte(rw, 9);
  EXPECT_EQ(rw.Size(), 4);
}

TEST_F(FileStreamTest, MissingFileRaisesTheOpenError) {
  try {
    TFileStream in(Path("missing.bin"), fmOpenRead);
    FAIL();
  } catch (const EFOpenError& e) {
    EXPECT_EQ(std::string(e.what()), "不能打开文件 " + Path("missing.bin") + "（没有那个文件或目录）");
    // The system's number is kept beside the text, so a caller can tell the cause without parsing
    // a message.
    EXPECT_EQ(e.SystemError(), ENOENT);
  }
  // Creating a file does not create the folders above it.
  EXPECT_THROW(TFileStream(Path("no/such/dir.bin"), fmCreate), EFOpenError);
}

// A write the system refuses (here a file grown past what the process may write, as on a full
// disk) says which file and why, and keeps the system's number; a stream that adopted a
// descriptor closes it once, and a close that stored the file raises nothing.
TEST_F(FileStreamTest, AWriteTheSystemRefusesSaysWhy) {
  const std::string path = Path("full.bin");
  const std::string bytes(8192, 'x');
  {
    TFileStream out(path, fmCreate);
    // Declared after the stream, so the limit is gone again before the stream is closed.
    testing_support::FileSizeLimit full(4096);
    try {
      out.WriteBuffer(bytes.data(), bytes.size());
      FAIL() << "the write past the limit passed";
    } catch (const EWriteError& e) {
      EXPECT_EQ(std::string(e.what()), "不能写入文件 " + path + "（文件过大）");
      EXPECT_EQ(e.SystemError(), EFBIG);
    }
  }
  // Of the 8192 bytes the first 4096 fitted and stay in the file: a failed write is not undone.
  EXPECT_EQ(fs::file_size(path), 4096u);

  const int handle = ::open(Path("adopted.bin").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(handle, 0);
  // From here the stream owns the descriptor, so the test must not close it itself.
  TFileStream adopted(handle, "adopted.bin");
  adopted.WriteBuffer(bytes.data(), bytes.size());
  EXPECT_NO_THROW(adopted.Close());
  EXPECT_NO_THROW(adopted.Close()) << "a closed stream has nothing left to close";
  EXPECT_EQ(fs::file_size(Path("adopted.bin")), bytes.size());
}

TEST_F(FileStreamTest, MemoryStreamSavesAsideAndLoads) {
  std::string path = Path("m.bin");
  testing_support::WriteTextFile(path, "previous");
  TMemoryStream s;
  StreamWriteAnsiStr(s, "new contents");
  s.SaveToFile(path);
  // Two length bytes, low byte first (0x0C = 12), then 12 characters and a NUL: 15 bytes. The
  // length is given because the literal contains NULs.
  EXPECT_EQ(testing_support::ReadTextFile(path), std::string("\x0C\0new contents\0", 15));

  TMemoryStream back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.View(), s.View());
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileStreamTest, AFailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  // The target is a folder: the rename fails after the new bytes were written aside.
  fs::create_directory(Path("target"));
  EXPECT_THROW(SaveFileAside(Path("target"), "data"), EWriteError);
  EXPECT_TRUE(fs::is_directory(Path("target")));
  EXPECT_EQ(Entries(), 1u);
  // With no folder to write in, the save fails earlier, when opening the file aside, hence the
  // other exception class.
  EXPECT_THROW(SaveFileAside(Path("none/x.bin"), "data"), EFOpenError);
}

TEST_F(FileStreamTest, AdvisoryLocksShareOrExclude) {
  std::string path = Path("locked.bin");
  { TFileStream create(path, fmCreate); }
  TFileStream a(path, fmOpenRead);
  TFileStream b(path, fmOpenRead);
  EXPECT_TRUE(a.TryLock(false));
  EXPECT_TRUE(b.TryLock(false));  // readers share
  TFileStream c(path, fmOpenRead);
  // All these streams belong to one process and still exclude each other, so a lock belongs to the
  // open stream, not to the process.
  EXPECT_FALSE(c.TryLock(true));
  {
    TFileStream d(path, fmOpenReadWrite);
    EXPECT_FALSE(d.TryLock(true));
  }
}

TEST_F(FileStreamTest, AnExclusiveLockKeepsOthersOutUntilClosed) {
  std::string path = Path("locked.bin");
  { TFileStream create(path, fmCreate); }
  auto holder = std::make_unique<TFileStream>(path, fmOpenReadWrite);
  ASSERT_TRUE(holder->TryLock(true));
  TFileStream other(path, fmOpenRead);
  EXPECT_FALSE(other.TryLock(false));
  // Destroying the holder closes its file and frees the lock. The refused stream needs no
  // reopening to try again.
  holder.reset();
  EXPECT_TRUE(other.TryLock(false));
}

// A save replaces the content, not the file's access: an existing file keeps its permission
// bits, a new one gets the usual mode under the umask.
TEST_F(FileStreamTest, ASaveKeepsTheModeOfTheFileItReplaces) {
  SaveFileAside(Path("kept.bin"), "old");
  // Mode 0640 differs from the 0644 a new file usually gets under umask 022, so a lost mode would
  // show.
  fs::permissions(Path("kept.bin"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveFileAside(Path("kept.bin"), "new");
  EXPECT_EQ(fs::status(Path("kept.bin")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  SaveFileAside(Path("fresh.bin"), "x");
  EXPECT_TRUE((fs::status(Path("fresh.bin")).permissions() & fs::perms::owner_write) != fs::perms::none);
  EXPECT_EQ(Entries(), 2u);
}
