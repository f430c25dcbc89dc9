// A bid table in its Qt grid: the total row drawn offscreen below the records, and the developer
// popup as the window side shows it.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "base/core/settings/SysIni.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "doc/ui/PopupMenu.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/GenTblBase.h"
#include "tables/ui/GridTableView.h"
#include "testsupport/QtTestApp.h"
#include "testsupport/TestFolders.h"

namespace {

constexpr int kZhhj = 15;

class TViewBidTable : public TGenTblBase {
  LUMTREX_CLASS(TViewBidTable, TGenTblBase)
public:
  explicit TViewBidTable(TDoc* doc = nullptr) : TGenTblBase(doc) {
    for (int i = 0; i < 16; ++i) AddField(6, "F" + std::to_string(i), "列" + std::to_string(i), tdaRight);
    InnerRecs()->SetNewRecordClass<TQdbRec>();
  }
  static TObject* CreateInstance(TObject* owner) { return new TViewBidTable(ObjectAs<TDoc>(owner)); }
  std::unique_ptr<TStrRec> NewRecord() override { return std::make_unique<TQdbRec>(); }
  void Add(int deep, const std::string& zhhj) {
    auto rec = std::make_unique<TQdbRec>();
    rec->deep = deep;
    rec->Zhhj = zhhj;
    recs()->Add(std::move(rec));
    RowsChanged();
  }
};

QColor Rgb(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

TEST(BidTableView, TheTotalRowIsDrawnBelowTheRecordsOnItsColour) {
  EnsureQtApp();
  TViewBidTable table;
  table.Add(1, "10");
  table.Add(2, "4");
  table.Add(1, "2.5");
  table.TotalCols.Add("15");
  table.AutoCalcTotal = true;
  table.ShowTotalRow = true;
  table.ReCalcTable();
  TGridTableView view;
  view.resize(900, 300);
  table.SetShowGrid(&view);
  table.SetViewTitle();
  table.FormView();
  const int totalRow = table.TotalGridRow();
  EXPECT_EQ(totalRow, 5);  // records on rows 1 to 3, one empty row, then the total row
  EXPECT_GE(static_cast<IGridView&>(view).RowCount(), 50);
  QImage image = view.grab().toImage();
  image.save(PngPath(QStringLiteral("BidTotalRow")));
  const TRect empty = static_cast<IGridView&>(view).CellRect(3, totalRow);
  EXPECT_EQ(image.pixelColor(empty.Left + 3, empty.Top + 3), Rgb(kTotalRowBackColor));
  const TRect gap = static_cast<IGridView&>(view).CellRect(3, totalRow - 1);
  EXPECT_NE(image.pixelColor(gap.Left + 3, gap.Top + 3), Rgb(kTotalRowBackColor));
  EXPECT_EQ(table.GetDisplayData(totalRow, kZhhj), "12.5");
  table.SetShowGrid(nullptr);
}

TEST(BidTableView, TheDeveloperPopupShowsItsCommands) {
  EnsureQtApp();
  testing_support::TempUserFolders folders;
  TViewBidTable table;
  table.Add(1, "1");
  EXPECT_EQ(table.CreatePopMenu(), nullptr);
  RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", true);
  auto popup = table.CreatePopMenu();
  ASSERT_NE(popup, nullptr);
  popup->OnPopup = [&table](TTablePopupMenu* m) { table.MenuPopup(m); };
  QMenu menu;
  BuildQtPopupMenu(*popup, menu);
  QStringList captions;
  for (QAction* a : menu.actions()) captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  EXPECT_EQ(captions, (QStringList{"插入", "删除", "添加", "添加子项", "设置表格风格", "设置列风格", "-", "剪切(&T)",
                                   "复制(&C)", "粘贴(&P)"}));
  EXPECT_FALSE(menu.actions()[0]->isEnabled());  // no current record yet
}

}  // namespace

#include "biddata/ui/FrmAddDynamicCol.h"
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>

namespace {

// Column 2 is word-wrapped; with `Throwing` its drawing fails.
class TWrapBidTable : public TViewBidTable {
public:
  bool Throwing = false;
  bool EnWordBreak(int32_t col) override {
    if (Throwing) throw Exception("drawing failed");
    return col == 2;
  }
};

TEST(BidTableView, WordWrappedCellsGrowTheirRowUpToTheMaximum) {
  EnsureQtApp();
  TWrapBidTable table;
  table.Add(1, "1");
  table.Add(1, "2");
  static_cast<TQdbRec*>(table.RecByIndex(0))->Xmmc = std::string(60, 'W') + " " + std::string(60, 'W');
  TGridTableView view;
  view.resize(900, 400);
  table.SetShowGrid(&view);
  table.SetViewTitle();
  table.FormView();
  ASSERT_GT(table.MaxRowHeight, 19);
  QImage image = view.grab().toImage();  // the very first frame
  image.save(PngPath(QStringLiteral("BidWordWrap")));
  IGridView& grid = view;
  EXPECT_GT(grid.RowHeights(1), 19);
  EXPECT_LE(grid.RowHeights(1), table.MaxRowHeight);
  EXPECT_EQ(grid.RowHeights(2), 19);
  // The first frame already draws the row at its wrapped height: its lower part has the row's
  // colour, and the wrapped text goes on below the default height.
  int wrapCol = -1;
  for (int c = 0; c < grid.ColCount() && wrapCol < 0; ++c)
    if (table.TransDisplayCol(c) == 2) wrapCol = c;
  ASSERT_GE(wrapCol, 0);
  const TRect cell = grid.CellRect(wrapCol, 1);
  const TRect next = grid.CellRect(wrapCol + 1, 1);
  const QColor rowBack = image.pixelColor(next.Left + 3, next.Top + 3);
  EXPECT_EQ(image.pixelColor(next.Left + 3, next.Bottom - 3), rowBack) << "the row's lower part is drawn as another row";
  int ink = 0;
  for (int y = cell.Top + 20; y < cell.Bottom - 2; ++y)
    for (int x = cell.Left + 2; x < cell.Right - 2; ++x) ink += image.pixelColor(x, y) != rowBack ? 1 : 0;
  EXPECT_GT(ink, 20) << "no text below the default row height";

  table.Throwing = true;  // a failing cell falls back to the plain drawing, never out of the paint
  table.CacheRow = -1;
  EXPECT_NO_THROW(view.grab());
  table.SetShowGrid(nullptr);
}

TEST(BidTableView, TheColumnCommandStoresTheLabelAndTheTotalColumn) {
  EnsureQtApp();
  TViewBidTable table;
  table.Add(1, "3");
  table.Add(1, "4");
  table.AutoCalcTotal = true;
  Bindings().Bind<BColumnPropertyEditor>(&ShowColumnPropertyDialog);
  WhenModalOf<TFrmAddDynamicCol>([](TFrmAddDynamicCol& dlg) {
    EXPECT_FALSE(dlg.CmbType->isEnabled());
    EXPECT_FALSE(dlg.CBSum->isChecked());
    dlg.Edtlabel->setPlainText(QStringLiteral("综合合价\n"));
    dlg.CBSum->setChecked(true);
    dlg.accept();
  });
  table.SetCurPos(1, kZhhj);
  TTableMenuItem item;
  item.Tag = BMT_COLSTYLE;
  table.PopMenuClick(&item);
  EXPECT_EQ(table.GetFieldLabel(kZhhj), "综合合价");
  EXPECT_TRUE(table.TotalCols.HasCol(kZhhj));
  EXPECT_EQ(table.GetTotalValue(kZhhj), "7");  // recalculated at once
}

}  // namespace
