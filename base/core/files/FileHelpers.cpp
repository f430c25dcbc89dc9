#include "base/core/files/FileHelpers.h"

#include <fnmatch.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "BuildInfo.h"
#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileLookup.h"
#include "platform/text/NumberText.h"

namespace fs = std::filesystem;

namespace {

struct TVersionParts {
  int64_t part[4] = {0, 0, 0, 0};
  int64_t rest = 0;
};

int64_t NumberOrZero(std::string_view text) { return platform::TryStrToInt64(text).value_or(0); }

// Cuts a version text at "." into four numbers and (when `withRest`) the rest after the
// fourth point.
TVersionParts SplitVersion(std::string_view text, bool withRest) {
  TVersionParts v;
  for (int i = 0; i < 4 && !text.empty(); ++i) {
    size_t dot = text.find('.');
    v.part[i] = NumberOrZero(text.substr(0, dot));
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  if (withRest) v.rest = NumberOrZero(text);
  return v;
}

int Sign(int64_t a, int64_t b) { return a > b ? 1 : a < b ? -1 : 0; }

bool IsOwnProgram(const std::string& fileName) {
  if (fileName.empty()) return true;
  std::error_code ec;
  return fs::equivalent(fs::path(platform::ToLocalPath(fileName)), "/proc/self/exe", ec);
}

// 0 when the folder exists, else the reason it cannot be used.
int FolderError(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return 0;
  return ec ? ec.value() : ENOTDIR;
}

// The folder with a trailing "/"; raises "<what>" CR LF reason when it does not exist.
std::string ExistingFolder(const std::string& folder, const char* what) {
  if (int error = FolderError(folder)) throw Exception(std::string(what) + "\r\n" + SystemReason(error));
  return IncludeBackslash(folder);
}

bool HasWildcards(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The entries of a mask's folder whose names match its last part, sorted by name. A mask
// without wildcards names one entry, looked up ignoring case.
std::vector<fs::directory_entry> EntriesByMask(const std::string& mask, std::string& folder) {
  std::string local = platform::ToLocalPath(mask);
  size_t slash = local.rfind('/');
  folder = slash == std::string::npos ? std::string() : local.substr(0, slash + 1);
  std::string pattern = slash == std::string::npos ? local : local.substr(slash + 1);
  if (pattern == "*.*") pattern = "*";
  std::vector<fs::directory_entry> found;
  std::error_code ec;
  fs::path dir = folder.empty() ? fs::path(".") : platform::ResolvePathNoCase(folder);
  if (!HasWildcards(pattern)) {
    if (auto hit = platform::FindFileNoCase(dir, pattern)) found.emplace_back(*hit, ec);
    return found;
  }
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) found.push_back(*it);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
    return a.path().filename() < b.path().filename();
  });
  return found;
}

}  // namespace

void GetFileVersionEx(int& major, int& minor, int& release, int& build,
                      const std::string& fileName) {
  if (IsOwnProgram(fileName)) {
    major = LUMTREX_VERSION_MAJOR;
    minor = LUMTREX_VERSION_MINOR;
    release = LUMTREX_VERSION_RELEASE;
    build = LUMTREX_VERSION_BUILD;
  } else {
    major = minor = release = build = 0;
  }
}

std::string GetFileVersionStr(const std::string& fileName) {
  int v[4];
  GetFileVersionEx(v[0], v[1], v[2], v[3], fileName);
  return std::to_string(v[0]) + "." + std::to_string(v[1]) + "." + std::to_string(v[2]) + "." +
         std::to_string(v[3]);
}

int CompareFileVersion(const std::string& fileName, std::string_view version) {
  int file[4];
  GetFileVersionEx(file[0], file[1], file[2], file[3], fileName);
  TVersionParts other = SplitVersion(version, false);
  for (int i = 0; i < 4; ++i)
    if (int s = Sign(file[i], other.part[i])) return s;
  return 0;
}

int CompareVersionStr(std::string_view a, std::string_view b) {
  TVersionParts va = SplitVersion(a, true), vb = SplitVersion(b, true);
  for (int i = 0; i < 4; ++i)
    if (int s = Sign(va.part[i] & 0xFFFF, vb.part[i] & 0xFFFF)) return s;
  return Sign(va.rest, vb.rest);
}

uint32_t GetFileSizeByName(const std::string& pathOrMask) {
  std::string folder;
  auto entries = EntriesByMask(pathOrMask, folder);
  if (entries.empty()) return 0;
  std::error_code ec;
  if (!entries.front().is_regular_file(ec)) return 0;
  return static_cast<uint32_t>(entries.front().file_size(ec) & 0xFFFFFFFFu);
}

void ListFilesByMask(const std::string& mask, std::vector<std::string>& list, bool namesOnly,
                     bool withoutExt, bool lowerCase) {
  list.clear();
  std::string folder;
  for (const auto& entry : EntriesByMask(mask, folder)) {
    std::error_code ec;
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.' || entry.is_directory(ec)) continue;
    if (lowerCase) name = platform::LowerCaseAscii(name);
    if (!namesOnly) {
      list.push_back(folder + name);
      continue;
    }
    if (withoutExt) {
      size_t dot = name.rfind('.');
      if (dot != std::string::npos) name.resize(dot);
    }
    list.push_back(name);
  }
}

std::string IncludeBackslash(std::string_view path) {
  std::string out = platform::ToLocalPath(path);
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

std::string ExpandDirName(std::string_view dir) {
  if (dir.empty()) return {};
  std::error_code ec;
  fs::path full = fs::absolute(fs::path(platform::ToLocalPath(dir)), ec).lexically_normal();
  return IncludeBackslash(full.string());
}

std::string ExpandDirNameEx(std::string_view dir, std::string_view base) {
  std::string name = IncludeBackslash(dir);
  bool hasDrive = name.size() >= 2 && name[1] == ':';
  if (!base.empty() && !hasDrive && (name.empty() || name[0] != '/'))
    return IncludeBackslash(base) + name;
  return ExpandDirName(name);
}

std::string GetSysTempPath() { return ExistingFolder(platform::TemporaryFolder(), "Error in GetSysTempPath"); }

std::string GetWindowsDir() { return ExistingFolder("/etc", "Error in GetWindowsDirectory"); }

std::string GetSystemDir() { return ExistingFolder("/usr/lib", "Error in GetSystemDirectory"); }

std::string GetTempFileNameEx(std::string_view prefix) {
  std::string name = platform::TemporaryFolder() + platform::ToLocalPath(prefix) + "XXXXXX.tmp";
  int fd = mkstemps(name.data(), 4);
  if (fd < 0) throw Exception("Error in GetTempFileName\r\n" + SystemReason(errno));
  close(fd);
  return name;
}
