// The printable table of a user-defined report (table type 21600): it owns or references a
// template, whose paper is the table's page setup, and lays the template over the print data
// into its page model. The print engine paginates the model when it prints.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "PrintMan/reports/UserDefReport.h"
#include "print/tables/GenGridPrintTbl.h"

class TObjManager;

namespace printman {

class TUserDefPrintTable : public TGenGridPrintTbl {
  LUMTREX_CLASS(TUserDefPrintTable, TGenGridPrintTbl)
public:
  static constexpr int32_t kTableType = 21600;

  explicit TUserDefPrintTable(TDoc* doc);
  ~TUserDefPrintTable() override;
  static TObject* CreateInstance(TObject* owner);
  // A table over an already loaded template (not owned; it must outlive the table), laid out
  // with the print environment `env` (none: the built-in defaults).
  static std::unique_ptr<TUserDefPrintTable> CreateTbl(platform::XmlNode sou, TUserDefReportBase* templ,
                                                       std::shared_ptr<const TPrintEnv> env);
  // A table over a template file, which it owns (a file that does not load gives an empty one).
  static std::unique_ptr<TUserDefPrintTable> CreateTbl(TDoc* doc, const std::string& templateFile,
                                                       platform::XmlNode sou, std::shared_ptr<const TPrintEnv> env);

  // 32: the layout measures in logical units.
  int32_t GetDefaultBaseFontSize() override;
  // The page-setup number (from the template when none is set), the line height of the
  // template's paper times 32, then the layout. Always true.
  bool FormData(platform::XmlNode sou, TUserDefReportBase& templ);
  // The template's paper (the page-setup file's section without a template).
  void GetPageSetup(TPageInfo& info) const override;
  // The print table, then the template.
  void SaveToStream(TStream& stream) const override;
  // Reads the print table and an owned template; the totals and the watermark from it.
  void LoadFromStream(TStream& stream) override;

  TUserDefReportBase* TempTable() const noexcept { return FTempTable; }
  bool AutoSplitLine = false;

private:
  std::unique_ptr<TUserDefReportBase> FMyTempTable;
  TUserDefReportBase* FTempTable = nullptr;
};

// While one lives, the tables laid out on its thread (FormData) are kept tables: laid out once,
// with their finished blocks and their pages in stores `make` makes (two for each table), so
// that a table never holds all its rows at once. A batch run's count pass, whose tables are only
// written out as page records, makes its tables inside one. Scopes nest; the innermost holds.
class TKeptTablesScope {
public:
  explicit TKeptTablesScope(std::function<std::shared_ptr<IPrnStore>()> make);
  ~TKeptTablesScope();
  TKeptTablesScope(const TKeptTablesScope&) = delete;
  TKeptTablesScope& operator=(const TKeptTablesScope&) = delete;
  // The innermost scope of the calling thread; none outside every scope.
  static const TKeptTablesScope* Current() noexcept;
  std::shared_ptr<IPrnStore> MakeStore() const { return FMake(); }
  // The lines from which a kept table's body block is stored in segments (TPrnTable::SegmentRows).
  int32_t SegmentRows = kSegmentRows;

private:
  std::function<std::shared_ptr<IPrnStore>()> FMake;
  const TKeptTablesScope* FOuter;
};

// Registers the printable table under 21600; the program's start-up calls it once the main
// window exists, batch runs call it directly.
void RegisterUserDefPrintTable(TObjManager& registry);

}  // namespace printman
