// Runs an independent tool (python3 with a script, gsf) for round-trip tests and hands back
// what it printed, and limits the size of files the process may write, to simulate a full disk.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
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

// Runs python3 with `script` and the arguments; returns its exit status and stdout.
inline int RunPython(const std::string& script, const std::vector<std::string>& args,
                     std::string& output) {
  std::string command = "python3 -c " + ShellQuote(script);
  for (const auto& a : args) command += " " + ShellQuote(a);
  return RunCommand(command, output);
}

// While it lives, no file of this process may grow past `bytes` (writes fail with EFBIG, the
// way they fail on a full disk); also binds root, which read-only folders do not.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};

}  // namespace testing_support
