// The column settings table "表格设置" (table type 21150): one row per column of a grid table
// with its display label, alignment, value type, decimal count and, in the row's check box,
// whether it is shown. The table style dialog fills it from a table's columns and writes it
// back into them. Not registered with the class registry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables/records/AdvStrTbl.h"

class TGridTable;
class TTableField;

inline constexpr int32_t kTblTableSetup = 21150;

// One column's settings.
class TTableSetupRec : public TAdvStrRec {
  LUMTREX_CLASS(TTableSetupRec, TAdvStrRec)
public:
  // Columns: 0 row number, 1 LogCol, 2 DisName, 3 Align ("居左", "居中", "居右"), 4 ValType
  // ("字符", "实数", "整数"), 5 DecNum. Values outside 0..2 display empty.
  std::string GetValue(int32_t col) const override;
  std::string GetDspValue(int32_t col) const override;
  // Columns 2 to 5; a text that is no integer stores 0 in columns 3 to 5.
  void SetValue(int32_t col, const std::string& text) override;
  bool EnableEdit(int32_t col) override { return col == 2 || col == 5; }

  // The row form, then DisName, Align as a byte variant, ValType as a byte, DecNum; LogCol is
  // not stored. XML: "DisName", "Align" (variant), "ValType", "DecNum", zero and empty left out.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;
  // DisName, Align, ValType, DecNum, then the row part; not LogCol.
  void AssignFrom(const TDataPacket* source) override;
  // Empties DisName and zeroes Align, ValType and DecNum; LogCol is kept.
  void Clear() override;

  int32_t LogCol = 0;
  std::string DisName;
  uint8_t Align = 0;    // 0 left, 1 centre, 2 right
  uint8_t ValType = 0;  // 0 text, 1 real, 2 integer
  int32_t DecNum = 0;
};

class TTableSetup : public TAdvStrtbl {
  LUMTREX_CLASS(TTableSetup, TAdvStrtbl)
public:
  // A table without a document unless one is given; the six columns, check boxes in column 0.
  explicit TTableSetup(TDoc* doc = nullptr);
  ~TTableSetup() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "表格设置"; }

  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  bool EnabledPickList(int Row, int Col) override;
  int GetPickItems(std::vector<std::string>& Items, int Row, int Col) override;
  bool PickedItem(const std::string& Item, int num, int Row, int Col) override;
  void ReCalcTable() override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;

  // One row per column of `table`, in its column order; the check box set for a shown column.
  void FormDataRecs(TGridTable& table);
  // Appends a row for `column` (LogCol 0, not ticked).
  void AddFieldTo(const TTableField& column);
  // Writes row i into column i of `table` (by position); later columns keep their settings.
  void CopyDataToTable(TGridTable& table) const;
  // From StartPos on, makes the first row whose DisName contains `text` current and answers
  // true; otherwise StartPos returns to 0 and the answer is false.
  bool SearchRecBy(const std::string& text);

  TTableSetupRec* SetupRec(int32_t i) const { return ObjectAs<TTableSetupRec>(RecByIndex(i)); }
  int32_t StartPos() const noexcept { return FStartPos; }
  void SetStartPos(int32_t value) noexcept { FStartPos = value; }

private:
  void RowsDone();
  TTableSetupRec* AppendRow(const TTableField& column);
  int32_t FStartPos = 0;
};
