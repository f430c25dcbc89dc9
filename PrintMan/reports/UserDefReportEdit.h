// TUserDefReport, the editable user-defined report template ("用户定义报表", table type 1003)
// the report designer shows: the template grid with its data-binding column, the template's
// popup menu (8900..8933), binding rows and column ranges to data nodes, picking data fields
// into cells, page types and row flags, widths in millimetres and the template's colours. The
// dialogs it needs (the data-node chooser, the cell format dialog) are reached through the slots
// below, which the window side binds; unbound they decline.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "platform/process/Bindings.h"

class TObjManager;

namespace printman {

// The list pick dialog with the title `title` and the OK button "确认": the index of the chosen
// line, -1 when cancelled. Unbound, nothing is chosen.
using TListPickDialog = std::function<int(const std::string& title, const std::vector<std::string>& lines)>;
struct BListPickDialog {
  using Type = TListPickDialog;
  static constexpr std::string_view Name = "ListPickDialog";
  static Type Default() {
    return [](const std::string&, const std::vector<std::string>&) { return -1; };
  }
};

// The cell format dialog "单元格格式" over a format text: true and the new text on OK. Unbound,
// every dialog is cancelled.
using TCellFormatDialog = std::function<bool(std::string& format)>;
struct BCellFormatDialog {
  using Type = TCellFormatDialog;
  static constexpr std::string_view Name = "CellFormatDialog";
  static Type Default() {
    return [](std::string&) { return false; };
  }
};

// The popup menu's commands of a template.
enum TUserDefMenu : int32_t {
  umSep1 = 8900, umRowCount = 8901, umColCount = 8902, umInsertRow = 8903, umDeleteRow = 8904,
  umInsertCol = 8905, umDeleteCol = 8906, umSep2 = 8910, umColWidth = 8911, umRowHeight = 8912,
  umAutoRowHeight = 8913, umSpreadCols = 8914, umFitCols = 8915, umSep4 = 8920, umBindRows = 8921,
  umNumberFormat = 8922, umBindRange = 8923, umSep3 = 8925, umSep5 = 8930, umSaveAs = 8931,
  umLoad = 8932, umSavePages = 8933
};

// Page-type background colours of the grid; 0 for a page type without one.
TColor PageTypeColor(int32_t pageType) noexcept;
// The designer's label of a page type ("表头" .. "满页"); empty for -1 and unknown codes.
std::string_view PageTypeName(int32_t pageType) noexcept;
// True for "[name]" whose name holds none of " ()*+-/^".
bool IsSingleVar(std::string_view value) noexcept;
// A number format code: "#,##0." or "0.", Dec zeros, "_(" when Sou is in parentheses, "%" when
// Sou ends with "%", ";[ZeroS]" when ZeroS is not empty.
std::string GetFormatStr(std::string_view Sou, int Dec, std::string_view ZeroS, bool UseSplit);

class TUserDefReport : public TUserDefReportBase {
  LUMTREX_CLASS(TUserDefReport, TUserDefReportBase)
public:
  // The template's colours.
  static constexpr TColor kRangeColor = 0xDFEFFF;
  static constexpr TColor kSelectionMask = 0xFFDBB7;
  static constexpr TColor kDataBindFont = 0x0000FF;
  static constexpr TColor kPageTypeNameColor = 0x6E1500;
  static constexpr int kFixedColWidth = 180;

  // Status names "隐藏工具条", developer mode off, design mode on, hint style 1.
  explicit TUserDefReport(TDoc* doc);
  ~TUserDefReport() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "用户定义报表"; }

  // -- Menu -----------------------------------------------------------------------------------
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  // 8923 enabled only inside a column range; 8920, 8921 and 8930..8933 visible only with the
  // advanced tools.
  void MenuPopup(TTablePopupMenu* sender) override;
  // Marks the template changed first, then runs the command of the item's tag.
  void PopMenuClick(TTableMenuItem* sender) override;

  // -- Template commands on the selection ------------------------------------------------------
  void SetPageType(int32_t code);
  // Every selected row takes the opposite of the first selected row's flag.
  void SetPageAutoSplit();
  void LineNotTotal();
  // Removes every range holding a selected cell ("取消已定义范围"), or adds the selection as a
  // new range ("定义范围").
  void TogRangeSelect();
  // Inserts like the grid report; the new current row takes the page type of the row current
  // before.
  bool Insert() override;
  // The data-node chooser "选择数据源" for row `row`: the node picked, none when cancelled.
  TNodeValueItem* ChooseDataNode(int32_t row);
  // Binds the selected rows / the current cell's range through the chooser.
  void BindRowsClick();
  void BindRangeClick();
  // The number-format dialog on the current cell's format, applied to the selection on OK.
  void NumberFormatClick();

  // -- Sizes ----------------------------------------------------------------------------------
  // Asks "输入列宽" / "输入行高" in millimetres; an answer that is no number or not above 0
  // changes nothing.
  void ColWidthClick();
  void RowHeightClick();
  void AutoRowHeightClick();
  // Spreads the free printable width over the selected columns / all columns in proportion.
  void SpreadColsClick();
  void FitColsClick();
  // Stores the row's Height in logical units too.
  void SetRowSize(int n, int h) override;

  // -- Cells ----------------------------------------------------------------------------------
  int GetPickItems(std::vector<std::string>& Items, int Row, int Col) override;
  bool PickedItem(const std::string& Item, int num, int Row, int Col) override;
  bool PickDialogs(int Row, int Col, std::string& ans) override;
  int PickWinType(int Row, int Col) override;
  // The list pick window with items 18 pixels high.
  std::unique_ptr<IGridPickList> DoCreatePickWindow(IGridView& grid) override;
  // The base update; a value that is not a single variable clears the cell's IsDataBind.
  bool UpdataCell(int row, int col, const std::string& v) override;
  bool EnableSetEdit();
  // The data node of a cell: the range's node inside a range, else the row's definition node.
  TNodeValueItem* CellNode(int Col, int Row);

  // -- Display --------------------------------------------------------------------------------
  // "数据源" in the corner, the indented row labels in column 0, check boxes "F," and radio
  // cells "0," before their values, numbers in formatted cells through TransRealFormat.
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // The page-type name column 0 shows at row `row`: empty where it equals the row above's.
  std::string PageTypeLabel(int row);
  // The Source of a data-bound cell of binding type 3 or 4, else the base hint.
  std::string OnGetHintsStr(int Row, int Col) override;
  // Fixed options, column 0 180 wide, highlight 0xEFEFEF, current cell (1, 1).
  void SetViewTitle() override;
  void FormView() override;

  // -- Files ----------------------------------------------------------------------------------
  // "另存报表": a ".pRpt" in developer mode, else a ".uRpt"; false when cancelled or failed.
  bool SaveAsClick();
  // "调入报表": loads a template file into this one; "调入报表模板失败：" + file on failure.
  bool LoadClick();
  // Loads `fileName` into this template; false (template untouched, box shown) on failure.
  bool LoadReportFile(const std::string& fileName);
  // "保存页面数据文件": asks for the output and the data file and writes the laid-out pages as
  // XML (utf-8) and as HTML beside it (".html").
  bool SavePagesClick();
  // The export itself: false when the data gives no page model.
  bool ExportPages(const std::string& xmlFile, std::string_view dataText);

  // -- Preview --------------------------------------------------------------------------------
  // The printable table the preview shows: the data the macro function "GetPrintData" puts
  // into a new "VqDataPacket" element (unless it answers false; a failed call keeps what it
  // put there), else the sample data; none without data. BaseFontSize is restored afterwards.
  std::unique_ptr<TUserDefPrintTable> PreviewTable();

  bool Develope = false;
  bool ShowHightBtn = false;

private:
  // The selected rectangle clipped to the template.
  TGridRect Selection() const;
  void ToggleRowFlag(bool (TCellRowRpt::*get)() const noexcept, void (TCellRowRpt::*set)(bool) noexcept);
  // Asks a size in millimetres; the logical size, or 0 when declined or not above 0.
  int32_t AskMillimetres(const char* caption, const char* label, int32_t proposedUnits);
};

// Registers TUserDefReport under table type 1003 (the designer's and the catalogue's class).
void RegisterUserDefReport(TObjManager& registry);

}  // namespace printman
