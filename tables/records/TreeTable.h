// The tree logic both generations of tree tables share: a record table shown as an outline.
// The records form a tree by their levels (deep 1..15) in the flat list: a record's
// sub-records are the records that follow it with a greater deep, up to the next record of
// its level or above. Group rows collapse and expand (a hide counter per record counts the
// collapsed ancestors, so an inner collapsed group stays hidden when an outer one expands),
// rows are numbered within their parent, and a level tool bar and a popup menu insert,
// delete and copy records. TAdvStrtbl (AdvStrTbl.h) puts it on TStrTable, TAdvStrtblN
// (AdvStrtblNew.h) on TStrTableN.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tables/records/StrTable.h"
#include "tables/records/StrTableN.h"
#include "tables/records/TreeColumn.h"

class QImage;
class TCanvas;

// The images of the records: their size, how many the list holds and, where the window side
// loaded them, the pictures (fewer pictures than Count draw nothing for the missing ones).
struct TTreeImageList {
  TTreeImageList();
  ~TTreeImageList();
  TTreeImageList(const TTreeImageList& other);
  TTreeImageList& operator=(const TTreeImageList& other);

  int32_t Width = 16;
  int32_t Height = 16;
  int32_t Count = 0;

  // Appends a picture and counts it.
  void Add(const QImage& picture);
  // The picture of image i; none when it was not loaded.
  const QImage* Picture(int32_t i) const;

private:
  struct TPictures;
  std::unique_ptr<TPictures> FPictures;
};

// One button of the level tool bar; the window side makes the real buttons.
struct TTreeToolButton {
  std::string Caption;
  std::string Hint;
  int32_t Tag = 0;
  int32_t Code = 0;     // 99 the level buttons, 98 the edit button
  int32_t Style = 1;
  std::string Glyph;    // the program's bitmap resource, empty for none
  bool HasClick = true; // the click runs ShowLevel(Tag)
};

// Popup menu commands.
enum TTreeMenuCommand : int32_t {
  TMC_INSERT = 1701,
  TMC_DELETE = 1702,
  TMC_APPEND = 1703,
  TMC_APPENDSUB = 1704,
  TMC_SEPARATOR = 1750,
  TMC_CUT = 1751,
  TMC_COPY = 1752,
  TMC_PASTE = 1753
};

inline constexpr int32_t kTreeLevels = 15;     // levels 1..15
inline constexpr int32_t kTreeLevelWidth = 18; // pixels per level in the expand column
inline constexpr int32_t kCheckBoxWidth = 18;  // CHWIDTH with check boxes on
// The status name of bit 0 of a tree table: the tool bar is hidden.
inline constexpr const char* kHideToolBarStatus = "隐藏工具条";
inline constexpr const char* kUndoAdd = "添加";

template <class TBase>
class TTreeTableT : public TBase {
public:
  static constexpr bool kSecond = std::is_base_of_v<TStrTableN, TBase>;
  using TLevelImages = std::array<int32_t, kTreeLevels>;

  explicit TTreeTableT(TDoc* doc);
  ~TTreeTableT() override;

  // -- Operations added by tree tables, in their order --------------------------------------
  // Toggles a record between expanded and collapsed and hides or shows its sub-records;
  // the new status, dsNone when the record is not in the list.
  virtual TDataShow TogExpandStatus(TStrRec* rec);
  // Before a click expands or collapses a record; nothing here.
  virtual void BeforeTogExpand();
  // Makes the level tool bar.
  virtual void CreateToolBar();
  // The record's deep and true; 1 and false without a record.
  virtual bool GetRecLevel(int row, TStrRec* rec, int32_t& level);
  // After a click toggled a record's check mark; nothing here.
  virtual void AfterTogCheckBoxStatus(TStrRec* rec);

  // -- Overrides ------------------------------------------------------------------------------
  std::unique_ptr<TStrRec> NewRecord() override;
  void SetViewTitle() override;
  void MouseClick(int row, int col, TShiftState shift) override;
  bool GetDisplayColor(int row, int col, TColor& font, TColor& back) override;
  void OnColumnMoved(int FromIndex, int ToIndex) override;
  void SetSelected(int row, int col) override;
  bool DeleteSelected() override;
  void CopyClick() override;
  void ReSetLineNum() override;
  bool Insert() override;
  bool Delete() override;
  bool AppendLine() override;
  void PopMenuClick(TTableMenuItem* sender) override;
  void MenuPopup(TTablePopupMenu* sender) override;
  std::unique_ptr<TTablePopupMenu> CreatePopMenu() override;
  // Cells of the expand column (first generation: from the title rows on; second: below row 0)
  // draw the tree part with DrawExpandCell and the text in the rest of the cell.
  void OnDrawCell(TCanvas& Canvas, int Col, int Row, const TRect& Rect, TGridDrawState State) override;
  bool HasFocusRectEvent() override { return true; }
  void OnGetFocusRect(int ACol, int ARow, TRect& Rect) override { GetExpandFocusRect(ACol, ARow, Rect); }
  ITableView* GetToolBarControl() override;
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;
  // The record table's form, then ExpandIndex, CloseIndex, NoChildIndex, the level count 15,
  // 15 triples (expand, close, no-child image of levels 1..15) and VirtualLine. Reading
  // refuses a level count other than 0..15 and deeps above 15, leaving the table unchanged.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPageBase* source) override;

  // -- Operations of its own ----------------------------------------------------------------
  // A dtData record at rec's level after rec and its sub-records (level 1 at the end without
  // rec); its list position.
  int32_t AddRecAfter(TStrRec* rec) { return AddRecAfterFrom(rec, nullptr); }
  // A record one level below rec directly after it (rec becomes a group and is expanded); a
  // sibling for a level-15 rec; as AddRecAfter without rec. Its list position.
  int32_t AddSubRec(TStrRec* rec) { return AddSubRecFrom(rec, nullptr); }
  // After the last direct child of rec, or AddSubRec when it has none.
  int32_t AppendSubRec(TStrRec* rec) { return AppendSubRecFrom(rec, nullptr); }
  // Command "增加子项": undo step "添加数据", AddSubRec(CurRec); true when one was added.
  bool InsertSubRecord();
  // Levels above n expanded, n and below collapsed; above 90 everything expanded and every
  // hide counter cleared.
  void ShowLevel(int32_t n);
  // Expands the collapsed ancestors of a hidden record and moves to its row.
  void SetCurRec(TStrRec* rec);
  // Whether the record after rec is deeper.
  bool TestIncludeSubX(const TStrRec* rec);
  // Clears every record's check mark; how many were set.
  int32_t UnSelectAllChk();
  // Marks every record selected whose own mark or an ancestor's mark is set.
  void SelectSubRecs();
  // Entry i (0..14: level i + 1) of the per-level images; others ignored.
  void SetExpandIndexs(int32_t i, int32_t image);
  void SetCloseIndexs(int32_t i, int32_t image);
  void SetNoChildIndexs(int32_t i, int32_t image);
  // The hit areas of the expand column's glyph (checkBox false) and check box (true) for a
  // click at (x, y) in the cell rectangle of the record's row.
  virtual bool HitExpandCell(const TStrRec* rec, const TRect& cell, int x, int y, bool checkBox);
  // The image a record shows in the expand column: its own ImageIndex when the image list
  // holds it, else the current record's image by kind, else the per-level image by status
  // (levels clamped to 1..15). The image's width, 0 for none; `index` the chosen image.
  int32_t GetRecImage(const TStrRec* rec, int32_t& index);
  // The tree information of the whole list, built afresh into `info`.
  void BuildLevelInfo(TTreeLevelInfo& info);
  // The tree information of the whole list, kept between paints: rebuilt only after the list
  // changed (RowsChanged, another list or size, a record hidden or shown). Who changes a
  // record's deep or rtype past the table's operations calls RowsChanged (or FormView).
  const TTreeLevelInfo& LevelInfo();
  // The predicates of the tree lines over the kept tree information (a record not in the list:
  // false, 0). Visible records in the list; visible records before rec at its level or above;
  // whether no visible sibling follows rec (space rows between do not count); whether the line
  // of rec's ancestor at level k goes on past rec.
  int32_t CountShownRecs() { return LevelInfo().CountShownRecs(); }
  int32_t CountShownAbove(const TStrRec* rec);
  bool IsLastSibling(const TStrRec* rec);
  bool LevelLineGoesOn(const TStrRec* rec, int32_t k);
  // Draws the tree part of an expand-column cell of grid `row` (display column `col`) for
  // `rec` (none: nothing drawn): background, level columns, check box and image. Returns the
  // left edge of the cell's text.
  int32_t DrawExpandCell(TCanvas& canvas, const TRect& rect, TStrRec* rec, int row, int col);
  // The grid's focus-rectangle event: moves the left edge of an expand-column cell's focus
  // rectangle (and so the in-place editor) past the tree part; nothing in editor mode.
  void GetExpandFocusRect(int ACol, int ARow, TRect& Rect);
  // The level tool bar's buttons (made by CreateToolBar), and a click on one of them.
  const std::vector<TTreeToolButton>& ToolButtons() const noexcept { return FToolButtons; }
  void ToolButtonClick(int32_t tag);
  bool ToolBarMade() const noexcept { return FToolBarMade; }

  // -- Properties -----------------------------------------------------------------------------
  bool NoReCalced = false;
  int32_t ExpandCol() const noexcept { return FExpandCol; }
  void SetExpandCol(int32_t col) noexcept { FExpandCol = col; }
  const TTreeImageList* ImageList() const noexcept { return FImageList; }
  // Not owned; its width becomes ImageWid.
  void SetImageList(TTreeImageList* list);
  int32_t ImageWid = 0;
  bool HasCheckBox() const noexcept { return CHWIDTH > 0; }
  void SetHasCheckBox(bool value) noexcept { CHWIDTH = value ? kCheckBoxWidth : 0; }
  int32_t CHWIDTH = 0;
  bool VirtualLine() const noexcept { return FVirtualLine; }
  void SetVirtualLine(bool value);
  int32_t ExpandIndex() const noexcept { return FExpandIndex; }
  int32_t CloseIndex() const noexcept { return FCloseIndex; }
  int32_t NoChildIndex() const noexcept { return FNoChildIndex; }
  // Each writes the value into all 15 entries of its per-level array, repaints, then keeps it.
  void SetExpandIndex(int32_t image);
  void SetCloseIndex(int32_t image);
  void SetNoChildIndex(int32_t image);
  int32_t CurDataIndex = 0;
  int32_t CurOpenIndex = 3;
  int32_t CurCloseIndex = 4;
  const TLevelImages& ExpandIndexs() const noexcept { return FExpandIndexs; }
  const TLevelImages& CloseIndexs() const noexcept { return FCloseIndexs; }
  const TLevelImages& NoChildIndexs() const noexcept { return FNoChildIndexs; }

protected:
  // The insert operations with an optional template record the new record copies first.
  int32_t InsertFrom(const TStrRec* tpl);
  int32_t AddRecAfterFrom(TStrRec* rec, const TStrRec* tpl);
  int32_t AddSubRecFrom(TStrRec* rec, const TStrRec* tpl);
  int32_t AppendSubRecFrom(TStrRec* rec, const TStrRec* tpl);
  // A new dtData record of `level`, copied from tpl first when given.
  std::unique_ptr<TStrRec> NewTreeRecord(int32_t level, const TStrRec* tpl);
  // Writes `image` into every level's entry, repaints, then keeps it as the single value.
  void SetAllLevels(TLevelImages& images, int32_t& single, int32_t image);
  // The images and VirtualLine of the stream form, taken over only when all were read.
  void LoadAfterRecords(TStream& stream) override;
  // TogExpandStatus of the record at list position `at`.
  TDataShow ToggleAt(int32_t at);
  // Whether a record's check box is hit-tested (the first generation asks EnDrawCheckBox).
  virtual bool CheckBoxShown(const TStrRec* rec);
  // After an insert: renumbering and the change notice.
  void AfterTreeInsert();
  // Removes the record at i (the first generation's BeforeDeleteRec first).
  void DeleteTreeRecAt(int32_t i);
  // The table's status bit 0 hides the tool bar.
  bool ToolBarHidden() const { return (this->Status() & 1u) != 0; }
  void Repaint() { this->FormView(); }

  int32_t FExpandCol = -1;
  // The edit button (code 98) on the tool bar; none without a window side.
  ITableToolButton* ModifyBtn = nullptr;
  std::vector<TTreeToolButton> FToolButtons;
  // The tool bar, made by CreateToolBar through the window side's tool-bar class.
  std::unique_ptr<ITableView> FToolBar;
  bool FToolBarMade = false;
  TTreeImageList* FImageList = nullptr;
  bool FVirtualLine = true;
  int32_t FExpandIndex = 1;
  int32_t FCloseIndex = 0;
  int32_t FNoChildIndex = 2;
  TLevelImages FExpandIndexs{};
  TLevelImages FCloseIndexs{};
  TLevelImages FNoChildIndexs{};

private:
  // The per-level image of a record by status (levels clamped to 1..15).
  int32_t LevelImageIndex(const TStrRec* rec) const;
  void DrawRecImage(TCanvas& canvas, const TRect& rect, int x, int32_t index);

  TTreeLevelInfo FLevelInfo;
  const TDataList* FLevelInfoList = nullptr;
  int32_t FLevelInfoCount = -1;
  uint64_t FLevelInfoEpoch = 0;
  uint64_t FLevelInfoVersion = 0;
};

extern template class TTreeTableT<TStrTable>;
extern template class TTreeTableT<TStrTableN>;
