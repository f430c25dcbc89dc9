// Geometry of the news panel's hand-drawn parts, as functions over a text-measuring callback,
// so the layout is the same on screen and in the tests: the type strip's items, the pages of
// the news list with their cells, line wrapping and shortening, and the hit tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "OnlineUpGrade/VqNewsRecords.h"

// Width in pixels of a text in the font being measured.
using TTextWidth = std::function<int(std::string_view)>;

// A rectangle with left/top edges inside and right/bottom edges outside.
struct TNewsRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(int x, int y) const { return Left <= x && x < Right && Top <= y && y < Bottom; }
};

// -- Text -------------------------------------------------------------------------------------

// The characters (UTF-8 sequences) of `text`; a broken sequence counts as one byte.
std::vector<std::string_view> NewsTextChars(std::string_view text);

// Breaks `text` into lines for a cell `width` wide: the text is cut at line breaks (CR, LF or
// CR LF; an empty text gives one empty line; an empty piece between two breaks adds no line);
// each piece takes characters while their running width plus `slack` stays below `width`.
// Every line holds at least one character, so a character wider than the cell (or a cell of
// width 0 or less) still ends.
std::vector<std::string> WrapNewsText(std::string_view text, int width, int slack,
                                      const TTextWidth& measure);

// A line that had to stop early: at most 3 characters become "..."; a longer text keeps its
// length and its last three characters become ".".
std::string ShortenNewsLine(std::string_view line);

// -- Type strip -------------------------------------------------------------------------------

// One item of the type strip.
struct TNewsTypeDrawRecRec {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
  std::string Text;                        // the type's TypeName
  int32_t LastNewsNums = 0;                // unread count shown in the badge
  TVqNewsTypeRec* VqNewsTypeRec = nullptr; // the type shown (not owned)
  TNewsRect CellRect() const { return {Left, Top, Left + Width, Top + Height}; }
};

struct TNewsStripMetrics {
  int NewsWidth = 120;   // width of one item
  int RulerWidth = 20;   // band under the items that holds the ruler
  int LeftMargin = 0;    // extra indent of the first item and of the ruler
  int Margin = 10;       // the strip's own margins
};

// One item per type of `classify` (none for nil), in list order.
std::vector<TNewsTypeDrawRecRec> BuildNewsTypeItems(TVqNewsClassifyrec* classify,
                                                    const TNewsStripMetrics& m, int paintHeight);
// The ruler (4 pixels high) under the whole strip, and an item's segment of it.
TNewsRect NewsRulerRect(const TNewsStripMetrics& m, int paintWidth, int paintHeight);
TNewsRect NewsRulerSegment(const TNewsTypeDrawRecRec& item, const TNewsStripMetrics& m, int paintHeight);
// The badge picture's resource name for an unread count: none at 0 or below, "PNG_1".."PNG_9",
// "PNG_9A" above 9.
std::string NewsBadgeName(int32_t count);

// -- Classify list ----------------------------------------------------------------------------

// Where a classify item's picture, text and badge go inside its rectangle `cell`, given the
// picture's size (0 x 0 without one) and the text's size.
struct TNewsClassifyItemPlaces {
  int PictureX = 0, PictureY = 0;
  int TextX = 0, TextY = 0;
  int BadgeX = 0, BadgeY = 0;
};
TNewsClassifyItemPlaces NewsClassifyItemPlaces(const TNewsRect& cell, int pictureWidth, int pictureHeight,
                                               int textWidth, int textHeight);

// -- News list --------------------------------------------------------------------------------

enum TNewsCellType : int32_t { nctDate = 0, nctTitle = 1, nctPicture = 2, nctViewNums = 3, nctDescribe = 4 };
enum TNewsHorAlign : int32_t { nhaLeft = 0, nhaRight = 1, nhaCenter = 2 };
enum TNewsVerAlign : int32_t { nvaTop = 0, nvaBottom = 1, nvaCenter = 2 };

struct TVqNewsCellDrawRec {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  std::string Text;
  int32_t CellType = nctDate;
  int32_t HorAlign = nhaLeft;
  int32_t VerAlign = nvaTop;
  bool IsView = true;                // false only for an unread title
  std::vector<std::string> CellStrs; // the lines to draw
  TNewsRect CellRect() const { return {Left, Top, Right, Bottom}; }
  void SetText(std::string text) {
    Text = std::move(text);
    CellStrs.assign(1, Text);
  }
};

struct TVqNewsDrawRec {
  int32_t Left = 0, Top = 0, width = 0, Height = 0;
  int32_t SortXh = 0;                           // row number over all pages, from 1
  std::vector<TVqNewsCellDrawRec> CellDrawRecs; // title, date, description, views, picture
  TVqNewsRec* VqNewsRec = nullptr;              // the news item shown (not owned)
  TNewsRect CellRect() const { return {Left, Top, Left + width, Top + Height}; }
};

struct TNewsListMetrics {
  int ColWidth1 = 500, ColWidth2 = 120, ColWidth3 = 120;
  int NewsHeight = 80, MarginWid = 10, DefPageNums = 15, LeftMargin = 0;
  int PaintWidth = 0;      // the paint box's width
  int TitleLineHeight = 0; // text height of "A" in the title font, plus 2
  int PictureWidth = 72, PictureHeight = 32;
};

// Pages of `newsCount` items, `perPage` to a page (0 for no items or perPage <= 0).
int32_t NewsPageCount(int32_t newsCount, int32_t perPage);
// The caption above the list: empty without a type; else TypeName + "共" + count + "条信息".
std::string NewsListTitle(const TVqNewsTypeRec* type);
// The view-count cell's text.
std::string NewsViewNumsText(int32_t viewNums);

// The items of page `page` (from 1) of `type`, each with its five cells; the description is
// wrapped with `measure` (the slack is a third of the width of "A"). Empty without a type or
// past the last item.
std::vector<TVqNewsDrawRec> FormNewsPageRecs(TVqNewsTypeRec* type, int32_t page,
                                            const TNewsListMetrics& m, const TTextWidth& measure);
// The first cell of `rec` with that type, or nil.
TVqNewsCellDrawRec* GetVqNewsCellDrawRecIn(TVqNewsDrawRec& rec, int32_t cellType);

// Where a point lies on a page: the item and its cell (index -1 when none).
struct TNewsHit {
  int Item = -1;
  int Cell = -1;
};
TNewsHit NewsCellAt(const std::vector<TVqNewsDrawRec>& recs, int x, int y);
// True for the cells that open the article: the title and the read-more picture.
bool NewsCellOpens(const TVqNewsCellDrawRec& cell);

// The lines of a cell as drawn, `cellHeight` high with lines `lineHeight` apart starting at
// `firstY`: a line that is not the last and whose bottom would pass the cell is shortened and
// ends the cell.
std::vector<std::string> NewsDrawnLines(const std::vector<std::string>& lines, int firstY,
                                        int lineHeight, int cellHeight);

// -- Vertical item lists (search history, classifies) -----------------------------------------

// The item under a point: items `itemHeight` high stacked from the top, `width` wide; the 10
// pixels at either side do not count. -1 when none.
int NewsSearchItemAt(int32_t itemCount, int itemHeight, int width, int x, int y);

// True for the addresses the panel opens: "http:" and "https:" (any case).
bool IsNewsWebAddress(std::string_view url);
