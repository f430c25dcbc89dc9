#include "shell/TemplateList.h"

#include <algorithm>
#include <filesystem>

#include "doc/model/SjDoc.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"

namespace {

std::string ListLowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// Whether `name` ends with `suffix`, ASCII case ignored ("*" + suffix as a mask).
bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() &&
         ListLowerAscii(name.substr(name.size() - suffix.size())) == ListLowerAscii(suffix);
}

}  // namespace

std::vector<TTemplateEntry> ListTemplates(const std::string& folder, const std::string& ext,
                                          const std::vector<std::string>& masks) {
  std::vector<std::string> suffixes;
  if (masks.empty())
    suffixes.push_back("." + ext);
  else
    suffixes = masks;
  std::vector<TTemplateEntry> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(platform::ToLocalPath(folder), ec), end; !ec && it != end;
       it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (std::any_of(suffixes.begin(), suffixes.end(), [&](const std::string& s) { return EndsWithNoCase(name, s); }))
      files.push_back({ListLowerAscii(name), name});
  }
  std::sort(files.begin(), files.end(),
            [](const TTemplateEntry& a, const TTemplateEntry& b) { return a.Display < b.Display; });
  files.insert(files.begin(), {kNoTemplateName, kNoTemplateName});
  return files;
}

std::string TemplateEntryPath(const std::string& folder, const TTemplateEntry& entry) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + entry.FileName;
}

std::string TemplateDescription(const std::string& path) {
  std::string description;
  try {
    if (ReadTemplateHeader(path, description) == 0) return {};
  } catch (const std::exception&) {
    return {};
  }
  return description;
}
