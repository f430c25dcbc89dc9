// TOptionTbl: the option settings table of a user-defined report (table type 21610, files
// ".TblOpt"). It shows a report's option list (OptionRecs.h) as a grid: in user mode only the
// caption and the value, in design mode every column. The window that docks it (the print
// preview, the batch print dialog) is its owner: the table tells it, by a direct call, when
// the options changed and hands it a copy of the options to store into the report.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PrintMan/reports/OptionRecs.h"
#include "tables/records/AdvStrTblNStyled.h"

class TObjManager;

namespace printman {

// The window an option table reports to.
class IReportOptionOwner {
public:
  virtual ~IReportOptionOwner() = default;
  // Store these options into the report (the list is the caller's; copy what is kept).
  virtual void StoreReportOptions(const TAttribItems& options) = 0;
  // The options were changed (true) or reset to unchanged (false).
  virtual void ReportOptionsChanged(bool changed) = 0;
};

inline constexpr const char* kOptionTblFilter = "报表选项设置表数据文件[*.TblOpt]|*.TblOpt";
inline constexpr const char* kOptionTblExt = ".TblOpt";
// The colours of the option grid (0x00BBGGRR).
inline constexpr TColor kOptionGreyColor = 0xEFEFEF;
inline constexpr TColor kOptionChangedColor = 0xB9DCFF;
inline constexpr TColor kOptionCurrentBack = 0x40FFA000;

// Menu tags of the option table, in menu order.
enum TOptionMenuTag : int32_t {
  omInsert = 1, omDelete = 2, omAppend = 3, omAppendSub = 4, omHidden = 5, omSep1 = 6,
  omSaveAndPreview = 7, omSetDefault = 11, omLoadOther = 12, omSep2 = 8, omDesignMode = 9,
  omSep3 = 80, omCut = 81, omCopy = 82, omPaste = 83
};

class TOptionTbl : public TAdvStrTblN {
  LUMTREX_CLASS(TOptionTbl, TAdvStrTblN)
public:
  static constexpr int32_t kTableType = 21610;
  static std::string_view StaticTableTypeName() { return "报表选项设置表"; }

  // The eight columns, design mode from the registry value System "DesignMode".
  explicit TOptionTbl(TDoc* doc);
  ~TOptionTbl() override;
  static TObject* CreateInstance(TObject* owner);

  // Replaces the rows by copies of `list`'s option records, renumbers, redraws and resets
  // OptionChanged. Always true.
  bool LoadData(const TDataList& list);
  // Hands the owner a copy of the rows to store. Always true.
  bool SaveDataToReportFile();
  // Lets the user pick another report's options (through the bound picker); OptionChanged is
  // set true whatever happens.
  void LoadReportOption();
  // Every value back to its default; OptionChanged true when any changed; redraws.
  void SetDefault();
  // User mode: the value column takes the width the caption column leaves.
  void SynFieldWidth();
  // The value column follows the grid's size.
  void OnGridResize() override { SynFieldWidth(); }
  // The rows as an option list (a new copy).
  std::unique_ptr<TAttribItems> OptionList() const;
  TOptionTblRec* OptionRec(int row);

  bool DesignMode() const noexcept { return FDesignMode; }
  void SetDesignMode(bool value);
  bool OptionChanged() const noexcept { return FOptionChanged; }
  void SetOptionChanged(bool value);
  IReportOptionOwner* OwnerHandle() const noexcept { return FOwnerHandle; }
  void SetOwnerHandle(IReportOptionOwner* owner) noexcept { FOwnerHandle = owner; }

  // -- Overrides --------------------------------------------------------------------------------
  bool UpdataCell(int row, int col, const std::string& text) override;
  bool EnableEdit(int row, int col) override;
  bool EnabledPickList(int Row, int Col) override;
  int GetPickItems(std::vector<std::string>& Items, int Row, int Col) override;
  bool PickedItem(const std::string& Item, int num, int Row, int Col) override;
  std::unique_ptr<IGridPickList> DoCreatePickWindow(IGridView& grid) override;
  void MouseClick(int row, int col, TShiftState Shift) override;
  void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  std::string OnGetHintsStr(int Row, int Col) override;
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  void MenuPopup(TTablePopupMenu* sender) override;
  void PopMenuClick(TTableMenuItem* sender) override;
  void SetViewTitle() override;
  void FormView() override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  bool ExpGetValue(const std::string& name, Variant& value) override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  void ReCalcTable() override;
  std::unique_ptr<TStrRec> NewRecord() override;

private:
  void ApplyDesignColumns();
  // The field column of a display column.
  int FieldCol(int col) { return TransDisplayCol(col); }

  bool FDesignMode = false;
  bool FOptionChanged = false;
  IReportOptionOwner* FOwnerHandle = nullptr;
};

// Asks the user for another report file and answers that report's options, or none. Bound by
// the window side (an open dialog and the template catalogue); unbound, nothing is picked.
using TReportOptionPicker = std::function<std::unique_ptr<TAttribItems>()>;
struct BReportOptionPicker {
  using Type = TReportOptionPicker;
  static constexpr std::string_view Name = "ReportOptionPicker";
  static Type Default() { return {}; }
};

// Registers the option table under 21610.
void RegisterOptionTbl(TObjManager& registry);

}  // namespace printman
