// The two ready-made print tables the report print service creates for pages without a print
// table of their own: TP_GridTable ("PGRID", type 1000) prints any grid table of the document
// row by row with optional total lines; TP_Normal ("PGEN", type 1001) prints pages whose cells
// a print macro builds page by page. Both are stored as print-table files (".PTB").
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "print/tables/DrawTable.h"
#include "print/cells/TableTotal.h"

class TGridTable;

inline constexpr const char* kPtbFilter = "打印表格定义文件[*.PTB]|*.PTB";
inline constexpr const char* kPtbExt = ".PTB";

class TP_GridTable : public TDrawTable {
  LUMTREX_CLASS(TP_GridTable, TDrawTable)
public:
  static constexpr int32_t kTableType = 1000;
  static std::string_view StaticTableTypeName() { return "通用打印表"; }
  // Two columns "项目" and "备注" of 100 quarters, the title "通用表格", the common top and
  // bottom texts, no totals.
  explicit TP_GridTable(TDoc* doc);
  ~TP_GridTable() override;
  static TObject* CreateInstance(TObject* owner);

  // The table type of the bound source table (0 without one).
  virtual int32_t GetSourceTableType();

  // Binds the source grid table, runs the print macro (or takes the grid's visible columns)
  // and the print table's initialisation, then sums the totals. False without a source.
  bool Initial() override;
  // The source's data rows, plus a blank line and the total line when there are totals.
  int32_t GetRecCount() override;
  int32_t PrintLine(int32_t top, int32_t n) override;
  int32_t GetLineHeight(int32_t n) override;
  int32_t RecLineHeight(int32_t n, TTableTotal* total) override;
  // "ADDTOTAL"(index, decimals), "TOTALTEXT"(index, text), "CLEARTOTAL"; then the draw table's.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // "ROW" and "COL<n>"; other names go to the page's variables.
  bool ExpGetValue(const std::string& name, Variant& value) override;
  // After the draw table's part: the table name and the function name.
  void SaveToStream(TStream& stream) const override;
  // Reads that form and marks the definition as loaded.
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

  // Reads a ".PTB" file into a fresh table and takes it over; raises "错误的文件类型" for a
  // file of another kind and a read error for a short one, leaving this table unchanged.
  void LoadFromFile(const std::string& fileName);
  // Writes the ".PTB" file aside and renames it; raises on failure.
  void SaveToFile(const std::string& fileName) const;

  // The texts of line n into slist.
  void FillLine(int32_t n);

  std::string FTableName;  // the source grid table's name (PrintTable)
  std::string FFunName;    // the print macro function (FunName)
  TGridTable* tbl = nullptr;
  std::vector<std::string> slist;
  bool FLoaded = false;
  std::vector<TTotalRec> FTotal;
  int32_t FRowCount = 0;
  int32_t FCurRow = 0;

private:
  // The columns from the grid's visible columns.
  void BuildColumnsFromGrid();
};

class TP_Normal : public TDrawTable {
  LUMTREX_CLASS(TP_Normal, TDrawTable)
public:
  static constexpr int32_t kTableType = 1001;
  static std::string_view StaticTableTypeName() { return "通用页式打印表"; }
  explicit TP_Normal(TDoc* doc);
  ~TP_Normal() override;
  static TObject* CreateInstance(TObject* owner);

  // Binds the table to its device again (when it has one), runs the print macro and keeps its
  // cells as the last page.
  bool Initial() override;
  // Stores the current cells as a page (the script's NEWPAGE).
  void DoNewPage() override;
  int32_t ScanTable() override;
  int32_t GetRecCount() override;
  int32_t GetLineHeight(int32_t n) override;
  int32_t PrintLine(int32_t top, int32_t n) override;
  // The stored page's cells become the current cells.
  bool ReLoadTable(int32_t page, int32_t subPage) override;
  // A cell edited on the surface goes back into the stored page shown.
  bool AfterEditCell() override;
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

  std::string FFunName;
  std::vector<TCellList> FPages;
  int32_t CurPage = -1;
  int32_t CurSubPage = -1;

private:
  // Runs FFunName; true when it ran, the cells then stored as the last page.
  bool RunPageMacro();
};
