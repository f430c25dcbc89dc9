// TP_RichText, the print table of rich-text pages (class alias "PRTBL4001"): lays the page's text
// out with QTextDocument on the device's page rectangle less the extra margins, cuts it into
// pages at line boundaries, draws each page through the device canvas, and hands a page's text to
// the spreadsheet device and to the cell-level spreadsheet writer. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "print/tables/PrintTable.h"

class QTextDocument;
class TRichEditTable;

// "没有定义数据文件": no rich-text page to print.
inline constexpr const char* kNoDataFile = "没有定义数据文件";

class TP_RichText : public TPrintTable {
  LUMTREX_CLASS(TP_RichText, TPrintTable)
public:
  static constexpr int32_t kPageSetupNumber = 4001;
  // Page setup 4001, no extra margins.
  explicit TP_RichText(TDoc* doc);
  ~TP_RichText() override;
  static TObject* CreateInstance(TObject* owner);

  // The page itself when it is a rich-text page, else the document's rich-text page; raises
  // kNoDataFile without one.
  void SetDataTable(TDataPageBase* value) override;
  // Remembers the canvas size, then the base part.
  void SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) override;
  // Lays the text out and finds where each page begins; returns the page count (at least 1).
  int32_t ScanTable() override;
  // Draws page `page`: the text (unless the device is the spreadsheet device, which gets the
  // page's text in a text rectangle instead), the head, the page end and the added cells.
  void PrintPage(int32_t top, int32_t page, int32_t subPage) override;
  // The page's text into the spreadsheet writer's cell below the head.
  void PrintPageExcel(int32_t top, int32_t page, int32_t subPage) override;
  // "SETSPACE"(left, top, right, bottom) in millimetres with exactly four arguments; other calls
  // go to the print table.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // The text of page n (from 1): from its start to the next page's, the last to the end.
  std::string PageText(int32_t n);
  // The page rectangle of the text in twips, on a device of `ppi` pixels per inch.
  struct TTwipsRect {
    int64_t Left, Top, Right, Bottom;
  };
  TTwipsRect FormatRect(int32_t ppi) const;

  TRichEditTable* FData = nullptr;
  std::vector<int32_t> FPageStart;  // character position where each page begins
  int32_t FCanvasWidth = 0, FCanvasHeight = 0;
  double FTopSpace = 0, FLeftSpace = 0, FBottomSpace = 0, FRightSpace = 0;  // millimetres

private:
  // Draws page n's text on the device canvas.
  void DrawPageText(int32_t n);
  // The page head shared by both outputs; returns the y (or row) below it.
  int32_t PageHead(int32_t top, int32_t page);

  std::unique_ptr<QTextDocument> FText;  // the laid-out text of the last ScanTable
  std::vector<double> FPageTop;          // layout y where each page begins
  double FLayoutWidth = 0;               // layout units (96 per inch)
};
