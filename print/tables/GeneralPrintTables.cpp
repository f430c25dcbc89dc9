#include "print/tables/GeneralPrintTables.h"

#include <charconv>
#include <cmath>

#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "doc/model/Doc.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "print/devices/PrintDevice.h"
#include "print/devices/PrintUnits.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"

namespace {

constexpr const char* kDefaultTitle = "通用表格";
constexpr const char* kTopLeft = "工程名称:%工程名称%(%子项名称%)";
constexpr const char* kTopLeftInitial = "工程名称:%工程名称%";
constexpr const char* kTopRight = "%年% 年 %月% 月 %日% 日      第 %页% 页";
constexpr const char* kBottomLeft = "编制单位:%用户名称%";
constexpr int32_t kPtbVersion = 101;
// Grid pixels to print quarters: round(width / 14 x 4).
constexpr double kGridPixelsPerChar = 14.0;

// The common set-up of both general tables.
void SetCommonTexts(TPrintTable& t, const char* id, const char* name, const char* tableName, int32_t type) {
  t.Filter = kPtbFilter;
  t.DefaultExt = kPtbExt;
  t.Head.FileID = id;
  t.SetMinVersion(kPtbVersion);
  t.Head.Name = name;
  t.TableName = tableName;
  t.SetTableType(type);
  t.title = kDefaultTitle;
  t.topb1 = kTopLeft;
  t.topb2 = kTopRight;
  t.botb1 = kBottomLeft;
  t.botb2.clear();
}

// The sum rounded half away from zero to `dec` decimals; empty for 0.
std::string TotalText(double value, int32_t dec) {
  if (value == 0) return {};
  dec = std::clamp(dec, 0, 15);
  const double scale = std::pow(10.0, dec);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, dec);
  return ec == std::errc() ? std::string(buf, end) : std::string();
}

// A number from a displayed text; 0 when it is not one.
double TextNumber(const std::string& text) {
  double v = 0;
  const char* b = text.data();
  while (b < text.data() + text.size() && *b == ' ') ++b;
  auto [p, ec] = std::from_chars(b, text.data() + text.size(), v);
  return ec == std::errc() && p == text.data() + text.size() ? v : 0;
}

}  // namespace

// -- TP_GridTable --------------------------------------------------------------------------------

TP_GridTable::TP_GridTable(TDoc* doc) : TDrawTable(doc) {
  SetCommonTexts(*this, "PGRID", "通用打印表", "PGRID", kTableType);
  Add(100, ftLeft, 1, {}, "项目");
  Add(100, ftLeft, 2, {}, "备注");
}

TP_GridTable::~TP_GridTable() = default;

TObject* TP_GridTable::CreateInstance(TObject* owner) { return new TP_GridTable(ObjectAs<TDoc>(owner)); }

int32_t TP_GridTable::GetSourceTableType() { return tbl ? tbl->TableType() : 0; }

void TP_GridTable::BuildColumnsFromGrid() {
  ClearBT(false);
  title = tbl->TableName;
  std::vector<TTableField*> columns;
  tbl->GetFields(columns, false);
  IGridView* view = tbl->ShowGrid();
  for (size_t i = 0; i < columns.size(); ++i) {
    const TTableField& c = *columns[i];
    int32_t width = c.Width;
    if (view) width = view->ColWidths(tbl->GetDisplayNum(c.ID));
    const auto quarters = static_cast<int32_t>(print_units::Round(width / kGridPixelsPerChar * 4));
    const TFieldAlign align = c.Align == tdaMid ? ftMid : c.Align == tdaRight ? ftRight : ftLeft;
    const int32_t border = i == 0 ? 1 : i + 1 == columns.size() ? 2 : 0;
    AddNum(quarters, align, border, c.ID, c.Displaylabel);
  }
}

bool TP_GridTable::Initial() {
  tbl = ObjectAs<TGridTable>(DataTable());
  if (!tbl && ParentDoc()) {
    tbl = ObjectAs<TGridTable>(ParentDoc()->TableByNameEx(FTableName));
    if (tbl) SetDataTable(tbl);
  }
  if (!tbl) return false;
  FRowCount = std::max(0, tbl->RowCount() - tbl->TitleRows() + 1);
  tbl->ReCalc();
  if (!FLoaded) {
    topb1 = kTopLeftInitial;
    topb2 = kTopRight;
    botb1 = kBottomLeft;
    botb2.clear();
    PageTypeNum = GetSourceTableType();
    if (FFunName.empty()) FFunName = "PrintDef" + FTableName;
    if (!CallMacroFunc(FFunName)) BuildColumnsFromGrid();
  }
  const bool result = TDrawTable::Initial();
  slist.clear();
  for (auto& f : Fields) {
    f->FCol = tbl->GetDisplayNum(f->FNum);
    slist.emplace_back();
  }
  if (result) {
    for (TTotalRec& t : FTotal) {
      t.col = t.sou >= 0 && static_cast<size_t>(t.sou) < Fields.size() ? Fields[static_cast<size_t>(t.sou)]->FCol : 0;
      t.val = 0;
    }
    // Totals come from the texts the grid shows.
    if (!FTotal.empty())
      for (int32_t row = 1; row <= FRowCount; ++row)
        for (TTotalRec& t : FTotal)
          if (t.tp == tttDouble && t.col >= 0)
            t.val += TextNumber(tbl->GetDisplayData(tbl->TitleRows() + row - 1, t.col));
  }
  return result;
}

int32_t TP_GridTable::GetRecCount() { return FRowCount + (FTotal.empty() ? 0 : 2); }

void TP_GridTable::FillLine(int32_t n) {
  slist.assign(Fields.size(), std::string());
  if (n <= FRowCount) {
    FCurRow = n;
    for (size_t i = 0; i < Fields.size(); ++i) {
      const TDataField& f = *Fields[i];
      if (!f.Name.empty() && f.Name[0] == '=')
        slist[i] = GetExpValue(std::string_view(f.Name).substr(1)).AsString();
      else if (tbl && f.FCol >= 0)  // a hidden or missing source column prints empty
        slist[i] = tbl->GetDisplayData(tbl->TitleRows() + n - 1, f.FCol);
    }
    return;
  }
  if (n != FRowCount + 2) return;
  for (const TTotalRec& t : FTotal) {
    if (t.sou < 0 || static_cast<size_t>(t.sou) >= slist.size()) continue;
    slist[static_cast<size_t>(t.sou)] = t.tp == tttDouble ? TotalText(t.val, t.dec) : t.txt;
  }
}

int32_t TP_GridTable::PrintLine(int32_t top, int32_t n) {
  FillLine(n);
  return DrawStrings(top, slist, true);
}

int32_t TP_GridTable::GetLineHeight(int32_t n) {
  FillLine(n);
  return LineHeightStr(slist);
}

int32_t TP_GridTable::RecLineHeight(int32_t n, TTableTotal* total) {
  FillLine(n);
  const int32_t h = LineHeightStr(slist);
  if (total && total->HaveTotal()) total->SetCurLineStrings(slist);
  return h;
}

bool TP_GridTable::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  const bool add = name == "ADDTOTAL", text = name == "TOTALTEXT";
  if ((add || text) && params.size() == 2) {
    const int32_t index = params[0].AsInteger();
    if (index < 0 || index >= static_cast<int32_t>(Fields.size())) return false;
    TTotalRec t;
    t.tp = add ? tttDouble : tttText;
    t.sou = index;
    if (add)
      t.dec = params[1].AsInteger();
    else
      t.txt = params[1].AsString();
    FTotal.push_back(std::move(t));
    value = Variant(int32_t{1});
    return true;
  }
  if (name == "CLEARTOTAL" && params.empty()) {
    FTotal.clear();
    value = Variant(true);
    return true;
  }
  return TDrawTable::ExpGetFunc(name, params, value);
}

bool TP_GridTable::ExpGetValue(const std::string& name, Variant& value) {
  if (name == "ROW") {
    value = Variant(FCurRow);
    return true;
  }
  if (name.size() > 3 && name.compare(0, 3, "COL") == 0) {
    int32_t n = 0;
    const char* b = name.data() + 3;
    auto [p, ec] = std::from_chars(b, name.data() + name.size(), n);
    if (ec != std::errc() || p != name.data() + name.size()) {
      value = Variant(int32_t{-1});
      return true;
    }
    const int32_t col = tbl ? tbl->GetDisplayNum(n) : -1;
    value = Variant(col >= 0 ? tbl->GetDisplayData(tbl->TitleRows() + FCurRow - 1, col) : std::string());
    return true;
  }
  return TDrawTable::ExpGetValue(name, value);
}

void TP_GridTable::SaveToStream(TStream& s) const {
  TDrawTable::SaveToStream(s);
  StreamWriteStr(s, FTableName);
  StreamWriteStr(s, FFunName);
}

void TP_GridTable::LoadFromStream(TStream& s) {
  TDrawTable::LoadFromStream(s);
  std::string table, fun;
  StreamReadStr(s, table);
  StreamReadStr(s, fun);
  FTableName = std::move(table);
  FFunName = std::move(fun);
  FLoaded = true;
}

void TP_GridTable::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = ObjectAs<TP_GridTable>(source); from && from != this) {
    FTableName = from->FTableName;
    FFunName = from->FFunName;
  }
  TDrawTable::AssignFrom(source);
}

void TP_GridTable::LoadFromFile(const std::string& fileName) {
  std::optional<std::string> bytes = platform::ReadWholeFile(fileName);
  if (!bytes) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  TMemoryStream s;
  s.WriteBuffer(bytes->data(), bytes->size());
  s.SetPosition(0);
  TP_GridTable fresh(ParentDoc());
  {
    TPacketSwitchGuard guard;
    fresh.LoadFromStream(s);
  }
  AssignFrom(&fresh);
  FLoaded = true;
}

void TP_GridTable::SaveToFile(const std::string& fileName) const {
  TMemoryStream s;
  {
    TPacketSwitchGuard guard;
    SaveToStream(s);
  }
  if (!platform::WriteFileAtomic(fileName, s.View())) throw EWriteError("Cannot create file \"" + fileName + "\"");
}

// -- TP_Normal -----------------------------------------------------------------------------------

TP_Normal::TP_Normal(TDoc* doc) : TDrawTable(doc) {
  SetCommonTexts(*this, "PGEN", "通用页式打印表", "PGEN", kTableType);
  DrawType = dtDesign;
  FPageType = true;
}

TP_Normal::~TP_Normal() = default;

TObject* TP_Normal::CreateInstance(TObject* owner) { return new TP_Normal(ObjectAs<TDoc>(owner)); }

void TP_Normal::DoNewPage() {
  TCellList page;
  CopyCells(page, Cells);
  FPages.push_back(std::move(page));
}

bool TP_Normal::RunPageMacro() {
  if (!CallMacroFunc(FFunName)) return false;
  DoNewPage();
  return true;
}

// The page macro measures on the device the table is bound to (a preview's or a run's), when
// it is bound to one.
bool TP_Normal::Initial() {
  if (IPrintDevice* device = GetDevice()) SetCanvas(device, device->GetPageHeight(), device->GetPageWidth());
  FPages.clear();
  if (FFunName.empty()) return true;
  return RunPageMacro();
}

int32_t TP_Normal::ScanTable() {
  FPages.clear();
  if (!FFunName.empty()) RunPageMacro();
  return TDrawTable::ScanTable();
}

int32_t TP_Normal::GetRecCount() { return static_cast<int32_t>(FPages.size()); }
int32_t TP_Normal::GetLineHeight(int32_t) { return FPageHeight; }
int32_t TP_Normal::PrintLine(int32_t top, int32_t) { return top; }

bool TP_Normal::ReLoadTable(int32_t page, int32_t subPage) {
  TDrawTable::ReLoadTable(page, subPage);
  CurPage = page;
  CurSubPage = subPage;
  if (page >= 1 && static_cast<size_t>(page) <= FPages.size()) CopyCells(Cells, FPages[static_cast<size_t>(page - 1)]);
  return true;
}

bool TP_Normal::AfterEditCell() {
  if (CurPage < 0 || CurSubPage < 0) return false;
  if (CurPage >= 1 && static_cast<size_t>(CurPage) <= FPages.size())
    CopyCells(FPages[static_cast<size_t>(CurPage - 1)], Cells);
  return true;
}

void TP_Normal::SaveToStream(TStream& s) const {
  TDrawTable::SaveToStream(s);
  StreamWriteStr(s, FFunName);
}

void TP_Normal::LoadFromStream(TStream& s) {
  TDrawTable::LoadFromStream(s);
  std::string fun;
  StreamReadStr(s, fun);
  FFunName = std::move(fun);
}

void TP_Normal::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = ObjectAs<TP_Normal>(source); from && from != this) FFunName = from->FFunName;
  TDrawTable::AssignFrom(source);
}
