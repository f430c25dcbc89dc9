// Runs an independent tool (python3 with a script, gsf) for round-trip tests and hands back
// what it printed, limits the size of files the process may write, to simulate a full disk, and
// makes a folder read-only for the calling thread.
#pragma once

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testing_support {

// Runs `command` through the shell; returns its exit status and what it wrote to stdout.
inline int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return ::pclose(pipe);
}

// A text as one single-quoted shell word.
inline std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs the system's python3 (the one Debian packages such as python3-olefile install into;
// another python3 on PATH is the fallback) with `script` and the arguments; returns its exit
// status and stdout.
inline int RunPython(const std::string& script, const std::vector<std::string>& args,
                     std::string& output) {
  std::string python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
  std::string command = python + " -c " + ShellQuote(script);
  for (const auto& a : args) command += " " + ShellQuote(a);
  return RunCommand(command, output);
}

// While it lives, no file of this process may grow past `bytes` (writes fail with EFBIG, the
// way they fail on a full disk); also binds root, which read-only folders do not. The limit's
// signal, which ends a process, is ignored while it lives; with `SignalAsItIs`, it is left as
// the process set it, as `ulimit -f` leaves it for a program (the program's own start-up ignores
// it: a test of the program checks that so).
class FileSizeLimit {
public:
  enum TSignal { IgnoreSignal, SignalAsItIs };
  explicit FileSizeLimit(rlim_t bytes, TSignal signal = IgnoreSignal) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FRestore = signal == IgnoreSignal;
    if (FRestore) FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    if (FRestore) std::signal(SIGXFSZ, FOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
  bool FRestore = false;
};

// While it lives, `folder` and the files in it (not below) are read-only, as a settings folder
// the administrator locked or a read-only file system is: writes fail with EACCES. Root, whom
// permission bits do not stop, gives up the capabilities that pass them, for the calling
// thread only (capabilities belong to a thread), and takes them back at the end.
class ReadOnlyFolder {
public:
  explicit ReadOnlyFolder(std::string folder) : FFolder(std::move(folder)) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(FFolder, ec))
      if (entry.is_regular_file(ec)) {
        FFiles.push_back(entry.path().string());
        fs::permissions(entry.path(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove, ec);
      }
    fs::permissions(FFolder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove, ec);
    if (::geteuid() == 0 && Capabilities(FSaved)) {
      __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
      for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        reduced[cap / 32].effective &= ~(1u << (cap % 32));
      FDropped = SetCapabilities(reduced);
    }
  }
  ~ReadOnlyFolder() {
    if (FDropped) SetCapabilities(FSaved);
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(FFolder, fs::perms::owner_write, fs::perm_options::add, ec);
    for (const std::string& file : FFiles) fs::permissions(file, fs::perms::owner_write, fs::perm_options::add, ec);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

private:
  static bool Capabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
  }
  static bool SetCapabilities(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  std::string FFolder;
  std::vector<std::string> FFiles;
  __user_cap_data_struct FSaved[2]{};
  bool FDropped = false;
};

// While it lives, numbers of the C library read and print with a decimal comma (LC_NUMERIC
// "de_DE.UTF-8", as a German desktop sets it and as Qt takes it from the environment). The
// locale is made once per process with localedef into a folder of its own (LOCPATH), since a
// machine may have only the C locales installed; Made() is false where that cannot be done.
class DecimalCommaNumbers {
public:
  DecimalCommaNumbers() {
    // Removed when the process ends.
    static const struct TMade {
      std::string Folder;
      TMade() {
        std::string made = (std::filesystem::temp_directory_path() / ("decimal-comma-" + std::to_string(::getpid()))).string();
        std::string out;
        std::filesystem::create_directories(made, Ignored());
        // (localedef exits with 1 after mere warnings: what it made counts.)
        RunCommand("localedef -i de_DE -f UTF-8 " + ShellQuote(made + "/de_DE.UTF-8") + " 2>&1", out);
        if (std::filesystem::exists(made + "/de_DE.UTF-8/LC_NUMERIC", Ignored())) Folder = made;
        else std::filesystem::remove_all(made, Ignored());
      }
      ~TMade() {
        if (!Folder.empty()) std::filesystem::remove_all(Folder, Ignored());
      }
      static std::error_code& Ignored() {
        static std::error_code ec;
        return ec;
      }
    } locale;
    const std::string& folder = locale.Folder;
    if (folder.empty()) return;
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    FOld = old ? old : "C";
    ::setenv("LOCPATH", folder.c_str(), 1);
    FMade = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    ::unsetenv("LOCPATH");
  }
  ~DecimalCommaNumbers() {
    if (FMade) std::setlocale(LC_NUMERIC, FOld.c_str());
  }
  DecimalCommaNumbers(const DecimalCommaNumbers&) = delete;
  DecimalCommaNumbers& operator=(const DecimalCommaNumbers&) = delete;
  bool Made() const { return FMade; }

private:
  std::string FOld;
  bool FMade = false;
};

}  // namespace testing_support
