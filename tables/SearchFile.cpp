#include "tables/SearchFile.h"

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/core/services/MainThreadDispatcher.h"
#include "platform/files/FileLookup.h"

namespace fs = std::filesystem;

namespace {

// Folder links may form cycles; deeper trees than this are not walked.
constexpr int kMaxDepth = 64;

// The platform's mask "*.*" matches every name, also one without a dot.
bool MatchesMask(const std::string& name, const std::string& mask) {
  if (mask == "*.*" || mask == "*") return true;
  return fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

struct TEntry {
  std::string Name;
  bool IsFolder;
};

// The visible entries of a folder, sorted by name; none when it cannot be listed.
std::vector<TEntry> ListFolder(const std::string& folder) {
  std::vector<TEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kind;
    entries.push_back({name, it->is_directory(kind)});
  }
  std::sort(entries.begin(), entries.end(),
            [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });
  return entries;
}

}  // namespace

bool TSearchFile::StartSearch() {
  if (FSearching) return false;
  FSearching = true;
  FStop = false;
  try {
    SearchFolder(FilePath, 0);
  } catch (...) {
    // Only the event processing can raise here; the search ends as after a stop.
    FStop = true;
  }
  FSearching = false;
  if (OnEndSearch) OnEndSearch(this);
  return true;
}

// A folder's files are reported before its sub-folders are entered; each entry is preceded by
// the stop test and by processing the pending events.
void TSearchFile::SearchFolder(std::string folder, int depth) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  const std::string local = platform::ToLocalPath(folder);
  const std::vector<TEntry> entries = ListFolder(local);
  for (const TEntry& entry : entries) {
    if (FStop) return;
    ProcessPendingEvents();
    if (entry.IsFolder || !MatchesMask(entry.Name, FileName)) continue;
    try {
      if (OnFindFile) OnFindFile(this, folder + entry.Name);
    } catch (...) {
      FStop = true;
      return;
    }
  }
  if (!IncludeSub || depth >= kMaxDepth) return;
  for (const TEntry& entry : entries) {
    if (FStop) return;
    ProcessPendingEvents();
    if (entry.IsFolder) SearchFolder(folder + entry.Name + "/", depth + 1);
  }
}
