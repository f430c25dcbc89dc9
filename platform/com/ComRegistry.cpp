#include "platform/com/ComRegistry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <utility>

#include "platform/com/ComHost_p.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/AsciiCase.h"

namespace platform::com {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Why a file or folder with this status may not be trusted; empty when it may.
std::string StatusFault(const struct stat& st) {
  if (st.st_uid != geteuid() && st.st_uid != 0) return "belongs to another user";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return "is writable by others";
  return {};
}

// The sections of a registration text. Lines that are not understood are logged and skipped.
std::vector<TClassRegistration> ParseRegistration(std::string_view text, const std::string& path) {
  std::vector<TClassRegistration> entries;
  TClassRegistration* current = nullptr;
  int lineNo = 0;
  while (!text.empty()) {
    size_t eol = text.find('\n');
    std::string_view line = Trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    ++lineNo;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      std::optional<TGUID> clsid = StringToGuid(Trim(line.substr(1, line.size() - 2)));
      current = nullptr;
      if (!clsid) {
        detail::Log(kComLogWarn, path + ":" + std::to_string(lineNo) +
                                     ": section is no class identifier; skipped");
        continue;
      }
      entries.push_back(TClassRegistration{*clsid, {}, {}});
      current = &entries.back();
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string_view::npos) {
      detail::Log(kComLogWarn, path + ":" + std::to_string(lineNo) + ": line not understood; skipped");
      continue;
    }
    std::string_view key = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (SameTextAscii(key, "ProgID")) current->ProgID = value;
    else if (SameTextAscii(key, "Library")) current->Library = value;
  }
  return entries;
}

std::string FormatRegistration(const std::vector<TClassRegistration>& entries) {
  std::string out = "; Velmoran component classes\n";
  for (const TClassRegistration& e : entries) {
    out += "\n[" + GuidToString(e.Clsid) + "]\n";
    out += "ProgID=" + e.ProgID + "\n";
    out += "Library=" + e.Library + "\n";
  }
  return out;
}

// The process's own registrations, each with the user's file it stands in for.
std::mutex gProcessClassesLock;
std::vector<std::pair<std::string, TClassRegistration>> gProcessClasses;

template <class Match>
std::optional<TClassRegistration> FindClass(Match match) {
  const std::string user = UserRegistrationFile();
  {
    std::lock_guard<std::mutex> guard(gProcessClassesLock);
    for (const auto& [file, e] : gProcessClasses)
      if (file == user && match(e)) return e;
  }
  for (const std::string& path : {user, MachineRegistrationFile()}) {
    std::optional<std::vector<TClassRegistration>> entries = ReadRegistrationFile(path);
    if (!entries) continue;
    for (TClassRegistration& e : *entries)
      if (match(e)) return std::move(e);
  }
  return std::nullopt;
}

}  // namespace

namespace detail {

void Log(int level, const std::string& message) {
  if (TComLogHandler handler = Bindings().Get<BComLogHandler>()) handler(level, message);
}

}  // namespace detail

TComLogHandler BComLogHandler::Default() {
  return [](int, const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
}

std::string UserRegistrationFile() {
  return XdgConfigHome() + "/Velmoran/" + std::string(kRegistrationFileName);
}

std::string MachineRegistrationFile() {
  return MachineSettingsFolder() + "/" + std::string(kRegistrationFileName);
}

bool IsTrustedFile(const std::string& path, std::string& why) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    why = "cannot be read";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "is no regular file";
    return false;
  }
  why = StatusFault(st);
  if (!why.empty()) return false;
  struct stat folder{};
  if (::stat(FolderOf(path).c_str(), &folder) != 0) {
    why = "is in a folder that cannot be read";
    return false;
  }
  why = StatusFault(folder);
  if (!why.empty()) {
    why = "is in a folder that " + why;
    return false;
  }
  return true;
}

// The checks are made on the opened file itself, so a file swapped between the check and the
// read is caught; the folder is checked by path, as only its owner can swap the file.
std::optional<std::vector<TClassRegistration>> ReadRegistrationFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  std::string why;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    why = "is no regular file";
  } else {
    why = StatusFault(st);
    if (why.empty()) IsTrustedFile(path, why);  // the folder; sets `why` when refused
  }
  if (!why.empty()) {
    ::close(fd);
    detail::Log(kComLogError, "Class registration file " + path + " refused: it " + why);
    return std::nullopt;
  }
  std::string text;
  char buf[8192];
  constexpr size_t kMaxFileBytes = size_t{4} << 20;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMaxFileBytes) {
      ::close(fd);
      detail::Log(kComLogError, "Class registration file " + path + " refused: it is too large");
      return std::nullopt;
    }
  }
  ::close(fd);
  return ParseRegistration(text, path);
}

std::optional<TClassRegistration> FindClassByClsid(const CLSID& clsid) {
  return FindClass([&](const TClassRegistration& e) { return e.Clsid == clsid; });
}

std::optional<TClassRegistration> FindClassByProgID(std::string_view progId) {
  if (progId.empty()) return std::nullopt;
  return FindClass([&](const TClassRegistration& e) { return SameTextAscii(e.ProgID, progId); });
}

void RegisterClassForProcess(const TClassRegistration& entry) {
  const std::string user = UserRegistrationFile();
  std::lock_guard<std::mutex> guard(gProcessClassesLock);
  std::erase_if(gProcessClasses,
                [&](const auto& known) { return known.first == user && known.second.Clsid == entry.Clsid; });
  gProcessClasses.emplace_back(user, entry);
}

bool WriteClassRegistration(const std::string& path, const TClassRegistration& entry) {
  std::vector<TClassRegistration> entries;
  if (std::optional<std::string> text = ReadWholeFile(path)) entries = ParseRegistration(*text, path);
  bool replaced = false;
  for (TClassRegistration& e : entries) {
    if (e.Clsid == entry.Clsid) {
      e = entry;
      replaced = true;
    }
  }
  if (!replaced) entries.push_back(entry);
  if (const int error = MakeFolder(FolderOf(path))) {
    errno = error;
    return false;
  }
  return WriteFileAtomic(path, FormatRegistration(entries), 0644);
}

bool RemoveClassRegistration(const std::string& path, const CLSID& clsid) {
  std::optional<std::string> text = ReadWholeFile(path);
  if (!text) return false;
  std::vector<TClassRegistration> entries = ParseRegistration(*text, path);
  size_t before = entries.size();
  std::erase_if(entries, [&](const TClassRegistration& e) { return e.Clsid == clsid; });
  if (entries.size() == before) return false;
  return WriteFileAtomic(path, FormatRegistration(entries), 0644);
}

}  // namespace platform::com
