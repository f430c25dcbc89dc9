// The spool of a batch run's laid-out tables: records come back as they were written, the file
// has no name in the temporary folder (nothing is left there, also when the run is killed), and
// a temporary folder that cannot be written or a disk that fills up sends the records back to
// the caller, the records already in the file still readable.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PrintMan/batch/TableSpool.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/Exception.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;

// A record of `size` bytes that tells its number and place apart from every other.
std::string Record(int number, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + number * 7) % 251);
  return bytes;
}

TEST(TableSpool, RecordsComeBackAsWrittenFromAFileWithoutAName) {
  testing_support::TempFolder temp;
  testing_support::ScopedEnv tmpdir("TMPDIR", temp.Path());
  TTableSpool spool;
  std::vector<std::pair<int64_t, std::string>> kept;
  for (int n = 0; n < 40; ++n) {
    std::string record = Record(n, 1000 + n * 4096);
    int64_t at = -1;
    ASSERT_TRUE(spool.Add(record, at));
    kept.emplace_back(at, std::move(record));
  }
  EXPECT_TRUE(fs::is_empty(temp.Path())) << "the spool has no name in the temporary folder";
  // Read back in another order than written.
  for (size_t i = kept.size(); i-- > 0;) {
    std::string back;
    spool.Read(kept[i].first, static_cast<int64_t>(kept[i].second.size()), back);
    EXPECT_TRUE(back == kept[i].second) << "record " << i;
  }
  EXPECT_EQ(spool.Size(), kept.back().first + static_cast<int64_t>(kept.back().second.size()));
}

TEST(TableSpool, AFolderItCannotWriteOrAFullDiskLeavesTheRecordsToTheCaller) {
  testing_support::TempFolder temp;
  {
    testing_support::ScopedEnv tmpdir("TMPDIR", temp.Path() + "/missing/");
    TTableSpool spool;
    int64_t at = -1;
    EXPECT_FALSE(spool.Add(Record(1, 100), at));
  }
  {
    testing_support::ReadOnlyFolder locked(temp.Path());
    testing_support::ScopedEnv tmpdir("TMPDIR", temp.Path());
    TTableSpool spool;
    int64_t at = -1;
    EXPECT_FALSE(spool.Add(Record(1, 100), at));
  }
  testing_support::ScopedEnv tmpdir("TMPDIR", temp.Path());
  TTableSpool spool;
  const std::string first = Record(1, 30000);
  int64_t firstAt = -1, at = -1;
  ASSERT_TRUE(spool.Add(first, firstAt));
  {
    testing_support::FileSizeLimit full(40000);
    EXPECT_FALSE(spool.Add(Record(2, 30000), at)) << "past the room left";
  }
  EXPECT_FALSE(spool.Add(Record(3, 10), at)) << "the spool takes no more once it refused one";
  std::string back;
  spool.Read(firstAt, static_cast<int64_t>(first.size()), back);
  EXPECT_TRUE(back == first);
  EXPECT_TRUE(fs::is_empty(temp.Path()));
}

TEST(TableSpool, ARecordWrittenPieceByPieceGoesStraightToTheFile) {
  testing_support::TempFolder temp;
  testing_support::ScopedEnv tmpdir("TMPDIR", temp.Path());
  TTableSpool spool;
  const std::string before = Record(1, 5000);
  int64_t beforeAt = -1;
  ASSERT_TRUE(spool.Add(before, beforeAt));
  // Fields of a few bytes, a run larger than the writer's buffer, and the head put in last.
  const std::string big = Record(2, (size_t{3} << 20) + 17);
  std::string expected;
  auto write = [&](TStream& stream) {
    StreamWriteInt(stream, 0);
    for (int n = 0; n < 300000; ++n) StreamWriteInt(stream, n);
    stream.WriteBuffer(big.data(), big.size());
    for (int n = 0; n < 1000; ++n) StreamWriteInt(stream, -n);
    const int64_t end = stream.Position();
    stream.SetPosition(0);
    StreamWriteInt(stream, static_cast<int32_t>(end));
    stream.SetPosition(end);
  };
  TMemoryStream memory;
  write(memory);
  expected.assign(memory.View());
  int64_t at = -1, size = 0;
  ASSERT_TRUE(spool.Add(write, at, size));
  EXPECT_EQ(at, static_cast<int64_t>(before.size()));
  EXPECT_EQ(size, static_cast<int64_t>(expected.size()));
  std::string back;
  spool.Read(at, size, back);
  EXPECT_TRUE(back == expected);
  spool.Read(beforeAt, static_cast<int64_t>(before.size()), back);
  EXPECT_TRUE(back == before);
  // What the writer raises itself goes to the caller; the spool goes on taking records.
  EXPECT_THROW((void)spool.Add([](TStream& stream) {
    StreamWriteInt(stream, 1);
    throw EWriteError();
  }, at, size), EWriteError);
  ASSERT_TRUE(spool.Add(before, at));
  spool.Read(at, static_cast<int64_t>(before.size()), back);
  EXPECT_TRUE(back == before);
  {
    // A disk that fills in the middle of a record: refused, the records before it kept.
    testing_support::FileSizeLimit full(spool.Size() + (int64_t{2} << 20));
    EXPECT_FALSE(spool.Add(write, at, size));
  }
  spool.Read(beforeAt, static_cast<int64_t>(before.size()), back);
  EXPECT_TRUE(back == before);
}

// A record read back as a stream of its own, part by part: its fields across the reader's
// buffer, a run larger than the buffer, seeks back and forward, its end where the record ends
// (not at the next record's bytes), and a record the file does not hold whole is refused.
TEST(TableSpool, ARecordIsReadBackPartByPartWithinItsBounds) {
  testing_support::TempFolder temp;
  testing_support::ScopedEnv tmpdir("TMPDIR", temp.Path());
  TTableSpool spool;
  const std::string big = Record(1, (size_t{5} << 20) / 2 + 3);
  const std::string after = Record(2, 4000);
  int64_t at = -1, afterAt = -1;
  ASSERT_TRUE(spool.Add(big, at));
  ASSERT_TRUE(spool.Add(after, afterAt));
  const auto size = static_cast<int64_t>(big.size());
  std::unique_ptr<TStream> stream = spool.OpenRecord(at, size);
  EXPECT_EQ(stream->Size(), size);
  std::string back(big.size(), '\0');
  // Small reads across the buffer's edges, then the rest in one read.
  size_t done = 0;
  for (; done < (size_t{3} << 20) / 2; done += 7) stream->ReadBuffer(back.data() + done, 7);
  stream->ReadBuffer(back.data() + done, big.size() - done);
  EXPECT_TRUE(back == big);
  EXPECT_EQ(stream->Position(), size);
  char byte = 0;
  EXPECT_EQ(stream->Read(&byte, 1), 0u) << "the record ends where it ends, not in the next one";
  EXPECT_THROW(stream->ReadBuffer(&byte, 1), EReadError);
  for (int64_t to : {int64_t{5}, size - 1, int64_t{1} << 20, (int64_t{1} << 20) - 1, int64_t{0}}) {
    stream->SetPosition(to);
    stream->ReadBuffer(&byte, 1);
    EXPECT_EQ(byte, big[static_cast<size_t>(to)]) << to;
  }
  EXPECT_THROW(stream->SetPosition(size + 1), EStreamError);
  std::unique_ptr<TStream> second = spool.OpenRecord(afterAt, static_cast<int64_t>(after.size()));
  std::string afterBack(after.size(), '\0');
  second->ReadBuffer(afterBack.data(), afterBack.size());
  EXPECT_TRUE(afterBack == after);
  // Past the file's end: the reader says the system's reason rather than reading less.
  std::unique_ptr<TStream> beyond = spool.OpenRecord(afterAt, static_cast<int64_t>(after.size()) + 10);
  std::string into(after.size() + 10, '\0');
  EXPECT_THROW(beyond->ReadBuffer(into.data(), into.size()), Exception);
}

}  // namespace
