// The data-source tree of a user-defined report: built from the template's sample print data,
// it names the repeating lists of the data (list items) and, under each item, the values
// (attributes and elements) that template rows and cells may show, each with a display alias.
// Three markup attributes of the sample say what is what: "_ItemType" (the element is a list;
// the value names its repeated child), "_Alias" (the item's alias) and "_AtrAlias" (the values
// the element carries, "Alias=Name" or "Name", separated by commas).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/RecordFields.h"

namespace printman {

// Node kinds of the tree.
enum TNodeValueType : int32_t { nvtAttribute = 0, nvtElement = 1, nvtList = 2 };

// The error of a list whose repeated child is missing: prefix + item name + suffix.
inline constexpr std::string_view kListChildMissingPrefix = "模板定义错：列表子节点 ";
inline constexpr std::string_view kListChildMissingSuffix = "不存在";

class TNodeValueItem;

// An owned list of tree nodes.
class TNodeValueList : public TNorDataList {
  LUMTREX_CLASS(TNodeValueList, TNorDataList)
public:
  TNodeValueList();
  TNodeValueItem* Node(int32_t i) const;
};

class TNodeValueItem : public TFieldRecord<TNodeValueItem> {
  LUMTREX_CLASS(TNodeValueItem, TDataPacket)
public:
  TNodeValueItem() = default;

  // Stream: Name, Alias, NodeType, Level, the value nodes, the nested lists. XML: attributes
  // "Name", "Alias", "IsAttrib" (the node type; 0 is not written), "Level", then the child
  // elements "ChildAttribs" and "ChildListAttribs".
  template <class V>
  static void Fields(V& v) {
    v.Attr("Name", &Self::Name);
    v.Attr("Alias", &Self::Alias);
    v.Attr("IsAttrib", &Self::NodeType);
    v.Attr("Level", &Self::Level);
    v.List("ChildAttribs", &Self::ChildAttribs);
    v.List("ChildListAttribs", &Self::ChildListAttribs);
  }

  // Builds this item from an element of the sample document; `root` is the path prefix (empty
  // for the document element). Raises "模板定义错：列表子节点 <Name>不存在" when a list's repeated
  // child is missing; the tree is then left as far as it was built.
  void LoadFromXml(platform::XmlNode node, std::string_view root, int32_t level);
  // Appends a value node (attribute type when isAttrib, else element type).
  TNodeValueItem* AddAttrib(std::string_view name, std::string_view alias, bool isAttrib, int32_t level);
  // This item when pathName is its name (ignoring case); else, when pathName starts with the
  // name, the first nested list item that answers the rest; else none.
  TNodeValueItem* GetNode(std::string_view pathName);
  // The first value node whose alias equals vName ignoring case; none when there is none.
  TNodeValueItem* FindAttrib(std::string_view vName) const;
  // The chain from this item down to `node` through the nested lists (both included); empty
  // when node is none or not in the tree.
  void GetPathList(std::vector<TNodeValueItem*>& list, const TNodeValueItem* node);
  // The names of that chain joined by "." / the aliases joined by "/".
  std::string GetNodePath(const TNodeValueItem* node);
  std::string GetAliasPath(const TNodeValueItem* node);

  std::string Name;
  std::string Alias;
  int32_t NodeType = nvtAttribute;
  int32_t Level = 0;
  TNodeValueList ChildAttribs;
  TNodeValueList ChildListAttribs;

private:
  void LoadContent(platform::XmlNode element, const std::string& path, int32_t level);
};

}  // namespace printman
