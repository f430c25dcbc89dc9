#include "platform/files/FileLookup.h"

#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {

// One path component inside a folder: exact name first, then a scan ignoring case.
std::optional<fs::path> FindEntry(const fs::path& folder, std::string_view part) {
  std::error_code ec;
  fs::path exact = folder / fs::path(std::string(part));
  if (fs::exists(fs::symlink_status(exact, ec))) return exact;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec);
  if (ec) return std::nullopt;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (SameTextAscii(name, part)) return folder / entry.path().filename();
  }
  return std::nullopt;
}

}  // namespace

std::string ToLocalPath(std::string_view path) {
  std::string out(path);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::optional<fs::path> FindFileNoCase(const fs::path& folder, std::string_view name) {
  std::string local = ToLocalPath(name);
  fs::path current = folder;
  size_t start = 0;
  while (start <= local.size()) {
    size_t slash = local.find('/', start);
    std::string_view part(local.data() + start,
                          (slash == std::string::npos ? local.size() : slash) - start);
    start = slash == std::string::npos ? local.size() + 1 : slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current.parent_path();
      continue;
    }
    auto found = FindEntry(current, part);
    if (!found) return std::nullopt;
    current = *found;
  }
  return current;
}

fs::path ResolvePathNoCase(std::string_view path) {
  std::string local = ToLocalPath(path);
  std::error_code ec;
  if (local.empty() || fs::exists(fs::path(local), ec)) return fs::path(local);
  fs::path p(local);
  fs::path root = p.has_root_directory() ? p.root_path() : fs::path();
  fs::path rel = p.relative_path();
  // Resolve as many leading parts as exist; keep the rest as written.
  fs::path current = root;
  auto it = rel.begin();
  for (; it != rel.end(); ++it) {
    auto found = FindEntry(current.empty() ? fs::path() : current, it->string());
    if (!found) break;
    current = current.empty() ? found->filename() : *found;
  }
  for (; it != rel.end(); ++it) current /= *it;
  return current;
}

}  // namespace platform
