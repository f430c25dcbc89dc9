// The bid frames in their Qt forms, drawn offscreen: the sub-tables' grids in their panels, the
// mix panel and the note panel following the messages, the class column filling its panel and
// the note memo handing its text to the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSplitterHandle>
#include <QStringList>
#include <iterator>

#include "base/core/settings/SysIni.h"
#include "biddata/ui/BidFrameForms.h"
#include "tables/ui/GridTableView.h"
#include "tables/ui/TableTheme.h"
#include "testsupport/QtTestApp.h"

namespace {

// Binds the grid views and the frames' forms for the test.
class TFormsInstalled {
public:
  TFormsInstalled() {
    EnsureQtApp();
    Bindings().Bind<BGridViewFactory>(MakeGridTableView);
    Bindings().Bind<BTableTheme>(std::make_shared<TQStyleTableTheme>());
    Bindings().Bind<BClInfoView>(MakeFrmClInfo);
    Bindings().Bind<BZhdjjsbView>(MakefrmZhdjjsb);
    Bindings().Bind<BGcxxInfoView>(MakefrmGcxxInfo);
  }
};

template <class TForm, class TFrame>
TForm* ShowFrame(TFrame& frame) {
  ITableView* view = frame.GetView(nullptr);
  frame.SetView(view);
  auto* form = dynamic_cast<TForm*>(view);
  if (!form) return nullptr;
  form->show();
  frame.SetViewTitle();
  frame.FormView();
  QApplication::processEvents();
  return form;
}

TEST(BidFrameForms, MaterialFrameShowsTheMixPanelOnlyForAResourceWithLines) {
  TFormsInstalled installed;
  TClInfoFrame frame(nullptr);
  const char* names[][3] = {{"C001", "普通硅酸盐水泥", "t"}, {"C002", "中砂", "m3"}, {"P001", "C30混凝土", "m3"}};
  for (auto& n : names) {
    auto rec = std::make_unique<TRcjRec>();
    rec->Cldm = n[0];
    rec->Clmc = n[1];
    rec->Dw = n[2];
    rec->Scj = "100";
    frame.Clb()->recs()->Add(std::move(rec));
  }
  auto* concrete = frame.Clb()->RcjRec(2);
  for (const char* code : {"C001", "C002"}) {
    auto line = std::make_unique<TPbMxbRec>();
    line->Cldm = code;
    line->Sl = "0.35";
    concrete->AddChild(std::move(line));
  }
  frame.Clb()->RowsChanged();
  frame.Clb()->ReCalcTable();
  auto* form = ShowFrame<TFrmClInfo>(frame);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Table(), &frame);
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  auto* clbGrid = dynamic_cast<QWidget*>(frame.Clb()->ShowGrid());
  ASSERT_NE(clbGrid, nullptr);
  EXPECT_EQ(clbGrid->parentWidget(), form->pnl1);
  EXPECT_EQ(dynamic_cast<QWidget*>(frame.Pbmxb()->ShowGrid())->parentWidget(), form->pnlPbmx);

  frame.Clb()->SetCurPos(3, 2);
  QApplication::processEvents();
  EXPECT_EQ(frame.Pbmxb()->RecCount(), 2);
  EXPECT_FALSE(form->pnlPbmx->isHidden());
  EXPECT_FALSE(form->Splitter1->handle(1)->isHidden());
  EXPECT_EQ(frame.Pbmxb()->GetDisplayData(1, 2), "普通硅酸盐水泥 ");
  EXPECT_TRUE(RenderToPng(*form, PngPath("bid-material-frame")));

  frame.Clb()->SetCurPos(1, 2);
  QApplication::processEvents();
  EXPECT_EQ(frame.Pbmxb()->RecCount(), 0);
  EXPECT_TRUE(form->pnlPbmx->isHidden());
  EXPECT_TRUE(form->Splitter1->handle(1)->isHidden());
  EXPECT_TRUE(RenderToPng(*form, PngPath("bid-material-frame-no-mix")));
  frame.FreeView();
}

TEST(BidFrameForms, UnitPriceFrameShowsTheLinesOfTheCurrentClass) {
  TFormsInstalled installed;
  TZhdjjsbFrame frame(nullptr);
  const char* classes[][2] = {{"1", "建筑工程"}, {"2", "安装工程"}};
  for (auto& c : classes) {
    auto rec = std::make_unique<TZhdjJsflTblRec>();
    rec->FlId = c[0];
    rec->Mc = c[1];
    frame.Zhdjjsfl()->recs()->Add(std::move(rec));
  }
  const char* lines[][4] = {{"1", "A", "人工费", "RGF"}, {"2", "B", "材料费", "CLF"}, {"3", "C", "管理费", "(A+B)*费率"}};
  auto* first = frame.Zhdjjsfl()->ClassRec(0);
  for (auto& l : lines) {
    std::unique_ptr<TStrRec> child = first->NewChild();
    auto& line = static_cast<TZhdjjsbTblRec&>(*child);
    line.Fylb = l[0];
    line.Hdh = l[1];
    line.Xmmc = l[2];
    line.Jsjc = l[3];
    first->AddChild(std::move(child));
  }
  frame.Zhdjjsfl()->RowsChanged();
  auto* form = ShowFrame<TfrmZhdjjsb>(frame);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->pnlZhdjjsfl->width(), 367);
  frame.Zhdjjsfl()->SetCurPos(1, 2);
  QApplication::processEvents();
  ASSERT_EQ(frame.Zhdjjsb()->RecCount(), 3);
  EXPECT_EQ(frame.Zhdjjsb()->GetDisplayData(3, 3), "管理费");
  // The class table's last column fills what its panel leaves.
  form->resize(1100, 500);
  form->Splitter1->setSizes({420, 600});
  QApplication::processEvents();
  IGridView* grid = frame.Zhdjjsfl()->ShowGrid();
  int total = 0;
  for (int col = 0; col < grid->ColCount(); ++col) total += grid->ColWidths(col);
  EXPECT_EQ(total, form->pnlZhdjjsfl->contentsRect().width() - 5);
  EXPECT_TRUE(RenderToPng(*form, PngPath("bid-unit-price-frame")));
  frame.FreeView();
}

// The first `count` items of a small project's information: a heading and its pairs.
void FillInformation(TDeepGcxxFrame& frame, size_t count) {
  const std::pair<int, std::pair<const char*, const char*>> items[] = {
      {1, {"工程概况", ""}}, {2, {"工程名称", "某市第一中学教学楼"}}, {2, {"建设单位", "某市教育局"}},
      {2, {"结构类型", "框架结构"}}, {2, {"建筑面积", "12500平方米"}}};
  for (size_t i = 0; i < count && i < std::size(items); ++i) {
    TDeepXxData item;
    item.deep = items[i].first;
    item.Mc = items[i].second.first;
    item.Value = items[i].second.second;
    frame.GcxxTbl()->AddXxData(item);
  }
  frame.GcxxTbl()->ReCalcTable();
}

TEST(BidFrameForms, InformationFrameNotePanelFollowsTheStyleAndKeepsDeveloperEdits) {
  TFormsInstalled installed;
  TDeepGcxxFrame frame(nullptr);
  FillInformation(frame, 5);
  frame.Bzsm = "1. 本工程依据施工图编制。\n2. 材料价格按当期信息价计取。";
  auto* form = ShowFrame<TfrmGcxxInfo>(frame);
  ASSERT_NE(form, nullptr);
  EXPECT_FALSE(form->pnlBzsm->isHidden());
  EXPECT_EQ(form->mmoBzsm->toPlainText().toStdString(), frame.Bzsm);
  EXPECT_EQ(form->pnl1->text(), QStringLiteral("编制说明："));
  // The value columns share the panel's width.
  form->resize(721, 502);
  QApplication::processEvents();
  IGridView* grid = frame.GcxxTbl()->ShowGrid();
  ASSERT_NE(grid, nullptr);
  int total = 0;
  for (int col = 0; col < grid->ColCount(); ++col) total += grid->ColWidths(col);
  EXPECT_EQ(total, form->pnlGcxx->contentsRect().width() - 8);
  EXPECT_TRUE(RenderToPng(*form, PngPath("bid-information-frame")));

  // Edits in the memo survive leaving it only in developer mode.
  for (bool developer : {false, true}) {
    RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", developer);
    form->mmoBzsm->setPlainText(QStringLiteral("改过的说明"));
    form->mmoBzsmExit();
    frame.FormView();
    EXPECT_EQ(form->mmoBzsm->toPlainText() == QStringLiteral("改过的说明"), developer) << developer;
  }
  RegSysIni().WriteBoolean("SYSTEM", "DEVELOPE", false);

  // The style dialog cleared "显示编制说明": the panel goes.
  frame.GcxxTbl()->SetStatusSetBit(3, false);
  TDocMessage style;
  style.msg = 11006;
  frame.GcxxTbl()->DispatchMsg(nullptr, style);
  QApplication::processEvents();
  EXPECT_TRUE(form->pnlBzsm->isHidden());
  EXPECT_TRUE(RenderToPng(*form, PngPath("bid-information-frame-no-note")));
  frame.FreeView();
}

// What a first look at the information frame shows: captions over the name and value columns,
// the note caption clear of the panel's edge, and the cursor on the first name, never in the
// sign column (shown or not).
TEST(BidFrameForms, InformationFrameShowsItsHeadersAndStartsOnTheFirstName) {
  TFormsInstalled installed;
  for (bool signColumn : {false, true}) {
    SCOPED_TRACE(signColumn);
    TDeepGcxxFrame frame(nullptr);
    FillInformation(frame, 3);
    frame.GcxxTbl()->ShowXhCol = signColumn;
    frame.Bzsm = "说明";
    auto* form = ShowFrame<TfrmGcxxInfo>(frame);
    ASSERT_NE(form, nullptr);
    TDeepGcxx& table = *frame.GcxxTbl();
    IGridView* grid = table.ShowGrid();
    ASSERT_NE(grid, nullptr);
    QImage image(form->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    form->render(&image);  // the first frame
    image.save(PngPath(signColumn ? "bid-information-frame-signs" : "bid-information-frame-first"));

    // Captions: "名称" over the names, "内容" over the values, drawn in the title row.
    QStringList captions;
    for (int c = 0; c < grid->ColCount(); ++c)
      if (table.TransDisplayCol(c) > 0) captions << QString::fromStdString(table.GetDisplayData(0, c));
    EXPECT_EQ(captions, (QStringList{"名称", "内容", "名称", "内容"}));
    auto* gridWidget = dynamic_cast<QWidget*>(grid);
    ASSERT_NE(gridWidget, nullptr);
    const QPoint origin = gridWidget->mapTo(form, QPoint(0, 0));
    int ink = 0;
    for (int c = 0; c < grid->ColCount(); ++c) {
      if (table.TransDisplayCol(c) != 1) continue;
      const TRect title = grid->CellRect(c, 0);
      for (int y = title.Top + 2; y < title.Bottom - 2; ++y)
        for (int x = title.Left + 2; x < title.Right - 2; ++x)
          ink += image.pixelColor(origin.x() + x, origin.y() + y).lightness() < 96 ? 1 : 0;
    }
    EXPECT_GT(ink, 10) << "no caption drawn over the first name column";

    // The cursor sits on the first name of the first row.
    EXPECT_EQ(table.TransDisplayCol(grid->Col()), 1);
    EXPECT_EQ(grid->Row(), 1);

    // The note caption keeps a margin from the panel's left edge.
    const QRect label(form->pnl1->mapTo(form, QPoint(0, 0)), form->pnl1->size());
    int edgeInk = 0, textInk = 0;
    for (int y = label.top(); y <= label.bottom(); ++y)
      for (int x = label.left(); x < label.left() + 40; ++x)
        (x < label.left() + 3 ? edgeInk : textInk) += image.pixelColor(x, y).lightness() < 96 ? 1 : 0;
    EXPECT_EQ(edgeInk, 0) << "the note caption touches the panel's edge";
    EXPECT_GT(textInk, 10);
    frame.FreeView();
  }
}

}  // namespace
