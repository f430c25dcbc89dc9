#include "base/core/settings/InstallPaths.h"

#include <filesystem>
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

}  // namespace install_paths
