// The programs by which composite unit prices are calculated: TZhdjJsflTbl lists the program
// classes (table type 25032, rows TZhdjJsflTblRec), TZhdjjsbTbl the lines of one class's
// program (25033, rows TZhdjjsbTblRec: fee category, line code, item name, base expression
// and its description, rate, remark). The lines are child rows of their class row; selecting
// a class sends it to the owner (message 11005), which hands it to the program table, and that
// table shows copies of the class's lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "biddata/model/GenTblBase.h"
#include "biddata/model/StyleDialogService.h"

// Document message: obj is the current program class row (or none).
inline constexpr int32_t BTM_ZHDJFLCHANGED = 11005;
// The packet version from which a program class row stores its remark.
inline constexpr int32_t kZhdjJsflRecVersion = 1100;

// One line of a program. Column 0 shows the line number; 1 to 7 the fields.
class TZhdjjsbTblRec : public TFieldRecord<TZhdjjsbTblRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TZhdjjsbTblRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TZhdjjsbTblRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Fylb", &Self::Fylb);
    v.Elem("Hdh", &Self::Hdh);
    v.Elem("Xmmc", &Self::Xmmc);
    v.Elem("Jsjc", &Self::Jsjc);
    v.Elem("Jsjcsm", &Self::Jsjcsm);
    v.Elem("Fl", &Self::Fl);
    v.Elem("Bz", &Self::Bz);
  }

  // Column 0 the row number, 1 to 7 the fields, others empty; the variable cells are not
  // consulted.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  // Columns 1 to 7 store the text; others are ignored.
  void SetValue(int32_t col, const std::string& text) override;

  std::string Fylb, Hdh, Xmmc, Jsjc, Jsjcsm, Fl, Bz;

private:
  static void BuildPropTable(TRecPropTable& table);
};

// A program class: column 0 the line number, 1 FlId, 2 Mc, 3 Bz. Its children are the lines
// of its program. Stream order Mc, FlId, Bz; Bz only in packets of version 1100 or later.
class TZhdjJsflTblRec : public TFieldRecord<TZhdjJsflTblRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TZhdjJsflTblRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TZhdjJsflTblRec, TGenTblBaseRec)
public:
  TZhdjJsflTblRec();

  template <class V>
  static void Fields(V& v) {
    v.Elem("Mc", &Self::Mc);
    v.Elem("FlId", &Self::FlId);
    if (v.Version() >= kZhdjJsflRecVersion) v.Elem("Bz", &Self::Bz);
  }

  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  void SetValue(int32_t col, const std::string& text) override;
  // A new program line owned by the caller, this row its owner.
  std::unique_ptr<TStrRec> NewChild() const override;

  std::string Mc, FlId, Bz;

private:
  static void BuildPropTable(TRecPropTable& table);
};

class TZhdjJsflTbl : public TGenTblBase {
  LUMTREX_CLASS(TZhdjJsflTbl, TGenTblBase)
public:
  explicit TZhdjJsflTbl(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "综合单价计算程序分类"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // The first class row whose FlId equals `id` exactly; none when absent.
  TZhdjJsflTblRec* GetRecByFlId(std::string_view id) const;
  // Positions, then tells the owner and its sub-tables the class of the new current row.
  bool SetCurPos(int row, int col) override;
  // Every column word-wrapped.
  bool EnWordBreak(int32_t) override { return true; }
  // The current row from column 1 white on the current-row colour, class rows at even grid
  // rows on a light stripe, else the bid table's colours.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // The current row is drawn in bold.
  void OnDrawCell(TCanvas& canvas, int col, int row, const TRect& rect, TGridDrawState state) override;
  // The bid table's title set-up, then 6 grid rows below 6 records, else two more than the
  // records; one fixed and one grey column.
  void SetViewTitle() override;
  // No popup menu in any mode.
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override { return nullptr; }
  // The bid table's commands; 6 opens the table style dialog and, when confirmed, rebuilds the
  // title and the view.
  void PopMenuClick(TTableMenuItem* sender) override;
  void ReCalcTable() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  TZhdjJsflTblRec* ClassRec(int32_t i) const { return ObjectAs<TZhdjJsflTblRec>(RecByIndex(i)); }
};

class TZhdjjsbTbl : public TGenTblBase {
  LUMTREX_CLASS(TZhdjjsbTbl, TGenTblBase)
public:
  explicit TZhdjjsbTbl(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "综合单价计算程序"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // The current row while highlighting is on, subtotal rows on 0xFBF0E6, else the bid
  // table's colours; then the cell attributes.
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // The bid table's title set-up, then four fixed columns and one grey column.
  void SetViewTitle() override;
  // The record view with at least 20 grid rows.
  void FormView() override;
  void ReCalcTable() override;
  // 1 answers the table; 11005 shows copies of the lines of the class in obj.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;

  TZhdjjsbTblRec* LineRec(int32_t i) const { return ObjectAs<TZhdjjsbTblRec>(RecByIndex(i)); }
};
