#include "platform/files/FileAt.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

int WriteAt(int fd, std::string_view bytes, int64_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int ReadAt(int fd, int64_t at, size_t count, std::string& into) {
  into.resize(count);
  size_t done = 0;
  int error = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, into.data() + done, count - done, static_cast<off_t>(at + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  into.resize(done);
  return error;
}

}  // namespace platform
