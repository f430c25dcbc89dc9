#include "base/core/settings/InstallPaths.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "BuildInfo.h"

namespace install_paths {
namespace {

namespace fs = std::filesystem;

// The folder with links and "." and ".." resolved where it exists.
std::string Canonical(const std::string& folder) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(fs::path(folder.empty() ? "." : folder), ec), ec);
  return ec ? folder : p.string();
}

std::string WithSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

bool InBuildTree(const std::string& programFolder) {
  static const std::string build = WithSlash(Canonical(LUMTREX_BUILD_DIR));
  return WithSlash(Canonical(programFolder)).starts_with(build);
}

std::string ShareFolder(const std::string& programFolder) {
  if (InBuildTree(programFolder)) return WithSlash(LUMTREX_SOURCE_SHARE_DIR);
  return WithSlash(Canonical(WithSlash(programFolder) + LUMTREX_SHARE_FROM_BIN));
}

bool IsInstalledProgram(const std::string& programFolder) {
  std::error_code ec;
  return !InBuildTree(programFolder) && fs::is_directory(ShareFolder(programFolder), ec);
}

std::string TabulexLibrary(const std::string& programFolder) {
  if (InBuildTree(programFolder)) return LUMTREX_BUILD_TABULEX;
  return Canonical(WithSlash(programFolder) + LUMTREX_TABULEX_FROM_BIN);
}

std::string Prefix(const std::string& programFolder) {
  return WithSlash(Canonical(WithSlash(programFolder) + LUMTREX_PREFIX_FROM_BIN));
}

std::vector<std::string> InstalledFolders(const std::string& programFolder) {
  std::vector<std::string> folders;
  if (InBuildTree(programFolder)) return folders;
  std::ifstream list(ShareFolder(programFolder) + LUMTREX_INSTALLED_FOLDERS_LIST);
  const fs::path prefix = Prefix(programFolder);
  for (std::string line; std::getline(list, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const fs::path relative = fs::path(line).lexically_normal();
    if (line.empty() || relative.is_absolute() || (!relative.empty() && *relative.begin() == "..")) continue;
    folders.push_back(WithSlash((prefix / relative).lexically_normal().string()));
  }
  return folders;
}

}  // namespace install_paths
