#include "platform/files/AppPaths.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pwd.h>
#include <random>
#include <system_error>
#include <unistd.h>

#include "platform/files/FileLookup.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

// The value of an XDG variable when it holds an absolute path (the XDG base directory rules
// say relative ones are to be ignored), else $HOME + fallback.
std::string XdgFolder(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') {
    std::string folder = value;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
  }
  return HomeFolder() + fallback;
}

std::string ReadProgramPath() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

}  // namespace

const std::string& ProgramFilePath() {
  static const std::string path = ReadProgramPath();
  return path;
}

std::string ProgramName() { return ModuleBaseName(ProgramFilePath()); }

std::string ProgramFolder() {
  const std::string& path = ProgramFilePath();
  return path.substr(0, path.find_last_of('/') + 1);
}

std::string ModuleBaseName(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name);
}

std::string XdgConfigHome() { return XdgFolder("XDG_CONFIG_HOME", "/.config"); }
std::string XdgDataHome() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }
std::string XdgStateHome() { return XdgFolder("XDG_STATE_HOME", "/.local/state"); }
std::string XdgCacheHome() { return XdgFolder("XDG_CACHE_HOME", "/.cache"); }

std::string TemporaryFolder() {
  const char* value = std::getenv("TMPDIR");
  std::string folder = value && *value ? value : "/tmp";
  if (folder.back() != '/') folder += '/';
  return folder;
}

std::string MachineSettingsFolder() {
  if (const char* value = std::getenv("VELMORAN_MACHINE_DIR"); value && *value) return value;
  return "/etc/velmoran";
}

bool ForceDirectories(std::string_view folder) { return MakeFolder(folder) == 0; }

int MakeFolder(std::string_view folder) {
  if (folder.empty()) return ENOENT;
  fs::path p(ToLocalPath(folder));
  std::error_code made, looked;
  fs::create_directories(p, made);
  if (fs::is_directory(p, looked)) return 0;
  return made ? made.value() : looked ? looked.value() : ENOTDIR;
}

bool IsFolderWritable(std::string_view folder) {
  std::string probe = ToLocalPath(folder);
  if (probe.empty()) probe = ".";
  std::error_code ec;
  fs::path existing = fs::path(probe).lexically_normal();
  while (!fs::exists(existing, ec) && existing.has_relative_path())
    existing = existing.parent_path();
  if (existing.empty()) existing = ".";
  if (!fs::is_directory(existing, ec)) return false;
  probe = existing.string();
  // An unnamed file answers without touching the folder: a named probe moves the folder's time,
  // and what keeps lookups in that folder while its time stands would look again for a while.
  if (int fd = ::open(probe.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600); fd >= 0) {
    ::close(fd);
    return true;
  } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
    return false;
  }
  // The file system has no unnamed files (or another error that a named file may explain).
  if (probe.back() != '/') probe += '/';
  static thread_local std::mt19937_64 random{std::random_device{}()};
  probe += ".write-probe-" + std::to_string(getpid()) + "-" + std::to_string(random());
  int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace platform
