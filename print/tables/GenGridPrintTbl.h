// TGenGridPrintTbl: the printable table behind script-built reports. It owns a page model
// (TPrnTable, the context) that its report script fills, an interpreter with the main macro
// "PRINT" and the macro host through which scripts reach the table. ScanTable paginates the
// context once for a page size; PrintPage draws one finished page cell by cell on the current
// device. Page geometry, merged sheets, header and footer, progress and spreadsheet output are
// the base's. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "print/tables/PrintTableBase.h"
#include "print/tables/PrnTable.h"

class TSupperMacro;
class TObjDebugMacro;

// Finished pages handed out one at a time, in place of the context's Pages: a table read back
// from a record holds only the page it draws.
class IPrnPageSource {
public:
  virtual ~IPrnPageSource() = default;
  virtual int32_t Count() const = 0;
  // Page `index` (0-based), any of them in any order; the page handed out before is let go.
  virtual TPrnPage& Page(int32_t index) = 0;
};

class TGenGridPrintTbl : public TPrintTableBase {
  LUMTREX_CLASS(TGenGridPrintTbl, TPrintTableBase)
public:
  // The base table; a context without document measured in the default base font size; an
  // interpreter over the system folder with the main macro "PRINT"; spreadsheet kind 3.
  explicit TGenGridPrintTbl(TDoc* doc);
  ~TGenGridPrintTbl() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Overrides of the base ----------------------------------------------------------------
  // The base's form followed by the context's.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The context from another grid print table's, then the base part.
  void AssignFrom(const TDataPageBase* source) override;
  // Runs the macro function FunName (else "PrintDef" + the page type number), then the page's
  // initialisation, then closes the context's last block. Returns the page's result.
  bool Initial() override;
  // The script functions of script-built reports on the context first, then "AddWatermark"
  // (any case, three arguments), "PRINTTABLENAME", "SETTYPENUM", then the page's functions.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // Draws finished page `page` (1..PageCount; others draw nothing).
  void PrintPage(int32_t top, int32_t page, int32_t subPage) override;
  // The base's layout, then the text unit (9 points in pixels) and the line height.
  void SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) override;
  // Paginates the context for the page size (once per page size and filler setting; pages the
  // context already holds are kept when it was not paginated here); returns the page count.
  int32_t ScanTable() override;
  void SetBotDef1(std::string_view value) override;
  void SetBotDef2(std::string_view value) override;
  void SetTopDef1(std::string_view value) override;
  void SetTopDef2(std::string_view value) override;
  void SetExcelNoPaged(bool value) override;
  TObjDebugMacro* GetObjMacro() override;
  // The base's, then the main macro "PRINT" of the environment's system folder (once per
  // folder).
  void SetPrintEnv(std::shared_ptr<const TPrintEnv> env) override;

  // -- Added virtual operations -------------------------------------------------------------
  // The base font size this table measures in; 4 here.
  virtual int32_t GetDefaultBaseFontSize();

  // -- Operations ---------------------------------------------------------------------------
  // Runs a report macro function on this table; false when "PRINT" did not load or the
  // function is nowhere.
  bool CallMacroFunction(const std::string& name, std::span<const Variant> args, Variant& result);
  void SetAddBottom(std::string_view txt, int32_t align, int32_t rSpace) { FContext->SetAddBottom(txt, align, rSpace); }
  // The finished pages come from `source` (none: the context's Pages again): they are printed
  // as they are, never laid out here. A load or an assignment drops the source; the table's
  // stream form holds the context's pages only.
  void SetPageSource(std::unique_ptr<IPrnPageSource> source);
  // Draws one cell in `rect` with the borders of `style`.
  void DrawCell(IPrintDevice& device, TCell& cell, const TRect& rect, const TCellStyle& style);
  // The LINEHEIGHT setting of the page setup (1.75 by default, 0.75 .. 5) times the base font
  // size, rounded.
  int32_t LineHeightSetting();

  TPrnTable& Context() noexcept { return *FContext; }
  TSupperMacro& Macro() noexcept { return *FMacro; }
  bool MacroLoad() const noexcept { return FMacroLoad; }
  int32_t BaseFont() const noexcept { return FBaseFont; }

  bool PageType = false;  // stored, no behaviour
  int32_t LineHi = 0;     // row height in device pixels
  std::string FunName;    // the macro function that fills the table; empty: "PrintDef" + type

  // The base font size of the settings, then the base's driver.
  void PrintOnDevice(IPrintDevice* device, bool printRange, int32_t fromPage, int32_t toPage,
                     bool quiet) override;

private:
  std::unique_ptr<TSupperMacro> FMacro;
  bool FMacroLoad = false;
  std::string FLibraryDir;  // the system folder "PRINT" was taken from; "" none
  std::unique_ptr<TPrnTable> FContext;
  std::unique_ptr<TObjDebugMacro> FObjMacro;
  std::unique_ptr<IPrnPageSource> FPageSource;
  int32_t FBaseFont = 4;
  // The page size and filler setting the context's pages were laid out for; -1 when they were
  // not laid out here.
  int64_t FScanWidth = -1, FScanHeight = -1;
  bool FScanBgmy = false;
  bool FScanNoPaged = false;
};

// Reads the page record of the stream `open` makes (the record alone, at its start; it is called
// again whenever the pages are read: each call a new stream of the same bytes). A grid print
// table keeps no finished page: they are read from the record as they are printed, one at a
// time, a compressed record inflated as it is read. Any other page is read whole, as
// ReadDataPageFromStream reads it. None for class ID 0. Raises as ReadDataPageFromStream, and
// the printing raises EReadError «错误的文件类型» for a page that does not end where the load found it.
std::unique_ptr<TDataPageBase> ReadPrintTableRecord(std::function<std::unique_ptr<TStream>()> open, TDoc* doc,
                                                    bool compressed);
