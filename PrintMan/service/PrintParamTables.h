// The two grid tables of the print-definition editor: TParamstbl shows a definition's report
// parameters two to a row (label, value, label, value) and TField its printable fields as a tree
// the user ticks, orders by dragging and nests. Both are table pages made without a document.
// The windows they need (the date picker over a date cell, the formula dialog) are made by the
// window side through the slots below; what opens them and the message box of a move is in
// PrintParamEditors.cpp, the tables' one edge.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/service/PrintDefs.h"
#include "platform/gfx/GdiTypes.h"
#include "platform/text/DateTime.h"
#include "tables/records/AdvStrtblNew.h"
#include "tables/records/StrTable.h"

class TObjManager;
class IGridView;

namespace printman {

// One row of the parameter table: two parameters side by side. The row references them (the
// editor points it at the definition's own parameters); until then it shows two placeholder
// parameters of its own, which is also what a ".PAR" file is read into.
// Columns: 0 the first parameter's Label, 1 its Value, 2 the second's Label, 3 its Value.
class TParamRec : public TStrRec {
  LUMTREX_CLASS(TParamRec, TStrRec)
public:
  TParamRec();
  ~TParamRec() override;

  // Points the row at two parameters it does not own (none: back to its own placeholders).
  void Reference(TParRec* first, TParRec* second);
  TParRec* Param(int slot) const noexcept { return slot == 0 ? Pars : FSecond; }
  // The parameter a column shows (0, 1 the first; 2, 3 the second).
  TParRec* ParamOfCol(int32_t col) const noexcept { return col < 2 ? Pars : FSecond; }

  // Column 1 (3) when the first (second) parameter has a label and its type is neither a date
  // (3) nor a Boolean (4).
  bool EnableEdit(int32_t col) override;
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  void SetValue(int32_t col, const std::string& text) override;

  // The row's form, then the first and the second parameter's.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The contents of both parameters, then the row fields.
  void AssignFrom(const TDataPacket* source) override;

  TParRec* Pars = nullptr;  // the first parameter, not owned

private:
  TParRec* FSecond = nullptr;  // the second parameter, not owned
  std::unique_ptr<TParRec> FOwnFirst, FOwnSecond;
};

// The date picker the parameter table places over the value cell of a date parameter.
class IParamDatePicker {
public:
  virtual ~IParamDatePicker() = default;
  // Shows the picker over `cell` (grid client coordinates) holding `date`.
  virtual void ShowAt(const TRect& cell, TDateTime date) = 0;
  virtual void Hide() = 0;
  virtual bool Visible() const = 0;
  virtual TDateTime Date() const = 0;
};
// Makes the hidden picker on a grid; `changed` is called with each date the user picks.
using TParamDatePickerFactory =
    std::function<std::unique_ptr<IParamDatePicker>(IGridView& grid, std::function<void(TDateTime)> changed)>;
struct BParamDatePicker {
  using Type = TParamDatePickerFactory;
  static constexpr std::string_view Name = "ParamDatePicker";
  static Type Default() { return {}; }
};

inline constexpr const char* kParamsFilter = "参数表文件[*.PAR]|*.PAR";
inline constexpr const char* kParamsExt = ".PAR";
// The value columns' background (0x00BBGGRR).
inline constexpr TColor kParamValueColor = 0xEBF0C8;

class TParamstbl : public TStrTable {
  LUMTREX_CLASS(TParamstbl, TStrTable)
public:
  static constexpr int32_t kTableType = 10101;
  static std::string_view StaticTableTypeName() { return "参数表"; }

  explicit TParamstbl(TDoc* doc);
  ~TParamstbl() override;
  static TObject* CreateInstance(TObject* owner);

  // Empties the rows, then adds rows over the parameters taken in pairs, left then right; an
  // odd last one gets `placeholder` on its right.
  void LoadParams(const TNorDataList& params, TParRec* placeholder);
  TParamRec* ParamRow(int32_t i) const { return ObjectAs<TParamRec>(recs()->GetItem(i)); }
  // The parameter of that variable name (compared with regard to case), first match over the
  // rows, first slot before second; none when there is none.
  TParRec* FindParam(const std::string& vname) const;
  // Writes a picked date into the parameter being edited (outside the table's own updates).
  void DateChanged(TDateTime date);
  IParamDatePicker* DatePicker() const noexcept { return FDate.get(); }
  TParRec* CurDatePar() const noexcept { return FCurDatePar; }

  // -- Overrides --------------------------------------------------------------------------------
  std::unique_ptr<TStrRec> NewRecord() override;
  void SetShowGrid(IGridView* grid) override;
  void SetViewTitle() override;
  void FormView() override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  bool EnabledPickList(int Row, int Col) override;
  int GetPickItems(std::vector<std::string>& Items, int Row, int Col) override;
  bool PickedItem(const std::string& Item, int num, int Row, int Col) override;
  void MouseClick(int row, int col, TShiftState Shift) override;
  bool BtnEnabled(uint8_t btn) override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  bool ExpGetValue(const std::string& name, Variant& value) override;

private:
  TParRec* PickParam(int row, int fieldCol) const;

  std::unique_ptr<IParamDatePicker> FDate;
  bool FInUpdateForm = false;
  TParRec* FCurDatePar = nullptr;
};

// Edits a formula with the formula dialog and the definition's variable names; true with the
// accepted text in `formula` on OK. Bound by the window side; unbound, nothing is edited.
using TFomulaEditor = std::function<bool(std::string& formula, const std::vector<std::string>& names)>;
struct BFomulaEditor {
  using Type = TFomulaEditor;
  static constexpr std::string_view Name = "FomulaEditor";
  static Type Default() { return {}; }
};

inline constexpr const char* kFieldFilter = "打印字段定义数据文件[*.PFLD]|*.PFLD";
inline constexpr const char* kFieldExt = ".PFLD";
// The drag kind whose rows a field table accepts from elsewhere (and ignores).
inline constexpr int32_t kFieldForeignDragKind = 3906;
inline constexpr const char* kAskMoveAsChild = "移动为子项?";

// The field columns.
enum TPrintFieldColumn : int32_t { pfNumber, pfName, pfFormula, pfType, pfDec, pfWidth, pfAlign };

class TField : public TAdvStrtblN {
  LUMTREX_CLASS(TField, TAdvStrtblN)
public:
  static constexpr int32_t kTableType = 10102;
  static std::string_view StaticTableTypeName() { return "打印字段定义"; }

  explicit TField(TDoc* doc);
  ~TField() override;
  static TObject* CreateInstance(TObject* owner);

  // The definition whose variable names the formula dialog offers and whose EnChild allows
  // nesting (not owned).
  TPrnDefRec* PrnDef() const noexcept { return FPrnDef; }
  void SetPrnDef(TPrnDefRec* value) noexcept { FPrnDef = value; }
  TFieldRec* FieldRow(int32_t i) const { return ObjectAs<TFieldRec>(recs()->GetItem(i)); }

  // Moves `moved` onto `target` (undo step "拖动"): asks "移动为子项?" when the definition
  // allows child fields (else the answer is No). Yes puts each row, last to first, right after
  // the target one level deeper; No each, first to last, right before it at its level; Cancel
  // does nothing. Only the rows move, not their sub-trees. False when nothing moved.
  bool MoveRows(const std::vector<TStrRec*>& moved, TStrRec* target);

  // -- Overrides --------------------------------------------------------------------------------
  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  void FormView() override;
  int PickWinType(int Row, int Col) override;
  bool EnabledPickList(int Row, int Col) override;
  int GetPickItems(std::vector<std::string>& Items, int Row, int Col) override;
  bool PickedItem(const std::string& Item, int num, int Row, int Col) override;
  bool PickDialogs(int Row, int Col, std::string& ans) override;
  void MenuPopup(TTablePopupMenu* sender) override;
  bool EnableDrag() override;
  bool AcceptDrag(TObject* sou, int32_t x, int32_t y) override;
  bool DragDrop(TObject* sou, int32_t x, int32_t y, uint32_t shift) override;
  void AppendRecList(TStrRec* rec, TRecList& list) override;
  void ReCalcTable() override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  bool ExpGetValue(const std::string& name, Variant& value) override;

private:
  // Asks "移动为子项?" in the message box (PrintParamEditors.cpp): true Yes, false No, none for
  // Cancel.
  static std::optional<bool> AskMoveAsChild();
  TStrRec* DropTarget(TObject* sou, int32_t x, int32_t y);
  bool ForeignDrag(TObject* sou) const;

  TPrnDefRec* FPrnDef = nullptr;
};

// Registers both tables under 10101 and 10102.
void RegisterPrintParamTables(TObjManager& registry);

}  // namespace printman
