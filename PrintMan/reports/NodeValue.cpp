#include "PrintMan/reports/NodeValue.h"

#include "platform/Exception.h"
#include "platform/text/AsciiCase.h"

namespace printman {
using platform::SameTextAscii;
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

std::string JoinPath(std::string_view prefix, std::string_view name) {
  if (prefix.empty()) return std::string(name);
  std::string out(prefix);
  out += '.';
  out += name;
  return out;
}

}  // namespace

TNodeValueList::TNodeValueList() { SetNewRecordClass<TNodeValueItem>(); }

TNodeValueItem* TNodeValueList::Node(int32_t i) const { return ItemAs<TNodeValueItem>(i); }

void TNodeValueItem::LoadFromXml(platform::XmlNode node, std::string_view root, int32_t level) {
  Clear();
  Name = JoinPath(root, node.Name());
  Level = level;
  platform::XmlNode content = node;
  if (auto itemType = node.FindAttribute("_ItemType")) {
    NodeType = nvtList;
    const std::string_view repeated = itemType.Value();
    Name += '.';
    Name += repeated;
    content = {};
    for (auto c = node.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement() && SameTextAscii(c.Name(), repeated)) {
        content = c;
        break;
      }
    if (!content)
      throw Exception(std::string(kListChildMissingPrefix) + Name + std::string(kListChildMissingSuffix));
  } else {
    NodeType = nvtElement;
  }
  if (auto alias = node.FindAttribute("_Alias")) Alias = alias.Value();
  else Alias = Name;
  LoadContent(content, std::string(), level + 1);
}

void TNodeValueItem::LoadContent(platform::XmlNode element, const std::string& path, int32_t level) {
  if (auto atr = element.FindAttribute("_AtrAlias")) {
    std::string_view rest = atr.Value();
    while (true) {
      const size_t comma = rest.find(',');
      std::string_view entry = Trim(rest.substr(0, comma));
      if (!entry.empty()) {
        std::string_view alias = entry, name = entry;
        if (const size_t eq = entry.find('='); eq != std::string_view::npos) {
          alias = Trim(entry.substr(0, eq));
          name = Trim(entry.substr(eq + 1));
        }
        if (element.FindAttribute(name)) AddAttrib(JoinPath(path, "@" + std::string(name)), alias, true, level);
        if (element.FindChildNoCase(name)) AddAttrib(JoinPath(path, name), alias, false, level);
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  for (auto c = element.FirstChild(); c; c = c.NextSibling()) {
    if (!c.IsElement()) continue;
    if (c.HasAttribute("_ItemType")) {
      auto item = std::make_unique<TNodeValueItem>();
      TNodeValueItem* raw = item.get();
      ChildListAttribs.AddItem(std::move(item));
      raw->LoadFromXml(c, path, level);
    } else {
      LoadContent(c, JoinPath(path, c.Name()), level);
    }
  }
}

TNodeValueItem* TNodeValueItem::AddAttrib(std::string_view name, std::string_view alias, bool isAttrib,
                                          int32_t level) {
  auto item = std::make_unique<TNodeValueItem>();
  item->Name = name;
  item->Alias = alias;
  item->NodeType = isAttrib ? nvtAttribute : nvtElement;
  item->Level = level;
  TNodeValueItem* raw = item.get();
  ChildAttribs.AddItem(std::move(item));
  return raw;
}

TNodeValueItem* TNodeValueItem::GetNode(std::string_view pathName) {
  if (SameTextAscii(Name, pathName)) return this;
  if (!StartsWithNoCase(pathName, Name) || pathName.size() <= Name.size()) return nullptr;
  const std::string_view rest = pathName.substr(Name.size() + 1);
  for (int32_t i = 0; i < ChildListAttribs.Count(); ++i)
    if (auto* found = ChildListAttribs.Node(i)->GetNode(rest)) return found;
  return nullptr;
}

TNodeValueItem* TNodeValueItem::FindAttrib(std::string_view vName) const {
  for (int32_t i = 0; i < ChildAttribs.Count(); ++i)
    if (auto* n = ChildAttribs.Node(i); n && SameTextAscii(n->Alias, vName)) return n;
  return nullptr;
}

void TNodeValueItem::GetPathList(std::vector<TNodeValueItem*>& list, const TNodeValueItem* node) {
  list.clear();
  if (!node) return;
  // Depth first with an explicit stack of (item, next child index).
  std::vector<std::pair<TNodeValueItem*, int32_t>> stack{{this, 0}};
  if (this == node) {
    list.push_back(this);
    return;
  }
  while (!stack.empty()) {
    auto& [item, next] = stack.back();
    if (next >= item->ChildListAttribs.Count()) {
      stack.pop_back();
      continue;
    }
    TNodeValueItem* child = item->ChildListAttribs.Node(next++);
    if (!child) continue;
    stack.emplace_back(child, 0);
    if (child == node) {
      for (auto& entry : stack) list.push_back(entry.first);
      return;
    }
  }
}

std::string TNodeValueItem::GetNodePath(const TNodeValueItem* node) {
  std::vector<TNodeValueItem*> chain;
  GetPathList(chain, node);
  std::string out;
  for (size_t i = 0; i < chain.size(); ++i) out += (i ? "." : "") + chain[i]->Name;
  return out;
}

std::string TNodeValueItem::GetAliasPath(const TNodeValueItem* node) {
  std::vector<TNodeValueItem*> chain;
  GetPathList(chain, node);
  std::string out;
  for (size_t i = 0; i < chain.size(); ++i) out += (i ? "/" : "") + chain[i]->Alias;
  return out;
}

}  // namespace printman
