#include <gtest/gtest.h>

#include <QImage>

#include "doc/app/MainFormIntf.h"
#include "testsupport/QtTestApp.h"
#include "biddata/load/BidCheck.h"
#include "biddata/ui/LoadThreadProgressView.h"

namespace {

// The main form of the test: its window is the widget given.
class TTestMainForm : public TMainFormIntf {
public:
  explicit TTestMainForm(QWidget& window) : FWindow(window) {}
  void* ActiveChild() override { return nullptr; }
  bool GetEditPanelVisible(int32_t) override { return false; }
  void SetEditPanelVisible(int32_t, bool) override {}
  void* SysMainForm() override { return &FWindow; }

private:
  QWidget& FWindow;
};

TEST(ZivProgressView, OneFormCentredOnTheMainWindowShownAndHidden) {
  EnsureQtApp();
  QWidget main;
  main.setGeometry(100, 100, 400, 300);
  main.show();
  TTestMainForm mainForm(main);
  Bindings().Bind<BMainFormIntf>(&mainForm);
  Bindings().Bind<BZivProgressView>(ShowZivProgressViewForm);
  EXPECT_EQ(ZivProgressViewForm(), nullptr) << "made on first use";

  EXPECT_TRUE(ShowZivProgressView(true, 100, 7));
  TZivProgressViewForm* form = ZivProgressViewForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->size(), QSize(60, 60));
  QRect area = main.frameGeometry();
  EXPECT_EQ(form->pos(), QPoint(area.x() + (area.width() - 60) / 2, area.y() + (area.height() - 60) / 2));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(form->Label1()->text(), "100");
  EXPECT_FALSE(form->Label1()->isVisible());
  EXPECT_EQ(form->ImgIndex, 0);
  DeliverToView(form->ViewHandle(), DOWM_SETIMGPROGRASS, 1, 2);  // accepted, ignored

  QImage image(form->size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  form->render(&image);
  image.save(PngPath("ZivProgressView"));
  EXPECT_NE(image.pixelColor(30, 8), QColor(Qt::white)) << "the busy mark is drawn";

  EXPECT_TRUE(ShowZivProgressView(false, 0, 0));
  EXPECT_EQ(ZivProgressViewForm(), form) << "one form for the program";
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->Label1()->text(), "0");
}

}  // namespace
