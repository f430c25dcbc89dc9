#include "base/core/services/FileFilter.h"

#include "base/core/services/UiServices.h"

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The extension of the last part of a path, with its dot; empty when there is none.
std::string_view ExtensionOf(std::string_view name) {
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return name.substr(dot);
}

}  // namespace

std::vector<TFileFilterItem> ParseFileFilter(std::string_view filter) {
  if (filter.empty()) filter = kAllFilesFilter;
  std::vector<TFileFilterItem> items;
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  for (size_t i = 0; i < parts.size(); i += 2) {
    TFileFilterItem item;
    item.Description = std::string(parts[i]);
    if (i + 1 < parts.size()) item.Mask = std::string(Trim(parts[i + 1]));
    items.push_back(std::move(item));
  }
  return items;
}

std::vector<std::string> SplitFilterMask(std::string_view mask) {
  std::vector<std::string> patterns;
  size_t start = 0;
  while (start <= mask.size()) {
    size_t semi = mask.find(';', start);
    if (semi == std::string_view::npos) semi = mask.size();
    std::string_view one = Trim(mask.substr(start, semi - start));
    if (!one.empty()) patterns.emplace_back(one);
    start = semi + 1;
  }
  return patterns;
}

std::string AddFilterExtension(const std::string& fileName, std::string_view filter,
                               int32_t filterIndex) {
  if (fileName.empty() || !ExtensionOf(fileName).empty()) return fileName;
  std::vector<std::string> extensions;
  for (const TFileFilterItem& item : ParseFileFilter(filter))
    if (!item.Mask.empty()) extensions.emplace_back(ExtensionOf(item.Mask));
  if (filterIndex < 1 || static_cast<size_t>(filterIndex) > extensions.size()) return fileName;
  const std::string& ext = extensions[filterIndex - 1];
  if (ext.find_first_of("*?") != std::string::npos) return fileName;
  return fileName + ext;
}
