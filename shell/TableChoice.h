// What the table choice dialog offers when a table is added to a document: the table classes
// of the class registry (system list) and the table templates of a folder, as captioned tree
// nodes each with its choice entry, and the checks its OK makes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doc/model/ObjManager.h"

class TDoc;

inline constexpr const char* kMsgNoTableChosen = "未选择表格";
inline constexpr const char* kMsgNoTableName = "未定义表格名称";
inline constexpr const char* kMsgDupTableName = "表格名称重复";
inline constexpr const char* kBasicTableSM = "基本表格";

// One choice: the table class, its description, the template file (empty for a plain class)
// and the reference table (always empty).
struct TTableTypeRec {
  TClassRef TblClass = nullptr;
  std::string SM;
  std::string FileName;
  std::string RefTbl;
};

// A tree node: its caption, its entry and its parent node (-1 at the root).
struct TTableChoiceNode {
  std::string Caption;
  int32_t Entry = -1;
  int32_t Parent = -1;
};

struct TTableChoices {
  std::vector<TTableTypeRec> Entries;
  std::vector<TTableChoiceNode> Nodes;  // roots and children, each level sorted by caption
};

// Tag 1: every registered table class whose status has bit 0 clear, then the templates of the
// system template folder; any other tag: the templates of the personal "模板/" folder. A
// template goes under the node of its class's table type name (at the root when none); a
// template whose type has no registered table class is left out.
TTableChoices FillTableChoices(int32_t tag, const TObjManager& registry);
// The folder the templates are searched in for the tag.
std::string TableChoiceFolder(int32_t tag);
// The message OK shows, empty when the choice may close: nothing chosen, no name, or a table
// of the (trimmed, upper-cased) name exists in the document.
std::string CheckTableChoice(TDoc* doc, bool chosen, const std::string& name);
// The name OK uses: trimmed and upper-cased.
std::string ChoiceTableName(const std::string& text);
