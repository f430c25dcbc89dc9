// Class registration files: which shared library serves a class, found by its CLSID or its
// ProgID. Two files are read, the user's first:
//   $XDG_CONFIG_HOME/Velmoran/ComClasses.ini      (the user's classes)
//   $VELMORAN_MACHINE_DIR/ComClasses.ini          (the machine's classes; default /etc/velmoran)
// Format: one section per class, named by its CLSID in braces, with the keys ProgID and
// Library (an absolute path to the shared library); names ignore case, ";" and "#" start
// comment lines, the text is UTF-8:
//
//   [{6F1B8A2C-0D43-4E6A-9C3B-2B1D5E7F9A10}]
//   ProgID=Tabulex.ExcelFile
//   Library=/usr/lib/lumtrex/libTabulex.so
//
// Any registered class can be created by a script, so a file (or its folder) that others may
// write, or that belongs to another user than the caller or root, is refused as a whole with a
// log line; so is a library with those faults.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Com.h"
#include "platform/process/Bindings.h"

namespace platform::com {

// The file name of both registration files.
inline constexpr std::string_view kRegistrationFileName = "ComClasses.ini";

struct TClassRegistration {
  CLSID Clsid{};
  std::string ProgID;
  std::string Library;
};

// Log levels of the layer's lines (as the program's logger numbers them).
inline constexpr int kComLogWarn = 3;
inline constexpr int kComLogError = 4;

// Where the layer's log lines go; by default to standard error. The program binds its logger.
using TComLogHandler = std::function<void(int level, const std::string& message)>;
struct BComLogHandler {
  using Type = TComLogHandler;
  static constexpr std::string_view Name = "ComLogHandler";
  static Type Default();
};

// The user's and the machine's registration file paths.
std::string UserRegistrationFile();
std::string MachineRegistrationFile();

// The classes of one registration file, read after the checks above. nullopt when the file is
// missing, refused (logged) or malformed (logged).
std::optional<std::vector<TClassRegistration>> ReadRegistrationFile(const std::string& path);

// The registration of a class: the process's own (RegisterClassForProcess) first, then the
// user's file, then the machine's. nullopt when none registers it.
std::optional<TClassRegistration> FindClassByClsid(const CLSID& clsid);
std::optional<TClassRegistration> FindClassByProgID(std::string_view progId);

// Registers the class for the rest of this process, in place of the user's registration file
// as it is now (UserRegistrationFile): for a program whose user's file cannot be written (a
// settings folder that is read-only or full), the server it ships. It is found before the
// files while the user's file is that one; its library is checked as any registered library is
// when it is loaded.
void RegisterClassForProcess(const TClassRegistration& entry);

// Adds or replaces the class in the registration file at `path` (written aside and renamed,
// mode 0644), keeping the others, making its folder when missing. False when the file cannot
// be read or written; errno then tells why, as after a failed system call.
bool WriteClassRegistration(const std::string& path, const TClassRegistration& entry);
// Removes the class; false when it was not registered there or the file cannot be written.
bool RemoveClassRegistration(const std::string& path, const CLSID& clsid);

// True when the file at `path` may be trusted for loading code: a regular file owned by the
// caller or root that neither group nor others may write, in a folder of the same kind. On
// refusal `why` says what is wrong.
bool IsTrustedFile(const std::string& path, std::string& why);

}  // namespace platform::com
