// How a grid table turns cell texts into pixels, independent of the table itself: counting
// the lines of a cell text, the zoom of widths and heights, the text of a normal cell, check
// boxes, check cells and radio cells, the remark mark, merged title cells and the bottom-line
// texts. Everything draws through the one canvas, so cells look alike on screen and on paper.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "tables/grid/CellStyle.h"
#include "tables/grid/TableField.h"

// The lines of a cell text. Without autoSplit the whole text is one line; with it CR, LF and
// CR LF end lines, a break at the very end starts no further line, and the empty text is one
// line.
std::vector<std::string_view> SplitCellLines(std::string_view text, bool autoSplit);
int CountCellLines(std::string_view text, bool autoSplit);
// The height a cell text needs with font height fh: fh below 2 lines, else lines * (fh + 2) + 3.
int CellTextHeight(std::string_view text, int fh, bool autoSplit);

// v * viewRate / 100 and v / viewRate * 100, to the nearest integer (halves to even).
int ZoomValue(int v, int viewRate);
int UnZoomValue(int v, int viewRate);

// A normal cell's text in `rect` with the canvas's font and brush: each line aligned on its own
// (left and right a quarter of the font height in), the block centred vertically; the first
// line fills the cell background.
void DrawCellText(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view text, bool autoSplit);
// A one-line text as DrawCellText shows it in `rect` when the line must not run past the cell:
// the text itself where it fits between the insets, else as much of its beginning as fits there
// followed by "…" (`cut` then true).
std::string FitCellLine(TCanvas& canvas, const TRect& rect, std::string_view text, bool& cut);
// A 10 x 10 grey box centred in `rect`; "T", "TT", "TRUE" and "是" add a tick (black, grey for
// "TT"); an empty value draws nothing.
void DrawCheckBox(TCanvas& canvas, const TRect& rect, std::string_view value);
// A check box with a caption beside it, placed by `align`.
void DrawCheckCell(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view value,
                   std::string_view caption);
// One line per option of `options` ("|" between them), each with a radio circle; the option
// numbered `value` (0 when it is no number) is marked.
void DrawRadioCell(TCanvas& canvas, const TRect& rect, TDataAlign align, std::string_view options,
                   std::string_view value);
// The red mark of a cell with a remark, in its top-right corner.
void DrawRemarkMark(TCanvas& canvas, const TRect& rect);

// One merged title cell: columns (by ID) FLeft .. FLeft + FExpandCols - 1, grid rows FTop ..
// FTop + FExpandRows - 1; the title shows in the top-left cell only.
struct TMergeTitleInfos {
  int FLeft = 0;
  int FTop = 0;
  int FExpandCols = 0;
  int FExpandRows = 0;
  std::string FTitle;
  THorzAlign FHorAlign = halCenter;
  TVertAlign FVertAlign = valCenter;
  bool Covers(int ID, int row) const noexcept {
    return ID >= FLeft && ID < FLeft + FExpandCols && row >= FTop && row < FTop + FExpandRows;
  }
};

// The merged titles of a table, in the order they were added.
class TMergeTitleList {
public:
  void AddMergeTitle(int Left, int Top, int ExpandCols, int ExpandRows, const std::string& Title,
                     THorzAlign HorAlign = halCenter, TVertAlign VertAlign = valCenter);
  void ClearMergeTitles() noexcept { FItems.clear(); }
  // The first title covering the cell; nullptr when none does.
  const TMergeTitleInfos* FindMergeTitle(int ID, int row) const noexcept;
  // When a title covers the cell: its last column ID and last row, and true.
  bool GetMergeColRows(int ALogicCol, int ALogicRow, int& extCol, int& extRow) const noexcept;
  // The text a covered cell shows: the title at the top-left cell, else empty. False when no
  // title covers the cell.
  bool TitleText(int ID, int row, std::string& text) const;
  const std::vector<TMergeTitleInfos>& Items() const noexcept { return FItems; }

private:
  std::vector<TMergeTitleInfos> FItems;
};

// The texts of the bottom line, one per column ID.
class TBottomLineTexts {
public:
  // Empty outside 0 .. colCount - 1 or beyond what was stored.
  std::string GetBottomText(int ID, int colCount) const;
  // Grows the texts to colCount and stores the text; ignored outside 0 .. colCount - 1.
  void SetBottomText(int ID, int colCount, const std::string& text);

private:
  std::vector<std::string> FTexts;
};

// The bottom line's colours: black on light yellow.
inline constexpr TColor kBottomLineFont = 0;
inline constexpr TColor kBottomLineBack = 0xFFFFC0;
