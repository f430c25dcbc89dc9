#include "shell/ResourceListTables.h"

#include <algorithm>
#include <array>

#include "base/core/records/XmlValues.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/NumberText.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "tables/grid/GridView.h"

namespace {

constexpr int32_t kListHeadVersion = 101;
constexpr TColor kCurRowFont = 0xFFFFFF;
constexpr TColor kCurRowBack = 0x40FFA000;
constexpr TColor kEvenRowBack = 0xFFFDFA;

struct TListColumn {
  int width;
  const char* caption;
  TDataAlign align;
  bool hidden;
};
constexpr std::array<TListColumn, 5> kTemplateColumns{{{8, "序号", tdaLeft, false},
                                                       {47, "模板名称", tdaLeft, false},
                                                       {7, "创建人", tdaLeft, true},
                                                       {10, "最后修改人", tdaLeft, true},
                                                       {10, "最后修改时间", tdaLeft, true}}};
constexpr std::array<TListColumn, 6> kTableColumns{{{6, "序号", tdaMid, false},
                                                    {35, "表格名称", tdaLeft, false},
                                                    {8, "创建人", tdaLeft, false},
                                                    {7, "创建时间", tdaLeft, true},
                                                    {7, "修改人", tdaLeft, true},
                                                    {10, "修改时间", tdaLeft, true}}};

template <size_t N>
void SetUpList(TAdvStrtbl& table, const std::array<TListColumn, N>& columns) {
  table.Head.Version = kListHeadVersion;
  for (const TListColumn& c : columns) {
    table.AddField(c.width, c.caption, "", c.align);
    if (c.hidden) table.Fields().Items(table.Fields().Count() - 1)->SetShow(dsHide);
  }
  table.LoadColorDef();
  table.SetExpandCol(0);
  table.SetHasCheckBox(false);
  table.SetStatusSetBit(0, true);
  table.SetHintStyle(THintStyle::hsDefault);
  table.SetShowCurrentRow(true);
}

// The current row from column 1 white on the current-row colour; other record rows at even
// grid rows black on the light stripe; everything else the grid's own.
bool ListRowColor(TAdvStrtbl& table, int row, int col, TColor& font, TColor& back) {
  if (!table.GetRowRec(row)) return false;
  if (col >= 1 && table.ShowCurrentRow() && row == table.CurRow()) {
    font = kCurRowFont;
    back = kCurRowBack;
    return true;
  }
  if (row % 2 != 0) return false;
  font = 0;
  back = kEvenRowBack;
  return true;
}

void HideAllItems(TTablePopupMenu* menu) {
  if (menu) menu->Items.ForEach([](TTableMenuItem& item) { item.Visible = false; });
}

void SendToViews(const TAdvStrtbl& table, int32_t msg, int row) { table.SendMessageToForm(msg, row, 0); }

}  // namespace

// -- TTemplateManagerTblRec ------------------------------------------------------------------

void TTemplateManagerTblRec::XMLEnCode(platform::XmlNode element) const {
  TFieldRecord::XMLEnCode(element);
  XmlWriteStr(element, "GCMCLst", FGcMcList);
  XmlWriteStr(element, "DjJsbName", FDjJsbName);
}

void TTemplateManagerTblRec::XMLDecode(platform::XmlNode element) {
  TFieldRecord::XMLDecode(element);
  XmlReadStr(element, "GCMCLst", FGcMcList);
  XmlReadStr(element, "DjJsbName", FDjJsbName);
}

void TTemplateManagerTblRec::AssignFrom(const TDataPacket* source) {
  if (const auto* from = ObjectAs<TTemplateManagerTblRec>(source); from && from != this) {
    FGcMcList = from->FGcMcList;
    FDjJsbName = from->FDjJsbName;
  }
  TFieldRecord::AssignFrom(source);
}

void TTemplateManagerTblRec::Clear() {
  TFieldRecord::Clear();
  FGcMcList.clear();
  FDjJsbName.clear();
}

std::string TTemplateManagerTblRec::GetValue(int32_t col) const {
  switch (col) {
    case 0: return std::to_string(row);
    case 1: return FName;
    case 2: return FCreateName;
    case 3: return FLastModName;
    case 4: return FLastModDate;
    case 5: return std::to_string(FOwerType);
    case 6: return std::to_string(FTemplateType);
    case 7: return FDjJsbName;
    default: return {};
  }
}

// -- TTemplateManagerTbl ---------------------------------------------------------------------

TTemplateManagerTbl::TTemplateManagerTbl(TDoc* doc) : TAdvStrtbl(doc) {
  Filter = "模板管理数据文件[*.TEMPLATEMANAGERTBL]|*.TEMPLATEMANAGERTBL";
  DefaultExt = ".TEMPLATEMANAGERTBL";
  Head.FileID = ".TEMPLATEMANAGERTBL";
  Head.Name = "模板管理";
  TableName = "TEMPLATEMANAGERTBL";
  SetTableType(kTblTemplateManager);
  FRecs->SetNewRecordClass<TTemplateManagerTblRec>();
  SetUpList(*this, kTemplateColumns);
  FLister.DispMbDir = ReadDispMbDir(SysDir().MbDef());
  DispDirTree = RegSysIni().ReadString("SYSTEM", "DispMbDirTree", "0") == "1";
}

TTemplateManagerTbl::~TTemplateManagerTbl() = default;

TObject* TTemplateManagerTbl::CreateInstance(TObject* owner) {
  return new TTemplateManagerTbl(ObjectAs<TDoc>(owner));
}

std::unique_ptr<TStrRec> TTemplateManagerTbl::NewRecord() {
  auto rec = std::make_unique<TTemplateManagerTblRec>();
  rec->ShowFields = &Fields();
  return rec;
}

void TTemplateManagerTbl::SetViewTitle() {
  TAdvStrtbl::SetViewTitle();
  SetFixCols(0, 0, true);
  if (IGridView* grid = ShowGrid()) grid->SetDefaultRowHeight(20);
  SynFieldWidth();
}

void TTemplateManagerTbl::FormView() {
  TAdvStrtbl::FormView();
  SynFieldWidth();
}

void TTemplateManagerTbl::SynFieldWidth() {
  IGridView* grid = ShowGrid();
  if (!grid) return;
  // The client width leaves out a shown vertical scroll bar.
  int others = 0;
  for (int c = 0; c < grid->ColCount(); ++c)
    if (c != 1) others += grid->ColWidths(c);
  grid->SetColWidths(1, std::max(grid->ClientWidth() - 1 - others, 0));
}

bool TTemplateManagerTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  return ListRowColor(*this, row, col, font, back) || TAdvStrtbl::GetDisplayColor(row, col, font, back);
}

bool TTemplateManagerTbl::SetCurPos(int row, int col) {
  const bool moved = TAdvStrtbl::SetCurPos(row, col);
  if (!FNoSendWMessage) SendToViews(*this, WM_TPLTMGRRECCHANGED, CurRow());
  return moved;
}

void TTemplateManagerTbl::OnEnter() {
  FNoSendWMessage = true;
  TAdvStrtbl::OnEnter();
}

void TTemplateManagerTbl::OnExit() {
  FNoSendWMessage = false;
  TAdvStrtbl::OnExit();
}

void TTemplateManagerTbl::GridEnter() {
  FNoSendWMessage = false;
  TAdvStrtbl::GridEnter();
}

void TTemplateManagerTbl::GridExit() {
  FNoSendWMessage = true;
  TAdvStrtbl::GridExit();
}

void TTemplateManagerTbl::MouseClick(int row, int col, TShiftState Shift) {
  TAdvStrtbl::MouseClick(row, col, Shift);
  if (GetRowRec(row)) SendToViews(*this, WM_TPLTMGRRECCHANGED, row);
}

bool TTemplateManagerTbl::DoubleClick(int row, int col) {
  const bool done = TAdvStrtbl::DoubleClick(row, col);
  if (const TStrRec* rec = GetRowRec(row); rec && rec->rtype == dtData)
    SendToViews(*this, WM_MODULESELECTED, row);
  return done;
}

bool TTemplateManagerTbl::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if (params.empty() && platform::SameTextAscii(name, "YOUFUNC1")) {
    value = Variant(int32_t{0});
    return true;
  }
  if (params.empty() && platform::SameTextAscii(name, "YOUFUNC2")) {
    value = Variant("ans");
    return true;
  }
  return TAdvStrtbl::ExpGetFunc(name, params, value);
}

bool TTemplateManagerTbl::ExpGetValue(const std::string& name, Variant& value) {
  if (platform::SameTextAscii(name, "V1")) {
    value = Variant(int32_t{1});
    return true;
  }
  if (platform::SameTextAscii(name, "V2")) {
    value = Variant(int32_t{2});
    return true;
  }
  return TAdvStrtbl::ExpGetValue(name, value);
}

int32_t TTemplateManagerTbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TAdvStrtbl::DispatchMsg(sender, message);
}

void TTemplateManagerTbl::MenuPopup(TTablePopupMenu* sender) {
  TAdvStrtbl::MenuPopup(sender);
  HideAllItems(sender);
}

void TTemplateManagerTbl::FormDataListByMbType(const std::string& ext, int32_t, bool, int32_t, const std::string&,
                                               int32_t owner) {
  CurRec = nullptr;
  recs()->ClearItems();
  for (TTemplateRow& found : FLister.FormDataList(ext, owner, DispDirTree)) {
    auto made = NewRecord();
    auto* rec = static_cast<TTemplateManagerTblRec*>(made.get());
    rec->deep = found.Level;
    rec->rtype = found.IsFolder ? dtSpace : dtData;
    rec->FName = std::move(found.Name);
    rec->FNameExt = std::move(found.NameExt);
    rec->FLastModDate = std::move(found.LastModDate);
    rec->FDetail = std::move(found.Detail);
    rec->FGcMcList = std::move(found.GcMcList);
    recs()->AddItem(std::move(made));
  }
  ReSetLineNum();
  RowsChanged();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(RecCount() == 0 ? 5 : RecCount() + 1);
}

TTemplateManagerTblRec* TTemplateManagerTbl::FindRecByName(const std::string& name, bool dataOnly) const {
  for (int32_t i = 0; i < RecCount(); ++i) {
    TTemplateManagerTblRec* rec = Row(i);
    if (rec && (!dataOnly || rec->rtype == dtData) && platform::SameTextAscii(rec->FName, name)) return rec;
  }
  return nullptr;
}

// -- TUTableNetMgrTblRec ---------------------------------------------------------------------

std::string TUTableNetMgrTblRec::GetValue(int32_t col) const {
  switch (col) {
    case 0: return std::to_string(row);
    case 1: return FTableName;
    case 2: return FCreater;
    case 3: return FCreateTime;
    case 4: return FModifyer;
    case 5: return FModifyTime;
    default: return {};
  }
}

void TUTableNetMgrTblRec::SetValue(int32_t col, const std::string& text) {
  switch (col) {
    case 1: FTableName = text; break;
    case 2: FCreater = text; break;
    case 3: FCreateTime = text; break;
    case 4: FModifyer = text; break;
    case 5: FModifyTime = text; break;
    case 6: FOwnerType = platform::TryStrToInt(text).value_or(0); break;
    default: break;
  }
}

// -- TUTableNetMgrTbl ------------------------------------------------------------------------

TUTableNetMgrTbl::TUTableNetMgrTbl(TDoc* doc) : TAdvStrtbl(doc) {
  Filter = "网络表格管理数据文件[*.TableNetMgrTbl]|*.TableNetMgrTbl";
  DefaultExt = ".TableNetMgrTbl";
  Head.FileID = ".TableNetMgrTbl";
  Head.Name = "网络表格管理";
  TableName = "TableNetMgrTbl";
  SetTableType(kTblTableNetMgr);
  FRecs->SetNewRecordClass<TUTableNetMgrTblRec>();
  SetUpList(*this, kTableColumns);
}

TUTableNetMgrTbl::~TUTableNetMgrTbl() = default;

TObject* TUTableNetMgrTbl::CreateInstance(TObject* owner) { return new TUTableNetMgrTbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TUTableNetMgrTbl::NewRecord() {
  auto rec = std::make_unique<TUTableNetMgrTblRec>();
  rec->ShowFields = &Fields();
  return rec;
}

bool TUTableNetMgrTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  return ListRowColor(*this, row, col, font, back) || TAdvStrtbl::GetDisplayColor(row, col, font, back);
}

bool TUTableNetMgrTbl::SetCurPos(int row, int col) {
  const bool moved = TAdvStrtbl::SetCurPos(row, col);
  if (!FListing) SendToViews(*this, WM_UTBLMGRRECCHANGED, CurRow());
  return moved;
}

void TUTableNetMgrTbl::MenuPopup(TTablePopupMenu* sender) {
  TAdvStrtbl::MenuPopup(sender);
  HideAllItems(sender);
}

void TUTableNetMgrTbl::FormDataList(int32_t owner, const std::string& ext) {
  FListing = true;
  CurRec = nullptr;
  recs()->ClearItems();
  for (TTableResRow& found : ListSavedTables(owner, ext)) {
    auto made = NewRecord();
    auto* rec = static_cast<TUTableNetMgrTblRec*>(made.get());
    rec->rtype = dtData;
    rec->FTableName = std::move(found.TableName);
    rec->FTableNameExt = std::move(found.TableNameExt);
    rec->FModifyTime = std::move(found.ModifyTime);
    recs()->AddItem(std::move(made));
  }
  ReSetLineNum();
  RowsChanged();
  if (IGridView* grid = ShowGrid()) grid->SetRowCount(RecCount() + 2);
  FListing = false;
}

TUTableNetMgrTblRec* TUTableNetMgrTbl::FindByName(const std::string& name) const {
  for (int32_t i = 0; i < RecCount(); ++i)
    if (TUTableNetMgrTblRec* rec = Row(i); rec && platform::SameTextAscii(rec->FTableName, name)) return rec;
  return nullptr;
}

void RegisterResourceListTables(TObjManager& registry) {
  registry.RegisterObj<TTemplateManagerTbl>(kTblTemplateManager);
  registry.RegisterObj<TUTableNetMgrTbl>(kTblTableNetMgr);
}
