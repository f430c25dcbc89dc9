// The descriptive name/value tables of a bid project: TGcTzb, the project features (one
// feature a row: code, name, content; table type 25011), and TDeepGcxx, the levelled project
// information (two name/value pairs a row, headings of level 1 with their pairs below; table
// type 25013). The loader hands the information table one TDeepXxData item at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "biddata/model/GenTblBase.h"

// Messages of the information table: the style dialog's confirmation is passed on to the
// owner as BTM_SHOWNOTES, p1 whether the compilation note is shown.
inline constexpr int32_t BTM_SHOWNOTES = 11007;
// Colours (0x00BBGGRR): a subtotal row of the information table.
inline constexpr TColor kDeepGcxxSubtotalBackColor = 0xFEFBD1;
// What GETXX answers on the information table for a name no row holds.
inline constexpr std::string_view kDeepGcxxMissingValue = "0";

// One project feature. Column 0 shows the row number and writes Xh; 1 to 3 Bm, Mc, Nr.
class TGcTzbRec : public TFieldRecord<TGcTzbRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TGcTzbRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TGcTzbRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Xh", &Self::Xh);
    v.Elem("Bm", &Self::Bm);
    v.Elem("Mc", &Self::Mc);
    v.Elem("Nr", &Self::Nr);
  }

  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override { return GetValue(col); }
  void SetValue(int32_t col, const std::string& text) override;

  std::string Xh, Bm, Mc, Nr;

private:
  static void BuildPropTable(TRecPropTable& table);
};

// One row of levelled information: two name/value pairs in columns 1 to 4; column 0 shows
// the level sign of a subtotal row and holds nothing.
class TDeepGcxxRec : public TFieldRecord<TDeepGcxxRec, TGenTblBaseRec> {
  LUMTREX_CLASS(TDeepGcxxRec, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TDeepGcxxRec, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Mc1", &Self::Mc1);
    v.Elem("Value1", &Self::Value1);
    v.Elem("Mc2", &Self::Mc2);
    v.Elem("Value2", &Self::Value2);
  }

  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  void SetValue(int32_t col, const std::string& text) override;

  std::string Mc1, Value1, Mc2, Value2;

private:
  static void BuildPropTable(TRecPropTable& table);
};

// A transient name/value item on level `deep`, handed to TDeepGcxx::AddXxData. The loader fills
// its two texts "Mc" and "Value" by name (any letter case).
class TDeepXxData : public TFieldRecord<TDeepXxData, TAdvStrRec>, public IBidLoadRow {
  LUMTREX_CLASS(TDeepXxData, TAdvStrRec)
public:
  const void* RowClass() const override { return &StaticClass(); }
  TBidProp FindProp(std::string_view name) const override;
  void SetStrProp(const TBidProp& prop, std::string_view value) override;
  void SetIntProp(const TBidProp& prop, int32_t value) override;
  void SetFloatProp(const TBidProp& prop, double value) override;
  void SetBoolProp(const TBidProp& prop, bool value) override;
  std::string GetPropText(const TBidProp& prop) const override;
  int32_t Level() const override { return deep; }
  void SetLevel(int32_t level) override { deep = level; }
  // An item has no children: a child is dropped.
  void AddLoadChild(std::unique_ptr<IBidLoadRow>) override {}

  template <class V>
  static void Fields(V& v) {
    v.Elem("Mc", &Self::Mc);
    v.Elem("Value", &Self::Value);
  }

  std::string Mc, Value;
};

class TGcTzb : public TGenTblBase {
  LUMTREX_CLASS(TGcTzb, TGenTblBase)
public:
  static constexpr int32_t kColumnCount = 4;

  explicit TGcTzb(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "工程特征表"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  void FormView() override;
  // Only the numbering.
  void ReCalcTable() override;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // "GETXX"(name): the Nr of FindRec(name), empty when there is none.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // The first row whose Mc equals `name`, ignoring letter case; none when absent.
  TGcTzbRec* FindRec(std::string_view name) const;
  // A caption (Mc) wider than its column is shown cut with "…", the whole caption as its hint.
  bool CutsCellText(int row, int col) override;
};

class TDeepGcxx : public TGenTblBase {
  LUMTREX_CLASS(TDeepGcxx, TGenTblBase)
public:
  static constexpr int32_t kColumnCount = 5;
  // Status-set bits of the table style.
  static constexpr int kShowXhColBit = 2;
  static constexpr int kShowNotesBit = 3;
  static constexpr int kFirstColExpandBit = 4;

  explicit TDeepGcxx(TDoc* doc);
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "工程信息表（带级别）"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  // Pairs the item with the last row when it is of the same level and has a free second pair,
  // else appends a row holding it as the first pair. The item is not kept.
  void AddXxData(const TDeepXxData& item);
  // The value paired with `name` (first name before second, row by row); "0" when none.
  std::string GetXMXXValue(std::string_view name) const;
  void SetViewTitle() override;
  // The record-table forming and the grid's row count; then the cursor leaves the sign column
  // for the first name of its row.
  void FormView() override;
  // A title cell of a column without a label shows the column's caption: "名称" over the names,
  // "内容" over the values (the sign column has none).
  std::string GetDisplayData(int row, int col) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  bool EnWordBreak(int32_t col) override { return col == 2 || col == 4; }
  // A caption (the names' columns) wider than its column is shown cut with "…", the whole
  // caption as its hint.
  bool CutsCellText(int row, int col) override;
  void ReCalcTable() override;
  // 1 answers the table; BTM_STYLECHANGED takes the style bits and passes BTM_SHOWNOTES to
  // the owner; every other message is answered 0 without effect.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // The base form, then ShowXhCol.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The bid table's copy, then ShowXhCol (copies of template documents keep it).
  void AssignFrom(const TDataPageBase* source) override;

  bool ShowXhCol = false;

  TDeepGcxxRec* InfoRec(int32_t i) const { return ObjectAs<TDeepGcxxRec>(RecByIndex(i)); }
};
