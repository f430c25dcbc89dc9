/*
 * Saves, reads, copies, stamps and locks files by POSIX calls. A save resolves symbolic links
 * first, writes a temporary file beside the final target, flushes it and renames it over the
 * target, so a reader opens either the old content or the new. The first save of each target in a
 * process also clears temporaries whose writing process is gone. Failures come back as return
 * values, and the save and copy paths restore errno after their cleanup so the caller sees the
 * original cause.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <dirent.h>
#include <mutex>
#include <signal.h>
#include <unordered_set>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The file a path finally names, following symbolic links even when the target is missing.
std::string FinalTarget(const std::string& path) {
  // A link is replaced by what it points to, so a later rename swaps the real file and leaves the
  // link standing. readlink fails on a plain or missing file, which ends the walk; the hop limit
  // ends a cycle of links.
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return current;
    std::string target(buffer, static_cast<size_t>(n));
    // A relative target counts from the link's own folder: "/a/link" pointing to "b/c" becomes
    // "/a/b/c".
    if (target.empty() || target[0] != '/') {
      size_t slash = current.find_last_of('/');
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  return current;
}

bool WriteAll(int fd, std::string_view bytes) {
  // write may take only part of the bytes, so the loop drops what was accepted and goes on with
  // the rest.
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

namespace {
FileStamp StampOfStat(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}
}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, FileStamp* stamp) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // The stamp is taken from the open descriptor before reading, so it belongs to the file actually
  // read even if the path is replaced meanwhile.
  if (stamp) *stamp = StampOfStat(st);
  // The size is only a hint for the reservation. Files under /proc report 0 yet have content, so
  // the loop reads until read returns 0.
  if (st.st_size > 0) content.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

// Read from the process status, since umask() itself can only be read by changing it.
mode_t ModeUnderUmask(mode_t requested) {
  mode_t mask = 022;
  if (std::optional<std::string> status = ReadWholeFile("/proc/self/status")) {
    size_t at = status->find("\nUmask:");
    // The 7 skips "\nUmask:" and the value is octal. With mask 022, a request of 0666 gives 0644;
    // 022 also serves when the line can't be read.
    if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8));
  }
  return requested & ~mask & 07777;
}

bool ProcessOfNameGone(std::string_view digits) {
  // At most nine digits keeps the number within a 32-bit pid_t. Malformed text answers false,
  // which makes the cleaner keep the file.
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const pid_t pid = static_cast<pid_t>(std::strtol(std::string(digits).c_str(), nullptr, 10));
  if (pid <= 0 || pid == ::getpid()) return false;
  // Signal 0 delivers nothing and only tests existence. EPERM means the process exists under
  // another user, so ESRCH alone counts as gone.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

int RemoveStaleSaveFiles(const std::string& path) {
  const std::string target = FinalTarget(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  // For "/d/a.dat" the folder is "/d/" and the prefix "a.dat.~". An entry "a.dat.~812_3" leaves
  // "812_3", split into process 812 and counter 3.
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".~";
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = name.substr(prefix.size());
    size_t sep = rest.find('_');
    if (sep == std::string_view::npos) continue;
    if (rest.substr(sep + 1).empty() ||
        rest.substr(sep + 1).find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    if (!ProcessOfNameGone(rest.substr(0, sep))) continue;  // its writer may still be at work
    std::string full = (slash == std::string::npos ? std::string() : folder) + std::string(name);
    struct stat st {};
    // lstat does not follow links, so a symbolic link or folder with a matching name is left
    // alone.
    if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(full.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

namespace {

// True the first time a process saves `target`. The set lives until the process ends (never
// destroyed), so a save made while static objects are torn down still finds it.
bool FirstSaveOf(const std::string& target) {
  static std::mutex* const lock = new std::mutex;
  static std::unordered_set<std::string>* const saved = new std::unordered_set<std::string>;
  std::lock_guard<std::mutex> guard(*lock);
  return saved->insert(target).second;
}

}  // namespace

bool WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t newFileMode,
                     bool* tempCreated) {
  if (tempCreated) *tempCreated = false;
  std::string target = FinalTarget(path);
  if (FirstSaveOf(target)) {
    // The cleanup is best effort, and its failed calls must not alter the errno the caller had.
    const int saved = errno;
    RemoveStaleSaveFiles(target);
    errno = saved;
  }
  mode_t mode = newFileMode;
  struct stat st {};
  // An existing target passes its permission bits on to the replacement; newFileMode applies only
  // when there is none.
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // Named after the process and a counter ("<name>.~<pid>_<n>"), created exclusively, so two
  // writers never share it and a cleaner can recognise what a killed save left behind.
  static std::atomic<unsigned> counter{0};
  std::string temp = target + ".~" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1));
  // The file starts as 0600, so nobody else can open the content before fchmod sets the final
  // mode. Being in the target's folder keeps the rename within one file system, which it needs.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  if (tempCreated) *tempCreated = true;
  // fsync comes before the rename, so the name never moves to data that has not been flushed.
  bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    errno = saved;
  }
  return ok;
}

// Writes straight into the destination instead of renaming, so a failure midway leaves it partly
// written. newFileMode matters only if the file is created, and the umask narrows it.
bool CopyWholeFile(const std::string& from, const std::string& to, mode_t newFileMode) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, newFileMode);
  if (out < 0) {
    const int saved = errno;
    ::close(in);
    errno = saved;
    return false;
  }
  std::string buffer(1 << 20, '\0');
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(out, std::string_view(buffer.data(), static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
  }
  ok = ok && ::fsync(out) == 0;
  int saved = errno;
  if (::close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  ::close(in);
  errno = saved;
  return ok;
}

FileStamp StampOf(const std::string& path) {
  struct stat st {};
  // A path that can't be examined gives a default FileStamp, not an error.
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOfStat(st);
}

FileLock::FileLock(const std::string& lockPath, LockOn kind) {
  struct stat st {};
  bool folder = kind == LockOn::Folder || (::stat(lockPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  // A folder can't be opened for writing, so it is opened read-only, which is enough for flock. A
  // lock file is created if missing.
  FFd = folder ? ::open(lockPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
               : ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (FFd < 0) return;
  // Waits until the current holder lets go. A signal restarts the wait; another error leaves FFd
  // at -1, meaning no lock is held.
  while (::flock(FFd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    ::close(FFd);
    FFd = -1;
    return;
  }
}

FileLock::~FileLock() {
  if (FFd >= 0) ::close(FFd);  // closing the only descriptor releases the lock
}

}  // namespace platform
