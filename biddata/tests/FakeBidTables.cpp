#include "biddata/tests/FakeBidTables.h"

#include <fstream>
#include <new>
#include <sstream>

#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"

namespace fake_bid {
namespace {

constexpr TBidPropKind S = TBidPropKind::String;
constexpr TBidPropKind I = TBidPropKind::Integer;
constexpr TBidPropKind D = TBidPropKind::Double;
constexpr TBidPropKind B = TBidPropKind::Boolean;
constexpr TBidPropKind O = TBidPropKind::Other;

const TRowClass* RowClassOfType(int32_t type) {
  switch (type) {
    case kBidTblQdXmmxb: return &QdbRec();
    case kBidTblRcjhzb: return &RcjRec();
    case kBidTblGenFyb: return &GenFybRec();
    case kBidTblZyQdHzb: return &ZyQdHzbRec();
    case kBidTblPsClHzb: return &PsClHzbRec();
    case kBidTblGcTzb: return &GcTzbRec();
    case kBidTblDeepGcxx: return &DeepGcxxRec();
    default: return nullptr;  // frames
  }
}

std::unique_ptr<TTable> Part(int32_t type, const std::string& name, const TRowClass& cls) {
  auto t = std::make_unique<TTable>(type, name);
  t->Class = &cls;
  return t;
}

}  // namespace

TRowClass::TRowClass(std::string name, std::vector<std::pair<std::string, TBidPropKind>> props)
    : Name(std::move(name)), Props(std::move(props)) {
  for (size_t i = 0; i < Props.size(); ++i) Index[Props[i].first] = static_cast<int32_t>(i);
}

// The property orders differ on purpose, so a property index of one class is wrong for another.
const TRowClass& QdbRec() {
  static TRowClass c("TQdbRec", {{"Xmbm", S}, {"Xmmc", S}, {"Dw", S}, {"Gcl", S}, {"Zhdj", S},
                                 {"Zhhj", S}, {"IsZy", B}, {"Djgcwj", S}, {"Xhl", S}, {"Xmtz", S},
                                 {"Gznr", S}, {"QdType", I}, {"Cldm", S}});
  return c;
}
const TRowClass& RcjRec() {
  static TRowClass c("TRcjRec", {{"Cldm", S}, {"Clmc", S}, {"Gg", S}, {"Dw", S}, {"Sl", S},
                                 {"Dej", S}, {"Scj", S}, {"IsZy", B}, {"Mc1", S}, {"Xh", S}});
  return c;
}
const TRowClass& PbMxbRec() {
  static TRowClass c("TPbMxbRec", {{"Cldm", S}, {"Sl", S}});
  return c;
}
const TRowClass& GenFybRec() {
  static TRowClass c("TGenFybRec", {{"Xh", S}, {"Mc1", S}, {"Je", S}, {"Fl", D}, {"Bh", I},
                                    {"IsCount", B}, {"Color", O}});
  return c;
}
const TRowClass& ZhdjJsflTblRec() {
  static TRowClass c("TZhdjJsflTblRec", {{"FlId", S}, {"Mc", S}});
  return c;
}
const TRowClass& ZhdjjsbTblRec() {
  static TRowClass c("TZhdjjsbTblRec", {{"Fylb", S}, {"Hdh", S}, {"Xmmc", S}, {"Jsjc", S}, {"Fl", S}});
  return c;
}
const TRowClass& DeepGcxxRec() {
  static TRowClass c("TDeepGcxxRec", {{"Mc1", S}, {"Value1", S}, {"Mc2", S}, {"Value2", S}});
  return c;
}
const TRowClass& DeepXxData() {
  static TRowClass c("TDeepXxData", {{"Mc1", S}, {"Value1", S}});
  return c;
}
const TRowClass& GcTzbRec() {
  static TRowClass c("TGcTzbRec", {{"Mc", S}, {"Nr", S}});
  return c;
}
const TRowClass& ZyQdHzbRec() {
  static TRowClass c("TZyQdHzbRec", {{"Xmbm", S}, {"Xmmc", S}});
  return c;
}
const TRowClass& PsClHzbRec() {
  static TRowClass c("TPsClHzbRec", {{"Cldm", S}, {"Clmc", S}});
  return c;
}

TBidProp TRow::FindProp(std::string_view name) const {
  auto it = Class->Index.find(std::string(name));
  if (it == Class->Index.end()) return {};
  return {it->second, Class->Props[it->second].second};
}

void TRow::SetFloatProp(const TBidProp& p, double v) {
  if (!Values.empty()) Values[p.Index] = platform::FloatToStr(v);
}

void TRow::AddLoadChild(std::unique_ptr<IBidLoadRow> child) {
  Childs.emplace_back(static_cast<TRow*>(child.release()));
}

const std::string& TRow::operator[](const std::string& name) const {
  auto it = Class->Index.find(name);
  if (it == Class->Index.end()) throw std::out_of_range(Class->Name + " has no " + name);
  return Values[it->second];
}

TTable::TTable(int32_t type, std::string name) : Type(type), Name(std::move(name)) {
  Class = RowClassOfType(type);
  switch (type) {
    case kBidTblGcsjFrame: Subs[TBidSubTable::QdmxTable] = Part(kBidTblQdXmmxb, "QDMX", QdbRec()); break;
    case kBidTblClInfoFrame:
      Subs[TBidSubTable::Clb] = Part(kBidTblRcjhzb, "CLB", RcjRec());
      Subs[TBidSubTable::Pbmxb] = Part(kBidTblRcjhzb, "PBMXB", PbMxbRec());
      break;
    case kBidTblDeepGcxxFrame: Subs[TBidSubTable::GcxxTbl] = Part(kBidTblDeepGcxx, "GCXX", DeepGcxxRec()); break;
    case kBidTblZhdjjsbFrame:
      Subs[TBidSubTable::Zhdjjsfl] = Part(0, "ZHDJJSFL", ZhdjJsflTblRec());
      Subs[TBidSubTable::Zhdjjsb] = Part(0, "ZHDJJSB", ZhdjjsbTblRec());
      break;
    case kBidTblPsqdclFrame:
      Subs[TBidSubTable::QdmxTable] = Part(kBidTblQdXmmxb, "QDMX", QdbRec());
      Subs[TBidSubTable::ClmxTable] = Part(kBidTblRcjhzb, "CLMX", RcjRec());
      break;
    default: break;
  }
}

IBidLoadTable* TTable::SubTable(TBidSubTable which) {
  auto it = Subs.find(which);
  return it == Subs.end() ? nullptr : it->second.get();
}

std::unique_ptr<IBidLoadRow> TTable::NewLoadRow() {
  if (!Class) return nullptr;
  return std::make_unique<TRow>(*Class, LeanRows.load());
}

IBidLoadRow* TTable::AppendLoadRow(std::unique_ptr<IBidLoadRow> row) {
  Rows.emplace_back(static_cast<TRow*>(row.release()));
  return Rows.back().get();
}

void TTable::SetTableAttrib(std::string_view name, std::string_view value) {
  Attribs[platform::UpperCaseAscii(name)] = std::string(value);
}

std::unique_ptr<IBidLoadRow> TTable::NewLoadXxData() {
  if (Type != kBidTblDeepGcxxFrame) return nullptr;
  return std::make_unique<TRow>(DeepXxData());
}

// The information table keeps a copy of the handed item as one of its rows.
void TTable::AddLoadXxData(IBidLoadRow& data) {
  auto& from = static_cast<TRow&>(data);
  auto row = std::make_unique<TRow>(DeepGcxxRec());
  row->Deep = from.Deep;
  if (!from.Values.empty()) {
    row->Values[0] = from["Mc1"];
    row->Values[1] = from["Value1"];
  }
  Sub(TBidSubTable::GcxxTbl).Rows.push_back(std::move(row));
}

// Frames finish the table the loader's rules name; every table numbers its rows from 1.
void TTable::FinishLoad() {
  ++FinishCount;
  auto finishRows = [](TTable& t) {
    int32_t n = 0;
    for (auto& r : t.Rows) {
      r->AttrsCleared = true;
      r->LineNum = ++n;
    }
  };
  switch (Type) {
    case kBidTblDeepGcxxFrame: finishRows(Sub(TBidSubTable::GcxxTbl)); break;
    case kBidTblGcsjFrame: finishRows(Sub(TBidSubTable::QdmxTable)); break;
    case kBidTblClInfoFrame: finishRows(Sub(TBidSubTable::Clb)); break;
    default: finishRows(*this); break;
  }
}

TBidPage::TBidPage(TDoc* doc, int32_t type, const std::string& name)
    : TDataPageBase(doc), FTable(std::make_unique<TTable>(type, name)) {
  SetTableName(name);
  Head.Name = name;
}

TObject* TBidPage::CreateInstance(TObject* owner) { return new TBidPage(ObjectAs<TDoc>(owner)); }

void TBidPage::AssignFrom(const TDataPageBase* source) {
  TDataPageBase::AssignFrom(source);
  if (const auto* from = ObjectAs<TBidPage>(source); from && from != this) {
    FTable = std::make_unique<TTable>(from->FTable->Type, from->FTable->Name);
    SetTableName(from->TableName);
  }
}

TDoc* TSjDoc::CreateNewDoc(const std::string& fileName, bool) {
  if (ThrowOnCreate) throw std::runtime_error("模板文件损坏: " + fileName);
  if (OutOfMemoryOnCreate) throw std::bad_alloc();
  std::ifstream f(fileName);
  if (!f) return nullptr;
  auto doc = std::make_unique<TDoc>();
  std::string line;
  while (std::getline(f, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    int32_t type = platform::TryStrToInt(line.substr(eq + 1)).value_or(0);
    doc->AddTable(std::make_unique<TBidPage>(doc.get(), type, line.substr(0, eq)));
  }
  ++Created;
  return doc.release();
}

TTable& TableOf(TDoc& doc, const std::string& name) {
  auto* page = dynamic_cast<TBidPage*>(doc.TableByName(name));
  if (!page) throw std::out_of_range("no table " + name + " in " + doc.Head.Name);
  return page->Table();
}

namespace {

void DumpTable(std::ostringstream& out, const TTable& t, int indent) {
  std::string pad(indent, ' ');
  out << pad << t.Name << " (" << t.Type << ") rows " << t.Rows.size();
  for (const auto& [k, v] : t.Attribs) out << " " << k << "=" << v;
  if (!t.Notes.empty()) out << " notes=" << t.Notes;
  out << "\n";
  for (const auto& r : t.Rows) {
    out << pad << "  L" << r->Deep << " " << r->Class->Name;
    for (size_t i = 0; i < r->Values.size(); ++i)
      if (!r->Values[i].empty()) out << " " << r->Class->Props[i].first << "=" << r->Values[i];
    out << "\n";
    for (const auto& c : r->Childs) {
      out << pad << "    child " << c->Class->Name;
      for (size_t i = 0; i < c->Values.size(); ++i)
        if (!c->Values[i].empty()) out << " " << c->Class->Props[i].first << "=" << c->Values[i];
      out << "\n";
    }
  }
  for (const auto& [which, sub] : t.Subs) DumpTable(out, *sub, indent + 2);
}

}  // namespace

std::string Dump(TAllDoc& set) {
  std::ostringstream out;
  for (int32_t i = 0; i < set.Count(); ++i) {
    TDoc* d = set.DocByIndex(i);
    out << "doc " << d->Head.Name << " level " << d->Level << "\n";
    for (int p = 0; p < d->PageCount(); ++p)
      if (auto* page = dynamic_cast<TBidPage*>(d->Page(p))) DumpTable(out, page->Table(), 2);
  }
  return out.str();
}

}  // namespace fake_bid
