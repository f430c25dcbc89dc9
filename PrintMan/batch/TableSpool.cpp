#include "PrintMan/batch/TableSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileAt.h"
#include "base/core/streams/Streams.h"

namespace {

// An unnamed file of `folder` open for reading and writing; -1 when none can be made. Where the
// file system has no unnamed files, a named one removed at once.
int UnnamedFile(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "lumtrex-tables.XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// The file refused a write of a record (its system error number).
struct TSpoolRefused {
  int Error;
};

// A record written into the file at `start` through a buffer of its own (the stream's direct
// block): the writer's fields land in the buffer, which goes to the file when full. A seek
// (back within the record, to put in what was not known at first) writes the buffer out first.
class TSpoolWriter final : public TStream {
public:
  TSpoolWriter(int fd, int64_t start) : FFd(fd), FStart(start), FBuffer(std::make_unique_for_overwrite<uint8_t[]>(kBufferSize)) {
    FDirect = FBuffer.get();
    FDirectCap = kBufferSize;
    FDirectWritable = true;
  }

  size_t Read(void*, size_t) override { return 0; }
  // The buffer is full: it goes to the file, and the bytes after it (straight to the file when
  // they would not fit).
  size_t Write(const void* buffer, size_t count) override {
    Flush();
    if (count >= kBufferSize) {
      Put(std::string_view(static_cast<const char*>(buffer), count));
    } else {
      std::memcpy(FDirect, buffer, count);
      FDirectPos = FDirectEnd = count;
    }
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == TSeekOrigin::soCurrent && offset == 0) return FPos + static_cast<int64_t>(FDirectPos);
    const int64_t to = origin == TSeekOrigin::soBeginning ? offset
                       : origin == TSeekOrigin::soEnd     ? Size() + offset
                                                          : FPos + static_cast<int64_t>(FDirectPos) + offset;
    if (to < 0 || to > Size()) throw EStreamError("Stream seek out of range");
    Flush();
    FPos = to;
    return FPos;
  }
  int64_t Size() override { return std::max(FEnd, FPos + static_cast<int64_t>(FDirectEnd)); }
  // What the buffer holds goes to the file.
  void Flush() {
    if (FDirectEnd == 0) return;
    Put(std::string_view(reinterpret_cast<const char*>(FDirect), FDirectEnd));
    FDirectPos = FDirectEnd = 0;
  }

private:
  static constexpr size_t kBufferSize = size_t{1} << 20;

  void Put(std::string_view bytes) {
    if (const int error = platform::WriteAt(FFd, bytes, FStart + FPos); error != 0) throw TSpoolRefused{error};
    FPos += static_cast<int64_t>(bytes.size());
    FEnd = std::max(FEnd, FPos);
  }

  int FFd;
  int64_t FStart;
  int64_t FPos = 0;  // the record's bytes before the buffer's
  int64_t FEnd = 0;  // the record's bytes in the file
  std::unique_ptr<uint8_t[]> FBuffer;
};

// A record that could not be read back whole (the system's error number; 0 for a file that ended
// first).
[[noreturn]] void ReadFailed(int error) {
  throw Exception(WithSystemReason("不能读取临时文件 " + platform::TemporaryFolder(), error != 0 ? error : EIO));
}

// A record of the file as a stream of its own: the bytes from `start` to `start + size`, read
// into a buffer (the stream's direct block) a part at a time as they are asked for.
class TSpoolReader final : public TStream {
public:
  TSpoolReader(int fd, int64_t start, int64_t size) : FFd(fd), FStart(start), FSize(size) {}

  size_t Read(void* buffer, size_t count) override {
    if (!FillDirect()) return 0;
    const size_t n = std::min(count, FDirectEnd - FDirectPos);
    std::memcpy(buffer, FDirect + FDirectPos, n);
    FDirectPos += n;
    return n;
  }
  size_t Write(const void*, size_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t at = FPos + static_cast<int64_t>(FDirectPos);
    const int64_t to = origin == TSeekOrigin::soBeginning ? offset
                       : origin == TSeekOrigin::soEnd     ? FSize + offset
                                                          : at + offset;
    if (to < 0 || to > FSize) throw EStreamError("Stream seek out of range");
    if (to >= FPos && to <= FPos + static_cast<int64_t>(FDirectEnd)) {
      FDirectPos = static_cast<size_t>(to - FPos);
    } else {
      FPos = to;
      FDirectPos = FDirectEnd = 0;
    }
    return to;
  }
  int64_t Size() override { return FSize; }
  // The next part of the record into the buffer once the bytes in it are used up.
  bool FillDirect() override {
    if (FDirectPos < FDirectEnd) return true;
    FPos += static_cast<int64_t>(FDirectPos);
    FDirectPos = FDirectEnd = 0;
    FDirect = nullptr;
    if (FPos >= FSize) return false;
    const auto count = static_cast<size_t>(std::min<int64_t>(kBufferSize, FSize - FPos));
    const int error = platform::ReadAt(FFd, FStart + FPos, count, FBuffer);
    if (error != 0 || FBuffer.size() != count) ReadFailed(error);
    FDirect = reinterpret_cast<uint8_t*>(FBuffer.data());
    FDirectEnd = count;
    return true;
  }

private:
  static constexpr int64_t kBufferSize = int64_t{1} << 20;

  int FFd;
  int64_t FStart, FSize;
  int64_t FPos = 0;  // the record's position of the buffer's first byte
  std::string FBuffer;
};

}  // namespace

TTableSpool::~TTableSpool() {
  if (FFd >= 0) ::close(FFd);
}

bool TTableSpool::Open() {
  if (FRefused) return false;
  if (FFd < 0 && (FFd = UnnamedFile(platform::TemporaryFolder())) < 0) FRefused = true;
  return !FRefused;
}

bool TTableSpool::Add(const std::function<void(TStream&)>& write, int64_t& at, int64_t& size) {
  if (!Open()) return false;
  TSpoolWriter writer(FFd, FSize);
  try {
    write(writer);
    writer.Flush();
  } catch (const TSpoolRefused&) {
    // What part of the record was written is left past the end of the records kept.
    FRefused = true;
    return false;
  }
  at = FSize;
  size = writer.Size();
  FSize += size;
  return true;
}

bool TTableSpool::Add(std::string_view record, int64_t& at) {
  int64_t size = 0;
  return Add([record](TStream& stream) { stream.WriteBuffer(record.data(), record.size()); }, at, size);
}

void TTableSpool::Read(int64_t at, int64_t size, std::string& into) const {
  const int error = platform::ReadAt(FFd, at, static_cast<size_t>(size), into);
  if (error != 0 || static_cast<int64_t>(into.size()) != size) ReadFailed(error);
}

std::unique_ptr<TStream> TTableSpool::OpenRecord(int64_t at, int64_t size) const {
  return std::make_unique<TSpoolReader>(FFd, at, size);
}
