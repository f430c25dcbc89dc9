#include "biddata/load/SchemaCheck.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/core/services/LogServer.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "platform/xml/XmlAttributeText.h"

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

TBidSchemaCheck::TBidSchemaCheck() = default;
TBidSchemaCheck::~TBidSchemaCheck() = default;

void TBidSchemaCheck::ClearFindings() { XMLEorConsList().Clear(); }

TXMLEorConsList& TBidSchemaCheck::Target() { return FWaiting.empty() ? XMLEorConsList() : *FWaiting.back(); }

bool TBidSchemaCheck::RunSchemaCheck(const std::string& file, const std::string& name, int32_t kind,
                                     XmlNode root, const TCurSetObjList* dictionary) {
  const TXSDSchemaList* list = SchemaList(kind);
  if (!list) return false;
  CheckXMLForXSD({list, dictionary, &Target()}, file, name, root);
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
  // True when valueAt(index), whose Hash() is `hash`, equals no value inserted before (it is
  // then remembered). At most the reserved number of values may be inserted.
  template <class ValueAt>
  bool Insert(const ValueAt& valueAt, uint32_t index, uint32_t hash) {
    for (size_t i = hash & FMask;; i = (i + 1) & FMask) {
      TSlot& slot = FSlots[i];
      if (!slot.Position) {
        slot = {hash, index + 1};
        return true;
      }
      if (slot.Hash == hash && platform::SameTextAscii(valueAt(slot.Position - 1), valueAt(index))) return false;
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
      // Gathered in a register: a partial copy into a word would stall its read.
      uint64_t w = 0;
      for (size_t i = 0; i < left; ++i) w |= uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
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
  // What settles that a value passes: nothing to read, its type alone, or every check.
  enum TQuick : uint8_t { NoValue, DecimalOnly, IntegerOnly, BooleanOnly, DateOnly, Everything };
  const TXSDSchemaAtt* Decl = nullptr;
  std::string_view Name;  // Decl->XsdAtt_Name, zero-terminated
  bool Matchable = true;  // the name holds no zero byte, so an attribute of the document can bear it
  TType Type = Other;
  bool Required = false;
  bool NeedsValue = false;  // some check reads the value
  bool TypeOnly = false;    // only the type check does
  TQuick Quick = NoValue;
  std::vector<TMaxLength> MaxLengths;     // in list order
  size_t LeastLimit = SIZE_MAX;           // the smallest of their limits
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
  p.Matchable = p.Name.find('\0') == std::string_view::npos;
  p.Required = !d.XsdAtt_Use.empty();
  p.TypeOnly = d.XsdAtt_Fxd.empty() && p.MaxLengths.empty() && !p.Enumerated;
  p.NeedsValue = !p.TypeOnly || p.Type != TPreparedAtt::Other;
  for (const TPreparedAtt::TMaxLength& m : p.MaxLengths) p.LeastLimit = std::min(p.LeastLimit, m.Limit);
  if (!p.NeedsValue) p.Quick = TPreparedAtt::NoValue;
  else if (!p.TypeOnly) p.Quick = TPreparedAtt::Everything;
  else if (p.Type == TPreparedAtt::Decimal) p.Quick = TPreparedAtt::DecimalOnly;
  else if (p.Type == TPreparedAtt::Integer) p.Quick = TPreparedAtt::IntegerOnly;
  else if (p.Type == TPreparedAtt::Boolean) p.Quick = TPreparedAtt::BooleanOnly;
  else p.Quick = TPreparedAtt::DateOnly;
  return p;
}

// What the check needs of an element declaration, worked out once per run.
struct TPreparedElem {
  struct TUnique {
    std::string Attr;  // the constraint's path without "@"
    std::string_view Element;
    bool Any = false;  // "*": the direct children, any name
    bool Matchable = true;  // Attr holds no zero byte, so an attribute of the document can bear it
  };
  // One child declaration.
  struct TKidDecl {
    TXSDChildSchema* Decl = nullptr;
    bool Optional = false;  // minimum "0"
    bool Choice = false;    // "xs:choice"
    bool Repeats = false;   // a minimum or maximum is given: the child may come again
    bool Preset = false;    // XSDChd_IsFind was "1" before the run
    std::optional<int32_t> Order;  // XsdChoice_Order as a number
  };
  // What a child name means below this element: the declaration the child list finds for it
  // (-1: none), and small numbers of the name as it is and with its letter case folded.
  struct TKidName {
    int32_t Decl = -1;
    uint32_t Exact = 0;
    uint32_t Folded = 0;
  };
  const TXSDSchema* Schema = nullptr;
  bool HasChildDecls = false;
  bool Unbounded = false;
  bool Sequence = false;     // every child declaration stands in a sequence: the order is judged
  bool Preset = false;       // some child declaration has XSDChd_IsFind "1" before the run
  bool PresetTaken = false;  // the first element with children has counted those as present
  std::vector<TKidDecl> Kids;
  std::vector<TPreparedAtt> Atts;
  bool DistinctAttNames = true;       // no two attribute declarations share a name
  std::vector<uint32_t> AttGuesses;  // per attribute position: the declaration matched last
  // The guesses as the quick check reads them: per position the declaration guessed there
  // (none when its name cannot match); per number of attributes whether the positions below
  // it guess distinct declarations that include every required one.
  std::vector<const TPreparedAtt*> QuickAtts;
  std::vector<uint8_t> QuickCovers;
  std::vector<TUnique> Uniques;
  // The child names met so far (views into the checked document) and their folded forms.
  std::unordered_map<std::string_view, TKidName> KidNames;
  std::unordered_map<std::string, uint32_t> FoldedNames;

  // Works out QuickAtts and QuickCovers from AttGuesses; `taken` is work space.
  void UpdateQuick(std::vector<uint8_t>& taken) {
    const size_t n = Atts.empty() ? 0 : AttGuesses.size();
    QuickAtts.resize(n);
    QuickCovers.assign(n + 1, 0);
    taken.assign(Atts.size(), 0);
    size_t required = 0;
    for (const TPreparedAtt& a : Atts) required += a.Required;
    size_t covered = 0;
    bool distinct = true;
    QuickCovers[0] = required == 0;
    for (size_t k = 0; k < n; ++k) {
      const uint32_t d = AttGuesses[k];
      QuickAtts[k] = Atts[d].Matchable ? &Atts[d] : nullptr;
      if (taken[d]) distinct = false;
      else covered += Atts[d].Required;
      taken[d] = 1;
      QuickCovers[k + 1] = distinct && covered == required;
    }
  }

  // The meaning of a child name, worked out on its first meeting.
  const TKidName& KidName(std::string_view name) {
    auto it = KidNames.find(name);
    if (it != KidNames.end()) return it->second;
    TKidName k;
    const TXSDChildSchemaList& decls = Schema->Xsd_ChildList;
    if (const TDataPacket* d = decls.Find(name))
      for (size_t i = 0; i < Kids.size(); ++i)
        if (Kids[i].Decl == d) k.Decl = static_cast<int32_t>(i);
    k.Exact = static_cast<uint32_t>(KidNames.size());
    k.Folded = FoldedNames.try_emplace(platform::UpperCaseAscii(name), static_cast<uint32_t>(FoldedNames.size()))
                   .first->second;
    return KidNames.emplace(name, k).first->second;
  }
};

TPreparedElem PrepareElem(const TXSDSchema& s) {
  TPreparedElem p;
  p.Schema = &s;
  p.HasChildDecls = s.Xsd_ChildList.Count() > 0;
  p.Unbounded = platform::SameTextAscii(s.Xsd_Max, "unbounded");
  p.Sequence = true;
  for (int32_t i = 0; i < s.Xsd_ChildList.Count(); ++i) {
    TXSDChildSchema* d = s.Xsd_ChildList.Item(i);
    TPreparedElem::TKidDecl k;
    k.Decl = d;
    k.Optional = d->XsdChd_Min == "0";
    k.Choice = platform::SameTextAscii(d->XsdChd_Type, "xs:choice");
    k.Repeats = !d->XsdChd_Max.empty() || !d->XsdChd_Min.empty();
    k.Preset = d->XSDChd_IsFind == "1";
    k.Order = platform::TryStrToInt(d->XsdChoice_Order);
    p.Preset |= k.Preset;
    p.Sequence = p.Sequence && (platform::SameTextAscii(d->XsdChd_Type, "xs:sequence") ||
                                (k.Choice && platform::SameTextAscii(d->XsdChoice_Type, "xs:sequence")));
    p.Kids.push_back(k);
  }
  std::unordered_set<std::string_view> attNames;
  for (int32_t i = 0; i < s.Xsd_AttList.Count(); ++i) {
    p.Atts.push_back(Prepare(*s.Xsd_AttList.Item(i)));
    p.DistinctAttNames = p.DistinctAttNames && attNames.insert(p.Atts.back().Name).second;
  }
  for (TDataPacket* item : s.Xsd_UniList) {
    const auto* u = ObjectAs<TXSDUnique>(item);
    if (!u) continue;
    TPreparedElem::TUnique unique{u->XsdUni_Name, u->XsdUni_Type, u->XsdUni_Type == "*"};
    std::erase(unique.Attr, '@');
    unique.Matchable = unique.Attr.find('\0') == std::string::npos;
    p.Uniques.push_back(std::move(unique));
  }
  return p;
}

bool IsUnitNode(std::string_view name) {
  return name == "单位工程" || name == "单项工程" || name == "建设项目";
}

std::string Quoted(std::string_view text) { return "“" + std::string(text) + "”"; }

// The check makes one pass over the document in document order and touches each element once:
// an element's attributes are checked when it is met; what depends on its children (order,
// extra and missing children) and on the elements below it (uniqueness) is gathered while they
// are met and judged when the element ends. The findings keep the order of an element-by-element
// check (each element's own, by check, before those of the elements below it): each carries
// that position and they are handed to the list, in that order, at the end.
class TChecker {
  struct TScratch;

public:
  // `ownScratch`: work lists of its own instead of the thread's, for a check that runs beside
  // others (a document read a part at a time, whose walk checks further files meanwhile).
  TChecker(const TSchemaCheckRun& run, std::string label, bool ownScratch = false)
      : FRun(run), FLabel(std::move(label)), FOwnScratch(ownScratch ? std::make_unique<TScratch>() : nullptr),
        FScratch(FOwnScratch ? *FOwnScratch : Scratch()) {}

  // Checks every element below and including `root`, without recursion: an element's frame
  // stays until the walk reaches an element no deeper than it.
  void Walk(XmlNode root) {
    FFrames.clear();
    FKids.clear();
    FActive.clear();
    platform::XmlElementWalker walker(root);
    while (walker.Next()) {
      for (const size_t depth = walker.Depth(); FFrames.size() > depth; FFrames.pop_back()) Leave(FFrames.back());
      Enter(walker, FFrames.empty() ? nullptr : &FFrames.back());
    }
    for (; !FFrames.empty(); FFrames.pop_back()) Leave(FFrames.back());
    Flush();
  }

  // The same check over a document read a part at a time: its element `root` (with its
  // attributes, and element children to come), then every step in turn. The elements opened
  // stay as frames between the parts; the values their uniqueness constraints gather are judged
  // at the end of each part, while the nodes they came from are still there, in the order the
  // check of the whole document judges them.
  void Begin(XmlNode root) {
    FFrames.clear();
    FKids.clear();
    FActive.clear();
    Open(root);
  }
  void Open(XmlNode element) {
    platform::XmlElementWalker walker(element);
    if (walker.Next()) Enter(walker, FFrames.empty() ? nullptr : &FFrames.back(), true);
  }
  void Part(XmlNode node) {
    const size_t base = FFrames.size();
    platform::XmlElementWalker walker(node);
    while (walker.Next()) {
      for (const size_t depth = base + walker.Depth(); FFrames.size() > depth; FFrames.pop_back()) Leave(FFrames.back());
      Enter(walker, FFrames.empty() ? nullptr : &FFrames.back());
    }
    for (; FFrames.size() > base; FFrames.pop_back()) Leave(FFrames.back());
    CarryGathered();
  }
  void Close() {
    if (FFrames.empty()) return;
    CarryGathered();
    Leave(FFrames.back());
    FFrames.pop_back();
  }
  void End() {
    CarryGathered();
    for (; !FFrames.empty(); FFrames.pop_back()) Leave(FFrames.back());
    Flush();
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

  // Where a finding stands in the order of an element-by-element check: the element's number in
  // document order, then the check (child order and children, attributes, uniqueness), then the
  // constraint; findings with equal positions keep the order they were made in.
  enum TPhase : uint8_t { kChildrenPhase, kAttributesPhase, kUniquePhase };
  struct TPending {
    uint32_t Element;
    TPhase Phase;
    uint32_t Constraint;
    std::string Message;
    std::string_view Category;
    bool Live;
    auto Position() const { return std::tie(Element, Phase, Constraint); }
  };

  void Add(std::string message, std::string_view category) {
    TPending finding{FElement, FPhase, FConstraint, std::move(message), category, true};
    // Of findings with one message only the first in check order can reach the list.
    auto it = FPendingByMessage.find(finding.Message);
    if (it != FPendingByMessage.end()) {
      TPending& earlier = FPending[it->second];
      if (earlier.Position() <= finding.Position()) return;
      earlier.Live = false;
      FPendingByMessage.erase(it);
    }
    const TPending& kept = FPending.emplace_back(std::move(finding));
    FPendingByMessage.emplace(kept.Message, FPending.size() - 1);
  }

  void Flush() {
    FPendingByMessage.clear();
    std::vector<size_t> order;
    for (size_t i = 0; i < FPending.size(); ++i)
      if (FPending[i].Live) order.push_back(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return FPending[a].Position() < FPending[b].Position(); });
    for (size_t i : order) {
      TPending& f = FPending[i];
      FRun.Findings->AddFinding(std::move(f.Message), FLabel, std::string(f.Category));
    }
    FPending.clear();
  }

  // -- The walk -----------------------------------------------------------------------------------
  // A run of children of one name met below an element with a declaration: the name, what it
  // means there, and how many children in a row bear it.
  struct TKid {
    std::string_view Name;
    const TPreparedElem::TKidName* Meaning;
    size_t Count;
  };
  // A uniqueness constraint of an element being walked, collecting values below it.
  struct TActive {
    size_t Depth;  // the element's place in FFrames
    const TPreparedElem::TUnique* Unique;
  };
  // An element being walked.
  struct TFrame {
    XmlNode Node;
    uint32_t Number = 0;
    TPreparedElem* Decl = nullptr;
    size_t KidsFrom = 0;    // its children in FKids
    size_t ActiveFrom = 0;  // its constraints in FActive
    bool UsePreset = false;
    // The last child name met (as the document holds it, zero-terminated) and what it gave:
    // siblings mostly share a name.
    std::string_view LastName;
    TPreparedElem* LastDecl = nullptr;
    const TPreparedElem::TKidName* LastMeaning = nullptr;
    bool HaveLast = false;
    bool Opened = false;  // an element opened on its own: its uniqueness is judged part by part
  };

  // The prepared declaration of an element name, or none.
  TPreparedElem* Declaration(std::string_view name) {
    const TXSDSchema* s = FRun.Schemas ? FRun.Schemas->FindSchema(name) : nullptr;
    if (!s) return nullptr;
    auto it = FPrepared.find(s);
    if (it == FPrepared.end()) it = FPrepared.emplace(s, PrepareElem(*s)).first;
    return &it->second;
  }

  static bool HasElementChild(XmlNode e) {
    for (XmlNode c = e.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement()) return true;
    return false;
  }

  void Enter(platform::XmlElementWalker& walker, TFrame* parent, bool opened = false) {
    const XmlNode e = walker.Node();
    std::string_view name;
    TPreparedElem* p;
    const TPreparedElem::TKidName* meaning = nullptr;
    if (parent && parent->HaveLast && TextIs(walker.Name(), parent->LastName.data())) {
      name = parent->LastName;
      p = parent->LastDecl;
      meaning = parent->LastMeaning;
    } else {
      name = walker.Name();
      p = Declaration(name);
      if (parent) {
        if (parent->Decl) meaning = &parent->Decl->KidName(name);
        parent->LastName = name;
        parent->LastDecl = p;
        parent->LastMeaning = meaning;
        parent->HaveLast = true;
      }
    }
    if (meaning) {
      if (FKids.size() > parent->KidsFrom && FKids.back().Meaning == meaning) ++FKids.back().Count;
      else FKids.push_back({name, meaning, 1});
    }
    const uint32_t number = FNextElement++;
    if (p) {
      FElement = number;
      FPhase = kAttributesPhase;
      FConstraint = 0;
      CheckAttributes(e, *p, walker.Attributes());
    }
    const size_t depth = FFrames.size();
    if (!FActive.empty()) Gather(e, name, depth, walker);
    TFrame& f = FFrames.emplace_back();  // `parent` is not used past this point
    f.Node = e;
    f.Number = number;
    f.Decl = p;
    f.KidsFrom = FKids.size();
    f.ActiveFrom = FActive.size();
    f.Opened = opened;
    if (p) {
      for (const TPreparedElem::TUnique& u : p->Uniques) {
        if (FGathered.size() <= FActive.size()) FGathered.emplace_back();
        FGathered[FActive.size()].clear();
        if (opened) {
          if (FCarried.size() <= FActive.size()) FCarried.resize(FActive.size() + 1);
          FCarried[FActive.size()] = TCarried();
        }
        FActive.push_back({depth, &u});
      }
      // Child declarations marked present before the run count so for the first element with
      // children, as they would were the marks read there.
      if (p->Preset && !p->PresetTaken && p->HasChildDecls && (opened || HasElementChild(e))) {
        f.UsePreset = true;
        p->PresetTaken = true;
      }
    }
  }

  void Leave(const TFrame& f) {
    if (f.Decl) {
      const TPreparedElem& p = *f.Decl;
      const std::span<const TKid> kids(FKids.data() + f.KidsFrom, FKids.size() - f.KidsFrom);
      const XmlNode e = f.Node;
      FElement = f.Number;
      FPhase = kChildrenPhase;
      FConstraint = 0;
      if (!kids.empty() && p.HasChildDecls) {
        if (!p.Unbounded) CheckOrder(e, p, kids);
        CheckChildren(e, p, kids, f.UsePreset);
      } else if (kids.empty() && p.HasChildDecls) {
        CheckChildren(e, p, kids, false);
      } else if (!kids.empty()) {
        CheckExtraChildren(e, p, kids);
      }
      FPhase = kUniquePhase;
      for (size_t i = f.ActiveFrom; i < FActive.size() && !f.Opened; ++i) {
        FConstraint = static_cast<uint32_t>(i - f.ActiveFrom);
        CheckUnique(*FActive[i].Unique, FGathered[i]);
      }
      FActive.resize(f.ActiveFrom);
    }
    FKids.resize(f.KidsFrom);
  }

  // -- Children -----------------------------------------------------------------------------------
  // A child out of its position order gives one finding; only for plain sequences. The children
  // of a run share their number, so each run stands once.
  void CheckOrder(XmlNode e, const TPreparedElem& p, std::span<const TKid> kids) {
    if (!p.Sequence) return;
    FOrders.clear();
    for (const TKid& c : kids) {
      const int32_t d = c.Meaning->Decl;
      const std::optional<int32_t> order = d >= 0 ? p.Kids[static_cast<size_t>(d)].Order : std::nullopt;
      if (!order) {
        // No outcome is defined without a declaration or a number: the order is not judged.
        if (auto log = GetLogServer())
          log->Debug("", "结构检查", "“" + Place(e) + "”的子项“" + std::string(c.Name) + "”无顺序号, 不检查顺序");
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

  // Marks in FFound (this check's stamp) the declarations of the children that count as
  // present; a child without declaration, or one whose name (ignoring case) came before and
  // whose declaration gives neither minimum nor maximum, is extra. After the first child of a
  // run its name has come before, so the others pass exactly when their declaration lets the
  // child repeat; the findings of one run are one message, kept once.
  void CheckExtraChildren(XmlNode e, const TPreparedElem& p, std::span<const TKid> kids) {
    const uint32_t stamp = NextStamp(p);
    for (const TKid& c : kids) {
      const int32_t d = c.Meaning->Decl;
      uint32_t& seen = FFoldedSeen[c.Meaning->Folded];
      const bool repeats = d >= 0 && p.Kids[static_cast<size_t>(d)].Repeats;
      const bool firstPasses = d >= 0 && (seen != stamp || repeats);
      if (firstPasses) {
        FFound[static_cast<size_t>(d)] = stamp;
        seen = stamp;
      }
      if (!firstPasses || (c.Count > 1 && !repeats))
        Add(Quoted(Place(e)) + "下不能有“" + std::string(c.Name) + "”。", kCatExtra);
    }
  }

  // A new stamp for the work tables, grown to the element's declarations and child names.
  uint32_t NextStamp(const TPreparedElem& p) {
    if (FFound.size() < p.Kids.size()) FFound.resize(p.Kids.size(), 0);
    if (FFoldedSeen.size() < p.FoldedNames.size()) FFoldedSeen.resize(p.FoldedNames.size(), 0);
    if (FExactSeen.size() < p.KidNames.size()) FExactSeen.resize(p.KidNames.size(), 0);
    if (++FStamp == 0) {  // after four thousand million checks: the old stamps go
      for (auto* table : {&FFound, &FFoldedSeen, &FExactSeen}) std::fill(table->begin(), table->end(), 0);
      FStamp = 1;
    }
    return FStamp;
  }

  void CheckChildren(XmlNode e, const TPreparedElem& p, std::span<const TKid> kids, bool usePreset) {
    std::string alternatives;
    if (!kids.empty()) {
      CheckExtraChildren(e, p, kids);
      const uint32_t stamp = FStamp;
      for (const TKid& c : kids) FExactSeen[c.Meaning->Exact] = stamp;
      auto hasChildNamed = [&](const std::string& n) {
        auto it = p.KidNames.find(n);
        return it != p.KidNames.end() && FExactSeen[it->second.Exact] == stamp;
      };
      int32_t found = 0;
      bool lastFound = false;
      for (size_t i = 0; i < p.Kids.size(); ++i) {
        const TPreparedElem::TKidDecl& d = p.Kids[i];
        const std::string& n = d.Decl->ChildName();
        lastFound = false;
        if (d.Optional) continue;
        const bool present = FFound[i] == stamp || (usePreset && d.Preset);
        if (!d.Choice && !present) {
          Add(Quoted(Place(e)) + "下缺少“" + n + "”。", kCatMissing);
        } else if (hasChildNamed(n)) {
          ++found;
          lastFound = true;
        } else if (found != 1) {
          alternatives += n + std::string(kOr);
        }
      }
      if (!alternatives.empty() && !lastFound) MissingAlternatives(e, alternatives);
      // The work marks of the declarations end empty, as after any check of present children.
      for (const TPreparedElem::TKidDecl& d : p.Kids)
        if (!d.Decl->XSDChd_IsFind.empty()) d.Decl->XSDChd_IsFind.clear();
      return;
    }
    for (const TPreparedElem::TKidDecl& d : p.Kids) {
      if (d.Optional) continue;
      if (!d.Choice) Add(Quoted(Place(e)) + "下缺少“" + d.Decl->ChildName() + "”。", kCatMissing);
      else alternatives += d.Decl->ChildName() + std::string(kOr);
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
  // True when the zero-terminated `text` is the zero-terminated `name`, compared without
  // measuring either first. A name with a zero byte inside cannot be compared this way.
  static bool TextIs(const char* text, const char* name) noexcept { return std::strcmp(text, name) == 0; }

  // With distinct declared names the search may start anywhere: it starts at the declaration
  // the attribute at the same position matched in the previous element of this declaration.
  void CheckAttributes(XmlNode e, TPreparedElem& elem, std::span<const platform::XmlAttributeText> texts) {
    if (AttributesPassQuickly(elem, texts)) return;
    const size_t count = elem.Atts.size();
    const TPreparedAtt* decls = elem.Atts.data();
    const size_t n = texts.size();
    const platform::XmlAttributeText* attrs = texts.data();
    FAttrValues.assign(count, nullptr);
    const char** values = FAttrValues.data();
    FExtraAttrs.clear();
    const bool guess = elem.DistinctAttNames;
    if (guess && elem.AttGuesses.size() < n) elem.AttGuesses.resize(n, 0);
    uint32_t* guesses = elem.AttGuesses.data();
    size_t next = 0;
    for (size_t pos = 0; pos < n; ++pos) {
      const char* name = attrs[pos].Name;
      if (guess) next = guesses[pos];
      size_t tried = 0;
      for (; tried < count; ++tried, ++next) {
        if (next == count) next = 0;
        if (decls[next].Matchable && TextIs(name, decls[next].Name.data())) break;
      }
      if (tried == count) {
        FExtraAttrs.push_back(name);
        continue;
      }
      if (!values[next]) values[next] = attrs[pos].Value;
      if (guess) guesses[pos] = static_cast<uint32_t>(next);
      ++next;
    }
    if (guess) elem.UpdateQuick(FQuickTaken);
    for (size_t i = 0; i < count; ++i) {
      const TPreparedAtt& p = decls[i];
      if (const char* v = values[i]) {
        if (!ValuePassesQuickly(p, v)) CheckValue(e, p, v);
      } else if (p.Required) {
        Add(Quoted(Place(e)) + "中无“" + p.Decl->XsdAtt_Name + "”。", kCatMissing);
      }
    }
    for (std::string_view name : FExtraAttrs)
      Add(Quoted(Place(e)) + "中不能有“" + std::string(name) + "”信息。", kCatExtra);
  }

  // True when the attributes `texts` stand where those of the previous element of this
  // declaration stood, each once, no required one is absent and every value passes as is:
  // the full check would find nothing. False leaves them to the full check.
  static bool AttributesPassQuickly(const TPreparedElem& elem, std::span<const platform::XmlAttributeText> texts) {
    if (!elem.DistinctAttNames) return false;
    const size_t n = texts.size();
    if (elem.Atts.empty()) return n == 0;
    if (n >= elem.QuickCovers.size() || !elem.QuickCovers[n]) return false;
    const TPreparedAtt* const* quick = elem.QuickAtts.data();
    const platform::XmlAttributeText* attrs = texts.data();
    for (size_t pos = 0; pos < n; ++pos) {
      const TPreparedAtt* p = quick[pos];
      if (!p || !TextIs(attrs[pos].Name, p->Name.data()) || !ValuePassesQuickly(*p, attrs[pos].Value)) return false;
    }
    return true;
  }

  // True when CheckValue would find nothing in the zero-terminated `z`; false may also mean
  // "not settled here". Inlined in the loop over every attribute; the rarer values that face
  // every check go through a call.
  [[gnu::always_inline]] static bool ValuePassesQuickly(const TPreparedAtt& p, const char* z) {
    switch (p.Quick) {
      case TPreparedAtt::NoValue: return true;
      case TPreparedAtt::DecimalOnly: return PassesDecimal(z);
      case TPreparedAtt::IntegerOnly: return PassesInteger(z);
      case TPreparedAtt::BooleanOnly: return PassesBoolean(z);
      case TPreparedAtt::DateOnly: return PassesDate(z);
      case TPreparedAtt::Everything: break;
    }
    return PassesEveryCheck(p, z);
  }
  [[gnu::noinline]] static bool PassesEveryCheck(const TPreparedAtt& p, const char* z) {
    const TXSDSchemaAtt& d = *p.Decl;
    if (!d.XsdAtt_Fxd.empty() && d.XsdAtt_Fxd != z) return false;
    if (!p.MaxLengths.empty() && !AtMostChars(z, p.LeastLimit)) return false;
    if (p.Enumerated && std::find(p.Allowed.begin(), p.Allowed.end(), std::string_view(z)) == p.Allowed.end())
      return false;
    return p.Type == TPreparedAtt::Other || PassesTypeQuickly(p.Type, z);
  }

  // True when the zero-terminated `z` holds at most `limit` characters, read no further than
  // needed to tell.
  static bool AtMostChars(const char* z, size_t limit) noexcept {
    size_t count = 0;
    for (; *z; ++z)
      if ((static_cast<unsigned char>(*z) & 0xC0) != 0x80 && ++count > limit) return false;
    return true;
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
  static bool PassesTypeQuickly(TPreparedAtt::TType type, const char* z) {
    switch (type) {
      case TPreparedAtt::Decimal: return PassesDecimal(z);
      case TPreparedAtt::Integer: return PassesInteger(z);
      case TPreparedAtt::Boolean: return PassesBoolean(z);
      case TPreparedAtt::Date: return PassesDate(z);
      default: return false;
    }
  }
  // An optional sign, digits and an optional fraction of digits.
  static bool PassesDecimal(const char* z) noexcept {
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
  // An optional sign and one to nine digits.
  static bool PassesInteger(const char* z) noexcept {
    if (*z == '-' || *z == '+') ++z;
    int digits = 0;
    while (*z >= '0' && *z <= '9' && digits < 10) ++z, ++digits;
    return *z == '\0' && digits >= 1 && digits <= 9;
  }
  // Each test stops at the value's end.
  static bool PassesBoolean(const char* z) noexcept {
    return (z[0] == 't' && z[1] == 'r' && z[2] == 'u' && z[3] == 'e' && z[4] == '\0') ||
           (z[0] == 'f' && z[1] == 'a' && z[2] == 'l' && z[3] == 's' && z[4] == 'e' && z[5] == '\0');
  }
  static bool PassesDate(const char* z) {
    const std::string_view v(z);
    return v.size() == 10 && ParsesAsDate(v);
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
  // The values one constraint gathers below its element, in document order.
  struct TGatheredValue {
    XmlNode Node;
    std::string_view Value;
    uint32_t Hash;
  };
  using TGathered = std::vector<TGatheredValue>;

  // Offers element `e` (at `depth`) to the constraints of the elements above it: the direct
  // children with "*", the elements of the constraint's name otherwise; the first attribute of
  // the constraint's name gives the value.
  void Gather(XmlNode e, std::string_view name, size_t depth, platform::XmlElementWalker& walker) {
    for (size_t i = 0; i < FActive.size(); ++i) {
      const TActive& a = FActive[i];
      if (a.Unique->Any ? depth != a.Depth + 1 : name != a.Unique->Element) continue;
      for (const platform::XmlAttributeText& attr : walker.Attributes()) {
        if (!a.Unique->Matchable || !TextIs(attr.Name, a.Unique->Attr.c_str())) continue;
        const std::string_view value(attr.Value);
        FGathered[i].push_back({e, value, TNoCaseSeenSet::Hash(value)});
        break;
      }
    }
  }

  // The values a constraint of an opened element gathered so far, each seen once: the table
  // grows as they come.
  struct TCarried {
    TNoCaseSeenSet Seen;
    std::vector<std::string_view> Values;  // those inserted, at their positions in the table
    std::vector<uint32_t> Hashes;
    size_t Capacity = 0;
  };

  // Judges what the constraints of the opened elements gathered since the last time, as
  // CheckUnique judges it at the element's end: each value against those before it.
  void CarryGathered() {
    for (size_t i = 0; i < FActive.size(); ++i) {
      TGathered& g = FGathered[i];
      const TFrame& f = FFrames[FActive[i].Depth];
      if (g.empty() || !f.Opened) continue;
      FElement = f.Number;
      FPhase = kUniquePhase;
      FConstraint = static_cast<uint32_t>(i - f.ActiveFrom);
      TCarried& c = FCarried[i];
      const auto valueAt = [&c](uint32_t k) { return c.Values[k]; };
      for (const TGatheredValue& v : g) {
        if (c.Values.size() + 1 > c.Capacity) {
          c.Capacity = std::max<size_t>(64, c.Capacity * 2);
          c.Seen.Reset(c.Capacity);
          for (size_t k = 0; k < c.Values.size(); ++k) c.Seen.Insert(valueAt, static_cast<uint32_t>(k), c.Hashes[k]);
        }
        const auto index = static_cast<uint32_t>(c.Values.size());
        c.Values.push_back(v.Value);
        c.Hashes.push_back(v.Hash);
        if (!c.Seen.Insert(valueAt, index, v.Hash)) {
          c.Values.pop_back();
          c.Hashes.pop_back();
          Add("\"" + Place(v.Node) + "\"-" + FActive[i].Unique->Attr + "“" + std::string(v.Value) + "”存在重复。", "数据重复");
        }
      }
      g.clear();
    }
  }

  // A value seen before (ignoring case) gives a finding. The table is sized once for the
  // gathered values and each value's slot is fetched ahead of its turn.
  void CheckUnique(const TPreparedElem::TUnique& u, const TGathered& g) {
    thread_local TNoCaseSeenSet seen;
    const size_t count = g.size();
    if (count < 2) return;
    seen.Reset(count);
    constexpr size_t kAhead = 16;
    const auto valueAt = [&g](uint32_t i) { return g[i].Value; };
    for (size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) seen.Prefetch(g[i + kAhead].Hash);
      if (!seen.Insert(valueAt, static_cast<uint32_t>(i), g[i].Hash))
        Add("\"" + Place(g[i].Node) + "\"-" + u.Attr + "“" + std::string(g[i].Value) + "”存在重复。", "数据重复");
    }
  }

  const TSchemaCheckRun& FRun;
  std::string FLabel;
  std::unordered_map<const TXSDSchema*, TPreparedElem> FPrepared;
  uint32_t FNextElement = 0;
  // The position of the findings being made.
  uint32_t FElement = 0;
  TPhase FPhase = kChildrenPhase;
  uint32_t FConstraint = 0;
  std::deque<TPending> FPending;  // a deque: the messages stay where they are, for the views below
  std::unordered_map<std::string_view, size_t> FPendingByMessage;
  // Work lists reused by every check of the thread (a list element may hold 10^5 children).
  std::vector<TCarried> FCarried;  // per entry of FActive, for those of opened elements
  struct TScratch {
    std::vector<TFrame> Frames;
    std::vector<TKid> Kids;
    std::vector<TActive> Active;
    std::vector<TGathered> Gathered;  // per entry of Active
    std::vector<int32_t> Orders;
    std::vector<uint32_t> Found, FoldedSeen, ExactSeen;
    uint32_t Stamp = 0;
    std::vector<const char*> AttrValues;  // per declaration: the first value, or none
    std::vector<std::string_view> ExtraAttrs;
    std::vector<uint8_t> QuickTaken;
  };
  static TScratch& Scratch() {
    thread_local TScratch scratch;
    return scratch;
  }
  std::unique_ptr<TScratch> FOwnScratch;
  TScratch& FScratch;
  std::vector<TFrame>& FFrames = FScratch.Frames;
  std::vector<TKid>& FKids = FScratch.Kids;
  std::vector<TActive>& FActive = FScratch.Active;
  std::vector<TGathered>& FGathered = FScratch.Gathered;
  std::vector<int32_t>& FOrders = FScratch.Orders;
  std::vector<uint32_t>& FFound = FScratch.Found;
  std::vector<uint32_t>& FFoldedSeen = FScratch.FoldedSeen;
  std::vector<uint32_t>& FExactSeen = FScratch.ExactSeen;
  uint32_t& FStamp = FScratch.Stamp;
  std::vector<const char*>& FAttrValues = FScratch.AttrValues;
  std::vector<std::string_view>& FExtraAttrs = FScratch.ExtraAttrs;
  std::vector<uint8_t>& FQuickTaken = FScratch.QuickTaken;
};

}  // namespace

namespace {

std::string FileLabel(const std::string& fileName, const std::string& name) {
  return name + "[" + std::filesystem::path(fileName).filename().string() + "]";
}

}  // namespace

void CheckXMLForXSD(const TSchemaCheckRun& run, const std::string& fileName, const std::string& name,
                    XmlNode root) {
  if (!root || !run.Findings) return;
  TChecker checker(run, FileLabel(fileName, name));
  checker.Walk(root);
}

namespace {

class TXSDPartCheck final : public IBidSchemaPartCheck {
public:
  TXSDPartCheck(const TSchemaCheckRun& run, std::string label, XmlNode root) : FRun(run) {
    if (root && FRun.Findings) {
      FChecker = std::make_unique<TChecker>(FRun, std::move(label), true);
      FChecker->Begin(root);
    }
  }
  void Open(XmlNode element) override {
    if (FChecker) FChecker->Open(element);
  }
  void Part(XmlNode node) override {
    if (FChecker) FChecker->Part(node);
  }
  void Close() override {
    if (FChecker) FChecker->Close();
  }
  void Finish() override {
    if (FChecker) FChecker->End();
    FChecker.reset();
  }

private:
  TSchemaCheckRun FRun;
  std::unique_ptr<TChecker> FChecker;
};

}  // namespace

std::unique_ptr<IBidSchemaPartCheck> StartXSDPartCheck(const TSchemaCheckRun& run, const std::string& fileName,
                                                       const std::string& name, XmlNode root) {
  return std::make_unique<TXSDPartCheck>(run, FileLabel(fileName, name), root);
}

// The loader's check of one document read a part at a time. Its own findings go where findings
// went when it started; what other checks find before it ends waits in a list of its own and
// follows them.
class TBidSchemaCheck::TPartCheck final : public IBidSchemaPartCheck {
public:
  TPartCheck(TBidSchemaCheck& owner, const TXSDSchemaList* list, const TCurSetObjList* dictionary,
             const std::string& file, const std::string& name, XmlNode root)
      : FOwner(owner), FTarget(&owner.Target()) {
    if (list) FCheck = StartXSDPartCheck({list, dictionary, FTarget}, file, name, root);
    owner.FWaiting.push_back(std::make_unique<TXMLEorConsList>());
    FWaiting = owner.FWaiting.back().get();
  }
  ~TPartCheck() override { Withdraw(); }

  void Open(XmlNode element) override {
    if (FCheck) FCheck->Open(element);
  }
  void Part(XmlNode node) override {
    if (FCheck) FCheck->Part(node);
  }
  void Close() override {
    if (FCheck) FCheck->Close();
  }
  void Finish() override {
    if (FCheck) FCheck->Finish();
    FCheck.reset();
    if (!FWaiting) return;
    for (int32_t i = 0; i < FWaiting->Count(); ++i)
      if (const TXMLEorConsRec* rec = FWaiting->Item(i)) FTarget->AddFinding(rec->EorMes, rec->EorPath, rec->EorType);
    Withdraw();
  }

private:
  void Withdraw() noexcept {
    if (!FWaiting) return;
    std::erase_if(FOwner.FWaiting, [this](const std::unique_ptr<TXMLEorConsList>& l) { return l.get() == FWaiting; });
    FWaiting = nullptr;
  }

  TBidSchemaCheck& FOwner;
  TXMLEorConsList* FTarget;
  std::unique_ptr<IBidSchemaPartCheck> FCheck;
  TXMLEorConsList* FWaiting = nullptr;
};

std::unique_ptr<IBidSchemaPartCheck> TBidSchemaCheck::StartPartCheck(const std::string& file, const std::string& name,
                                                                     int32_t kind, XmlNode root,
                                                                     const TCurSetObjList* dictionary) {
  return std::make_unique<TPartCheck>(*this, SchemaList(kind), dictionary, file, name, root);
}
