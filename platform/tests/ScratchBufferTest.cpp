#include "platform/files/ScratchBuffer.h"

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

using namespace platform;
using namespace testing_support;
namespace fs = std::filesystem;

namespace {

// Pieces of every size up to some KiB, so that pieces straddle the memory limit and the pieces
// the file is written in.
std::string Pieces(size_t bytes) {
  std::mt19937 random(7);
  std::string all;
  while (all.size() < bytes) {
    std::string piece(random() % 5000 + 1, '\0');
    for (char& c : piece) c = static_cast<char>(random());
    all += piece;
  }
  return all;
}

void AppendInPieces(TScratchBuffer& buffer, const std::string& all) {
  std::mt19937 random(11);
  for (size_t at = 0; at < all.size();) {
    const size_t n = std::min<size_t>(random() % 7000 + 1, all.size() - at);
    buffer.Append(std::string_view(all).substr(at, n));
    at += n;
  }
}

// The files this process holds open that have no name (unnamed, or removed): what /proc/self/fd
// shows of them.
int OpenFilesWithoutName() {
  int found = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = fs::read_symlink(entry.path(), ec).string();
    if (!ec && target.find("(deleted)") != std::string::npos) ++found;
  }
  return found;
}

}  // namespace

// Bytes read back by their place equal what was appended, in memory, across the move to the
// file and in the file; the file has no name in the cache folder, and goes with the buffer.
TEST(ScratchBuffer, BytesReadBackWhereverTheyLie) {
  TempUserFolders user;
  const std::string all = Pieces(3 << 20);
  TScratchBuffer buffer(256 << 10);
  const int unnamedBefore = OpenFilesWithoutName();
  AppendInPieces(buffer, all);
  EXPECT_TRUE(buffer.InFile());
  EXPECT_EQ(buffer.FileFailure(), 0);
  EXPECT_EQ(buffer.Size(), all.size());
  EXPECT_EQ(OpenFilesWithoutName(), unnamedBefore + 1);
  const std::string cache = ScratchFolder();
  EXPECT_EQ(cache, std::string(std::getenv("XDG_CACHE_HOME")) + "/Velmoran/platform_tests/");
  EXPECT_TRUE(fs::is_empty(cache)) << "the file has no name there";
  std::mt19937 random(3);
  for (int i = 0; i < 300; ++i) {
    const uint64_t at = random() % all.size();
    const size_t n = std::min<size_t>(random() % 100000, all.size() - at);
    ASSERT_EQ(buffer.Read(at, n), all.substr(at, n)) << at << " " << n;
  }
  EXPECT_EQ(buffer.Read(0, all.size()), all);
  EXPECT_THROW(buffer.Read(all.size() - 10, 11), EReadError);
  // bytes written over in the file, in memory and across both (the last 200 KiB straddle them)
  std::string changed = all;
  for (const uint64_t at : {uint64_t(5), uint64_t(1 << 20), uint64_t(all.size() - (200 << 10)), uint64_t(all.size() - 7)}) {
    const std::string over(std::min<size_t>(150 << 10, all.size() - at), static_cast<char>('a' + at % 26));
    ASSERT_TRUE(buffer.Overwrite(at, over)) << at;
    changed.replace(at, over.size(), over);
  }
  EXPECT_EQ(buffer.Read(0, all.size()), changed);
  EXPECT_FALSE(buffer.Overwrite(all.size() - 2, "abc")) << "past the end";
  EXPECT_EQ(buffer.Size(), all.size());
  buffer.Clear();
  EXPECT_EQ(buffer.Size(), 0u);
  EXPECT_EQ(OpenFilesWithoutName(), unnamedBefore);

  TScratchBuffer small;
  small.Append("abc");
  EXPECT_FALSE(small.InFile());
  EXPECT_EQ(small.Read(1, 2), "bc");
}

// Where no file can be made (the cache folder and the temporary folder both refused) or the
// file stops taking bytes (a full disk), the bytes stay in memory and read back all the same.
TEST(ScratchBuffer, WithoutRoomForItsFileTheBytesStayInMemory) {
  TempUserFolders user;
  const std::string all = Pieces(2 << 20);
  {
    TempFolder root;
    WriteTextFile(root / "file", "a file where folders should be");
    ScopedEnv cache("XDG_CACHE_HOME", root / "file"), tmp("TMPDIR", root / "missing");
    TScratchBuffer buffer(64 << 10);
    AppendInPieces(buffer, all);
    EXPECT_FALSE(buffer.InFile());
    EXPECT_NE(buffer.FileFailure(), 0);
    EXPECT_EQ(buffer.Read(0, all.size()), all);
  }
  {
    TScratchBuffer buffer(64 << 10);
    {
      FileSizeLimit limit(1 << 20);
      AppendInPieces(buffer, all);
    }
    EXPECT_TRUE(buffer.InFile());
    EXPECT_EQ(buffer.FileFailure(), EFBIG);
    EXPECT_EQ(buffer.Read(0, all.size()), all);
    buffer.Append("end");
    EXPECT_EQ(buffer.Read(all.size(), 3), "end");
  }
}
