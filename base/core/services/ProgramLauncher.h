// Starting other programs and opening files the way the desktop does. ShellOpen goes through an
// installable service (the GUI may install one over Qt's desktop services; tests install the
// recording fake of testsupport/RecordingDialogServices.h); the default starts programs itself
// and hands documents and URLs to the desktop's opener "xdg-open". Programs always get their
// arguments as a list: no shell ever reads a command line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/Bindings.h"

// Result codes of ShellOpen, numbered as the platform numbers them: above 32 means started.
inline constexpr int32_t kShellOpenStarted = 42;
inline constexpr int32_t kShellFileNotFound = 2;
inline constexpr int32_t kShellPathNotFound = 3;
inline constexpr int32_t kShellAccessDenied = 5;
inline constexpr int32_t kShellNoAssociation = 31;

class IShellOpenService {
public:
  virtual ~IShellOpenService() = default;
  // Opens `file` and returns at once: a program is started with `parameters` (split as a
  // command line, SplitCommandLine) in `folder` (empty: the current folder); a document, folder
  // or URL opens in the desktop's opener. Returns kShellOpenStarted (above 32) when it was
  // started, else a code of 32 or below (kShellFileNotFound, kShellNoAssociation, ...).
  virtual int32_t ShellOpen(const std::string& file, const std::string& parameters,
                            const std::string& folder) = 0;
};

// The shell opener slot; its default is the one described above.
struct BShellOpen {
  using Type = std::shared_ptr<IShellOpenService>;
  static constexpr std::string_view Name = "ShellOpen";
  static Type Default();
};
// The bound shell opener (any thread).
std::shared_ptr<IShellOpenService> ShellOpenService();

// The arguments of a command line: blanks separate them; double quotes group blanks into one
// argument and are removed; a backslash before a double quote makes it a plain quote.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Starts `program` (looked up on PATH when it holds no "/") with `args` in `folder` (empty: the
// current folder), the caller's environment and no open descriptors but standard input, output
// and error. Returns the process id, or -1 with errno set when it could not be started.
pid_t StartProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& folder);
// True when the process has ended (it is then reaped); false while it runs. A process id that
// is not a child of ours counts as ended.
bool ProgramEnded(pid_t pid);
