/*
 * Maps the stream operations onto POSIX calls on one descriptor, whose file position reads, writes
 * and seeks share. Failed opens, writes, seeks and size changes become exceptions that name the
 * file as the caller spelled it, except for seeks. SaveFileAside works without a stream object,
 * through the platform's atomic write.
 */
#include "base/core/streams/FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"

namespace {

int OpenFlags(uint16_t mode) {
  // Tested first because the low bits of fmCreate are zero and would otherwise select read-only.
  // For the open modes the share bits are masked off: fmOpenReadWrite | fmShareDenyWrite is
  // 0x0022, and 0x0022 & 0x0003 gives 2, so O_RDWR.
  if ((mode & 0xFF00) == fmCreate) return O_RDWR | O_CREAT | O_TRUNC;
  switch (mode & 0x0003) {
    case fmOpenWrite: return O_WRONLY;
    case fmOpenReadWrite: return O_RDWR;
    default: return O_RDONLY;
  }
}

}  // namespace

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : FFileName(fileName) {
  std::string local = platform::ToLocalPath(fileName);
  FHandle = ::open(local.c_str(), OpenFlags(mode) | O_CLOEXEC, 0666);
  if (FHandle < 0) {
    int error = errno;
    bool create = (mode & 0xFF00) == fmCreate;
    throw EFOpenError(WithSystemReason((create ? "不能建立文件 " : "不能打开文件 ") + fileName, error), error);
  }
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

size_t TFileStream::Read(void* buffer, size_t count) {
  for (;;) {
    ssize_t n = ::read(FHandle, buffer, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

namespace {

[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
  throw EWriteError(WithSystemReason("不能写入文件 " + fileName, error), error);
}

}  // namespace

size_t TFileStream::Write(const void* buffer, size_t count) {
  for (;;) {
    ssize_t n = ::write(FHandle, buffer, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) RaiseWriteError(FFileName, errno);
  }
}

void TFileStream::Close() {
  if (FHandle < 0) return;
  // A descriptor of a file that cannot be synchronised (a pipe, a terminal) answers EINVAL.
  int error = ::fsync(FHandle) == 0 || errno == EINVAL ? 0 : errno;
  // The descriptor is closed even after a failed fsync, whose error is kept because it came first.
  if (::close(FHandle) != 0 && error == 0) error = errno;
  // Cleared before raising, so neither the destructor nor a second Close closes a number the
  // system may have reused.
  FHandle = -1;
  if (error != 0) RaiseWriteError(FFileName, error);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                   : SEEK_END;
  off_t pos = ::lseek(FHandle, offset, whence);
  if (pos < 0) throw EStreamError("数据流位置无效");
  return pos;
}

int64_t TFileStream::Size() {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) {
    const int error = errno;
    throw EStreamError(WithSystemReason("不能读取文件 " + FFileName + " 的大小", error));
  }
  return st.st_size;
}

bool TFileStream::TryLock(bool exclusive) {
  for (;;) {
    if (::flock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0 || ::ftruncate(FHandle, newSize) != 0) {
    const int error = newSize < 0 ? EINVAL : errno;
    throw EStreamError(WithSystemReason("不能改变文件 " + FFileName + " 的大小", error));
  }
  // With the position at 100 and the file cut to 40, the position moves to 40; otherwise the next
  // write would leave a gap of zeros.
  if (Position() > newSize) SetPosition(newSize);
}

// The platform's atomic write; a new file's mode follows the umask like any new file.
void SaveFileAside(const std::string& fileName, std::string_view bytes) {
  // Tells a failure to make the new file from a later one, which selects the exception below.
  bool created = false;
  if (platform::WriteFileAtomic(platform::ToLocalPath(fileName), bytes, platform::ModeUnderUmask(0666),
                                &created))
    return;
  int error = errno;
  if (!created) throw EFOpenError(WithSystemReason("不能建立文件 " + fileName, error), error);
  throw EWriteError(WithSystemReason("不能写入文件 " + fileName, error), error);
}
