// TPrnTable: the page model of script-built reports. A report script declares fields
// (columns), head cells and texts, then fills blocks of cell rows in script order (title, top,
// head, body, page bottom, bottom, totals, filler template). GetPages lays the blocks out into
// finished pages of a given height: title, top and head repeat on every page, every page ends
// with its end line, its part of the bottom block and the added bottom line, and page totals,
// running sub-totals, the grand total and filler rows are inserted. Lengths are table units:
// BaseFontSize units are one character of the base font. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "doc/model/DataPage.h"
#include "print/cells/PrnCells.h"
#include "print/cells/TableCells.h"
#include "print/cells/TableTotal.h"
#include "print/devices/LineBreaking.h"

class TMacro;

// The value of a text definition that is not set.
inline constexpr std::string_view kNoDefine = "_@_NoDefine_@_";
// Bits of the flags of an added row.
enum TPrnRowFlag : int32_t {
  prfAutoSplit = 1,  // split the row into one-line rows
  prfNoSplit = 2,    // never split
  prfNoTotal = 4,    // left out of the totals
  prfNoWrap = 8,     // no word wrap
};
// Options bit 0: total rows take their format from the PageTotal/PageSubTotal blocks.
inline constexpr int32_t kUseTotalFmtDef = 1;
// The type size (points) of the base font size the layout measures in.
inline constexpr int32_t kBaseFontPoints = 9;
// The lines of a kept table's body block from which it is stored in segments (SegmentMayEnd).
inline constexpr int32_t kSegmentRows = 2000;

class TPrnTable : public TDataPageBase {
  LUMTREX_CLASS(TPrnTable, TDataPageBase)
public:
  using TFieldList = std::vector<std::unique_ptr<TDataField>>;
  using TCellList = std::vector<std::unique_ptr<TTableCell>>;

  // Version at least 2004, BaseFontSize 4 (DefaultLineHi 6), no totals, the four text
  // definitions not defined.
  explicit TPrnTable(TDoc* doc);
  ~TPrnTable() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Forms --------------------------------------------------------------------------------
  // After the page's part: the nine blocks, Cmds, the six texts, Width, fields, head cells,
  // PageData, NoEndPagedLine, Options, BottomType, Pages.
  void SaveToStream(TStream& stream) const override;
  // Reads that form by the stored version (AddBottom from 2004, totals from 2003, Options and
  // BottomType from 2001, Pages from 2003). A bad block or count raises EReadError and leaves
  // the table as it was.
  void LoadFromStream(TStream& stream) override;
  // After the page's part, the fields of XmlFields.
  void XMLEnCode(platform::XmlNode node) const override;
  void XMLDecode(platform::XmlNode node) override;
  // The table's own fields in their XML order: the nine blocks and Cmds (each a child element,
  // always written; a missing one reads as empty), the six texts, Options and BottomType.
  template <class V>
  static void XmlFields(V& v);
  void AssignFrom(const TDataPageBase* source) override;
  void ClearAll() override;

  // -- Script functions ---------------------------------------------------------------------
  // The functions of script-built reports; other names go to the page.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // The same, with the interpreter that calls (its arrays are read by JOINCELLARRAY).
  bool CallScriptFunc(const std::string& name, TVarList& params, Variant& value, TMacro* sender);
  // "V1" = 1, "V2" = 2; other names go to the page.
  bool ExpGetValue(const std::string& name, Variant& value) override;

  // -- Definition ---------------------------------------------------------------------------
  // A field at the table's right; Width grows by `width`. Owned by the table.
  TDataField& AddNewField(int32_t width, TFieldAlign align, std::string_view name);
  // Field n (0-based) takes the alignment of the letter; answers the previous "L", "M", "R",
  // or "" when n is out of range.
  std::string SetFieldAlign(int32_t n, std::string_view align);
  // The texts as read: a defined override wins.
  std::string Top1() const { return FDefTop1 != kNoDefine ? FDefTop1 : FTop1; }
  std::string Top2() const { return FDefTop2 != kNoDefine ? FDefTop2 : FTop2; }
  std::string Bottom1() const { return FDefBottom1 != kNoDefine ? FDefBottom1 : FBottom1; }
  std::string Bottom2() const { return FDefBottom2 != kNoDefine ? FDefBottom2 : FBottom2; }
  void SetTop(std::string_view t1, std::string_view t2) { FTop1 = t1, FTop2 = t2; }
  void SetBottom(std::string_view b1, std::string_view b2) { FBottom1 = b1, FBottom2 = b2; }
  int32_t BaseFontSize() const noexcept { return FBaseFontSize; }
  // Also DefaultLineHi := size x 3 div 2.
  void SetBaseFontSize(int32_t size) noexcept;
  int32_t DefaultLineHi() const noexcept { return FDefaultLineHi; }
  // The line height of rows without one (the report's page setup may set it).
  void SetDefaultLineHi(int32_t value) noexcept { FDefaultLineHi = value; }

  // -- Filling ------------------------------------------------------------------------------
  // Empties PageData and Pages; builds the fixed blocks from the definitions when `build` (else empties
  // them); queues copies of the non-empty fixed blocks and opens a body block.
  void StartPrint(bool build);
  // Starts a block of type `typ` (an empty body block is re-tagged instead); returns it.
  TPrnPage* SetCurrentPage(TPageRangeType typ);
  // Finishes the current block; no block is current after.
  void EndPrint();
  // The builder's word that the current block's lines are complete: no merge, growing or split
  // line reaches from its last line to the next, and nothing it does later changes them. A kept
  // table's body or page-bottom block of SegmentRows lines or more is then finished and stored
  // as a segment, and a new block of its type continues it: GetPages lays the segments out as
  // the one block they make, so that a long block is never whole in memory. A block is not
  // cut where a merge ends below its last line or where a cell of that line starts one. Returns
  // the current block (a new one after a cut: the one before may be gone).
  TPrnPage* SegmentMayEnd();
  // Adds a body row from "|"-separated values; returns its row number, 0 without a block.
  int32_t AddLine(std::string_view text, int32_t flags);
  // Splits row `row` of the current block into one-line rows; 0.
  int32_t DoAutoSplitLine(int32_t row);
  // The added bottom line: `txt` from a column chosen by `align` (0 left, 1 centre, 2 right),
  // `rSpace` characters from the right edge.
  void SetAddBottom(std::string_view txt, int32_t align, int32_t rSpace);
  // Heights of cells and rows of a closed block; long texts are broken into lines.
  void FinishBlock(TPrnPage& block);
  // Measures the cells of the current block's lines up to `line` (the last line) now, while
  // they are at hand, as FinishBlock would; FinishBlock keeps their heights. For builders
  // that finish each line before the next: the cells, merges and column widths of a measured
  // line must not change until the block is finished.
  void MeasureLines(int32_t line);
  // `text` broken into the lines of a cell `width` units wide (each within LineRoom): the line
  // count, and the broken text in `broken` (CR LF after hard breaks, LF after soft ones). Hard
  // breaks are CR LF, CR, LF and "$"; soft ones fall where print_text
  // (print/devices/LineBreaking.h) allows, evened out over the lines when `balanced` (centred
  // texts). Characters are measured at the type size `fontSize` (points, as a cell's FontSize;
  // 0: the base size, which is 9 points).
  int32_t LineBreak(std::string_view text, int32_t width, std::string& broken, bool balanced = false,
                    int32_t fontSize = 0) const;
  // The width of a full-width character at the type size `fontSize` (points; 0: the base size);
  // ASCII characters take half of it.
  int32_t CharUnits(int32_t fontSize) const noexcept;
  // The room for the text of a line of a cell `width` units wide at the type size `fontSize`:
  // the width less half a character, which the device keeps free beside the text.
  int32_t LineRoom(int32_t width, int32_t fontSize) const noexcept;

  // -- Pagination ---------------------------------------------------------------------------
  // Lays PageData out into Pages of `height` units; filler rows at each page's foot when
  // `bgmy`. Returns the page count. `width` is not used. With LayOutOnce the body rows move into
  // the pages (PageData keeps rows of heights only) and a later call keeps the pages as they are.
  int32_t GetPages(int32_t width, int32_t height, bool bgmy);
  // The table is laid out once (LayOutOnce) and never holds all its rows at once: each block
  // the filling has finished goes into `blocks` and is read back just before GetPages lays it
  // out or takes it as a fixed block (a long body block in segments: SegmentMayEnd), and each
  // page GetPages closes goes into `pages` (Pages.StoredCount), its shared edges already kept
  // once (PreProcessBound), as the print table's scan leaves every page. Where a store cannot take a block or page, it and the ones
  // after it stay in memory. For tables whose pages are only written out after their layout (a
  // batch run's kept tables): PageData then holds empty stand-ins for the stored blocks.
  void KeepInStores(std::shared_ptr<IPrnStore> blocks, std::shared_ptr<IPrnStore> pages);

  // -- Fields -------------------------------------------------------------------------------
  TPrnPage Title, Top, Head, Body, PageBottom, Bottom, PageTotal, PageSubTotal, AddBottom;
  TPrnCmdList Cmds;
  std::string Title1, Title2;
  std::string FTop1, FTop2, FBottom1, FBottom2;
  std::string FDefTop1{kNoDefine}, FDefTop2{kNoDefine}, FDefBottom1{kNoDefine}, FDefBottom2{kNoDefine};
  TFieldList Fields;
  TCellList Cells;  // head cells, table units
  int32_t Width = 0;
  TTableTotal Total;
  std::vector<std::unique_ptr<TPrnPage>> PageData;
  TPrnPages Pages;
  std::vector<std::string> TitleMList;
  TPrnPage* CurPage = nullptr;
  bool NoPaged = false;
  // The table is laid out once, for pages that are kept (a batch run's): see GetPages.
  bool LayOutOnce = false;
  // Set before a load: the load keeps no finished page, only where each starts in the stream
  // (PageStarts, with the end of the last), for a reader that reads them one at a time.
  bool PagesOnDemand = false;
  std::vector<int64_t> PageStarts;
  bool AutoSplitLine = false;
  bool NoEndPagedLine = false;
  // The lines of a kept table's body block from which it is stored in segments (SegmentMayEnd);
  // 0: never.
  int32_t SegmentRows = kSegmentRows;
  int32_t Options = 0;
  int32_t BottomType = 0;

private:
  friend struct TPrnTableScript;
  struct TLayout;
  class TBlockRows;

  // One row of values on `page` (steps of AddLine after the split into values); `leftB` and
  // `rightB` are the outer borders of the first and last cell.
  int32_t AddValuesRow(TPrnPage& page, const std::vector<std::string>& values, int32_t flags,
                       grid::TBoundType leftB, grid::TBoundType rightB);
  void BuildFixedBlocks();
  void BuildTextRow(TPrnPage& block, const std::string& left, const std::string& right);
  void BuildHead();
  void SetupBlock(TPrnPage& block, TPageRangeType type) const;
  std::vector<int32_t> FieldWidths() const;
  // Copies of the nine blocks and Cmds of `t`.
  void AssignBlocks(const TPrnTable& t);
  // Takes over everything a load read into `other`.
  void SwapTable(TPrnTable& other);

  // The heights of the cells of one row; long texts are broken into lines, or, with `deferred`,
  // the columns (from 1) of the cells to break are added to it and their texts left as they are.
  void MeasureRow(const TPrnPage& block, TCellRow& row, std::string& broken,
                  std::vector<int32_t>* deferred = nullptr) const;
  // Forgets the lines MeasureLines measured.
  void ForgetMeasured() noexcept {
    FMeasuredBlock = nullptr;
    FMeasuredRows = 0;
    FDeferredBreaks.clear();
  }

  // A new current block of type `typ` at the end of PageData.
  TPrnPage* OpenBlock(TPageRangeType typ);
  // Drops the current block when it is a segment's continuation still empty (no current block
  // after); the chain then ends with the segment before.
  void DropEmptyContinuation();
  // The finished block (the last of PageData) goes into the block store when it has rows and
  // the store takes it; an empty stand-in of its type takes its place.
  void StoreFinishedBlock();
  // The block a stand-in of PageData stands for, read back from the store (its place there is
  // forgotten); none for a block in memory.
  std::unique_ptr<TPrnPage> TakeStoredBlock(const TPrnPage& standIn);
  // The rows of a block of PageData, stored or in memory.
  int32_t BlockRows(const TPrnPage& block) const;
  // Empties PageData and forgets the stored blocks.
  void DropBlocks() noexcept;

  bool FBlocksTaken = false;  // GetPages moved the body rows into Pages
  std::shared_ptr<IPrnStore> FBlockStore, FPageStore;
  bool FBlockStoreFull = false;  // the block store refused a block: the rest stay in memory
  // The place in the block store of each stored block, by its stand-in in PageData.
  struct TStoredBlock {
    int64_t At = 0, Size = 0;
    int32_t Rows = 0;
  };
  std::unordered_map<const TPrnPage*, TStoredBlock> FStoredBlocks;
  // The blocks of PageData that continue the block before them (segments of one block).
  std::unordered_set<const TPrnPage*> FContinuing;
  // The cells of the rows the blocks of PageData and the pages of Pages make: one store for the
  // table, so that thousands of blocks of a few rows each fill whole chunks.
  std::shared_ptr<TCellBlocks> FCellBlocks = std::make_shared<TCellBlocks>();
  int32_t FBaseFontSize = 4;
  int32_t FDefaultLineHi = 6;
  // The scratch of LineBreak.
  mutable print_text::TParagraphLines FParagraph;
  TMacro* FSender = nullptr;
  // The block whose first FMeasuredRows lines MeasureLines measured, with the sizes it used.
  const TPrnPage* FMeasuredBlock = nullptr;
  int32_t FMeasuredRows = 0;
  int32_t FMeasuredBase = 0, FMeasuredLineHi = 0;
  // The cells of those lines whose texts FinishBlock breaks into lines: row, then column.
  std::vector<int32_t> FDeferredBreaks;
};
