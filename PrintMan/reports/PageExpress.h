// What cell expressions of a user-defined report see while the report is laid out: the stack
// of the data nodes being walked (each with its definition node and its path below the data
// root) and an expression engine whose variables are the data fields of those nodes, by
// alias, innermost first, and whose function GENXH numbers rows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "PrintMan/reports/NodeValue.h"
#include "macro/lang/Express.h"
#include "platform/xml/XmlDom.h"
#include "print/cells/PrnCells.h"

namespace printman {

// The error of a pop from an empty stack.
inline constexpr std::string_view kEmptyStack = "空栈";

// One data node being walked.
struct TOutSourceItem {
  platform::XmlNode XmlNode;       // the data node
  TNodeValueItem* DefNode = nullptr;  // its definition in the data-source tree
  TSharedText XPath;               // its path below the data root, each step followed by "/"
};

// Hashes texts so that maps keyed by std::string are searched with a string_view.
struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

// The compiled XPath queries of one layout, by dotted node name ("Items.Item", "@Mc"): each
// name is turned into a path and compiled the first time it is asked for; a name whose path
// does not compile is remembered as selecting nothing.
class TXPathCache {
public:
  // The first node the path of `dottedName` selects below `node`; none when nothing matches.
  platform::XmlXPathItem SelectFirst(platform::XmlNode node, std::string_view dottedName);
  // The compiled path of `dottedName`; none when it does not compile. It lives as long as the
  // cache.
  const platform::XmlXPath* Query(std::string_view dottedName);

private:
  std::unordered_map<std::string, std::unique_ptr<platform::XmlXPath>, TTextHash, std::equal_to<>> FQueries;
};

// The definitions and the data must not change while a stack is in use: it remembers which
// field each alias names and what the last search found.
class TNodeStack {
public:
  void Push(TOutSourceItem item) {
    FArray.push_back(std::move(item));
    ++FGeneration;
  }
  // Raises "空栈" when the stack is empty.
  void Pop();
  size_t Count() const noexcept { return FArray.size(); }
  // The field of alias `name` of the innermost node whose definition has such a field and
  // whose data has a node there: the node's markup when its first child is an element, else
  // its text. False when no node has it.
  bool GetVarValue(std::string_view name, std::string& value) const;
  // The same search; the path of the field below the data root (Items/Item[3]/@Mc).
  bool GetVarPath(std::string_view name, std::string& path) const;
  // A field name looked up once, for searches that skip looking up its text (a layout keeps
  // one for every bound cell of its template). It lives as long as the stack.
  struct TFieldName;
  const TFieldName& FieldName(std::string_view name) const;
  bool GetVarValue(const TFieldName& name, std::string& value) const;
  bool GetVarPath(const TFieldName& name, std::string& path) const;
  // The same path held by a printed cell: the node's path and the field's, with no text made.
  bool GetVarPath(const TFieldName& name, TCellPath& path) const;
  // The queries the stack's searches compiled; the layout selects its lists through them too.
  TXPathCache& Queries() const noexcept { return FQueries; }

private:
  // The item and the data node of the field; false when none has it.
  bool FindField(const TFieldName& name, const TOutSourceItem*& item, const TNodeValueItem*& field,
                 platform::XmlXPathItem& found) const;
  std::vector<TOutSourceItem> FArray;
  mutable TXPathCache FQueries;
  // A field of a definition node and its compiled path.
  struct TFieldOf {
    const TNodeValueItem* Def;
    const TNodeValueItem* Field;       // none: the definition has no field of that alias
    const platform::XmlXPath* Query;   // none: the field's path does not compile
    TInternedText Path;                // the field's path below its node ("@Mc", "Subs/Sub")
  };

public:
  struct TFieldName {
    std::string Text;
    mutable std::vector<TFieldOf> Known;  // the definitions asked so far with what each has under it
    // The last search by this name and its answer, valid while the stack is as it was then (a
    // bound cell asks for its value and its path, an expression may ask several times).
    mutable uint64_t Generation = ~uint64_t{0};
    mutable size_t Item = 0;
    mutable const TNodeValueItem* Field = nullptr;  // none: no node has the field
    mutable TInternedText Path;                     // the field's path below its node
    mutable platform::XmlXPathItem Found;
  };

private:
  // FindAttrib of a definition node with the field's compiled path, answered from what `name`
  // knows after the first time.
  TFieldOf FieldOf(const TFieldName& name, const TNodeValueItem& def) const;
  // By alias: the definitions asked so far with what each has under it.
  mutable std::unordered_map<std::string, TFieldName, TTextHash, std::equal_to<>> FFields;
  // Changes with every push and pop: the answers the names keep are for one value of it.
  uint64_t FGeneration = 0;
};

// The path of a dotted node name: every "." replaced by "/".
std::string DottedToXPath(std::string_view name);
// The first node the path selects below `node`; none when nothing matches or the path is not
// a valid expression (texts of templates never raise here).
platform::XmlXPathItem SelectFirst(platform::XmlNode node, std::string_view xpath);

class TPageExpress : public TExpress {
public:
  explicit TPageExpress(const TNodeStack& valueStack) : FValueStack(valueStack) {}

  // The data fields on the stack, then the engine's own names.
  bool GetVarValue(const std::string& name, Variant& value) override;
  // GENXH(id, prefix, width) with at most three arguments; everything else as the engine does.
  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override;

  void ClearXhs() { FXhs.clear(); }
  // The next number of the counter `id` (letter case ignored): the last `width` characters of
  // twelve zeros and the number when width > 0, with the prefix in front.
  std::string GenXh(std::string_view id, std::string_view prefix, int32_t width);

private:
  // The stack's field of a variable name; the names met first are kept at hand (a layout's
  // expressions name a few fields over and over).
  const TNodeStack::TFieldName& FieldName(const std::string& name);
  static constexpr size_t kNamesKept = 8;
  const TNodeStack& FValueStack;
  std::vector<std::pair<std::string, const TNodeStack::TFieldName*>> FNames;
  std::unordered_map<std::string, int32_t> FXhs;
};

}  // namespace printman
