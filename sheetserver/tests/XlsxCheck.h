// Reading written packages back with independent readers: python3 with openpyxl and zipfile.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace sheetserver_test {

// The python interpreter of the system packages (openpyxl, PIL).
inline std::string Python() { return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3"; }

// Prepended to a script: check(what, got, want) notes where got differs from want; report()
// prints the differences, or "OK" when there are none.
inline constexpr const char* kPyCheck = R"PY(
errors = []
def check(what, got, want):
    if got != want: errors.append("%s: %r != %r" % (what, got, want))
def report():
    print("\n".join(errors) if errors else "OK")
)PY";

inline std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

// Runs `script` with the file as its only argument; returns the exit status, stdout and
// stderr in `output`.
inline int RunPythonOn(const std::string& script, const std::string& file, std::string& output) {
  output.clear();
  std::string command = Python() + " -c " + Quote(script) + " " + Quote(file) + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  return ::pclose(pipe);
}

}  // namespace sheetserver_test
