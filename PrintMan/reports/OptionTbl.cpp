#include "PrintMan/reports/OptionTbl.h"

#include "PrintMan/reports/SampleScriptNames.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "doc/app/ClipperBoard.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/objects/Variant.h"
#include "platform/text/AsciiCase.h"
#include "tables/grid/CellDisplay.h"
#include "tables/grid/GridPick.h"
#include "tables/grid/GridView.h"

namespace printman {

namespace {

// Column widths in characters and alignments, in field order.
struct TOptionColumnDef {
  int Width;
  TDataAlign Align;
};
constexpr TOptionColumnDef kOptionColumns[] = {{6, tdaMid},  {6, tdaLeft},  {14, tdaLeft}, {20, tdaLeft},
                                               {14, tdaMid}, {14, tdaMid}, {8, tdaMid},   {10, tdaLeft}};
static_assert(std::size(kOptionColumns) == std::size(kOptionColumnCaptions));

// The columns shown in design mode only.
constexpr int kDesignOnlyColumns[] = {ocVarName, ocDescription, ocDefault, ocType, ocPickItems};

bool RegistryDesignMode() { return RegSysIni().ReadBoolean("System", "DesignMode", false); }

bool IsValueColumn(int col) { return col == ocValue || col == ocDefault; }

}  // namespace

TOptionTbl::TOptionTbl(TDoc* doc) : TAdvStrTblN(doc) {
  SetTableType(kTableType);
  Head.FileID = "TblOpt";
  Head.Version = 101;
  Head.Name = "报表选项设置表";
  TableName = "TblOpt";
  DefaultExt = kOptionTblExt;
  Filter = kOptionTblFilter;
  InnerRecs()->SetNewRecordClass<TOptionTblRec>();
  for (size_t i = 0; i < std::size(kOptionColumns); ++i)
    AddField(kOptionColumns[i].Width, std::string(kOptionColumnCaptions[i]), {}, kOptionColumns[i].Align);
  // Caption first, then the value, then the default (every column still shown here).
  MoveField(ocCaption, 0);
  MoveField(ocValue, 2);
  MoveField(ocDefault, 4);
  SetExpandCol(ocCaption);
  SetHasCheckBox(false);
  SetHintStyle(THintStyle::hsDefault);
  SetUseTreeTheme(true);
  SetAutoSplitCell(true);
  SetAutoRowHeight(true);
  SetIdCurFixedCell(false);
  SetStatusSetBit(0, true);  // "隐藏工具条"
  FDesignMode = RegistryDesignMode();
  ApplyDesignColumns();
}

TOptionTbl::~TOptionTbl() = default;

TObject* TOptionTbl::CreateInstance(TObject* owner) { return new TOptionTbl(ObjectAs<TDoc>(owner)); }

std::unique_ptr<TStrRec> TOptionTbl::NewRecord() { return std::make_unique<TOptionTblRec>(); }

void TOptionTbl::ApplyDesignColumns() {
  HideOrgField(ocNumber);
  for (int col : kDesignOnlyColumns) FDesignMode ? ShowOrgField(col) : HideOrgField(col);
}

void TOptionTbl::SetDesignMode(bool value) {
  FDesignMode = value;
  ApplyDesignColumns();
  if (ShowGrid()) {
    SetViewTitle();
    FormView();
  }
}

void TOptionTbl::SetOptionChanged(bool value) {
  FOptionChanged = value;
  if (FOwnerHandle) FOwnerHandle->ReportOptionsChanged(value);
}

TOptionTblRec* TOptionTbl::OptionRec(int row) { return ObjectAs<TOptionTblRec>(GetRowRec(row)); }

bool TOptionTbl::LoadData(const TDataList& list) {
  TDataList& rows = *recs();
  rows.Clear();
  for (int i = 0; i < list.Count(); ++i) {
    auto* source = ObjectAs<TOptionTblRec>(list.GetItem(i));
    if (!source) continue;
    auto copy = std::make_unique<TOptionTblRec>();
    copy->AssignFrom(source);
    rows.Add(std::move(copy));
  }
  ReSetLineNum();
  FormView();
  SetOptionChanged(false);
  return true;
}

std::unique_ptr<TAttribItems> TOptionTbl::OptionList() const {
  auto list = std::make_unique<TAttribItems>();
  const TDataList& rows = *recs();
  for (int i = 0; i < rows.Count(); ++i) {
    auto* rec = ObjectAs<TOptionTblRec>(rows.GetItem(i));
    if (!rec) continue;
    auto copy = std::make_unique<TOptionTblRec>();
    copy->AssignFrom(rec);
    list->Add(std::move(copy));
  }
  return list;
}

bool TOptionTbl::SaveDataToReportFile() {
  std::unique_ptr<TAttribItems> copy = OptionList();
  if (FOwnerHandle) FOwnerHandle->StoreReportOptions(*copy);
  return true;
}

void TOptionTbl::LoadReportOption() {
  if (const TReportOptionPicker& pick = Bindings().Get<BReportOptionPicker>())
    if (std::unique_ptr<TAttribItems> options = pick()) LoadData(*options);
  SetOptionChanged(true);
}

void TOptionTbl::SetDefault() {
  bool changed = false;
  TDataList& rows = *recs();
  for (int i = 0; i < rows.Count(); ++i) {
    auto* rec = ObjectAs<TOptionTblRec>(rows.GetItem(i));
    if (rec && rec->Values != rec->DefaultValue) {
      rec->Values = rec->DefaultValue;
      changed = true;
    }
  }
  if (changed) SetOptionChanged(true);
  FormView();
}

void TOptionTbl::SynFieldWidth() {
  IGridView* grid = ShowGrid();
  if (FDesignMode || !grid) return;
  const int captionCol = GetDisplayNum(ocCaption), valueCol = GetDisplayNum(ocValue);
  if (captionCol < 0 || valueCol < 0) return;
  // The client width already leaves out a vertical scroll bar.
  const int width = grid->ClientWidth() - grid->ColWidths(captionCol) - 2;
  if (width <= 0) return;
  grid->SetColWidths(valueCol, width);
  if (TTableField* field = GetFieldByID(ocValue)) field->Width = width;
}

// -- Editing ------------------------------------------------------------------------------------

bool TOptionTbl::UpdataCell(int row, int col, const std::string& text) {
  TOptionTblRec* rec = OptionRec(row);
  if (!rec || rec->GetValue(FieldCol(col)) == text) return false;
  const bool done = TAdvStrTblN::UpdataCell(row, col, text);
  SetChanged(true);
  SetOptionChanged(true);
  return done;
}

bool TOptionTbl::EnableEdit(int row, int col) {
  TOptionTblRec* rec = OptionRec(row);
  if (!rec) return false;
  const int field = FieldCol(col);
  if (rec->rtype == dtTotal && !FDesignMode) return false;
  if (rec->rtype == dtData && rec->AType == otBoolean && IsValueColumn(field)) return false;
  if (FDesignMode) return (field >= ocVarName && field <= ocDefault) || field == ocPickItems;
  return field == ocValue && rec->PickItems.empty();
}

bool TOptionTbl::EnabledPickList(int Row, int Col) {
  TOptionTblRec* rec = OptionRec(Row);
  const int field = FieldCol(Col);
  if (!rec || rec->rtype != dtData || (!IsValueColumn(field) && field != ocType))
    return TAdvStrTblN::EnabledPickList(Row, Col);
  if (field == ocType) return true;
  return rec->AType != otBoolean && !rec->PickItems.empty();
}

int TOptionTbl::GetPickItems(std::vector<std::string>& Items, int Row, int Col) {
  TOptionTblRec* rec = OptionRec(Row);
  const int field = FieldCol(Col);
  if (!rec || rec->rtype != dtData || (!IsValueColumn(field) && field != ocType))
    return TAdvStrTblN::GetPickItems(Items, Row, Col);
  Items.clear();
  if (field == ocType)
    for (int32_t type = otBoolean; type <= otDouble; ++type) Items.emplace_back(OptionTypeName(type));
  else if (rec->AType != otBoolean)
    Items = rec->PickItems;
  return static_cast<int>(Items.size());
}

// `Col` is the field column here (the grid table hands picks over by column ID).
bool TOptionTbl::PickedItem(const std::string& Item, int num, int Row, int Col) {
  TOptionTblRec* rec = OptionRec(Row);
  if (!rec || (!IsValueColumn(Col) && Col != ocType)) return TAdvStrTblN::PickedItem(Item, num, Row, Col);
  if (Col == ocType) {
    rec->AType = otBoolean;
    for (int32_t type = otString; type <= otDouble; ++type)
      if (platform::SameTextAscii(Item, OptionTypeName(type))) rec->AType = type;
  } else {
    rec->SetValue(Col, Item);
  }
  SetChanged(true);
  SetOptionChanged(true);
  FormView();
  return true;
}

std::unique_ptr<IGridPickList> TOptionTbl::DoCreatePickWindow(IGridView& grid) {
  std::unique_ptr<IGridPickList> list = grid.CreatePickList();
  if (!list) return nullptr;
  list->SetFont("微软雅黑", 9);
  list->SetItemHeight(18);
  return list;
}

void TOptionTbl::MouseClick(int row, int col, TShiftState Shift) {
  TAdvStrTblN::MouseClick(row, col, Shift);
  TOptionTblRec* rec = OptionRec(row);
  const int field = FieldCol(col);
  if (!rec || rec->rtype != dtData || rec->AType != otBoolean || !IsValueColumn(field)) return;
  std::string& text = field == ocValue ? rec->Values : rec->DefaultValue;
  text = text == "TRUE" ? "FALSE" : "TRUE";
  SetChanged(true);
  SetOptionChanged(true);
  if (ShowGrid()) ShowGrid()->InvalidateCell(col, row);
}

void TOptionTbl::OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) {
  TOptionTblRec* rec = Row >= TitleRows() ? OptionRec(Row) : nullptr;
  const int field = FieldCol(Col);
  if (!rec || rec->rtype != dtData || rec->AType != otBoolean || !IsValueColumn(field)) {
    TAdvStrTblN::OnDrawCell(Canvas, Col, Row, Rect, State);
    return;
  }
  TColor font = clBlack, back = clWhite;
  GetDisplayColor(Row, Col, font, back);
  Canvas.Brush().Color = back;
  Canvas.FillRect(Rect);
  // A check box only: a ticked one for "TRUE", an empty one otherwise.
  DrawCheckBox(Canvas, Rect, rec->GetDspValue(field) == "TRUE" ? "TRUE" : "F");
}

bool TOptionTbl::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  TOptionTblRec* rec = OptionRec(row);
  if (!rec) return TAdvStrTblN::GetDisplayColor(row, col, font, back);
  if (ShowCurrentRow() && row == CurRow()) {
    font = clWhite;
    back = kOptionCurrentBack;
    return true;
  }
  font = clBlack;
  back = clWhite;
  const int field = FieldCol(col);
  if (!FDesignMode && (field == ocCaption || rec->rtype == dtTotal)) back = kOptionGreyColor;
  if (field == ocValue && rec->Values != rec->DefaultValue) back = kOptionChangedColor;
  return true;
}

std::string TOptionTbl::OnGetHintsStr(int Row, int Col) {
  TOptionTblRec* rec = OptionRec(Row);
  if (!rec) return TAdvStrTblN::OnGetHintsStr(Row, Col);
  if (!rec->Description.empty()) return rec->Caption + "：" + rec->Description;
  return FieldCol(Col) == ocCaption ? rec->Caption : std::string();
}

// -- Menu ---------------------------------------------------------------------------------------

std::unique_ptr<TTablePopupMenu> TOptionTbl::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  const struct {
    int32_t Tag;
    const char* Caption;
    bool Visible;
  } items[] = {{omInsert, "插入", true},           {omDelete, "删除", true},
               {omAppend, "添加", true},           {omAppendSub, "添加子项", true},
               {omHidden, "", false},              {omSep1, "-", true},
               {omSaveAndPreview, "保存并预览", true}, {omSetDefault, "恢复缺省值", true},
               {omLoadOther, "调入其他报表选项", true}, {omSep2, "-", true},
               {omDesignMode, "设计模式", true},     {omSep3, "-", true},
               {omCut, "剪切(&T)", true},          {omCopy, "复制(&C)", true},
               {omPaste, "粘贴(&P)", true}};
  for (const auto& item : items) AddMenuItem(menu.get(), item.Tag, item.Caption, item.Visible);
  return menu;
}

void TOptionTbl::MenuPopup(TTablePopupMenu* sender) {
  if (!sender) return;
  if (!RegistryDesignMode()) {
    sender->Items.ForEach([](TTableMenuItem& item) { item.Visible = false; });
    return;
  }
  const bool hasRow = CurRec != nullptr;
  const bool selected = HaveSelected();
  const bool canPaste = ClipperBoard().GetObjCount(uint16_t{0}) > 0;
  sender->Items.ForEach([&](TTableMenuItem& item) {
    item.Visible = item.Tag != omHidden;
    switch (item.Tag) {
      case omInsert:
      case omAppendSub: item.Enabled = hasRow; break;
      case omDelete: item.Enabled = hasRow && BtnEnabled(4); break;
      case omDesignMode: item.Checked = FDesignMode; break;
      case omCut:
      case omCopy: item.Enabled = selected; break;
      case omPaste: item.Enabled = canPaste; break;
      default: break;
    }
  });
}

void TOptionTbl::PopMenuClick(TTableMenuItem* sender) {
  if (!sender) return;
  SetChanged(true);
  switch (sender->Tag) {
    case omInsert:
      if (Insert()) FormView();
      break;
    case omDelete:
      if (Delete()) FormView();
      break;
    case omAppend:
      if (AppendLine()) FormView();
      break;
    case omAppendSub:
      if (CurRec && AppendSubRec(CurRec) >= 0) FormView();
      break;
    case omSaveAndPreview: SaveDataToReportFile(); break;
    case omSetDefault: SetDefault(); break;
    case omLoadOther: LoadReportOption(); break;
    case omDesignMode: SetDesignMode(!FDesignMode); break;
    case omCut: CutClick(); break;
    case omCopy: CopyClick(); break;
    case omPaste: PasteClick(); break;
    default: break;
  }
}

// -- View ---------------------------------------------------------------------------------------

void TOptionTbl::SetViewTitle() {
  TAdvStrTblN::SetViewTitle();
  IGridView* grid = ShowGrid();
  if (!grid) return;
  grid->SetFixedCols(0);
  grid->SetDefaultRowHeight(19);
  grid->SetRowHeights(0, 18);
  TGridOptions options = grid->Options();
  const TGridOptions lines = goFixedVertLine | goVertLine | goHorzLine;
  options = FDesignMode ? TGridOptions(options | lines) : TGridOptions(options & ~lines);
  grid->SetOptions(options);
}

void TOptionTbl::FormView() {
  TAdvStrTblN::FormView();
  if (IGridView* grid = ShowGrid()) {
    const int count = recs()->Count();
    grid->SetRowCount(TitleRows() + (count > 0 ? count : 1));
  }
}

// -- Script and messages ------------------------------------------------------------------------

bool TOptionTbl::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  return SampleScriptFunc(name, params, value) || TAdvStrTblN::ExpGetFunc(name, params, value);
}

bool TOptionTbl::ExpGetValue(const std::string& name, Variant& value) {
  return SampleScriptValue(name, value) || TAdvStrTblN::ExpGetValue(name, value);
}

int32_t TOptionTbl::DispatchMsg(TDataPageBase* sender, TDocMessage& message) {
  if (message.msg == DM_WHOAMI) {
    message.obj = this;
    return 0;
  }
  return TAdvStrTblN::DispatchMsg(sender, message);
}

void TOptionTbl::ReCalcTable() { ReSetLineNum(); }

void RegisterOptionTbl(TObjManager& registry) { registry.RegisterObj<TOptionTbl>(TOptionTbl::kTableType); }

}  // namespace printman
