// The cell grid of script-built reports: the page cell TCell, the row TCellRow, the range
// TCellRange, the block or finished page TPrnPage (cells with grid styles, merges and
// borders), the list of finished pages TPrnPages and the recorded print command TPrnCmd.
// Rows and columns are numbered from 1; a lookup outside the grid gives no cell.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/DataList.h"
#include "base/core/records/DataPacket.h"
#include "base/core/records/RecordFields.h"
#include "platform/gfx/Canvas.h"
#include "print/cells/PrnStore.h"
#include "print/devices/OutToExcel.h"  // the print border kind TBoundType
#include "print/devices/PageRecords.h"
#include "print/devices/PrintDevice.h"
#include "tables/grid/CellStyle.h"

// The two border kinds side by side: grid::TBoundType is stored in cells, print::TBoundType
// is what the operations of print tables take.
namespace print {
using TBoundType = ::TBoundType;
}

// The block a row came from, one byte.
enum TPageRangeType : uint8_t {
  prtTitle = 0,
  prtTop = 1,
  prtHead = 2,
  prtBody = 3,
  prtPageBottom = 4,
  prtBottom = 5,
  prtNewPage = 6,
  prtTotal = 7,
  prtSubTotal = 8,
  prtMy = 9,
  prtAddBottom = 10,
};

// -- Conversions (total) ------------------------------------------------------------------------
grid::TBoundType PrintBoundToGridBound(print::TBoundType b) noexcept;
print::TBoundType GridBoundToPrintBound(grid::TBoundType b) noexcept;
// "N" none, "S" single, "D" double (either case); any other character no change.
print::TBoundType BoundOfLetter(char c) noexcept;
THorzAlign FieldAlignToHorz(TFieldAlign a) noexcept;
TVertAlign FieldAlignToVert(TFieldAlign a) noexcept;
TFieldAlign HorzToFieldAlign(THorzAlign a) noexcept;
TFieldAlign VertToFieldAlign(TVertAlign a) noexcept;
// "M" 1 (centre), "R" 2 (right), anything else 0 (left); either case.
int32_t HorzAlignOfLetter(std::string_view text) noexcept;
// "T" top, "B" bottom, anything else centre; either case.
TVertAlign VertAlignOfLetter(std::string_view text) noexcept;
// FontStyleToLetters (print/devices/PageRecords.h) gives "B", "I", "U", "S" for each style present;
// each of these letters anywhere in the text adds its style.
inline TFontStyles LettersToFontStyle(std::string_view text) { return FontStyleFromLetters(text); }

// Bits of TCell::CellType.
enum TCellTypeBit : int {
  ctProtected = 0,
  ctDataBind = 1,
  ctCheckBox = 2,
  ctDateTime = 3,
  ctPickList = 4,
  ctRadio = 5,
  ctDialog = 6,
  ctWrap = 8,
  ctNeedTransStr = 9,
  ctChart = 11,
  ctGraph = 12,
  ctLabel = 13,
};

// What the texts below read like: a const std::string (`Text` gives str()).
template <class Text>
class TTextReads {
public:
  operator const std::string&() const noexcept { return Self().str(); }
  operator std::string_view() const noexcept { return Self().str(); }
  size_t size() const noexcept { return Self().str().size(); }
  size_t length() const noexcept { return Self().str().size(); }
  const char* c_str() const noexcept { return Self().str().c_str(); }
  const char* data() const noexcept { return Self().str().data(); }
  friend bool operator==(const Text& a, std::string_view b) noexcept { return a.str() == b; }
  friend bool operator==(const Text& a, const std::string& b) noexcept { return a.str() == b; }
  friend bool operator==(const Text& a, const char* b) noexcept { return a.str() == b; }

private:
  const Text& Self() const noexcept { return static_cast<const Text&>(*this); }
};

// A text of printed cells that many cells may hold alike: the cells laid out from one template
// cell share one copy of its binding definition, and a cell carries a pointer instead of a
// string. An empty text holds nothing. Copies count references (atomically: pages may be read
// on other threads).
class TSharedText : public TTextReads<TSharedText> {
public:
  TSharedText() noexcept = default;
  TSharedText(std::string_view text) { *this = text; }
  TSharedText(const char* text) { *this = std::string_view(text); }
  TSharedText(const std::string& text) { *this = std::string_view(text); }
  TSharedText(std::string&& text) { *this = std::move(text); }
  TSharedText(const TSharedText& other) noexcept : TTextReads(), FNode(other.FNode) { AddRef(); }
  TSharedText(TSharedText&& other) noexcept : TTextReads(), FNode(other.FNode) { other.FNode = nullptr; }
  ~TSharedText() {
    if (FNode) Release();
  }
  TSharedText& operator=(const TSharedText& other) noexcept;
  TSharedText& operator=(TSharedText&& other) noexcept;
  TSharedText& operator=(std::string_view text);
  TSharedText& operator=(std::string&& text);
  TSharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  TSharedText& operator=(const char* text) { return *this = std::string_view(text); }

  const std::string& str() const noexcept { return FNode ? FNode->Text : EmptyText(); }
  bool empty() const noexcept { return FNode == nullptr; }
  void clear() noexcept { Release(); }
  friend bool operator==(const TSharedText& a, const TSharedText& b) noexcept {
    return a.FNode == b.FNode || a.str() == b.str();
  }

private:
  struct TNode {
    std::atomic<int32_t> Refs{1};
    std::string Text;
  };
  static const std::string& EmptyText() noexcept;
  void AddRef() const noexcept {
    if (FNode) FNode->Refs.fetch_add(1, std::memory_order_relaxed);
  }
  // Drops the reference held, if any.
  void Release() noexcept;
  TNode* FNode = nullptr;
};

// A text of printed cells from a small set used over and over (font names, number formats):
// each distinct text is kept once for the life of the process and a cell carries a pointer to
// it, copied and freed at no cost. It reads as a const std::string; empty points nowhere.
class TInternedText : public TTextReads<TInternedText> {
public:
  TInternedText() noexcept = default;
  TInternedText(std::string_view text) { *this = text; }
  TInternedText& operator=(std::string_view text);
  TInternedText& operator=(const std::string& text) { return *this = std::string_view(text); }
  TInternedText& operator=(const char* text) { return *this = std::string_view(text); }

  const std::string& str() const noexcept;
  bool empty() const noexcept { return FText == nullptr; }
  void clear() noexcept { FText = nullptr; }
  friend bool operator==(const TInternedText& a, const TInternedText& b) noexcept { return a.FText == b.FText; }

private:
  const std::string* FText = nullptr;
};

// The path of a printed cell's bound field below the data root ("Items/Item[3]/@Mc"): the
// path of its data node, shared by every cell bound to that node, then the field's own path,
// one of a few texts used over and over. A layout thus sets a cell's path without making a
// text of it; the whole text is made when it is read. A text assigned as a whole is held as
// the node part.
class TCellPath {
public:
  TCellPath() noexcept = default;
  TCellPath(std::string_view text) : FNode(text) {}
  TCellPath& operator=(std::string_view text) { return Assign(TSharedText(text), {}); }
  TCellPath& operator=(const std::string& text) { return *this = std::string_view(text); }
  TCellPath& operator=(const char* text) { return *this = std::string_view(text); }
  TCellPath& operator=(std::string&& text) { return Assign(TSharedText(std::move(text)), {}); }
  // The node's path followed by the field's.
  TCellPath& Assign(const TSharedText& node, const TInternedText& field) {
    FNode = node;
    FField = field;
    return *this;
  }

  std::string str() const;
  operator std::string() const { return str(); }
  size_t size() const noexcept { return FNode.size() + FField.size(); }
  bool empty() const noexcept { return FNode.empty() && FField.empty(); }
  void clear() noexcept {
    FNode.clear();
    FField.clear();
  }
  friend bool operator==(const TCellPath& a, std::string_view b) noexcept {
    const std::string_view node = a.FNode;
    return b.size() == a.size() && b.substr(0, node.size()) == node && b.substr(node.size()) == a.FField.str();
  }
  friend bool operator==(const TCellPath& a, const TCellPath& b) noexcept {
    return (a.FNode == b.FNode && a.FField == b.FField) || a == std::string_view(b.str());
  }
  friend std::string operator+(std::string_view a, const TCellPath& b);
  friend std::string operator+(const TCellPath& a, std::string_view b);
  friend std::ostream& operator<<(std::ostream& out, const TCellPath& path);

private:
  TSharedText FNode;
  TInternedText FField;
};

class TCell : public TDataPacket {
  LUMTREX_CLASS(TCell, TDataPacket)
public:
  // Empty texts, CellType 0, a zero style centred vertically, no font.
  TCell();

  // No packet header: Value, Format, Color, CellType, the 24 style bytes, FontName, FontSize,
  // FontColor, FontStyle (one byte). Express, DataSource, Row, Col and Height are not stored.
  void SaveToStream(TStream& stream) const override;
  // Reads that form; raises EReadError for a short stream and leaves the cell as it was.
  void LoadFromStream(TStream& stream) override;
  // Copies the stored fields and Express and DataSource.
  void AssignFrom(const TDataPacket* source) override;
  // Empties every field (also Express and DataSource).
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  bool GetTypeBit(int bit) const noexcept { return (CellType >> bit) & 1; }
  void SetTypeBit(int bit, bool on) noexcept;
  bool IsWrap() const noexcept { return GetTypeBit(ctWrap); }
  void SetIsWrap(bool on) noexcept { SetTypeBit(ctWrap, on); }
  bool NeedTransStr() const noexcept { return GetTypeBit(ctNeedTransStr); }
  void SetNeedTransStr(bool on) noexcept { SetTypeBit(ctNeedTransStr, on); }
  // Covered by a merge.
  bool IsCombine() const noexcept { return Style.IsCovered(); }
  // Origin of a merge.
  bool IsExtCell() const noexcept { return Style.ExtRows > 0 || Style.ExtCols > 0; }
  // 1 pick list, 2 date, 3 check box, 4 radio, 5 dialog, else 0.
  int32_t DataBindType() const noexcept;
  // Clears bits 2..6, then sets the bit of the value 1..5.
  void SetDataBindType(int32_t value) noexcept;

  // The fields every device and the row heights read come first, so a cell's kind, style,
  // place and text share the cache lines a pass over many cells touches: the font style, the
  // kind, the place and the font size and colour fill the packet's last bytes; the style, the
  // height and the text share the next cache line (all that the row heights of a block read).
  TFontStyles FontStyle = 0;
  // Made in the block of cells of a row (TCellDelete destroys it there), not alone.
  bool InBlock = false;
  int32_t CellType = 0;
  int32_t Row = 0, Col = 0;  // kept by the owning page
  int32_t FontSize = 0;      // points; 0 keeps the row's font
  int32_t FontColor = 0;
  TCellStyle Style;
  int32_t Height = 0;        // table units, from the layout
  int32_t Color = 0;
  std::string Value;
  TCellPath Express;
  TSharedText DataSource;
  TInternedText Format;
  TInternedText FontName;
};

// Frees a cell of a row. The cells a row makes together live in one allocation the row owns
// (they are only destroyed here); a cell made alone is deleted. The cell tells which it is, so
// a row's pointer to a cell is a plain pointer's size.
struct TCellDelete {
  void operator()(TCell* cell) const noexcept;
};
using TCellPtr = std::unique_ptr<TCell, TCellDelete>;
// A cell made alone.
inline TCellPtr MakeCell() { return TCellPtr(new TCell()); }

// Storage for the cells of many rows of a page, or of all the blocks of a table: each new row
// takes its block from a larger chunk instead of an allocation of its own. Every row shares the
// ownership of its chunk, so a chunk lives until its last row is freed, wherever that row has
// gone.
class TCellBlocks {
public:
  // Storage for `count` cells.
  std::shared_ptr<std::byte[]> Take(size_t count);

private:
  std::shared_ptr<std::byte[]> FChunk;
  size_t FUsed = 0, FSize = 0;
};

class TCellRow : public TDataPacket {
  LUMTREX_CLASS(TCellRow, TDataPacket)
public:
  TCellRow() = default;
  ~TCellRow() override;
  // Header, int32 cell count, the cells, int32 Height, int32 PageType.
  void SaveToStream(TStream& stream) const override;
  // Reads that form; a count beyond the bytes left or a short stream raises EReadError and
  // leaves the row as it was.
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  int32_t ColCount() const noexcept { return static_cast<int32_t>(CellRow.size()); }
  // Appends new cells or frees cells from the end. The cells of an empty row are made
  // together in one block (taken from `blocks` when given).
  void SetColCount(int32_t n, TCellBlocks* blocks = nullptr);
  // Cell c (1-based) or none.
  TCell* Cell(int32_t c) const noexcept {
    return c >= 1 && c <= ColCount() ? CellRow[static_cast<size_t>(c - 1)].get() : nullptr;
  }

  // A cell of the row's block stays in this row: it is never moved to another row.
  std::vector<TCellPtr> CellRow;
  int32_t Height = 0;  // table units; 0: still to be computed
  TPageRangeType PageType = prtBody;

private:
  // Storage of the cells made together, freed after them; once the row has no cells, none of
  // them is alive.
  std::shared_ptr<std::byte[]> FBlock;
};

class TPrnPage;

// A rectangle of a page (not streamed).
struct TCellRange {
  TPrnPage* Owner = nullptr;
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  int32_t ColCount() const noexcept { return Right - Left + 1 > 0 ? Right - Left + 1 : 0; }
  int32_t RowCount() const noexcept { return Bottom - Top + 1 > 0 ? Bottom - Top + 1 : 0; }
  // The owner's cell (Left + i, Top + j), both 0-based; none without owner.
  TCell* Cells(int32_t i, int32_t j) const;
  void AssignFrom(const TCellRange& source) { *this = source; }
};

class TPrnPage : public TDataPacket {
  LUMTREX_CLASS(TPrnPage, TDataPacket)
public:
  TPrnPage() = default;
  ~TPrnPage() override;

  // Header, RowCount, ColCount, ColWidths, row count, the rows, CurRow, PageType, ColWidths.
  void SaveToStream(TStream& stream) const override;
  // Reads that form and renumbers the cells. A count beyond the bytes left, a row of another
  // column count or a merge reaching outside the grid raises EReadError; the page is then as
  // it was.
  void LoadFromStream(TStream& stream) override;
  // Reads that form as LoadFromStream does and keeps nothing of it (a reader passing over pages
  // it reads later); counts are checked as there, merges are not.
  static void SkipStream(TStream& stream);
  void AssignFrom(const TDataPacket* source) override;
  // The packet's Clear, no rows, CurRow 0.
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  // Reads the XML form; a merge reaching outside the grid raises EReadError and leaves the
  // page as it was.
  void XMLDecode(platform::XmlNode element) override;

  // -- Lookups ------------------------------------------------------------------------------
  TCell* GetCell(int32_t col, int32_t row) const noexcept;
  TCellRow* GetRow(int32_t row) const noexcept;
  int32_t GetColWidth(int32_t col) const noexcept;
  void SetColWidth(int32_t col, int32_t width);
  int32_t GetRowHeight(int32_t row) const noexcept;
  void SetRowHeight(int32_t row, int32_t height);
  void SetCellText(int32_t col, int32_t row, std::string_view text);
  bool IsEndHiCell(const TCell& cell) const noexcept;
  // The merge origin of a covered cell, else the cell.
  TCell* GetTopLeftCell(TCell* cell) const noexcept;
  // The column width; of a merge origin the width of all its columns.
  int32_t GetCellWidth(const TCell& cell) const noexcept;
  int32_t TotalHi() const noexcept;
  int32_t TotalWid() const noexcept;

  // -- Building -----------------------------------------------------------------------------
  // CurRow + 1 (growing the rows when needed); returns the new CurRow.
  int32_t AddNewLine();
  // Height := round(baseFontSize x lineHi + 0.01).
  void SetLineHeight(int32_t row, double lineHi, int32_t baseFontSize);
  void SetCellAlign(int32_t row, int32_t col, THorzAlign h, TVertAlign v);
  // Alignments, name, bold on or off, font size trunc(size x BaseFontSize + 0.5).
  void SetCellFont(int32_t row, int32_t col, std::string_view name, double size, bool bold,
                   THorzAlign h, TVertAlign v);
  void SetCellBorder(int32_t row, int32_t col, print::TBoundType top, print::TBoundType left,
                     print::TBoundType bottom, print::TBoundType right);
  void SetRangeBorder(int32_t row1, int32_t col1, int32_t row2, int32_t col2, print::TBoundType top,
                      print::TBoundType left, print::TBoundType bottom, print::TBoundType right,
                      print::TBoundType inHorz, print::TBoundType inVert);
  void PutStr(int32_t row, int32_t col, std::string_view text, bool wrap, THorzAlign h, TVertAlign v);
  // Merges the rectangle. An already merged range is released first with `force`; without it
  // the range keeps its merge data, the tip "不能合并已合并单元" is shown and false answered
  // (borders and alignment are still unified). True otherwise.
  bool MergerCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2, TFieldAlign alignH,
                   TFieldAlign alignV, bool force);
  // Appends rows start..start+cnt-1 (cnt <= 0: to the last) of `range`; merges crossing the
  // cut are split so the new rows stand alone.
  void AppendRange(const TPrnPage& range, int32_t start, int32_t cnt);
  // As AppendRange, but the rows are moved out of `range` when no merge crosses the cut (else
  // copied): each leaves in its place a row without cells that keeps its height, flags and type,
  // all a pagination reads of the rows before its cut.
  void TakeRange(TPrnPage& range, int32_t start, int32_t cnt);
  // Whether a merge runs down into row `row` from the row above (false for a row out of range).
  bool JoinedToRowAbove(int32_t row) const;
  // Keeps every shared edge once, on the right or lower cell, the stronger style winning.
  void PreProcessBound();
  void InsertRow(int32_t n);
  void DeleteRow(int32_t n);
  void InsertCol(int32_t n);
  void DeleteCol(int32_t n);
  // Cell Row and Col := their positions.
  void UpdateCellPos();
  // The same for rows `from` to the last.
  void NumberRows(int32_t from);
  // True when every merge lies inside the grid and every covered cell points at an origin
  // whose span covers it.
  bool MergesValid() const noexcept;

  // -- Properties ---------------------------------------------------------------------------
  int32_t RowCount() const noexcept { return static_cast<int32_t>(CellList.size()); }
  // Grows by rows of ColCount cells with height 0, or frees rows from the end.
  void SetRowCount(int32_t n);
  int32_t ColCount() const noexcept { return FColCount; }
  // Resizes ColWidths (new columns 20 wide) and every row.
  void SetColCount(int32_t n);
  int32_t CurRow() const noexcept { return FCurRow; }
  // Stores the value and grows the rows to it.
  void SetCurRow(int32_t n);
  // The rows this page makes from now on take their cells from `blocks`, which other pages
  // share: a table of thousands of small blocks then fills whole chunks instead of starting a
  // chunk in each block.
  void ShareCellBlocks(std::shared_ptr<TCellBlocks> blocks) noexcept { FBlocks = std::move(blocks); }

  std::vector<std::unique_ptr<TCellRow>> CellList;
  double BaseFontSize = 9.0;
  TPageRangeType PageType = prtBody;
  std::vector<int32_t> ColWidths;

private:
  // Releases every merge whose origin lies inside the rectangle.
  void UnmergeRange(int32_t row1, int32_t col1, int32_t row2, int32_t col2);
  // Throws EReadError unless every merge lies inside the grid and points at an origin.
  void CheckMerges() const;
  // Takes over the content of a page just read (checked first).
  void TakeOver(TPrnPage& fresh);
  // Where the rows this page makes take their cells from: its own, made with its first row,
  // or its table's (ShareCellBlocks).
  std::shared_ptr<TCellBlocks> FBlocks;
  int32_t FColCount = 0;
  int32_t FCurRow = 0;
};

// The column width a new column takes.
inline constexpr int32_t kDefaultPrnColWidth = 20;
// The text of a merge over cells already merged.
inline constexpr const char* kCannotMergeMerged = "不能合并已合并单元";

// Lines skip+1 .. skip+take of a cell text broken into lines (lines end at CR LF, CR or LF,
// as the layout counts them, blank lines included), without the break after the last; empty
// when the text has fewer than skip+1 lines.
std::string GetTextLines(std::string_view text, int32_t skip, int32_t take);

class TPrnPages : public TNorDataList {
  LUMTREX_CLASS(TPrnPages, TNorDataList)
public:
  TPrnPages();
  // The list form, int32 BaseFontSize, the PageInfo packet. The stored pages are copied from
  // their store ahead of the pages in memory, as items of the one list.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // Reads the same form but keeps no page: `starts` gets the stream's position at each page's
  // start and after the last page (a reader that reads the pages one at a time later).
  void LoadPlaces(TStream& stream, std::vector<int64_t>& starts);
  void AssignFrom(const TDataPacket* source) override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;
  // Frees the pages in memory and forgets the stored ones.
  void ClearItems() override;
  TPrnPage* Page(int32_t i) const { return ItemAs<TPrnPage>(i); }
  // PreProcessBound on every page in memory.
  void PreProcessBound();
  // Exchanges the pages, their base font size and page information with `other`'s (nothing is
  // copied).
  void Swap(TPrnPages& other) noexcept;

  // Moves the one page in memory into `store` (as SaveToStream writes an item), behind the pages
  // stored before. False, with the page left in memory, when not exactly one page is in memory,
  // the pages before went into another store, or the store cannot take it.
  bool StorePage(const std::shared_ptr<IPrnStore>& store);
  // The pages moved into a store, which come before those in memory.
  int32_t StoredCount() const noexcept { return FStoredCount; }
  // The pages stored and in memory.
  int32_t AllCount() const noexcept { return FStoredCount + Count(); }

  int32_t BaseFontSize = 0;
  std::unique_ptr<TPageInfoBase> PageInfo;

private:
  // Where the stored pages lie: runs of bytes of one store, in page order.
  struct TStoredRun {
    int64_t At = 0, Size = 0;
  };
  std::shared_ptr<IPrnStore> FStore;
  std::vector<TStoredRun> FStored;
  int32_t FStoredCount = 0;
  // Reads BaseFontSize and the PageInfo packet after the list.
  void LoadPageSetup(TStream& stream);
};

// A print command; a stream is read whole or not at all.
class TPrnCmd : public TFieldRecord<TPrnCmd> {
  LUMTREX_CLASS(TPrnCmd, TDataPacket)
public:
  static constexpr bool kReadsWhole = true;
  template <class V>
  static void Fields(V& v) {
    v.Elem("Cmd", &Self::Cmd);
    v.Elem("Para", &Self::Para);
    v.Elem("Option", &Self::Option);
  }
  static std::unique_ptr<TPrnCmd> CreateCmd(int32_t cmd, std::string_view para, int32_t option);
  int32_t Cmd = 0;
  std::string Para;
  int32_t Option = 0;
};

class TPrnCmdList : public TNorDataList {
  LUMTREX_CLASS(TPrnCmdList, TNorDataList)
public:
  TPrnCmdList() { SetNewRecordClass<TPrnCmd>(); }
};
