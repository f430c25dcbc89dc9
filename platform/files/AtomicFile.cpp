#include "platform/files/AtomicFile.h"

#include <atomic>
#include <dirent.h>
#include <mutex>
#include <signal.h>
#include <unordered_set>
#include <vector>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// The file a path finally names, following symbolic links even when the target is missing.
std::string FinalTarget(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(current.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) return current;
    std::string target(buffer, static_cast<size_t>(n));
    if (target.empty() || target[0] != '/') {
      size_t slash = current.find_last_of('/');
      target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + target;
    }
    current = target;
  }
  return current;
}

bool WriteAll(int fd, std::string_view bytes) {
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
  if (stamp) *stamp = StampOfStat(st);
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
    if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8));
  }
  return requested & ~mask & 07777;
}

bool ProcessOfNameGone(std::string_view digits) {
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  const pid_t pid = static_cast<pid_t>(std::strtol(std::string(digits).c_str(), nullptr, 10));
  if (pid <= 0 || pid == ::getpid()) return false;
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool AllLettersOrDigits(std::string_view text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  return true;
}

// The process number of a name "<name>.~<pid>_<n>", or of "<stem>.~<pid>_<n>.<ext>" when
// `extension` allows one (one to eight letters or digits); empty for any other name.
std::string_view MarkedProcess(std::string_view name, bool extension) {
  const size_t at = name.rfind(".~");
  if (at == std::string_view::npos || at == 0) return {};
  std::string_view rest = name.substr(at + 2);
  const size_t sep = rest.find('_');
  if (sep == std::string_view::npos) return {};
  std::string_view counter = rest.substr(sep + 1);
  if (const size_t dot = counter.find('.'); dot != std::string_view::npos) {
    const std::string_view ext = counter.substr(dot + 1);
    if (!extension || ext.empty() || ext.size() > 8 || !AllLettersOrDigits(ext)) return {};
    counter = counter.substr(0, dot);
  }
  return AllDigits(counter) ? rest.substr(0, sep) : std::string_view();
}

// Removes the regular files (with `folders`: the folders, with what they hold) of `folder` that
// belong to the calling user and whose name `processOf` ties to a process that is gone; returns
// how many.
template <class F>
int RemoveStaleMarked(const std::string& folder, F processOf, bool folders = false) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    const std::string_view process = processOf(name);
    if (process.empty() || !ProcessOfNameGone(process)) continue;  // its writer may still be at work
    const std::string full = folder + std::string(name);
    struct stat st {};
    if (::lstat(full.c_str(), &st) == 0 && (folders ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
        st.st_uid == ::geteuid())
      stale.push_back(full);
  }
  ::closedir(dir);
  int removed = 0;
  for (const std::string& path : stale) {
    std::error_code ec;
    if (folders) std::filesystem::remove_all(path, ec);  // removes links themselves, never follows them
    else if (::unlink(path.c_str()) != 0) ec.assign(errno, std::generic_category());
    if (!ec) ++removed;
  }
  return removed;
}

std::atomic<unsigned>& AsideCounter() {
  static std::atomic<unsigned> counter{0};
  return counter;
}

}  // namespace

int RemoveStaleSaveFiles(const std::string& path) {
  const std::string target = FinalTarget(path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".~";
  return RemoveStaleMarked(folder, [&](std::string_view name) {
    if (name.substr(0, prefix.size()) != prefix || name.find(".~", prefix.size()) != std::string_view::npos) return std::string_view();
    return MarkedProcess(name, false);
  });
}

std::string AsideFileName(const std::string& target, bool keepExtension) {
  const std::string mark = ".~" + std::to_string(::getpid()) + "_" + std::to_string(AsideCounter().fetch_add(1));
  if (!keepExtension) return target + mark;
  const size_t slash = target.rfind('/');
  const size_t dot = target.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1) return target + mark;
  return target.substr(0, dot) + mark + target.substr(dot);
}

int CreateAsideFile(const std::string& target, std::string& name, mode_t mode) {
  // A name of this process's number may still lie there from a killed process that had the
  // same number; the next counter gives another name.
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    name = AsideFileName(target);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  name.clear();  // nothing of this process's to remove
  errno = error;
  return -1;
}

int RemoveStaleAsideFiles(const std::string& folder) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/') path += '/';
  return RemoveStaleMarked(path, [](std::string_view name) {
    // A writer library's own temporary beside the file it was given: "<aside>.XXXXXX".
    constexpr size_t kLibraryTemp = 7;
    if (name.size() > kLibraryTemp && name[name.size() - kLibraryTemp] == '.' &&
        AllLettersOrDigits(name.substr(name.size() - kLibraryTemp + 1))) {
      std::string_view process = MarkedProcess(name.substr(0, name.size() - kLibraryTemp), true);
      if (!process.empty()) return process;
    }
    return MarkedProcess(name, true);
  });
}

int CreateMarkedFolder(const std::string& parent, const std::string& stem, std::string& name) {
  RemoveStaleMarkedFolders(parent, stem);
  // A name of this process's number may still lie there from a killed process that had the
  // same number; the next counter gives another name.
  constexpr int kTries = 100;
  int error = EEXIST;
  for (int i = 0; i < kTries && error == EEXIST; ++i) {
    name = AsideFileName(parent + stem);
    if (::mkdir(name.c_str(), 0700) == 0) {
      name += '/';
      return 0;
    }
    error = errno;
  }
  name.clear();
  return error;
}

int RemoveStaleMarkedFolders(const std::string& parent, const std::string& stem) {
  std::string path = parent;
  if (!path.empty() && path.back() != '/') path += '/';
  const std::string prefix = stem + ".~";
  return RemoveStaleMarked(
      path,
      [&](std::string_view name) {
        if (name.substr(0, prefix.size()) != prefix || name.find(".~", prefix.size()) != std::string_view::npos)
          return std::string_view();
        return MarkedProcess(name, false);
      },
      true);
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
    const int saved = errno;
    RemoveStaleSaveFiles(target);
    errno = saved;
  }
  mode_t mode = newFileMode;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) mode = st.st_mode & 07777;
  // Named after the process and a counter ("<name>.~<pid>_<n>"), created exclusively, so two
  // writers never share it and a cleaner can recognise what a killed save left behind.
  std::string temp;
  int fd = CreateAsideFile(target, temp, 0600);
  if (fd < 0) return false;
  if (tempCreated) *tempCreated = true;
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
  if (::stat(path.c_str(), &st) != 0) return {};
  return StampOfStat(st);
}

FileLock::FileLock(const std::string& lockPath, LockOn kind) {
  struct stat st {};
  bool folder = kind == LockOn::Folder || (::stat(lockPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  FFd = folder ? ::open(lockPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
               : ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (FFd < 0) return;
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
