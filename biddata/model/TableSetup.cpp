#include "biddata/model/TableSetup.h"

#include <array>

#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"
#include "doc/model/Doc.h"
#include "tables/grid/GridTable.h"
#include "tables/grid/GridView.h"
#include "platform/text/NumberText.h"

namespace {

constexpr int32_t kSetupHeadVersion = 101;
constexpr TColor kCurRowFont = 0xFFFFFF;
constexpr TColor kCurRowBack = 0x40FFA000;

constexpr std::array<const char*, 3> kAlignTexts{"居左", "居中", "居右"};
constexpr std::array<const char*, 3> kTypeTexts{"字符", "实数", "整数"};

struct TSetupColumn {
  int width;
  const char* caption;
  TDataAlign align;
};
constexpr std::array<TSetupColumn, 6> kColumns{{{8, "序号", tdaLeft},
                                                {5, "列号", tdaMid},
                                                {16, "显示名称", tdaLeft},
                                                {7, "对齐方式", tdaMid},
                                                {6, "值类型", tdaMid},
                                                {6, "小数位数", tdaMid}}};

std::string NameOf(const std::array<const char*, 3>& names, uint8_t value) {
  return value < names.size() ? names[value] : std::string();
}

int32_t IntOrZero(const std::string& text) { return platform::TryStrToInt(text).value_or(0); }

}  // namespace

// -- TTableSetupRec ------------------------------------------------------------------------------

std::string TTableSetupRec::GetValue(int32_t col) const {
  switch (col) {
    case 0: return std::to_string(row);
    case 2: return DisName;
    case 4: return std::to_string(ValType);
    case 5: return std::to_string(DecNum);
    default: return {};
  }
}

std::string TTableSetupRec::GetDspValue(int32_t col) const {
  switch (col) {
    case 0: return std::to_string(row);
    case 1: return std::to_string(LogCol);
    case 2: return DisName;
    case 3: return NameOf(kAlignTexts, Align);
    case 4: return NameOf(kTypeTexts, ValType);
    case 5: return std::to_string(DecNum);
    default: return {};
  }
}

void TTableSetupRec::SetValue(int32_t col, const std::string& text) {
  switch (col) {
    case 2: DisName = text; break;
    case 3: Align = static_cast<uint8_t>(IntOrZero(text)); break;
    case 4: ValType = static_cast<uint8_t>(IntOrZero(text)); break;
    case 5: DecNum = IntOrZero(text); break;
    default: break;
  }
}

void TTableSetupRec::SaveToStream(TStream& stream) const {
  TAdvStrRec::SaveToStream(stream);
  StreamWriteStr(stream, DisName);
  StreamWriteVariant(stream, Variant::FromByte(Align));
  StreamWriteByte(stream, ValType);
  StreamWriteInt(stream, DecNum);
}

void TTableSetupRec::LoadFromStream(TStream& stream) {
  TAdvStrRec::LoadFromStream(stream);
  std::string name;
  Variant align;
  uint8_t type = 0;
  int32_t decimals = 0;
  StreamReadStr(stream, name);
  StreamReadVariant(stream, align);
  StreamReadByte(stream, type);
  StreamReadInt(stream, decimals);
  DisName = std::move(name);
  Align = static_cast<uint8_t>(align.AsInteger());
  ValType = type;
  DecNum = decimals;
}

void TTableSetupRec::XMLEnCode(platform::XmlNode element) const {
  TAdvStrRec::XMLEnCode(element);
  if (!DisName.empty()) XmlWriteStr(element, "DisName", DisName);
  if (Align != 0) XmlWriteVariant(element, "Align", Variant::FromByte(Align));
  if (ValType != 0) XmlWriteByte(element, "ValType", ValType);
  if (DecNum != 0) XmlWriteInt(element, "DecNum", DecNum);
}

void TTableSetupRec::XMLDecode(platform::XmlNode element) {
  TAdvStrRec::XMLDecode(element);
  XmlReadStr(element, "DisName", DisName);
  Variant align;
  XmlReadVariant(element, "Align", align);
  Align = static_cast<uint8_t>(platform::TryStrToInt(align.AsString()).value_or(0));
  XmlReadByte(element, "ValType", ValType);
  XmlReadInt(element, "DecNum", DecNum);
}

void TTableSetupRec::AssignFrom(const TDataPacket* source) {
  if (const auto* from = ObjectAs<TTableSetupRec>(source); from && from != this) {
    DisName = from->DisName;
    Align = from->Align;
    ValType = from->ValType;
    DecNum = from->DecNum;
  }
  TAdvStrRec::AssignFrom(source);
}

void TTableSetupRec::Clear() {
  TAdvStrRec::Clear();
  DisName.clear();
  Align = 0;
  ValType = 0;
  DecNum = 0;
}

// -- TTableSetup ---------------------------------------------------------------------------------

TTableSetup::TTableSetup(TDoc* doc) : TAdvStrtbl(doc) {
  Filter = "表格设置数据文件[*.TABLESETUP]|*.TABLESETUP";
  DefaultExt = ".TABLESETUP";
  Head.FileID = ".TABLESETUP";
  Head.Version = kSetupHeadVersion;
  Head.Name = "表格设置";
  TableName = "TABLESETUP";
  SetTableType(kTblTableSetup);
  FRecs->SetNewRecordClass<TTableSetupRec>();
  for (const TSetupColumn& c : kColumns) AddField(c.width, c.caption, "", c.align);
  LoadColorDef();
  SetExpandCol(0);
  SetAutoRowHeight(true);
  SetAutoSplitCell(true);
  SetHasCheckBox(true);
  SetStatusSetBit(0, true);
  SetHintStyle(THintStyle::hsDefault);
  SetShowCurrentRow(true);
}

TTableSetup::~TTableSetup() = default;

TObject* TTableSetup::CreateInstance(TObject* owner) { return new TTableSetup(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TTableSetup::NewRecord() {
  auto rec = std::make_unique<TTableSetupRec>();
  rec->ShowFields = &Fields();
  return rec;
}

void TTableSetup::SetViewTitle() {
  TAdvStrtbl::SetViewTitle();
  SetFixCols(0, 0, true);
  if (IGridView* grid = ShowGrid()) {
    grid->SetDefaultRowHeight(18);
    grid->SetRowHeights(0, 20);
  }
}

bool TTableSetup::EnabledPickList(int Row, int Col) {
  if ((Col == 3 || Col == 4) && ObjectAs<TTableSetupRec>(GetRowRec(Row))) return true;
  return TAdvStrtbl::EnabledPickList(Row, Col);
}

int TTableSetup::GetPickItems(std::vector<std::string>& Items, int Row, int Col) {
  Items.clear();
  if (Col == 3) Items.assign(kAlignTexts.begin(), kAlignTexts.end());
  else if (Col == 4) Items.assign(kTypeTexts.begin(), kTypeTexts.end());
  else return TAdvStrtbl::GetPickItems(Items, Row, Col);
  return static_cast<int>(Items.size());
}

bool TTableSetup::PickedItem(const std::string& Item, int num, int Row, int Col) {
  if (Col != 3 && Col != 4) return TAdvStrtbl::PickedItem(Item, num, Row, Col);
  if (CurRec) CurRec->SetValue(Col, std::to_string(num));
  SetChanged(true);
  return true;
}

void TTableSetup::ReCalcTable() { ReSetLineNum(); }

bool TTableSetup::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  if (col >= 1 && row == CurRow() && ShowCurrentRow()) {
    font = kCurRowFont;
    back = kCurRowBack;
    return true;
  }
  font = 0;
  back = 0xFFFFFF;
  return TAdvStrtbl::GetDisplayColor(row, col, font, back);
}

TTableSetupRec* TTableSetup::AppendRow(const TTableField& column) {
  auto made = NewRecord();
  auto* rec = static_cast<TTableSetupRec*>(made.get());
  rec->rtype = dtData;
  rec->DisName = column.Displaylabel;
  rec->Align = column.Align;
  rec->ValType = column.DataType;
  rec->DecNum = column.DecNum;
  recs()->AddItem(std::move(made));
  return rec;
}

void TTableSetup::RowsDone() {
  ReSetLineNum();
  RowsChanged();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(RecCount() + 1);
}

void TTableSetup::FormDataRecs(TGridTable& table) {
  CurRec = nullptr;
  recs()->ClearItems();
  const TTableFieldList& columns = table.Fields();
  for (int i = 0; i < columns.Count(); ++i) {
    const TTableField& column = *columns.Items(i);
    TTableSetupRec* rec = AppendRow(column);
    rec->LogCol = column.ID;
    rec->CheckBox = column.Show() == dsNormal;
  }
  RowsDone();
}

void TTableSetup::AddFieldTo(const TTableField& column) {
  AppendRow(column);
  RowsDone();
}

void TTableSetup::CopyDataToTable(TGridTable& table) const {
  TTableFieldList& columns = table.Fields();
  for (int i = 0; i < columns.Count() && i < RecCount(); ++i) {
    const TTableSetupRec* rec = SetupRec(i);
    if (!rec) continue;
    TTableField& column = *columns.Items(i);
    column.Displaylabel = rec->DisName;
    column.Align = static_cast<TDataAlign>(rec->Align);
    column.DataType = rec->ValType;
    column.DecNum = static_cast<int16_t>(rec->DecNum);
    column.SetShow(rec->CheckBox ? dsNormal : dsHide);
  }
}

bool TTableSetup::SearchRecBy(const std::string& text) {
  for (int32_t i = std::max(FStartPos, 0); i < RecCount(); ++i) {
    const TTableSetupRec* rec = SetupRec(i);
    if (!rec || rec->DisName.find(text) == std::string::npos) continue;
    CurRec = RecByIndex(i);
    GotoRec(CurRec, 0, CurCol());
    FStartPos = i + 1;
    return true;
  }
  FStartPos = 0;
  return false;
}
