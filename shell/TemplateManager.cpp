#include "shell/TemplateManager.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <unordered_map>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/SjDoc.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/IniFile.h"
#include "platform/text/AsciiCase.h"
#include "shell/TemplateList.h"

namespace fs = std::filesystem;

namespace {

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The file name without folder and extension.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The key=value lines of a section as a map of lower-cased keys (first value wins).
std::unordered_map<std::string, std::string> SectionMap(platform::IniFile& ini, const char* section) {
  std::vector<std::string> lines;
  ini.ReadSectionValues(section, lines);
  std::unordered_map<std::string, std::string> map;
  map.reserve(lines.size());
  for (const std::string& line : lines) {
    const size_t eq = line.find('=');
    map.emplace(LowerAscii(line.substr(0, eq)), eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
  return map;
}

}  // namespace

std::string ReadDispMbDir(const std::string& systemFolder) {
  // A private reader: the shared settings object is never pointed at another file.
  std::string result;
  auto path = platform::FindFileNoCase(platform::ToLocalPath(systemFolder), "DispMbDir.ini");
  std::vector<std::string> sections;
  std::unique_ptr<platform::IniFile> ini;
  if (path) {
    ini = std::make_unique<platform::IniFile>(path->string());
    ini->ReadSections(sections);
  }
  if (sections.empty()) {
    std::string list = platform::UpperCaseAscii(RegSysIni().ReadString("SYSTEM", "DispMbDir", ""));
    if (!list.empty() && list.back() != ',') list += ',';
    return list;
  }
  for (const std::string& section : sections) {
    if (platform::SameTextAscii(section, "System")) continue;
    std::vector<std::string> lines;
    ini->ReadSectionValues(section, lines);
    for (const std::string& line : lines) {
      const size_t eq = line.find('=');
      result += (eq == std::string::npos ? std::string() : line.substr(eq + 1)) + ",";
    }
  }
  return result;
}

std::string FileCreationDate(const std::string& path) {
  struct statx sx {};
  time_t when = 0;
  if (statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_MTIME, &sx) != 0) return {};
  when = (sx.stx_mask & STATX_BTIME) ? static_cast<time_t>(sx.stx_btime.tv_sec) : static_cast<time_t>(sx.stx_mtime.tv_sec);
  std::tm tm {};
  gmtime_r(&when, &tm);  // as the file system stores it, without conversion to local time
  return std::to_string(tm.tm_year + 1900) + "-" + std::to_string(tm.tm_mon + 1) + "-" + std::to_string(tm.tm_mday);
}

void TTemplateLister::SetMode(const std::string& ext, int32_t owner) {
  FMbExt = ext.empty() ? std::string(kDocTemplateExt) : ext;
  FMbParDir = owner == 1 ? WithSlash(platform::ToLocalPath(SysDir().MbDef()))
                         : WithSlash(platform::ToLocalPath(SysDir().Work())) + "模板/";
  if (FMbExt == "*.*" && !ProjectTemplateExts().empty()) FMbExt = ProjectTemplateExts().back();
  FMbExt.erase(0, FMbExt.find_first_not_of("*."));
}

void TTemplateLister::Search(const std::string& folder, bool subFolders, std::vector<std::string>& out) const {
  const std::string suffix = LowerAscii("." + FMbExt);
  std::vector<std::string> files, dirs;
  std::error_code ec;
  for (fs::directory_iterator it(FMbParDir + folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (it->is_directory(ec)) {
      if (subFolders) dirs.push_back(name);
    } else if (name.size() > suffix.size() && LowerAscii(name.substr(name.size() - suffix.size())) == suffix) {
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end());
  std::sort(dirs.begin(), dirs.end());
  for (const std::string& f : files) out.push_back(folder + f);
  for (const std::string& d : dirs) Search(folder + d + "/", true, out);
}

void TTemplateLister::OrderByDwmb(const std::string& folder, std::vector<std::string>& list) const {
  if (list.size() < 2) return;
  auto path = platform::FindFileNoCase(FMbParDir + folder, "DWMB.ini");
  if (!path) return;
  platform::IniFile ini(path->string());
  std::vector<std::string> keys;
  ini.ReadSection(platform::UpperCaseAscii(FMbExt), keys);
  if (keys.size() < 2) ini.ReadSection("DWGC", keys);
  if (keys.size() < 2) return;
  std::unordered_map<std::string, size_t> rank;
  rank.reserve(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) rank.emplace(LowerAscii(keys[i]), i);
  // An unlisted file ranks at the number of entries in the list, not of keys; a stable sort
  // keeps entries of equal rank in their search order.
  const size_t unlisted = list.size();
  std::vector<std::pair<size_t, std::string>> ranked;
  ranked.reserve(list.size());
  for (std::string& entry : list) {
    auto it = rank.find(LowerAscii(BaseName(entry)));
    ranked.emplace_back(it == rank.end() ? unlisted : it->second, std::move(entry));
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < list.size(); ++i) list[i] = std::move(ranked[i].second);
}

const std::vector<std::string>& TTemplateLister::FindMbFiles(const std::string& ext, int32_t owner) {
  SetMode(ext, owner);
  FFindFiles.clear();
  if (owner != 1) {
    Search("", true, FFindFiles);
    OrderByDwmb("", FFindFiles);
    return FFindFiles;
  }
  Search("", false, FFindFiles);
  OrderByDwmb("", FFindFiles);
  size_t start = 0;
  while (start < DispMbDir.size()) {
    const size_t comma = DispMbDir.find(',', start);
    const std::string folder = DispMbDir.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (folder.empty()) break;  // an empty entry ends the list
    std::vector<std::string> part;
    const std::string rel = WithSlash(platform::ToLocalPath(folder));
    Search(rel, false, part);
    OrderByDwmb(rel, part);
    FFindFiles.insert(FFindFiles.end(), part.begin(), part.end());
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return FFindFiles;
}

int32_t TTemplateLister::FindInsPosDeep(std::vector<TTemplateRow>& rows, const std::string& folderPath,
                                        int32_t& depth) {
  int32_t start = 0;
  int32_t position = static_cast<int32_t>(rows.size());
  size_t from = 0;
  while (from <= folderPath.size()) {
    const size_t cut = folderPath.find_first_of("/\\", from);
    const std::string part = folderPath.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    from = cut == std::string::npos ? folderPath.size() + 1 : cut + 1;
    if (part.empty()) continue;
    bool found = false;
    for (int32_t i = start; i < static_cast<int32_t>(rows.size()); ++i) {
      const TTemplateRow& row = rows[static_cast<size_t>(i)];
      if (row.IsFolder && row.Name == part && row.Level == depth) {
        start = i + 1;
        depth = row.Level + 1;
        for (int32_t j = i + 1; j < static_cast<int32_t>(rows.size()); ++j)
          if (rows[static_cast<size_t>(j)].Level <= row.Level) {
            position = j;
            break;
          }
        found = true;
        break;
      }
      if (row.Level < depth) {
        start = start + 1;
        position = start;
        break;
      }
    }
    if (found) continue;
    TTemplateRow folderRow;
    folderRow.Name = part;
    folderRow.Level = depth;
    folderRow.IsFolder = true;
    position = std::min(position, static_cast<int32_t>(rows.size()));
    rows.insert(rows.begin() + position, std::move(folderRow));
    start = position + 1;
    position = start;
    ++depth;
  }
  return position;
}

std::vector<TTemplateRow> TTemplateLister::FormDataList(const std::string& ext, int32_t owner, bool dirTree) {
  std::vector<TTemplateRow> rows;
  const std::vector<std::string>& files = FindMbFiles(ext, owner);
  rows.reserve(files.size());
  // The DWGC section of each folder's DWMB.ini, read once per folder.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> gcByFolder;
  for (const std::string& path : files) {
    TTemplateRow row;
    row.NameExt = path;
    int32_t depth = 1;
    int32_t position = static_cast<int32_t>(rows.size());
    const std::string folder = FolderPart(path);
    if (dirTree && !folder.empty()) position = FindInsPosDeep(rows, folder, depth);
    row.Name = BaseName(path);
    row.LastModDate = FileCreationDate(FMbParDir + path);
    row.Detail = TemplateDescription(FMbParDir + path);
    row.Level = depth;
    auto [it, fresh] = gcByFolder.try_emplace(folder);
    if (fresh)
      if (auto ini = platform::FindFileNoCase(FMbParDir + folder, "DWMB.ini")) {
        platform::IniFile file(ini->string());
        it->second = SectionMap(file, "DWGC");
      }
    auto gc = it->second.find(LowerAscii(row.Name));
    row.GcMcList = gc == it->second.end() || gc->second.empty() ? kDefaultGcMcList : gc->second;
    rows.insert(rows.begin() + position, std::move(row));
  }
  return rows;
}

int32_t TTemplateLister::FindRecByName(const std::vector<TTemplateRow>& rows, const std::string& name, bool dataOnly) {
  for (size_t i = 0; i < rows.size(); ++i)
    if ((!dataOnly || !rows[i].IsFolder) && platform::SameTextAscii(rows[i].Name, name)) return static_cast<int32_t>(i);
  return -1;
}
