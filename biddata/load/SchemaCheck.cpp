#include "biddata/load/SchemaCheck.h"

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <unordered_map>
#include <cstring>
#include <filesystem>

#include "base/core/services/LogServer.h"
#include "platform/AsciiCase.h"
#include "platform/CodePage.h"
#include "platform/NumberText.h"
#include "platform/XmlAttributeText.h"

using platform::XmlAttribute;
using platform::XmlNode;

// -- Records ------------------------------------------------------------------------------------

TXSDSchemaAtt::TXSDSchemaAtt() { XsdAtt_SimList.SetNewRecordClass<TXSDSimpleTypeList>(); }

TXSDChildSchemaList::TXSDChildSchemaList() { SetNewRecordClass<TXSDChildSchema>(); }
std::string TXSDChildSchemaList::GetKey(const TDataPacket* packet) const {
  const auto* child = ObjectAs<TXSDChildSchema>(packet);
  return child ? child->ChildName() : std::string();
}

TXSDAttributeList::TXSDAttributeList() { SetNewRecordClass<TXSDSchemaAtt>(); }
std::string TXSDAttributeList::GetKey(const TDataPacket* packet) const {
  const auto* att = ObjectAs<TXSDSchemaAtt>(packet);
  return att ? att->XsdAtt_Name : std::string();
}

TXSDSchema::TXSDSchema() { Xsd_UniList.SetNewRecordClass<TXSDUnique>(); }

TXSDSchemaList::TXSDSchemaList() { SetNewRecordClass<TXSDSchema>(); }
std::string TXSDSchemaList::GetKey(const TDataPacket* packet) const {
  const auto* schema = ObjectAs<TXSDSchema>(packet);
  return schema ? schema->Xsd_Name : std::string();
}

TXMLEorConsList::TXMLEorConsList() { SetNewRecordClass<TXMLEorConsRec>(); }

bool TXMLEorConsList::AddFinding(std::string message, std::string label, std::string category) {
  // The set follows the rows; it is made again when the list was changed another way.
  if (FSeenCount != Count() || (Count() == 0 && !FSeen.empty())) {
    FSeen.clear();
    for (int32_t i = 0; i < Count(); ++i)
      if (const TXMLEorConsRec* rec = Item(i)) FSeen.insert(rec->EorMes + "\n" + rec->EorPath);
    FSeenCount = Count();
  }
  if (!FSeen.insert(message + "\n" + label).second) return false;
  auto rec = std::make_unique<TXMLEorConsRec>();
  rec->EorMes = std::move(message);
  rec->EorPath = std::move(label);
  rec->EorType = std::move(category);
  AddItem(std::move(rec));
  FSeenCount = Count();
  return true;
}

// -- Shared state -------------------------------------------------------------------------------

namespace {

struct TSchemaState {
  std::array<TXSDSchemaList, 3> Lists;
  TXMLEorConsList Findings;
};

std::unique_ptr<TSchemaState>& SharedState() {
  static std::unique_ptr<TSchemaState> state;
  return state;
}

TSchemaState& State() {
  auto& state = SharedState();
  if (!state) state = std::make_unique<TSchemaState>();
  return *state;
}

}  // namespace

TXSDSchemaList* SchemaList(int32_t kind) {
  if (kind < kSchemaProject || kind > kSchemaUnit) return nullptr;
  return &State().Lists[static_cast<size_t>(kind)];
}

TXMLEorConsList& XMLEorConsList() { return State().Findings; }
void CreateSchemaCheckState() { SharedState() = std::make_unique<TSchemaState>(); }
void FreeSchemaCheckState() { SharedState().reset(); }

void TBidSchemaCheck::ClearFindings() { XMLEorConsList().Clear(); }

bool TBidSchemaCheck::RunSchemaCheck(const std::string& file, const std::string& name, int32_t kind,
                                     XmlNode root, const TCurSetObjList* dictionary) {
  const TXSDSchemaList* list = SchemaList(kind);
  if (!list) return false;
  CheckXMLForXSD({list, dictionary, &XMLEorConsList()}, file, name, root);
  return true;
}

// -- The check ----------------------------------------------------------------------------------

namespace {

constexpr std::string_view kOr = "”或“";
constexpr std::string_view kCatMissing = "缺少数据";
constexpr std::string_view kCatExtra = "存在多余数据项目";
constexpr std::string_view kCatAttr = "数据属性错误";

// Values compared ignoring (ASCII) letter case, seen once: an open-addressing table of
// (hash, position) pairs, the position indexing the caller's list of values (views into the
// checked document). The caller knows how many values come and reserves room for them first,
// so the table never grows while it is filled; one table per thread serves every constraint of
// every check, so a large file's table is allocated (and its pages touched) once, not per check.
class TNoCaseSeenSet {
public:
  // Empties the table and makes room for `count` values (at most two thirds full).
  void Reset(size_t count) {
    size_t size = 16;
    while (size < count + count / 2) size *= 2;
    if (FSlots.size() < size) FSlots.resize(size);
    FMask = size - 1;
    std::fill(FSlots.begin(), FSlots.begin() + static_cast<std::ptrdiff_t>(size), TSlot{});
  }
  // Asks the processor to fetch the slot a hash starts at, ahead of its Insert.
  void Prefetch(uint32_t hash) const noexcept { __builtin_prefetch(&FSlots[hash & FMask], 1); }
  // True when values[index], whose Hash() is `hash`, equals no value inserted before (it is
  // then remembered). At most the reserved number of values may be inserted.
  bool Insert(const std::vector<std::string_view>& values, uint32_t index, uint32_t hash) {
    for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
      TSlot& slot = FSlots[i];
      if (!slot.Position) {
        slot = {hash, index + 1};
        return true;
      }
      if (slot.Hash == hash && platform::SameTextAscii(values[slot.Position - 1], values[index])) return false;
    }
  }

  // A hash of the text with its ASCII letters in upper case, eight bytes at a time.
  static uint32_t Hash(std::string_view text) noexcept {
    constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
    uint64_t h = text.size() * kMul;
    const char* p = text.data();
    size_t left = text.size();
    for (; left >= 8; p += 8, left -= 8) {
      uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ UpperWord(w)) * kMul;
      h ^= h >> 29;
    }
    if (left) {
      uint64_t w = 0;
      std::memcpy(&w, p, left);
      h = (h ^ UpperWord(w)) * kMul;
    }
    h ^= h >> 32;
    h *= kMul;
    return static_cast<uint32_t>(h >> 32);
  }

private:
  // The eight bytes with every 'a'..'z' made 'A'..'Z' (bytes of 0x80 and up stay).
  static uint64_t UpperWord(uint64_t w) noexcept {
    constexpr uint64_t kHigh = 0x8080808080808080ull, kOnes = 0x0101010101010101ull;
    const uint64_t low7 = w & ~kHigh;
    const uint64_t atLeastA = low7 + kOnes * (0x80 - 'a');
    const uint64_t aboveZ = low7 + kOnes * (0x80 - 'z' - 1);
    const uint64_t lower = atLeastA & ~aboveZ & ~w & kHigh;
    return w - (lower >> 2);
  }
  struct TSlot {
    uint32_t Hash = 0;
    uint32_t Position = 0;  // index + 1; 0: free
  };
  std::vector<TSlot> FSlots;
  size_t FMask = 0;
};

// What the check needs of an attribute declaration, worked out once per run.
struct TPreparedAtt {
  enum TType : uint8_t { Other, Date, Decimal, Integer, Boolean };
  struct TMaxLength {
    size_t Limit;
    const std::string* Text;  // the limit as written
  };
  const TXSDSchemaAtt* Decl = nullptr;
  std::string_view Name;  // Decl->XsdAtt_Name
  TType Type = Other;
  bool Required = false;
  bool NeedsValue = false;  // some check reads the value
  bool TypeOnly = false;    // only the type check does
  std::vector<TMaxLength> MaxLengths;     // in list order
  bool Enumerated = false;
  std::vector<std::string_view> Allowed;  // the values of every enumeration
};

TPreparedAtt Prepare(const TXSDSchemaAtt& d) {
  TPreparedAtt p;
  p.Decl = &d;
  const std::string& t = d.XsdAtt_Type;
  if (platform::SameTextAscii(t, "xs:date")) p.Type = TPreparedAtt::Date;
  else if (platform::SameTextAscii(t, "xs:decimal")) p.Type = TPreparedAtt::Decimal;
  else if (platform::SameTextAscii(t, "xs:integer")) p.Type = TPreparedAtt::Integer;
  else if (platform::SameTextAscii(t, "xs:boolean")) p.Type = TPreparedAtt::Boolean;
  for (TDataPacket* item : d.XsdAtt_SimList) {
    const auto* r = ObjectAs<TXSDSimpleTypeList>(item);
    if (!r || r->XsdSim_ValueList.empty()) continue;
    const std::vector<std::string>& values = r->XsdSim_ValueList;
    if (platform::SameTextAscii(values[0], "xs:maxlength")) {
      if (values.size() != 2) continue;
      if (auto limit = platform::TryStrToInt(values[1]))
        p.MaxLengths.push_back({static_cast<size_t>(std::max(*limit, 0)), &values[1]});
      continue;
    }
    p.Enumerated = true;
    p.Allowed.insert(p.Allowed.end(), values.begin(), values.end());
  }
  p.Name = d.XsdAtt_Name;
  p.Required = !d.XsdAtt_Use.empty();
  p.TypeOnly = d.XsdAtt_Fxd.empty() && p.MaxLengths.empty() && !p.Enumerated;
  p.NeedsValue = !p.TypeOnly || p.Type != TPreparedAtt::Other;
  return p;
}

// What the check needs of an element declaration, worked out once per run.
struct TPreparedElem {
  struct TUnique {
    std::string Attr;  // the constraint's path without "@"
    std::string_view Element;
    bool Any = false;  // "*": the direct children, any name
  };
  const TXSDSchema* Schema = nullptr;
  bool HasChildDecls = false;
  bool Unbounded = false;
  std::vector<TPreparedAtt> Atts;
  std::vector<TUnique> Uniques;
};

TPreparedElem PrepareElem(const TXSDSchema& s) {
  TPreparedElem p;
  p.Schema = &s;
  p.HasChildDecls = s.Xsd_ChildList.Count() > 0;
  p.Unbounded = platform::SameTextAscii(s.Xsd_Max, "unbounded");
  for (int32_t i = 0; i < s.Xsd_AttList.Count(); ++i) p.Atts.push_back(Prepare(*s.Xsd_AttList.Item(i)));
  for (TDataPacket* item : s.Xsd_UniList) {
    const auto* u = ObjectAs<TXSDUnique>(item);
    if (!u) continue;
    TPreparedElem::TUnique unique{u->XsdUni_Name, u->XsdUni_Type, u->XsdUni_Type == "*"};
    std::erase(unique.Attr, '@');
    p.Uniques.push_back(std::move(unique));
  }
  return p;
}

bool IsUnitNode(std::string_view name) {
  return name == "单位工程" || name == "单项工程" || name == "建设项目";
}

std::string Quoted(std::string_view text) { return "“" + std::string(text) + "”"; }

class TChecker {
public:
  TChecker(const TSchemaCheckRun& run, std::string label) : FRun(run), FLabel(std::move(label)) {}

  // Visits every element below and including `root` in document order, without recursion.
  void Walk(XmlNode root) {
    XmlNode node = root;
    while (node) {
      if (node.IsElement()) CheckElement(node);
      XmlNode next = node.IsElement() ? node.FirstChild() : XmlNode();
      while (!next && node && node != root) {
        next = node.NextSibling();
        if (!next) node = node.Parent();
      }
      if (node == root && !next) break;
      node = next;
    }
  }

private:
  // -- Places and findings ----------------------------------------------------------------------
  std::string Contribution(XmlNode element) const {
    std::string text(element.Name());
    if (!FRun.Dictionary) return text;
    const TNodeSetRec* entry = FRun.Dictionary->FindNode(element.Name());
    if (!entry || entry->DateAttr.empty()) return text;
    std::string_view value = element.AttributeValue(entry->DateAttr);
    if (!value.empty()) text += "[" + std::string(value) + "]";
    return text;
  }

  // The element's ancestors up to the nearest project node (not included), top-down, and the
  // element itself, joined by "-".
  std::string Place(XmlNode element) const {
    std::vector<XmlNode> chain;
    for (XmlNode a = element.Parent(); a && a.IsElement() && !IsUnitNode(a.Name()); a = a.Parent()) chain.push_back(a);
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += Contribution(*it) + "-";
    return text + Contribution(element);
  }

  void Add(std::string message, std::string_view category) {
    FRun.Findings->AddFinding(std::move(message), FLabel, std::string(category));
  }

  // -- Element check ------------------------------------------------------------------------------
  // The prepared declaration of an element name, or none. Siblings mostly share a name, so
  // the last answer is kept; the names are views into the checked document.
  const TPreparedElem* Declaration(std::string_view name) {
    if (FLastValid && name == FLastName) return FLast;
    const TXSDSchema* s = FRun.Schemas ? FRun.Schemas->FindSchema(name) : nullptr;
    FLast = s ? &FPrepared.try_emplace(s, PrepareElem(*s)).first->second : nullptr;
    FLastName = name;
    FLastValid = true;
    return FLast;
  }

  void CheckElement(XmlNode e) {
    const TPreparedElem* p = Declaration(e.Name());
    if (!p) return;
    const TXSDSchema& s = *p->Schema;
    FChildren.clear();
    for (XmlNode c = e.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement()) FChildren.push_back(c);
    if (!FChildren.empty() && p->HasChildDecls) {
      if (!p->Unbounded) CheckOrder(e, s);
      CheckChildren(e, s);
    } else if (FChildren.empty() && p->HasChildDecls) {
      CheckChildren(e, s);
    } else if (!FChildren.empty()) {
      CheckExtraChildren(e, s);
    }
    CheckAttributes(e, p->Atts);
    if (!p->Uniques.empty()) CheckUnique(e, *p);
  }

  // A child out of its position order gives one finding; only for plain sequences.
  void CheckOrder(XmlNode e, const TXSDSchema& s) {
    const TXSDChildSchemaList& decls = s.Xsd_ChildList;
    for (int32_t i = 0; i < decls.Count(); ++i) {
      const TXSDChildSchema* d = decls.Item(i);
      const bool sequence = platform::SameTextAscii(d->XsdChd_Type, "xs:sequence") ||
                            (platform::SameTextAscii(d->XsdChd_Type, "xs:choice") &&
                             platform::SameTextAscii(d->XsdChoice_Type, "xs:sequence"));
      if (!sequence) return;
    }
    FOrders.clear();
    for (XmlNode c : FChildren) {
      const auto* d = static_cast<const TXSDChildSchema*>(decls.Find(c.Name()));
      std::optional<int32_t> order = d ? platform::TryStrToInt(d->XsdChoice_Order) : std::nullopt;
      if (!order) {
        // No outcome is defined without a declaration or a number: the order is not judged.
        if (auto log = GetLogServer())
          log->Debug("", "结构检查", "“" + Place(e) + "”的子项“" + std::string(c.Name()) + "”无顺序号, 不检查顺序");
        return;
      }
      FOrders.push_back(*order);
    }
    // Some later child has a smaller number exactly when a number exceeds the minimum after it.
    int32_t least = INT32_MAX;
    for (auto it = FOrders.rbegin(); it != FOrders.rend(); ++it) {
      if (*it > least) {
        Add(Quoted(Place(e)) + "的子项顺序不正确。", "数据顺序错误");
        return;
      }
      least = std::min(least, *it);
    }
  }

  void CheckExtraChildren(XmlNode e, const TXSDSchema& s) {
    FSeenNames.clear();
    // Runs of children share a name: the declaration of the previous name is kept.
    std::string_view lastName;
    TXSDChildSchema* lastDecl = nullptr;
    bool haveLast = false;
    for (XmlNode c : FChildren) {
      const std::string_view childName = c.Name();
      if (!haveLast || childName != lastName) {
        lastDecl = static_cast<TXSDChildSchema*>(s.Xsd_ChildList.Find(childName));
        lastName = childName;
        haveLast = true;
      }
      TXSDChildSchema* d = lastDecl;
      bool seen = false;
      for (std::string_view name : FSeenNames)
        if (platform::SameTextAscii(name, childName)) {
          seen = true;
          break;
        }
      if (d && (!seen || !d->XsdChd_Max.empty() || !d->XsdChd_Min.empty())) {
        if (d->XSDChd_IsFind != "1") d->XSDChd_IsFind = "1";
        if (!seen) FSeenNames.push_back(childName);
      } else {
        Add(Quoted(Place(e)) + "下不能有“" + std::string(childName) + "”。", kCatExtra);
      }
    }
  }

  bool HasChildNamed(std::string_view name) const {
    for (XmlNode c : FChildren)
      if (c.Name() == name) return true;
    return false;
  }

  void CheckChildren(XmlNode e, const TXSDSchema& s) {
    const TXSDChildSchemaList& decls = s.Xsd_ChildList;
    std::string alternatives;
    if (!FChildren.empty()) {
      CheckExtraChildren(e, s);
      int32_t found = 0;
      bool lastFound = false;
      for (int32_t i = 0; i < decls.Count(); ++i) {
        const TXSDChildSchema* d = decls.Item(i);
        const std::string& n = d->ChildName();
        const bool choice = platform::SameTextAscii(d->XsdChd_Type, "xs:choice");
        lastFound = false;
        if (d->XsdChd_Min == "0") continue;
        if (!choice && d->XSDChd_IsFind != "1") {
          Add(Quoted(Place(e)) + "下缺少“" + n + "”。", kCatMissing);
        } else if (HasChildNamed(n)) {
          ++found;
          lastFound = true;
        } else if (found != 1) {
          alternatives += n + std::string(kOr);
        }
      }
      if (!alternatives.empty() && !lastFound) MissingAlternatives(e, alternatives);
      for (int32_t i = 0; i < decls.Count(); ++i) decls.Item(i)->XSDChd_IsFind.clear();
      return;
    }
    for (int32_t i = 0; i < decls.Count(); ++i) {
      const TXSDChildSchema* d = decls.Item(i);
      if (d->XsdChd_Min == "0") continue;
      if (!platform::SameTextAscii(d->XsdChd_Type, "xs:choice"))
        Add(Quoted(Place(e)) + "下缺少“" + d->ChildName() + "”。", kCatMissing);
      else alternatives += d->ChildName() + std::string(kOr);
    }
    if (!alternatives.empty()) MissingAlternatives(e, alternatives);
  }

  void MissingAlternatives(XmlNode e, std::string alternatives) {
    alternatives.resize(alternatives.size() - kOr.size());
    Add(Quoted(Place(e)) + "下缺少“" + alternatives + "”。", kCatMissing);
  }

  // -- Attributes ---------------------------------------------------------------------------------
  // One pass over the element's attributes pairs each with its declaration (attributes usually
  // come in declaration order, so the search starts after the last match); the findings then
  // follow the declarations' order, and the undeclared attributes come last.
  // True when the zero-terminated `text` is `name`, compared without measuring `text` first.
  static bool TextIs(const char* text, std::string_view name) noexcept {
    for (char c : name)
      if (*text++ != c) return false;
    return *text == '\0';
  }

  void CheckAttributes(XmlNode e, const std::vector<TPreparedAtt>& decls) {
    const size_t count = decls.size();
    FAttrTexts.clear();
    platform::AppendAttributeTexts(e, FAttrTexts);
    FAttrValues.assign(count, nullptr);
    FExtraAttrs.clear();
    size_t next = 0;
    for (const platform::XmlAttributeText& attr : FAttrTexts) {
      bool declared = false;
      for (size_t tried = 0; tried < count; ++tried, ++next) {
        if (next == count) next = 0;
        if (!TextIs(attr.Name, decls[next].Name)) continue;
        if (!FAttrValues[next]) FAttrValues[next] = attr.Value;
        declared = true;
        ++next;
        break;
      }
      if (!declared) FExtraAttrs.push_back(attr.Name);
    }
    for (size_t i = 0; i < count; ++i) {
      const TPreparedAtt& p = decls[i];
      if (FAttrValues[i]) {
        if (p.NeedsValue && !(p.TypeOnly && PassesTypeQuickly(p.Type, FAttrValues[i])))
          CheckValue(e, p, FAttrValues[i]);
      } else if (p.Required) {
        Add(Quoted(Place(e)) + "中无“" + p.Decl->XsdAtt_Name + "”。", kCatMissing);
      }
    }
    for (std::string_view name : FExtraAttrs)
      Add(Quoted(Place(e)) + "中不能有“" + std::string(name) + "”信息。", kCatExtra);
  }

  void CheckValue(XmlNode e, const TPreparedAtt& p, std::string_view v) {
    const TXSDSchemaAtt& d = *p.Decl;
    const std::string& a = d.XsdAtt_Name;
    auto valueText = [&] { return "“" + Place(e) + "-" + a + "”的值“" + std::string(v) + "”"; };
    if (!d.XsdAtt_Fxd.empty() && d.XsdAtt_Fxd != v)
      Add(valueText() + "必须是标准中的值“" + d.XsdAtt_Fxd + "”。", kCatAttr);
    if (!p.MaxLengths.empty()) {
      const size_t length = platform::Utf8Length(v);
      for (const TPreparedAtt::TMaxLength& m : p.MaxLengths)
        if (length > m.Limit) Add(valueText() + "位数超过限制最大位数[" + *m.Text + "]。", "超过限制最大位数");
    }
    if (p.Enumerated && std::find(p.Allowed.begin(), p.Allowed.end(), v) == p.Allowed.end())
      Add(valueText() + "不在默认取值范围内。", kCatAttr);
    try {
      CheckType(e, p, v);
    } catch (const std::exception& ex) {
      if (auto log = GetLogServer()) log->Warn("", "结构检查", platform::LowerCaseAscii(d.XsdAtt_Type) + ": " + ex.what());
    }
  }

  // The common forms, settled without the general number readers: an optional sign, digits
  // and an optional fraction of digits (always a number without exponent); an optional sign
  // and one to nine digits (always a 32-bit integer).
  static bool IsPlainDecimal(std::string_view v) {
    size_t i = !v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
    const size_t start = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    if (i == start) return false;
    if (i == v.size()) return true;
    if (v[i] != '.') return false;
    const size_t fraction = ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    return i == v.size() && i > fraction;
  }
  static bool IsShortInteger(std::string_view v) {
    size_t i = !v.empty() && (v[0] == '-' || v[0] == '+') ? 1 : 0;
    if (v.size() - i < 1 || v.size() - i > 9) return false;
    for (; i < v.size(); ++i)
      if (v[i] < '0' || v[i] > '9') return false;
    return true;
  }

  // True for a zero-terminated value of the common forms that pass the type check, read
  // without measuring it first; false leaves the value to the full check.
  static bool PassesTypeQuickly(TPreparedAtt::TType type, const char* z) noexcept {
    switch (type) {
      case TPreparedAtt::Decimal: {
        if (*z == '-' || *z == '+') ++z;
        const char* start = z;
        while (*z >= '0' && *z <= '9') ++z;
        if (z == start) return false;
        if (*z == '\0') return true;
        if (*z != '.') return false;
        start = ++z;
        while (*z >= '0' && *z <= '9') ++z;
        return *z == '\0' && z > start;
      }
      case TPreparedAtt::Integer: {
        if (*z == '-' || *z == '+') ++z;
        int digits = 0;
        while (*z >= '0' && *z <= '9' && digits < 10) ++z, ++digits;
        return *z == '\0' && digits >= 1 && digits <= 9;
      }
      case TPreparedAtt::Boolean: return TextIs(z, "true") || TextIs(z, "false");
      default: return false;
    }
  }

  // A date "yyyy-mm-dd": three numbers separated by "-" that make a calendar date.
  static bool ParsesAsDate(std::string_view v) {
    int parts[3] = {0, 0, 0};
    size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      size_t end = i < 2 ? v.find('-', start) : v.size();
      if (end == std::string_view::npos || end == start || end - start > 4) return false;
      for (size_t k = start; k < end; ++k) {
        if (v[k] < '0' || v[k] > '9') return false;
        parts[i] = parts[i] * 10 + (v[k] - '0');
      }
      start = end + 1;
    }
    const int y = parts[0], m = parts[1], d = parts[2];
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && !leap ? 28 : kDays[m - 1]);
  }

  void CheckType(XmlNode e, const TPreparedAtt& p, std::string_view v) {
    auto where = [&] { return Quoted(Place(e)) + "中“" + p.Decl->XsdAtt_Name; };
    switch (p.Type) {
      case TPreparedAtt::Date:
        if (!ParsesAsDate(v) || v.size() != 10) Add(where() + "格式不对”。", "日期格式不对");
        break;
      case TPreparedAtt::Decimal:
        if (IsPlainDecimal(v)) break;
        if (!platform::TryStrToFloat(v)) Add(where() + "不为数字”。", "不为十进制数");
        else if (v.find('E') != std::string_view::npos) Add(where() + "不能使用科学计数法”。", "不能使用科学计数法");
        break;
      case TPreparedAtt::Integer:
        if (IsShortInteger(v)) break;
        if (!platform::TryStrToInt(v)) Add(where() + "不为整数”。", "不为整数");
        break;
      case TPreparedAtt::Boolean:
        if (v != "true" && v != "false") Add(where() + "不为“true”或“false””。", "与真假类型不符");
        break;
      case TPreparedAtt::Other: break;
    }
  }

  // -- Uniqueness -----------------------------------------------------------------------------------
  // The values are gathered first (document order), so the table is sized once and each
  // value's slot can be fetched ahead of its turn.
  void CheckUnique(XmlNode e, const TPreparedElem& p) {
    thread_local TNoCaseSeenSet seen;
    for (const TPreparedElem::TUnique& u : p.Uniques) {
      const std::string& k = u.Attr;
      const bool any = u.Any;
      FUniqueNodes.clear();
      FUniqueValues.clear();
      // Direct children with "*"; every descendant otherwise, in document order.
      XmlNode h = e.FirstChild();
      while (h) {
        if (h.IsElement() && (any || h.Name() == u.Element)) {
          XmlAttribute attr = h.FirstAttribute();
          while (attr && attr.Name() != k) attr = attr.Next();
          if (attr) {
            FUniqueNodes.push_back(h);
            FUniqueValues.push_back(attr.Value());
          }
        }
        XmlNode next = !any && h.IsElement() ? h.FirstChild() : XmlNode();
        while (!next && h && h != e) {
          next = h.NextSibling();
          if (!next) {
            h = h.Parent();
            if (any || h == e) break;
          }
        }
        if (h == e) break;
        h = next;
      }
      const size_t count = FUniqueValues.size();
      if (count < 2) continue;
      FUniqueHashes.resize(count);
      for (size_t i = 0; i < count; ++i) FUniqueHashes[i] = TNoCaseSeenSet::Hash(FUniqueValues[i]);
      seen.Reset(count);
      constexpr size_t kAhead = 16;
      for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count) seen.Prefetch(FUniqueHashes[i + kAhead]);
        if (!seen.Insert(FUniqueValues, static_cast<uint32_t>(i), FUniqueHashes[i]))
          Add("\"" + Place(FUniqueNodes[i]) + "\"-" + k + "“" + std::string(FUniqueValues[i]) + "”存在重复。", "数据重复");
      }
    }
  }

  const TSchemaCheckRun& FRun;
  std::string FLabel;
  std::unordered_map<const TXSDSchema*, TPreparedElem> FPrepared;
  std::string_view FLastName;
  const TPreparedElem* FLast = nullptr;
  bool FLastValid = false;
  // Work lists reused by every check of the thread (a list element may hold 10^5 children).
  struct TScratch {
    std::vector<XmlNode> Children;
    std::vector<int32_t> Orders;
    std::vector<std::string_view> SeenNames;
    std::vector<platform::XmlAttributeText> AttrTexts;
    std::vector<const char*> AttrValues;  // per declaration: the first value, or none
    std::vector<std::string_view> ExtraAttrs;
    std::vector<XmlNode> UniqueNodes;
    std::vector<std::string_view> UniqueValues;
    std::vector<uint32_t> UniqueHashes;
  };
  static TScratch& Scratch() {
    thread_local TScratch scratch;
    return scratch;
  }
  TScratch& FScratch = Scratch();
  std::vector<XmlNode>& FChildren = FScratch.Children;
  std::vector<int32_t>& FOrders = FScratch.Orders;
  std::vector<std::string_view>& FSeenNames = FScratch.SeenNames;
  std::vector<platform::XmlAttributeText>& FAttrTexts = FScratch.AttrTexts;
  std::vector<const char*>& FAttrValues = FScratch.AttrValues;
  std::vector<std::string_view>& FExtraAttrs = FScratch.ExtraAttrs;
  std::vector<XmlNode>& FUniqueNodes = FScratch.UniqueNodes;
  std::vector<std::string_view>& FUniqueValues = FScratch.UniqueValues;
  std::vector<uint32_t>& FUniqueHashes = FScratch.UniqueHashes;
};

}  // namespace

void CheckXMLForXSD(const TSchemaCheckRun& run, const std::string& fileName, const std::string& name,
                    XmlNode root) {
  if (!root || !run.Findings) return;
  std::string label = name + "[" + std::filesystem::path(fileName).filename().string() + "]";
  TChecker checker(run, std::move(label));
  checker.Walk(root);
}
