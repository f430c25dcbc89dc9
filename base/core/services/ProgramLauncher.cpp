#include "base/core/services/ProgramLauncher.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace {

constexpr const char* kDesktopOpener = "xdg-open";

bool IsUrl(std::string_view file) {
  return file.find("://") != std::string_view::npos || file.starts_with("mailto:");
}

// The full path of an executable file of that name on PATH; empty when there is none.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (colon == std::string_view::npos) return {};
    dirs.remove_prefix(colon + 1);
  }
}

// Reaps a program started without waiting, so it leaves no zombie behind.
void ReapLater(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

int32_t ShellCodeOf(int error) {
  switch (error) {
    case ENOENT: return kShellFileNotFound;
    case ENOTDIR: return kShellPathNotFound;
    case EACCES:
    case EPERM: return kShellAccessDenied;
    default: return kShellFileNotFound;
  }
}

// Starts programs itself; documents, folders and URLs go to the desktop's opener.
class TDesktopShellOpen : public IShellOpenService {
public:
  int32_t ShellOpen(const std::string& file, const std::string& parameters, const std::string& folder) override {
    if (file.empty()) return kShellFileNotFound;
    std::string program = file;
    std::vector<std::string> args = SplitCommandLine(parameters);
    if (IsUrl(file)) return Opener(file, folder);
    struct stat st {};
    bool exists = ::stat(file.c_str(), &st) == 0;
    if (!exists && file.find('/') == std::string::npos) {
      program = FindOnPath(file);
      if (program.empty()) return kShellFileNotFound;
    } else if (!exists) {
      return ShellCodeOf(errno);
    } else if (S_ISDIR(st.st_mode) || ::access(file.c_str(), X_OK) != 0) {
      return Opener(file, folder);
    }
    pid_t pid = StartProgram(program, args, folder);
    if (pid < 0) return ShellCodeOf(errno);
    ReapLater(pid);
    return kShellOpenStarted;
  }

private:
  static int32_t Opener(const std::string& target, const std::string& folder) {
    if (FindOnPath(kDesktopOpener).empty()) return kShellNoAssociation;
    pid_t pid = StartProgram(kDesktopOpener, {target}, folder);
    if (pid < 0) return kShellNoAssociation;
    ReapLater(pid);
    return kShellOpenStarted;
  }
};

}  // namespace

BShellOpen::Type BShellOpen::Default() { return std::make_shared<TDesktopShellOpen>(); }

std::shared_ptr<IShellOpenService> ShellOpenService() { return Bindings().Get<BShellOpen>(); }

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  std::string current;
  bool inArg = false, quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
      current += '"';
      inArg = true;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inArg) args.push_back(std::move(current));
      current.clear();
      inArg = false;
    } else {
      current += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(std::move(current));
  return args;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  posix_spawn_file_actions_t actions;
  if (int error = posix_spawn_file_actions_init(&actions)) {
    errno = error;
    return -1;
  }
  int error = 0;
  if (!folder.empty()) error = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  if (!error) error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (!error) error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error) {
    errno = error;
    return -1;
  }
  return pid;
}

bool ProgramEnded(pid_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  return done != 0;
}
