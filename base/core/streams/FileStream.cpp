#include "base/core/streams/FileStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AtomicFile.h"
#include "platform/FileLookup.h"

namespace {

std::string SystemReason(int error) {
  const char* text = strerrordesc_np(error);
  return text ? text : "Unknown error " + std::to_string(error);
}

int OpenFlags(uint16_t mode) {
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
    throw EFOpenError(std::string(create ? "Cannot create file \"" : "Cannot open file \"") +
                      fileName + "\". " + SystemReason(error));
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

size_t TFileStream::Write(const void* buffer, size_t count) {
  for (;;) {
    ssize_t n = ::write(FHandle, buffer, count);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) return 0;
  }
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
               : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                   : SEEK_END;
  off_t pos = ::lseek(FHandle, offset, whence);
  if (pos < 0) throw EStreamError("Invalid stream position");
  return pos;
}

int64_t TFileStream::Size() {
  struct stat st;
  if (::fstat(FHandle, &st) != 0) throw EStreamError(SystemReason(errno));
  return st.st_size;
}

bool TFileStream::TryLock(bool exclusive) {
  for (;;) {
    if (::flock(FHandle, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void TFileStream::SetSize(int64_t newSize) {
  if (newSize < 0 || ::ftruncate(FHandle, newSize) != 0)
    throw EStreamError("Cannot set the size of \"" + FFileName + "\". " + SystemReason(errno));
  if (Position() > newSize) SetPosition(newSize);
}

// The platform's atomic write; a new file's mode follows the umask like any new file.
void SaveFileAside(const std::string& fileName, std::string_view bytes) {
  bool created = false;
  if (platform::WriteFileAtomic(platform::ToLocalPath(fileName), bytes, platform::ModeUnderUmask(0666),
                                &created))
    return;
  int error = errno;
  if (!created) throw EFOpenError("Cannot create file \"" + fileName + "\". " + SystemReason(error));
  throw EWriteError("Cannot write file \"" + fileName + "\". " + SystemReason(error));
}
