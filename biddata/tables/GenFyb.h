// TGenFyb: the generic fee table (table type 25008) shared by the cost summaries, the day-work
// list, fees and taxes and the other items, with rows TGenFybRec. Its owner names it, labels
// and shows its columns; the loader fills it; rows are numbered hierarchically (1, 1.1, 1.2.3).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/FieldStr.h"
#include "biddata/model/GenTblBase.h"

// The text of the total row's first name column.
inline constexpr std::string_view kGenFybTotalCaption = "合计";
// Background of a subtotal row (0x00BBGGRR).
inline constexpr TColor kGenFybSubtotalBackColor = 0xFBF0E6;

// One fee row. Column 0 is the level sign; columns 1 to 25 are texts; 26 to 30 check boxes.
class TGenFybRec : public TFieldRecord<TGenFybRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TGenFybRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TGenFybRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Xh", &Self::Xh);
    v.Elem("Hdm", &Self::Hdm);
    v.Elem("Mc1", &Self::Mc1);
    v.Elem("Mc2", &Self::Mc2);
    v.Elem("Dw", &Self::Dw);
    v.Elem("Sl", &Self::Sl);
    v.Elem("Dj", &Self::Dj);
    v.Elem("Je", &Self::Je);
    v.Elem("Fylb", &Self::Fylb);
    v.Elem("Bz", &Self::Bz);
    v.Elem("Str1", &Self::Str1);
    v.Elem("Str2", &Self::Str2);
    v.Elem("Str3", &Self::Str3);
    v.Elem("Str4", &Self::Str4);
    v.Elem("Str5", &Self::Str5);
    v.Elem("Int1", &Self::Int1);
    v.Elem("Int2", &Self::Int2);
    v.Elem("Int3", &Self::Int3);
    v.Elem("Int4", &Self::Int4);
    v.Elem("Int5", &Self::Int5);
    v.Elem("Real1", &Self::Real1);
    v.Elem("Real2", &Self::Real2);
    v.Elem("Real3", &Self::Real3);
    v.Elem("Real4", &Self::Real4);
    v.Elem("Real5", &Self::Real5);
    v.Elem("Check1", &Self::Check1);
    v.Elem("Check2", &Self::Check2);
    v.Elem("Check3", &Self::Check3);
    v.Elem("Check4", &Self::Check4);
    v.Elem("Check5", &Self::Check5);
  }

  // Column 0 empty; 1 to 25 the texts; 26 to 30 "TRUE" or "FALSE"; others empty. The
  // variable cells are not consulted.
  std::string GetValue(int32_t col) const override;
  // As GetValue, but column 0 of a subtotal row shows "＋" closed and "－" expanded.
  std::string GetDspValue(int32_t col) const override;
  // Columns 1 to 30 store the text (a check is true for "TRUE", "T" or "是"); others ignored.
  void SetValue(int32_t col, const std::string& text) override;

  // One pointer each (FieldStr.h): a fee table of a large bid file has tens of thousands of
  // rows, most of whose 25 texts are empty or short.
  TFieldStr Xh, Hdm, Mc1, Mc2, Dw, Sl, Dj, Je, Fylb, Bz;
  TFieldStr Str1, Str2, Str3, Str4, Str5;
  TFieldStr Int1, Int2, Int3, Int4, Int5;
  TFieldStr Real1, Real2, Real3, Real4, Real5;
  bool Check1 = false, Check2 = false, Check3 = false, Check4 = false, Check5 = false;

private:
  static void BuildPropTable(TRecPropTable& table);
};

class TGenFyb : public TGenTblBase {
  LUMTREX_CLASS(TGenFyb, TGenTblBase)
public:
  // The columns of a fee table, the first and last of those hidden when it is made.
  static constexpr int32_t kColumnCount = 31;
  static constexpr int32_t kFirstHiddenCol = 11;
  static constexpr int32_t kFirstCheckCol = 26;
  static constexpr int32_t kMc1Col = 3;

  explicit TGenFyb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "通用费用表"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  void FormView() override;
  bool EnWordBreak(int32_t col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  // The base numbering, then every row's Xh the hierarchical number of its level counters.
  void ReSetLineNum() override;
  // Every column of the total row emptied except column 3, which keeps "合计".
  void ClearTotalRec() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // "GETFYBYMC"(name): Je of the first row whose Mc1 is name; "RECBYMC"(name): its index, -1.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  void ShowTableLevel(int32_t n) { ShowLevel(n); }

  // The index of the first row whose Mc1 equals `name` as values; -1 when none.
  int32_t RecByMc(const Variant& name) const;
  TGenFybRec* FybRec(int32_t i) const { return ObjectAs<TGenFybRec>(RecByIndex(i)); }
};
