#include "shell/TableChoice.h"

#include <algorithm>
#include <map>

#include "base/core/files/FileHelpers.h"
#include "base/core/settings/SysDir.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "doc/model/SjDoc.h"
#include "platform/files/FileLookup.h"
#include "platform/text/AsciiCase.h"

namespace {

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ChoiceBaseName(const std::string& file) {
  std::string name = file.substr(file.find_last_of("/\\") + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool IsTableClass(TClassRef cls) { return cls && cls->InheritsFrom(TBaseTable::StaticClass()); }

// Sorts the nodes so each parent comes before its children and siblings run by caption.
void SortNodes(std::vector<TTableChoiceNode>& nodes) {
  std::vector<TTableChoiceNode> sorted;
  sorted.reserve(nodes.size());
  std::map<int32_t, std::vector<int32_t>> children;
  for (int32_t i = 0; i < static_cast<int32_t>(nodes.size()); ++i) children[nodes[static_cast<size_t>(i)].Parent].push_back(i);
  for (auto& [parent, list] : children)
    std::stable_sort(list.begin(), list.end(), [&](int32_t a, int32_t b) {
      return nodes[static_cast<size_t>(a)].Caption < nodes[static_cast<size_t>(b)].Caption;
    });
  // Depth first from the roots; the tree is two levels deep.
  for (int32_t root : children[-1]) {
    const int32_t at = static_cast<int32_t>(sorted.size());
    sorted.push_back(nodes[static_cast<size_t>(root)]);
    for (int32_t child : children[root]) {
      TTableChoiceNode node = nodes[static_cast<size_t>(child)];
      node.Parent = at;
      sorted.push_back(std::move(node));
    }
  }
  nodes = std::move(sorted);
}

}  // namespace

std::string TableChoiceFolder(int32_t tag) {
  if (tag == 1) return IncludeBackslash(platform::ToLocalPath(SysDir().MbDef()));
  return IncludeBackslash(platform::ToLocalPath(SysDir().Work())) + "模板/";
}

TTableChoices FillTableChoices(int32_t tag, const TObjManager& registry) {
  TTableChoices out;
  std::map<std::string, int32_t> baseNodes;
  if (tag == 1) {
    for (int i = 0; i <= registry.lastIndex(); ++i) {
      TClassRef cls = registry.GetByIndex(i);
      if (!IsTableClass(cls) || (registry.GetStatusByIndex(i) & 1) != 0) continue;
      const std::string caption(registry.TableTypeNameOf(*cls));
      out.Entries.push_back({cls, kBasicTableSM, "", ""});
      baseNodes.emplace(caption, static_cast<int32_t>(out.Nodes.size()));
      out.Nodes.push_back({caption, static_cast<int32_t>(out.Entries.size()) - 1, -1});
    }
  }
  const std::string folder = TableChoiceFolder(tag);
  std::vector<std::string> files;
  ListFilesByMask(folder + "*.MBT", files, true, false, false);
  for (const std::string& file : files) {
    std::string description;
    int32_t type = 0;
    try {
      type = ReadTemplateHeader(folder + file, description);
    } catch (const std::exception&) {
      continue;  // not a template
    }
    TClassRef cls = registry.GetByID(type);
    if (!IsTableClass(cls)) continue;
    out.Entries.push_back({cls, description, folder + file, ""});
    const auto base = baseNodes.find(std::string(registry.TableTypeNameOf(*cls)));
    out.Nodes.push_back({ChoiceBaseName(file), static_cast<int32_t>(out.Entries.size()) - 1,
                         base == baseNodes.end() ? -1 : base->second});
  }
  SortNodes(out.Nodes);
  return out;
}

std::string ChoiceTableName(const std::string& text) { return platform::UpperCaseAscii(Trim(text)); }

std::string CheckTableChoice(TDoc* doc, bool chosen, const std::string& name) {
  if (!chosen) return kMsgNoTableChosen;
  const std::string upper = ChoiceTableName(name);
  if (upper.empty()) return kMsgNoTableName;
  if (doc && doc->TableByName(upper)) return kMsgDupTableName;
  return {};
}
