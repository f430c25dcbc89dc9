#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/Exception.h"
#include "testsupport/GuiApp.h"
#include "print/devices/PrintDevice.h"

namespace {

QImage PageImage(int w, int h, int dpi) {
  EnsureGuiApp();
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  return image;
}

struct TDrawn {
  int X, Y;
  std::string Text;
  int Height;
  bool operator==(const TDrawn&) const = default;
};

// A device that lays out with fixed widths: every character is |font height| / 3 wide, so the
// layout does not depend on the fonts installed. It records what it draws.
class TFixedDevice : public TPrintDeviceBase {
public:
  explicit TFixedDevice(std::vector<std::string> families = {})
      : TPrintDeviceBase(families), FImage(PageImage(200, 200, 600)), FCanvas(FImage) {
    FCanvas.Font().Height = -30;
  }
  TCanvas* GetCanvas() override { return &FCanvas; }
  std::vector<TDrawn> Drawn;

protected:
  int32_t MeasureRun(std::string_view text) override {
    int chars = 0;
    for (unsigned char c : text) chars += (c & 0xC0) != 0x80;
    return chars * std::abs(FCanvas.Font().Height) / 3;
  }
  int32_t DrawRun(int32_t x, int32_t y, std::string_view text) override {
    Drawn.push_back({x, y, std::string(text), FCanvas.Font().Height});
    return MeasureRun(text);
  }

private:
  QImage FImage;
  TCanvas FCanvas;
};

TEST(PrintDeviceBase, TextOutRaisesSquareAndCubicMetreDigits) {
  struct Case {
    std::string text;
    std::vector<TDrawn> drawn;
    int right;
  };
  // Normal characters are 10 wide, the small digit (height -20) 6 wide.
  std::vector<Case> cases = {
      {"10m2", {{5, 7, "10m", -30}, {35, 7, "2", -20}}, 41},
      {"mm2", {{5, 7, "mm", -30}, {25, 7, "2", -20}}, 31},
      {"m2m3", {{5, 7, "m", -30}, {15, 7, "2", -20}, {21, 7, "m", -30}, {31, 7, "3", -20}}, 37},
      {"am", {{5, 7, "am", -30}}, 25},
      {"m4", {{5, 7, "m4", -30}}, 25},
      {"面积m2", {{5, 7, "面积m", -30}, {35, 7, "2", -20}}, 41},
      {"", {}, 5},
  };
  for (const Case& c : cases) {
    ComPtr<TFixedDevice> device(new TFixedDevice);
    device->GetBrush().Style = bsSolid;
    EXPECT_EQ(device->TextOut(5, 7, c.text), c.right) << c.text;
    EXPECT_EQ(device->Drawn, c.drawn) << c.text;
    EXPECT_EQ(device->GetBrush().Style, bsSolid) << "brush style restored";
    EXPECT_EQ(device->GetFont().Height, -30);
  }
}

// Every character is 10 wide here.
TEST(PrintDeviceBase, WrapTextBreaksAtLineBreaksAndWhereTheRulesAllow) {
  struct Case {
    std::string text;
    int width;
    bool wrap, balanced;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases = {
      {"a$b", 100, false, false, {"a", "b"}},
      {"a\r\nb", 100, false, false, {"a", "b"}},
      // A CR alone breaks the line as CR LF and LF do: the features of a bill item.
      {"a\rb", 100, false, false, {"a", "b"}},
      {"土壤类别：三类土\r弃土运距：场内平衡", 1000, true, false, {"土壤类别：三类土", "弃土运距：场内平衡"}},
      {"a\r\rb\n\nc\r", 100, false, false, {"a", "", "b", "", "c"}},
      {"", 100, true, false, {}},
      {"abcdefg", 30, false, false, {"abcdefg"}},
      // A word longer than the line breaks by character.
      {"abcdefg", 30, true, false, {"abc", "def", "g"}},
      {"abc$defgh", 40, true, false, {"abc", "defg", "h"}},
      // Not even one character fits: the piece stays whole, the next piece wraps again.
      {"abc$de", 5, true, false, {"abc", "de"}},
      {"工程量清单", 25, true, false, {"工程", "量清", "单"}},
      // Brackets stay with what they enclose; closing punctuation never starts a line.
      {"调整费率（%）", 45, true, false, {"调整费率", "（%）"}},
      {"调整费率（%）", 45, true, true, {"调整费率", "（%）"}},
      {"材料、设备，", 55, true, false, {"材料、设", "备，"}},
      // Words, numbers and codes stay whole; a blank may hang at the end of a line.
      {"砂浆M5水泥", 35, true, false, {"砂浆", "M5", "水泥"}},  // not «M5水 / 泥»
      {"ab cd", 35, true, false, {"ab ", "cd"}},
      // Centred text breaks into even lines; no last line of one character where the line
      // before can give it company (left-aligned text too).
      {"计量单位", 35, true, false, {"计量", "单位"}},
      {"计量单位", 35, true, true, {"计量", "单位"}},
      {"专业工程暂估价", 65, true, false, {"专业工程暂", "估价"}},
      {"工程量清单", 25, true, false, {"工程", "量清", "单"}},  // the line before would be left alone
      // A standard's designation, a number with its unit and a square or cubic unit stay whole.
      {"依据GB 50500-2013编制", 140, true, false, {"依据", "GB 50500-2013", "编制"}},
      {"规范（GB/T 50375-2016）", 170, true, false, {"规范", "（GB/T 50375-2016）"}},
      {"板厚120 mm以上", 60, true, false, {"板厚", "120 mm", "以上"}},
      {"体积20m³计", 50, true, false, {"体积", "20m³计"}},
      {"C30 混凝土", 35, true, false, {"C30 ", "混凝土"}},
      {"项目特征描述说明", 65, true, true, {"项目特征", "描述说明"}},
  };
  for (const Case& c : cases) {
    ComPtr<TFixedDevice> device(new TFixedDevice);
    std::vector<std::string> lines{"old"};
    EXPECT_EQ(device->WrapText(c.width, c.text, c.wrap, lines, c.balanced), static_cast<int>(c.lines.size()))
        << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

TEST(PrintDeviceBase, SplitAtWidthKeepsTheLongestFittingHead) {
  ComPtr<TFixedDevice> device(new TFixedDevice);
  std::string head, rest;
  device->SplitAtWidth("abcd", 25, head, rest);
  EXPECT_EQ(head, "ab");
  EXPECT_EQ(rest, "cd");
  device->SplitAtWidth("abcd", 40, head, rest);
  EXPECT_EQ(head, "abcd");
  EXPECT_EQ(rest, "");
  device->SplitAtWidth("abcd", 9, head, rest);
  EXPECT_EQ(head, "");
  EXPECT_EQ(rest, "abcd");
}

TEST(PrintDeviceBase, TextRectAlignsWithQuarterLineMargins) {
  // Box 300 x 60, line height 30: margin r = 7; one line "abc" is 30 wide.
  const TRect box{100, 200, 399, 259};
  struct Case {
    std::string text;
    TFieldAlign h, v;
    std::vector<std::pair<int, int>> at;
  };
  std::vector<Case> cases = {
      // Set against the top or the foot, a line keeps half a line (15) from the rule where the
      // box has the room, as a line centred in a row does.
      {"abc", ftLeft, ftTop, {{107, 215}}},
      {"abc", ftMid, ftTop, {{235, 215}}},
      {"abc", ftRight, ftBottom, {{363, 215}}},
      // Centre: u = (60 - 30) / 2 = 15 > 7, so 15 / 4 = 3; t = (60 - 30) / 2 = 15; other
      // horizontal values indent by a quarter of the pitch 33.
      {"abc", ftCenter, ftCenter, {{108, 215}}},
      {"abc", ftMid, ftCenter, {{235, 215}}},
      // Two lines fill the box: no gap, t = 0, pitch 30.
      {"a$bb", ftRight, ftCenter, {{383, 200}, {373, 230}}},
      // Two lines against the top or the foot of a box they fill: the quarter-line margin
      // beyond the box (r = 7), never lines closer than their height.
      {"a$bb", ftLeft, ftTop, {{107, 207}, {107, 237}}},
      {"a$bb", ftLeft, ftBottom, {{107, 193}, {107, 223}}},
      // Three lines in a box for two: centred, they stand their height apart (u is never below
      // 0) and overflow the box alike above and below; they are never printed over each other.
      {"a$b$c", ftLeft, ftCenter, {{107, 185}, {107, 215}, {107, 245}}},
  };
  for (const Case& c : cases) {
    ComPtr<TFixedDevice> device(new TFixedDevice);
    device->GetPen().Width = 5;
    device->TextRect(c.text, box, c.h, c.v, true, false);
    ASSERT_EQ(device->Drawn.size(), c.at.size()) << c.text;
    for (size_t i = 0; i < c.at.size(); ++i) {
      EXPECT_EQ(device->Drawn[i].X, c.at[i].first) << c.text << " line " << i;
      EXPECT_EQ(device->Drawn[i].Y, c.at[i].second) << c.text << " line " << i;
    }
    EXPECT_EQ(device->GetPen().Width, 0);
  }
}

TEST(PrintDeviceBase, TextRectWrapsAtWidthLessHalfALine) {
  // Width 100, wrap width 100 - 15 = 85: eight characters of 10 per line. Box 100 high: the
  // lines start half a line (15) below the top, u = (100 - 60) / 3 = 13, so their pitch is
  // 30 + 3 (an eighth of the line at most).
  ComPtr<TFixedDevice> device(new TFixedDevice);
  device->TextRect("0123456789", {0, 0, 99, 99}, ftLeft, ftTop, true, false);
  ASSERT_EQ(device->Drawn.size(), 2u);
  EXPECT_EQ(device->Drawn[0].Text, "01234567");
  EXPECT_EQ(device->Drawn[0].Y, 15);
  EXPECT_EQ(device->Drawn[1].Text, "89");
  EXPECT_EQ(device->Drawn[1].Y, 48);
}

TEST(PrintDeviceBase, PenWidthFromOneHundredEightiethsOfAnInch) {
  ComPtr<TFixedDevice> device(new TFixedDevice);
  ASSERT_EQ(device->GetPixelsPerInch(), 600);
  for (auto [width, px] : std::vector<std::pair<double, int>>{{0, 1}, {3, 10}, {1, 4}, {4.5, 16}}) {
    device->SetPenWidth(width);
    EXPECT_EQ(device->GetPen().Width, px) << width;
  }
}

TEST(PrintDeviceBase, FontNamesTranslateToTheInstalledSpelling) {
  ComPtr<TFixedDevice> oldOnly(new TFixedDevice({"仿宋_GB2312", "Arial"}));
  EXPECT_EQ(oldOnly->TranslateFontName("仿宋"), "仿宋_GB2312");
  EXPECT_EQ(oldOnly->TranslateFontName("仿宋_GB2312"), "仿宋_GB2312");
  EXPECT_EQ(oldOnly->TranslateFontName("宋体"), "宋体");
  ComPtr<TFixedDevice> both(new TFixedDevice({"仿宋", "仿宋_GB2312", "黑体"}));
  EXPECT_EQ(both->TranslateFontName("仿宋_GB2312"), "仿宋");
  EXPECT_EQ(both->TranslateFontName("仿宋"), "仿宋");
  EXPECT_EQ(both->TranslateFontName("黑体_GB2312"), "黑体");
  EXPECT_EQ(both->TranslateFontName("黑体_gb2312"), "黑体_gb2312") << "exact match only";
  ComPtr<TFixedDevice> none(new TFixedDevice(std::vector<std::string>{}));
  EXPECT_TRUE(none->FontNameTable().empty());
}

TEST(PrintDeviceBase, SetFontUsesSongtiWithStyleAndHeight) {
  ComPtr<TFixedDevice> device(new TFixedDevice);
  device->SetFont("黑体", fsBold | fsItalic, -48);
  EXPECT_EQ(device->GetFontName(), "宋体");
  EXPECT_EQ(device->GetFontStyle(), fsBold | fsItalic);
  EXPECT_EQ(device->GetFontHeight(), 48);
}

TEST(CanvasDevice, DrawsOnTheGivenCanvasAndReportsItsSize) {
  QImage image = PageImage(400, 120, 96);
  TCanvas canvas(image);
  ComPtr<IPrintDevice> device(new TCanvasDevice(&canvas, 400, 120));
  EXPECT_EQ(device->GetPageWidth(), 400);
  EXPECT_EQ(device->GetPageHeight(), 120);
  EXPECT_EQ(device->GetDeviceName(), "");
  device->SetFont("", 0, -40);
  int plain = canvas.TextWidth("10m");
  canvas.Font().Height = -26;
  int small = canvas.TextWidth("2");
  canvas.Font().Height = -40;
  EXPECT_EQ(device->TextOut(10, 10, "10m2"), 10 + plain + small);
  device->MoveTo(0, 100);
  device->LineTo(400, 100);
  canvas.Painter().end();
  EXPECT_EQ(image.pixelColor(200, 100), QColor(Qt::black));
  bool inked = false;
  for (int x = 10; x < 10 + plain && !inked; ++x)
    for (int y = 10; y < 50 && !inked; ++y) inked = image.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_TRUE(inked);
}

class TNoCanvasDevice : public TPrintDeviceBase {
public:
  TNoCanvasDevice() : TPrintDeviceBase(std::vector<std::string>{}) {}
  TCanvas* GetCanvas() override { return nullptr; }
};

TEST(CanvasDevice, PicturesAreStretchedAndMetafilesRefused) {
  QImage image = PageImage(40, 40, 96);
  TCanvas canvas(image);
  ComPtr<IPrintDevice> device(new TCanvasDevice(&canvas, 40, 40));
  QImage red(2, 2, QImage::Format_RGB32);
  red.fill(Qt::red);
  device->DrawNamedImage("红", {10, 10, 29, 29}, red);
  std::string emf(44, '\0');
  emf[0] = 1;
  emf.replace(40, 4, " EMF");
  try {
    device->StretchDraw({0, 0, 9, 9}, TGraphic::FromBytes(emf));
    ADD_FAILURE() << "a metafile was drawn";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "不支持的图片格式");
  }
  canvas.Painter().end();
  EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

TEST(PrintDeviceBase, DrawingWithoutACanvasRaises) {
  ComPtr<IPrintDevice> device(new TNoCanvasDevice);
  EXPECT_THROW(device->TextOut(0, 0, "x"), Exception);
}

}  // namespace
