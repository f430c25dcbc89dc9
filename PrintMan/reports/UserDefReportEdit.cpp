#include "PrintMan/reports/UserDefReportEdit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "PrintMan/reports/CellFormat.h"
#include "PrintMan/reports/ReportTransEngine.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "print/devices/PrintEnvStores.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/NumberText.h"
#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "macro/lang/Macro.h"
#include "macro/funcs/XmlNodeObject.h"
#include "print/devices/PageRecords.h"
#include "print/tables/PrnTable.h"

namespace printman {
namespace {

struct TMenuEntry {
  int32_t Tag;
  const char* Caption;
  int32_t Image;
};

// ORDER: the menu's order; the template's own items close it.
constexpr TMenuEntry kMenu[] = {
    {umRowCount, "修改表格行数", -1}, {umColCount, "修改表格列数", -1},  {umSep1, "-", -1},
    {umInsertRow, "插入行", 37},      {umDeleteRow, "删除行", 38},        {umInsertCol, "插入列", 39},
    {umDeleteCol, "删除列", 40},      {umSep2, "-", -1},                  {umColWidth, "列宽...", -1},
    {umSpreadCols, "均布选择列...", -1}, {umFitCols, "自适应列宽", 34},   {umRowHeight, "行高...", -1},
    {umAutoRowHeight, "自动行高", -1}, {umSep3, "-", -1},                 {umNumberFormat, "设置数字格式", 43},
    {umSep4, "-", -1},                {umBindRows, "设置数据源...", 42}, {umBindRange, "设置列区域数据源...", 45},
    {umSep5, "-", -1},                {umSaveAs, "另存报表", 36},         {umLoad, "调入报表", 41},
    {umSavePages, "保存页面数据文件", -1},
};

// The items shown only with the advanced tools.
constexpr int32_t kAdvancedItems[] = {umSep4, umBindRows, umSep5, umSaveAs, umLoad, umSavePages};

struct TPageTypeInfo {
  int32_t Code;
  TColor Color;
  const char* Name;
};
constexpr TPageTypeInfo kPageTypes[] = {
    {tptHead, 0xFFFFEF, "表头"},       {tptBody, 0xFFEFEF, "表体"},     {tptPageBottom, 0xEFEFFF, "页脚"},
    {tptBottom, 0xEFFFFF, "表底"},     {tptNewPage, 0xFFCCFF, "分页"},  {tptTotal, 0xFFEFCF, "表合计"},
    {tptSubTotal, 0xFFEFDD, "表小计"}, {tptFullPage, 0xEFEFEF, "满页"},
};

const TPageTypeInfo* FindPageType(int32_t code) noexcept {
  for (const TPageTypeInfo& p : kPageTypes)
    if (p.Code == code) return &p;
  return nullptr;
}

int32_t RoundHalfEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// A typed number: the value, or nothing for a text that is not entirely a number.
std::optional<double> ParseNumber(const std::string& text) {
  // Read with "." whatever the locale (the program's Qt sets the user's).
  const std::optional<double> v = platform::TryStrToFloat(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string Blanks(int n) { return std::string(static_cast<size_t>(std::max(0, n)), ' '); }

}  // namespace

TColor PageTypeColor(int32_t pageType) noexcept {
  const TPageTypeInfo* p = FindPageType(pageType);
  return p ? p->Color : 0;
}

std::string_view PageTypeName(int32_t pageType) noexcept {
  const TPageTypeInfo* p = FindPageType(pageType);
  return p ? std::string_view(p->Name) : std::string_view();
}

bool IsSingleVar(std::string_view value) noexcept {
  if (value.size() < 2 || value.front() != '[' || value.back() != ']') return false;
  return value.substr(1, value.size() - 2).find_first_of(" ()*+-/^") == std::string_view::npos;
}

std::string GetFormatStr(std::string_view Sou, int Dec, std::string_view ZeroS, bool UseSplit) {
  std::string out = UseSplit ? "#,##0." : "0.";
  out.append(static_cast<size_t>(std::max(0, Dec)), '0');
  if (Sou.size() >= 2 && Sou.front() == '(' && Sou.back() == ')') out += "_(";
  if (!Sou.empty() && Sou.back() == '%') out += '%';
  if (!ZeroS.empty()) out += ";[" + std::string(ZeroS) + "]";
  return out;
}

// -- TUserDefReport ------------------------------------------------------------------------------

TUserDefReport::TUserDefReport(TDoc* doc) : TUserDefReportBase(doc) {
  StatusNames().push_back("隐藏工具条");
  Develope = false;
  SetDesignMode(true);
  SetHintStyle(THintStyle::hsDefault);
}

TUserDefReport::~TUserDefReport() = default;

TObject* TUserDefReport::CreateInstance(TObject* owner) { return new TUserDefReport(ObjectAs<TDoc>(owner)); }

void RegisterUserDefReport(TObjManager& registry) { registry.RegisterObj<TUserDefReport>(TUserDefReport::kTableType); }

TGridRect TUserDefReport::Selection() const {
  TGridRect r = SelectRange();
  r.Left = std::max(r.Left, 1);
  r.Top = std::max(r.Top, 1);
  r.Right = std::min(r.Right, const_cast<TUserDefReport*>(this)->GetColCount());
  r.Bottom = std::min(r.Bottom, const_cast<TUserDefReport*>(this)->GetRowCount());
  return r;
}

// -- Menu -----------------------------------------------------------------------------------------

std::unique_ptr<TTablePopupMenu> TUserDefReport::CreatePopMenu() {
  auto menu = std::make_unique<TTablePopupMenu>();
  for (const TMenuEntry& entry : kMenu) {
    TTableMenuItem* item = AddMenuItem(menu.get(), entry.Tag, entry.Caption, true);
    item->ImageIndex = entry.Image;
  }
  return menu;
}

void TUserDefReport::MenuPopup(TTablePopupMenu* sender) {
  TUserDefReportBase::MenuPopup(sender);
  if (!sender) return;
  if (TTableMenuItem* item = sender->Items.FindByTag(umBindRange)) item->Enabled = FindRange(CurCol(), CurRow()) != nullptr;
  for (int32_t tag : kAdvancedItems)
    if (TTableMenuItem* item = sender->Items.FindByTag(tag)) item->Visible = ShowHightBtn;
}

void TUserDefReport::PopMenuClick(TTableMenuItem* sender) {
  if (!sender) return;
  SetChanged(true);
  switch (sender->Tag) {
    case umRowCount: ChangRowsClick(); break;
    case umColCount: ChangeColsClick(); break;
    case umInsertRow:
      if (Insert()) FormView();
      break;
    case umDeleteRow:
      if (Delete()) FormView();
      break;
    case umInsertCol: InsertColClick(); break;
    case umDeleteCol: DeleteColClick(); break;
    case umColWidth: ColWidthClick(); break;
    case umSpreadCols: SpreadColsClick(); break;
    case umFitCols: FitColsClick(); break;
    case umRowHeight: RowHeightClick(); break;
    case umAutoRowHeight: AutoRowHeightClick(); break;
    case umNumberFormat: NumberFormatClick(); break;
    case umBindRows: BindRowsClick(); break;
    case umBindRange: BindRangeClick(); break;
    case umSaveAs: SaveAsClick(); break;
    case umLoad: LoadClick(); break;
    case umSavePages: SavePagesClick(); break;
    default: break;
  }
}

// -- Template commands ------------------------------------------------------------------------------

void TUserDefReport::SetPageType(int32_t code) {
  const TGridRect r = Selection();
  for (int row = r.Top; row <= r.Bottom; ++row)
    if (TCellRowRpt* rec = RowRpt(row)) rec->PageType = code;
  SetChanged(true);
  FormView();
}

// Every selected row takes the opposite of the first selected row's flag.
void TUserDefReport::ToggleRowFlag(bool (TCellRowRpt::*get)() const noexcept, void (TCellRowRpt::*set)(bool) noexcept) {
  const TGridRect r = Selection();
  TCellRowRpt* first = RowRpt(r.Top);
  if (!first) return;
  const bool value = !(first->*get)();
  for (int row = r.Top; row <= r.Bottom; ++row)
    if (TCellRowRpt* rec = RowRpt(row)) (rec->*set)(value);
  SetChanged(true);
  FormView();
}

void TUserDefReport::SetPageAutoSplit() { ToggleRowFlag(&TCellRowRpt::IsAutoSplit, &TCellRowRpt::SetIsAutoSplit); }

void TUserDefReport::LineNotTotal() { ToggleRowFlag(&TCellRowRpt::IsNoTotal, &TCellRowRpt::SetIsNoTotal); }

void TUserDefReport::TogRangeSelect() {
  const TGridRect r = Selection();
  auto touches = [&r](const TCellRangeRpt& range) {
    return range.Left <= r.Right && r.Left <= range.Right && range.Top <= r.Bottom && r.Top <= range.Bottom;
  };
  bool any = false;
  for (int32_t i = 0; i < RangeDefs.Count() && !any; ++i)
    if (const TCellRangeRpt* range = RangeDefs.Range(i); range && touches(*range)) any = true;
  if (any) {
    AddUndo("取消已定义范围");
    for (int32_t i = RangeDefs.Count() - 1; i >= 0; --i)
      if (const TCellRangeRpt* range = RangeDefs.Range(i); range && touches(*range)) RangeDefs.Delete(i);
  } else {
    AddUndo("定义范围");
    auto range = std::make_unique<TCellRangeRpt>();
    range->Top = r.Top;
    range->Left = r.Left;
    range->Bottom = r.Bottom;
    range->Right = r.Right;
    RangeDefs.AddItem(std::move(range));
  }
  SetChanged(true);
  FormView();
  SetStatus();
}

bool TUserDefReport::Insert() {
  TCellRowRpt* current = RowRpt(CurRow());
  const int32_t pageType = current ? current->PageType : kNoPageType;
  if (!TUserDefReportBase::Insert()) return false;
  if (TCellRowRpt* fresh = RowRpt(CurRow())) fresh->PageType = pageType;
  return true;
}

// The chooser lists the path from the root to the row's definition node, each alias indented
// by two blanks per step, then the definition node's child lists one step deeper.
TNodeValueItem* TUserDefReport::ChooseDataNode(int32_t row) {
  std::vector<TNodeValueItem*> path;
  DataSource().GetPathList(path, ResolveDefNode(row));
  if (path.empty()) path.push_back(&DataSource());
  std::vector<TNodeValueItem*> nodes;
  std::vector<std::string> lines;
  for (size_t i = 0; i < path.size(); ++i) {
    nodes.push_back(path[i]);
    lines.push_back(Blanks(2 * static_cast<int>(i)) + path[i]->Alias);
  }
  const int childIndent = 2 * static_cast<int>(path.size());
  TNodeValueList& children = path.back()->ChildListAttribs;
  for (int32_t i = 0; i < children.Count(); ++i) {
    if (TNodeValueItem* child = children.Node(i)) {
      nodes.push_back(child);
      lines.push_back(Blanks(childIndent) + child->Alias);
    }
  }
  const int chosen = Bindings().Get<BListPickDialog>()("选择数据源", lines);
  if (chosen < 0 || chosen >= static_cast<int>(nodes.size())) return nullptr;
  return nodes[static_cast<size_t>(chosen)];
}

void TUserDefReport::BindRowsClick() {
  TNodeValueItem* node = ChooseDataNode(CurRow());
  if (!node) return;
  const TGridRect r = Selection();
  for (int row = r.Top; row <= r.Bottom; ++row) {
    TCellRowRpt* rec = RowRpt(row);
    if (!rec) continue;
    rec->DataSource = node->Name;
    rec->DataSourceLabel = node->Alias;
    rec->Level = node->Level;
    rec->DataSourceType = node->NodeType;
  }
  SetChanged(true);
  FormView();
}

void TUserDefReport::BindRangeClick() {
  TCellRangeRpt* range = FindRange(CurCol(), CurRow());
  if (!range) return;
  TNodeValueItem* node = ChooseDataNode(CurRow());
  if (!node) return;
  range->DataSource = DataSource().GetNodePath(node);
  range->DataSourceLabel = DataSource().GetAliasPath(node);
  range->DataSourceType = DataSource().NodeType;
  SetChanged(true);
  FormView();
}

void TUserDefReport::NumberFormatClick() {
  TCell* cell = GetCell(CurCol(), CurRow());
  std::string format = cell ? cell->Format() : std::string();
  if (!Bindings().Get<BCellFormatDialog>()(format)) return;
  TextFormatClick(format);
}

// -- Sizes ------------------------------------------------------------------------------------------

int32_t TUserDefReport::AskMillimetres(const char* caption, const char* label, int32_t proposedUnits) {
  std::string text = FloatToStrDec(1, proposedUnits / 10.0);
  if (!InputBoxService()->InputQuery(caption, label, text)) return 0;
  const std::optional<double> mm = ParseNumber(text);
  if (!mm || *mm <= 0) return 0;
  return RoundHalfEven(*mm * 10);
}

void TUserDefReport::ColWidthClick() {
  const TGridRect r = Selection();
  if (r.Left > r.Right) return;
  const int32_t units = AskMillimetres("输入列宽", "列宽(mm)", GetLogicSize(ColWidth(r.Left)));
  const int32_t pixels = GetScreenSize(units);
  if (units <= 0 || pixels <= 0) return;
  for (int c = r.Left; c <= r.Right; ++c) SetColSize(c, pixels);
}

void TUserDefReport::RowHeightClick() {
  const TGridRect r = Selection();
  if (r.Top > r.Bottom) return;
  const int32_t units = AskMillimetres("输入行高", "行高(mm)", GetLogicSize(RowHeight(r.Top)));
  const int32_t pixels = GetScreenSize(units);
  if (units <= 0 || pixels <= 0) return;
  for (int row = r.Top; row <= r.Bottom; ++row) SetRowSize(row, pixels);
}

void TUserDefReport::AutoRowHeightClick() {
  const TGridRect r = Selection();
  for (int row = r.Top; row <= r.Bottom; ++row) SetRowSize(row, 0);
}

void TUserDefReport::SpreadColsClick() {
  const TGridRect r = Selection();
  const int count = r.Right - r.Left + 1;
  if (count <= 0) return;
  int64_t outside = 0;
  for (int c = 1; c <= GetColCount(); ++c)
    if (c < r.Left || c > r.Right) outside += GetLogicSize(ColWidth(c));
  const int32_t each = GetScreenSize(RoundHalfEven(static_cast<double>(Paper.PrintableWidth() - outside) / count));
  for (int c = r.Left; c <= r.Right; ++c) SetColSize(c, each);
  SetChanged(true);
}

void TUserDefReport::FitColsClick() {
  const int cols = GetColCount();
  std::vector<int32_t> pixels(static_cast<size_t>(cols) + 1), logical(static_cast<size_t>(cols) + 1);
  int64_t sum = 0;
  for (int c = 1; c <= cols; ++c) {
    pixels[c] = ColWidth(c);
    logical[c] = GetLogicSize(pixels[c]);
    sum += logical[c];
  }
  if (sum <= 0) return;
  const double free = static_cast<double>(Paper.PrintableWidth() - sum);
  for (int c = 1; c <= cols; ++c)
    SetColSize(c, pixels[c] + GetScreenSize(RoundHalfEven(free / static_cast<double>(sum) * logical[c])));
}

void TUserDefReport::SetRowSize(int n, int h) {
  TUserDefReportBase::SetRowSize(n, h);
  if (TCellRowRpt* rec = RowRpt(n)) rec->SetHeight(GetLogicSize(h));
}

// -- Cells ----------------------------------------------------------------------------------------

TNodeValueItem* TUserDefReport::CellNode(int Col, int Row) {
  if (const TCellRangeRpt* range = FindRange(Col, Row)) return DataSource().GetNode(range->DataSource);
  return ResolveDefNode(Row);
}

int TUserDefReport::GetPickItems(std::vector<std::string>& Items, int Row, int Col) {
  TNodeValueItem* node = CellNode(Col, Row);
  if (!node) return TUserDefReportBase::GetPickItems(Items, Row, Col);
  Items.clear();
  for (int32_t i = 0; i < node->ChildAttribs.Count(); ++i)
    if (const TNodeValueItem* field = node->ChildAttribs.Node(i)) Items.push_back(field->Alias);
  return static_cast<int>(Items.size());
}

bool TUserDefReport::PickedItem(const std::string& Item, int num, int Row, int Col) {
  bool handled = false;
  if (GetCell(Col, Row)) {
    SetCellValue(Col, Row, "[" + Item + "]");
    handled = true;
  } else {
    handled = TUserDefReportBase::PickedItem(Item, num, Row, Col);
  }
  if (handled) SetChanged(true);
  return handled;
}

bool TUserDefReport::PickDialogs(int, int, std::string&) { return false; }

int TUserDefReport::PickWinType(int Row, int) { return GetRow(Row) ? 1 : 0; }

std::unique_ptr<IGridPickList> TUserDefReport::DoCreatePickWindow(IGridView& grid) {
  std::unique_ptr<IGridPickList> list = TUserDefReportBase::DoCreatePickWindow(grid);
  if (list) list->SetItemHeight(18);
  return list;
}

bool TUserDefReport::UpdataCell(int row, int col, const std::string& v) {
  if (!TUserDefReportBase::UpdataCell(row, col, v)) return false;
  if (TCell* cell = GetCell(col, row); cell && !IsSingleVar(cell->StoredValue())) cell->SetFlag(cfDataBind, false);
  return true;
}

bool TUserDefReport::EnableSetEdit() {
  const TGridRect r = Selection();
  if (r.Left > r.Right || r.Top > r.Bottom) return true;
  if (const TCell* first = GetCell(r.Left, r.Top); first && first->IsDataBind()) return true;
  for (int row = r.Top; row <= r.Bottom; ++row)
    for (int c = r.Left; c <= r.Right; ++c) {
      const TCell* cell = GetCell(c, row);
      if (cell && !cell->InMerge() && !IsSingleVar(cell->StoredValue())) return false;
    }
  return true;
}

// -- Display ---------------------------------------------------------------------------------------

std::string TUserDefReport::GetDisplayData(int row, int col) {
  if (col == 0) {
    if (row == 0) return "数据源";
    const TCellRowRpt* rec = RowRpt(row);
    if (!rec || rec->DataSourceLabel.empty()) return {};
    const int indent = rec->Level >= 1 ? std::min(30, 2 * (rec->Level - 1)) : 0;
    return Blanks(indent) + rec->DataSourceLabel;
  }
  if (row >= 1) {
    if (TCell* cell = GetCell(col, row)) {
      if (cell->IsCheckBox()) return "F," + GetCellValue(col, row);
      if (cell->IsRadio()) return "0," + GetCellValue(col, row);
      if (!cell->Format().empty()) {
        const std::string value = GetCellValue(col, row);
        if (!value.empty() && ParseNumber(value)) return TransRealFormat(value, cell->Format());
      }
    }
  }
  return TUserDefReportBase::GetDisplayData(row, col);
}

bool TUserDefReport::GetDisplayColor(int row, int col, TColor& font, TColor& back) {
  const TCellRowRpt* rec = RowRpt(row);
  if (!rec || col < 1) return TUserDefReportBase::GetDisplayColor(row, col, font, back);
  const TCell* cell = GetCell(col, row);
  if (cell && cell->IsDataBind()) font = kDataBindFont;
  if (ShowCellColor) {
    if (cell && cell->Color() != 0) back = cell->Color();
    if (cell && cell->Font().Color != clWindowText) font = cell->Font().Color;
  } else {
    if (const TColor c = PageTypeColor(rec->PageType)) back = c;
    if (FindRange(col, row)) back = kRangeColor;
  }
  const TGridRect sel = MouseRange1();
  const bool inSelection = col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom;
  if (inSelection && !(col == sel.Left && row == sel.Top)) back &= kSelectionMask;
  return true;
}

std::string TUserDefReport::PageTypeLabel(int row) {
  const TCellRowRpt* rec = RowRpt(row);
  if (!rec) return {};
  const TCellRowRpt* above = RowRpt(row - 1);
  if (above && above->PageType == rec->PageType) return {};
  return std::string(PageTypeName(rec->PageType));
}

std::string TUserDefReport::OnGetHintsStr(int Row, int Col) {
  if (const TCell* cell = GetCell(Col, Row); cell && cell->IsDataBind()) {
    const int32_t type = cell->DataBindType();
    if (type == 3 || type == 4) {
      TDataBindDef def;
      try {
        def.SetXMLText(cell->DataSource());
      } catch (const std::exception&) {
        def.Source.clear();
      }
      if (!def.Source.empty()) return def.Source;
    }
  }
  return TUserDefReportBase::OnGetHintsStr(Row, Col);
}

void TUserDefReport::SetViewTitle() {
  TUserDefReportBase::SetViewTitle();
  IGridView* grid = ShowGrid();
  if (!grid) return;
  grid->SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRowSizing | goColSizing |
                   goThumbTracking);
  grid->SetCtl3D(false);
  grid->SetColWidths(0, kFixedColWidth);
  // The grid's highlight colour.
  SetCurrentCellColor(0xEFEFEF);
  if (GetRowCount() >= 1 && GetColCount() >= 1) {
    grid->SetRow(1);
    grid->SetCol(1);
  }
}

void TUserDefReport::FormView() {
  if (!ShowGrid()) return;
  const int row = CurRow(), col = CurCol();
  TUserDefReportBase::FormView();
  SetLastPos(row, col);
}

// -- Files -----------------------------------------------------------------------------------------

namespace {
std::string WithExtension(const std::string& fileName, const std::string& ext) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t dot = fileName.rfind('.');
  const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? fileName.substr(0, dot) : fileName;
  return stem + ext;
}
}  // namespace

bool TUserDefReport::SaveAsClick() {
  TFileDialogOptions o;
  o.OverwritePrompt = true;
  if (Develope) {
    o.DefaultExt = "pRpt";
    o.Filter = "系统报表(*.pRpt)|*.pRpt";
    o.InitialDir = SysDir().MbDef();
  } else {
    o.DefaultExt = "uRpt";
    o.Filter = "用户自定义报表(*.uRpt)|*.uRpt";
    o.FileName = WithExtension(FileName, ".uRpt");
  }
  const TFileDialogResult answer = FileDialogService()->SaveFileDialog(o);
  if (!answer.Ok || answer.Files.empty()) return false;
  return SaveReportToFile(answer.Files.front());
}

bool TUserDefReport::LoadReportFile(const std::string& fileName) {
  // The file is read into a scratch template first, so a failure leaves this one as it was.
  TUserDefReportBase fresh(nullptr);
  if (!fresh.LoadFromAloneFile(fileName)) {
    MessageBoxService()->MessageBox("调入报表模板失败：" + fileName, kCaptionTip, TMsgDlgButtons::mbOK,
                                    TMsgDlgType::mtInformation);
    return false;
  }
  const std::string keep = FileName;
  AssignFrom(&fresh);
  FileName = keep;
  SetViewTitle();
  SetChanged(true);
  return true;
}

bool TUserDefReport::LoadClick() {
  TFileDialogOptions o;
  o.DefaultExt = "pRpt";
  o.Filter = "报表模板(*.pRpt)|*.pRpt";
  o.InitialDir = SysDir().MbDef();
  const TFileDialogResult answer = FileDialogService()->OpenFileDialog(o);
  if (!answer.Ok || answer.Files.empty()) return false;
  return LoadReportFile(answer.Files.front());
}

bool TUserDefReport::ExportPages(const std::string& xmlFile, std::string_view dataText) {
  std::unique_ptr<TPrnTable> pages = CreatePrnTable(dataText, true, false);
  if (!pages) return false;
  pages->SaveToXmlFileEx(xmlFile, true, "utf-8");
  const std::string html = TReportTransEngine::Trans(dataText, this, "", false);
  if (!platform::WriteFileAtomic(WithExtension(xmlFile, ".html"), platform::Utf8ToCp936(html)))
    throw EFOpenError("无法创建文件 \"" + WithExtension(xmlFile, ".html") + "\": " + SystemReason(errno));
  return true;
}

bool TUserDefReport::SavePagesClick() {
  TFileDialogOptions out;
  out.OverwritePrompt = true;
  out.DefaultExt = "xml";
  out.Filter = "报表页面数据文件(*.xml)|*.xml";
  out.InitialDir = SysDir().MbDef();
  const TFileDialogResult target = FileDialogService()->SaveFileDialog(out);
  if (!target.Ok || target.Files.empty()) return false;
  TFileDialogOptions in;
  in.Title = "选择数据文件, \"放弃\" 则使用模板内数据";
  in.DefaultExt = "xml";
  in.Filter = "数据文件(*.xml)|*.xml";
  in.InitialDir = SysDir().MbDef();
  const TFileDialogResult data = FileDialogService()->OpenFileDialog(in);
  std::string text = TemplateSource;
  if (data.Ok && !data.Files.empty()) {
    const std::optional<std::string> bytes = platform::ReadWholeFile(data.Files.front());
    if (bytes) text = *bytes;
  }
  try {
    return ExportPages(target.Files.front(), text);
  } catch (const std::exception& e) {
    MessageBoxService()->MessageBox(e.what(), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    return false;
  }
}

// -- Preview ---------------------------------------------------------------------------------------

std::unique_ptr<TUserDefPrintTable> TUserDefReport::PreviewTable() {
  const int32_t baseFontSize = BaseFontSize;
  auto restore = platform::ScopeExit([this, baseFontSize] { BaseFontSize = baseFontSize; });
  // The macro's data: a fresh document with one "VqDataPacket" element handed to the macro.
  ComPtr<TXmlNodeObject> macroDoc;
  ComPtr<TXmlNodeObject> element;
  if (MacroLoaded() && Macro().GetFuncEnter("GetPrintData") != 0) {
    macroDoc = xml_objects::NewDocument();
    element = macroDoc->NewChildElement("VqDataPacket");
    const Variant args[] = {xml_objects::ToVariant(element), Variant(true)};
    Variant result;
    if (CallMacro("GetPrintData", args, result)) {
      bool use = true;
      try {
        use = result.AsBoolean();
      } catch (const std::exception&) {
        use = true;  // an answer that is no Boolean keeps the element
      }
      if (!use) element = nullptr;
    }
  }
  platform::XmlDocument sample;
  platform::XmlNode root;
  if (element) {
    root = element->Node();
  } else if (!TemplateSource.empty()) {
    try {
      sample.LoadText(TemplateSource);
      root = GetRootNode(sample);
    } catch (const std::exception&) {
      root = {};
    }
  }
  if (!root) return nullptr;
  // The designer's sample table follows the stores' print environment now.
  std::unique_ptr<TUserDefPrintTable> table = TUserDefPrintTable::CreateTbl(root, this, PrintEnvFromStores());
  table->PageTypeNum = PageNum();
  return table;
}

}  // namespace printman
