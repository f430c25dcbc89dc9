#include "newsservice/SystemdUnit.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"

namespace {

std::string UnitPath(std::string_view folder, std::string_view unitFile) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  return path + std::string(unitFile);
}

// A path as one word of a systemd command line: quoted, with backslashes and quotes escaped
// and "%" doubled (systemd would otherwise expand it as a specifier).
std::string QuotedCommandWord(std::string_view path) {
  std::string word = "\"";
  for (char c : path) {
    if (c == '\\' || c == '"') word += '\\';
    if (c == '%') word += '%';
    word += c;
  }
  return word + "\"";
}

}  // namespace

std::string SystemdUnitText(std::string_view exePath, std::string_view description) {
  std::string text;
  text += "[Unit]\n";
  text += "Description=" + std::string(description) + "\n";
  text += "After=network.target\n\n";
  text += "[Service]\n";
  text += "Type=simple\n";
  text += "ExecStart=" + QuotedCommandWord(exePath) + "\n";
  text += "Restart=on-failure\n\n";
  text += "[Install]\n";
  text += "WantedBy=multi-user.target\n";
  return text;
}

std::string InstallSystemdUnit(std::string_view folder, std::string_view unitFile,
                               std::string_view text) {
  std::string path = UnitPath(folder, unitFile);
  if (!platform::ForceDirectories(folder) || !platform::WriteFileAtomic(path, text, 0644))
    throw EFOpenError("Cannot write " + path + ": " + SystemReason(errno));
  return path;
}

bool UninstallSystemdUnit(std::string_view folder, std::string_view unitFile) {
  std::string path = UnitPath(folder, unitFile);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec) && !std::filesystem::is_symlink(path, ec))
    return false;
  if (!std::filesystem::remove(path, ec) || ec)
    throw EFOpenError("Cannot remove " + path + ": " + SystemReason(ec));
  return true;
}
