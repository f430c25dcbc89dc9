#include "platform/files/ScratchBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileAt.h"

namespace platform {
namespace {

// The bytes gathered before they are written to the file.
constexpr size_t kWritePiece = size_t(1) << 20;

// An unnamed file in `folder`, or a named one removed at once; -1 with errno set.
int OpenUnnamed(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + (folder.empty() || folder.back() != '/' ? "/" : "") + "scratch.XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

std::string ScratchFolder() {
  const std::string folder = XdgCacheHome() + "/Velmoran/" + ProgramName() + "/";
  return MakeFolder(folder) == 0 ? folder : TemporaryFolder();
}

TScratchBuffer::~TScratchBuffer() { Clear(); }

void TScratchBuffer::Clear() noexcept {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  FFileFailure = 0;
  FSize = FWritten = 0;
  std::string().swap(FPending);
}

// Writes the pending bytes at the file's end. When the file refuses them, they all stay in
// memory (what part of them the file took lies past what it is known to hold, never read), with
// every byte after them: the buffer goes on in memory.
void TScratchBuffer::Flush() noexcept {
  if (const int error = WriteAt(FFd, FPending, static_cast<int64_t>(FWritten))) {
    FFileFailure = error;
    return;
  }
  FWritten += FPending.size();
  FPending.clear();
}

// A file that cannot be made or written is no failure of the buffer: the bytes then stay in
// memory, as they would without a limit, and FileFailure says why.
void TScratchBuffer::Append(std::string_view bytes) {
  if (FFd < 0 && !FFileFailure && FPending.size() + bytes.size() > FMemoryLimit) {
    std::string folder = ScratchFolder();
    FFd = OpenUnnamed(folder);
    if (FFd < 0 && folder != TemporaryFolder()) FFd = OpenUnnamed(folder = TemporaryFolder());
    if (FFd < 0) FFileFailure = errno ? errno : EIO;
  }
  if (const size_t need = FPending.size() + bytes.size(); need > FPending.capacity()) {
    // grows as a string does, but not past the limit while the bytes fit in it
    const size_t room = std::max(need, 2 * FPending.capacity());
    FPending.reserve(need <= FMemoryLimit ? std::min(FMemoryLimit, room) : room);
  }
  FPending.append(bytes);
  FSize += bytes.size();
  if (FFd >= 0 && !FFileFailure && FPending.size() >= kWritePiece) {
    Flush();
    // what the bytes kept in memory before took goes, once they are in the file
    if (!FFileFailure && FPending.capacity() > 2 * kWritePiece) std::string().swap(FPending);
  }
}

bool TScratchBuffer::Overwrite(uint64_t offset, std::string_view bytes) noexcept {
  if (offset > FSize || bytes.size() > FSize - offset) return false;
  // The part the file holds, then the part still pending.
  const size_t done = offset < FWritten ? static_cast<size_t>(std::min<uint64_t>(bytes.size(), FWritten - offset)) : 0;
  if (done > 0)
    if (const int error = WriteAt(FFd, bytes.substr(0, done), static_cast<int64_t>(offset))) {
      FFileFailure = error;
      return false;
    }
  if (done < bytes.size()) FPending.replace(static_cast<size_t>(offset + done - FWritten), bytes.size() - done, bytes.substr(done));
  return true;
}

void TScratchBuffer::Read(uint64_t offset, size_t length, char* out) const {
  if (offset > FSize || length > FSize - offset) throw EReadError();
  // The part the file holds, then the part still pending.
  size_t done = 0;
  while (done < length && offset + done < FWritten) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length - done, FWritten - (offset + done)));
    const ssize_t n = ::pread(FFd, out + done, want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EReadError(WithSystemReason("临时文件读取失败", n < 0 ? errno : 0));
    done += static_cast<size_t>(n);
  }
  if (done < length) FPending.copy(out + done, length - done, static_cast<size_t>(offset + done - FWritten));
}

std::string TScratchBuffer::Read(uint64_t offset, size_t length) const {
  if (offset > FSize || length > FSize - offset) throw EReadError();
  std::string bytes(length, '\0');
  Read(offset, length, bytes.data());
  return bytes;
}

}  // namespace platform
