// The news panel as tables of the document engine: the frame TVqNewsFrame (21621), whose view is
// the panel form TfrmFrameVqnews, and its two sub-tables, the type strip TVqNewsTypetbl (21616,
// view TVqNewsTypeView) and the news list TVqNewsDrawtbl (21617, view TVqNewsDrawView). The
// strip and the list talk through document messages addressed to each other's table type:
//   2297  to the list: show this type (obj a TVqNewsTypeRec, none: nothing);
//   2298  to the strip: show the types of this classify (obj a TVqNewsClassifyrec);
//   2299  to the strip: a news item of this type (obj) was read; the strip passes it on to the
//         classify table (21618) with its classify, where the panel has no receiver.
// The classify table (21618, VqNewsClassifyDrawtbl.h) and the search-history table (21620,
// VqNewsDrawSearchtbl.h) are tables of their own. RegisterVqNewsTables lists the five classes
// in the class registry at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "tables/groups/TableFrame.h"

class TObjManager;
class TVqNewsClassifyrec;
class TVqNewsTypeRec;
class TVqNewsTypeView;
class TVqNewsDrawView;

inline constexpr int32_t kTblVqNewsType = 21616;
inline constexpr int32_t kTblVqNewsDraw = 21617;
inline constexpr int32_t kTblVqNewsClassifyDraw = 21618;
inline constexpr int32_t kTblVqNewsDrawSearch = 21620;
inline constexpr int32_t kTblVqNewsFrame = 21621;

inline constexpr int32_t kMsgVqNewsShowType = 2297;
inline constexpr int32_t kMsgVqNewsShowClassify = 2298;
inline constexpr int32_t kMsgVqNewsRead = 2299;

// The row of news types; its data is a TVqNewsClassifyrec (not owned).
class TVqNewsTypetbl : public TBaseTable {
  LUMTREX_CLASS(TVqNewsTypetbl, TBaseTable)
public:
  explicit TVqNewsTypetbl(TDoc* doc);
  ~TVqNewsTypetbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "新闻类型"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // 2298: Data := the classify; 2299: RefreshVqNewsTypeStatus with the type; every code then
  // goes to the page's handler.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // Assigns the data again, which rebuilds the items and selects the first type.
  void FormView() override;
  // A TVqNewsTypeView with the strip's LeftMargin; the type selected in it goes to the list
  // (2297).
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The classify to show (none: an empty strip): builds the items, selects the first and sends
  // its type (or none) to the list (2297).
  void SetData(TDataPacket* value) override;

  TVqNewsClassifyrec* Classify() const;
  // Selects the type with that ID when it differs from the stored one.
  void SetCurNewsTypeID(int32_t id);
  int32_t CurNewsTypeID() const;
  // One news item of `type` was read: its unread count goes down by one; when the strip shows
  // the type, its item follows, 2299 goes to the classify table and WM_NEWS_UNREAD (lParam 0)
  // to the view windows.
  void RefreshVqNewsTypeStatus(TVqNewsTypeRec* type);

  int32_t LeftMargin = 0;  // extra indent of the first item and of the ruler

private:
  TVqNewsTypeView* TypeView() const;
  // The type selected in the view (none: none) goes to the list.
  void SendSelected(TVqNewsTypeRec* type);
};

// The paged news list of one type; its data is a TVqNewsTypeRec (not owned).
class TVqNewsDrawtbl : public TBaseTable {
  LUMTREX_CLASS(TVqNewsDrawtbl, TBaseTable)
public:
  explicit TVqNewsDrawtbl(TDoc* doc);
  ~TVqNewsDrawtbl() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "新闻"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // 2297: Data := the type (answers 0, not passed on); every other code goes to the page's
  // handler.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // Assigns the data again: the first page of the type.
  void FormView() override;
  // A TVqNewsDrawView with the list's column widths and LeftMargin.
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The type to show (none: an empty list), from its first page.
  void SetData(TDataPacket* value) override;

  TVqNewsTypeRec* NewsType() const;
  // A news item of `type` was read: the strip lowers the type's count (2299).
  void NewsRead(TVqNewsTypeRec* type);

  int32_t ColWidth2 = 120;  // date and view-count column
  int32_t ColWidth3 = 120;  // picture column
  int32_t LeftMargin = 0;   // extra indent of the items and the title

private:
  TVqNewsDrawView* DrawView() const;
};

// The news panel's frame: the strip and the list, shown in the form TfrmFrameVqnews.
class TVqNewsFrame : public TFrameBase {
  LUMTREX_CLASS(TVqNewsFrame, TFrameBase)
public:
  explicit TVqNewsFrame(TDoc* doc);
  // Frees the views, then the strip and the list.
  ~TVqNewsFrame() override;
  static TObject* CreateInstance(TObject* owner);
  static std::string_view StaticTableTypeName() { return "新闻框架表"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // The page's form, then the strip's and the list's on the same stream.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The page's copy, then the strip and the list from the source frame's.
  void AssignFrom(const TDataPageBase* source) override;
  // 1 answers the frame itself; every other code goes to the frame's handler.
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message) override;
  // Sub-table 0 the strip, 1 the list.
  TDataPageBase* GetSubTable(int index) override;
  int32_t GetTableCount() override { return 2; }
  // The frame's binding (which arranges the sub-views), then the form's SetTable.
  void SetView(ITableView* view) override;
  // A TfrmFrameVqnews with the program's news settings.
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  // The strip into the form's pnlNewsType, the list into its pnlClient; the strip is current.
  void ArrangeSubViews(ITableView* view) override;
  // The form has its panels already.
  void CreatePanels(ITableView*) override {}

  TVqNewsTypetbl* VqNewsTypetbl() const noexcept { return FVqNewsTypetbl.get(); }
  TVqNewsDrawtbl* VqNewsDrawtbl() const noexcept { return FVqNewsDrawtbl.get(); }
  // The main window, receiver of WM_NEWS_UNREAD (a registered view); 0 until it is set.
  TViewHandle MainHandle = 0;

private:
  std::unique_ptr<TVqNewsTypetbl> FVqNewsTypetbl;
  std::unique_ptr<TVqNewsDrawtbl> FVqNewsDrawtbl;
};

// Lists the frame (21621), the strip (21616), the list (21617), the classify table (21618) and
// the search-history table (21620) in the class registry, as classes no user picks.
void RegisterVqNewsTables(TObjManager& registry);
