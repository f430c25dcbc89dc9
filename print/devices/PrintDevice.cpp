/*
 * Measures, wraps and draws text, lines and images on whatever canvas GetCanvas supplies, and maps
 * font names to installed families. TextRect drives the text path: WrapText breaks the string into
 * lines, TextWidth places each one, and TextOut draws it piece by piece through DrawRun. Measuring
 * and drawing share the canvas's current font, so the font has to be set before any layout and
 * stay the same until the lines are drawn.
 */
#include "print/devices/PrintDevice.h"

#include <QFontDatabase>
#include <algorithm>
#include <cstdlib>

#include "platform/Exception.h"
#include "platform/ScopeExit.h"
#include "print/devices/LineBreaking.h"
#include "print/devices/PrintUnits.h"
#include "print/devices/Utf8Char.h"

namespace {

using print_text::CharLen;

// QFontDatabase needs a running QGuiApplication, so the default constructor does too; the one
// taking a list does not ask Qt.
std::vector<std::string> InstalledFamilies() {
  std::vector<std::string> out;
  for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
  return out;
}

}  // namespace

TPrintDeviceBase::TPrintDeviceBase() { BuildFontNameTable(InstalledFamilies()); }

TPrintDeviceBase::TPrintDeviceBase(const std::vector<std::string>& families) {
  BuildFontNameTable(families);
}

// When both spellings are installed the plain one wins; when neither is, no entry is made and the
// name passes through TranslateFontName unchanged.
void TPrintDeviceBase::BuildFontNameTable(const std::vector<std::string>& families) {
  auto installed = [&](const std::string& name) {
    return std::find(families.begin(), families.end(), name) != families.end();
  };
  for (const char* name : {"宋体", "黑体", "仿宋", "楷体"}) {
    std::string plain = name, old = plain + "_GB2312";
    if (installed(plain))
      FFontNameTrans[old] = plain;
    else if (installed(old))
      FFontNameTrans[plain] = old;
  }
}

// Turns a null canvas into an exception, so callers can use the reference unchecked.
TCanvas& TPrintDeviceBase::Canvas() {
  TCanvas* canvas = GetCanvas();
  if (!canvas) throw Exception(kNoDeviceCanvas);
  return *canvas;
}

int32_t TPrintDeviceBase::MeasureRun(std::string_view text) { return Canvas().TextWidth(text); }

// The advance is read from where the canvas's TextOut left the pen.
int32_t TPrintDeviceBase::DrawRun(int32_t x, int32_t y, std::string_view text) {
  TCanvas& canvas = Canvas();
  canvas.TextOut(x, y, text);
  return canvas.PenPos().X - x;
}

// The family asked for is ignored here; only style and height take effect.
void TPrintDeviceBase::SetFont(std::string_view, TFontStyles style, int32_t height) {
  TFont& font = Canvas().Font();
  font.Name = "宋体";
  font.Style = style;
  font.Height = height;
}

int32_t TPrintDeviceBase::TextWidth(std::string_view text) { return MeasureRun(text); }
int32_t TPrintDeviceBase::GetFontHeight() { return std::abs(Canvas().Font().Height); }
TFontStyles TPrintDeviceBase::GetFontStyle() { return Canvas().Font().Style; }
std::string TPrintDeviceBase::GetFontName() { return Canvas().Font().Name; }
void TPrintDeviceBase::SetPenColor(TColor color) { Canvas().Pen().Color = color; }
void TPrintDeviceBase::SetPenStyle(TPenStyle style) { Canvas().Pen().Style = style; }
int32_t TPrintDeviceBase::GetPixelsPerInch() { return Canvas().Font().PixelsPerInch; }

// At 300 pixels per inch a width of 1 gives 1.67 + 0.5, so 2 pixels; the floor of 1 keeps a zero
// width visible.
void TPrintDeviceBase::SetPenWidth(double width) {
  auto px = print_units::Round(GetPixelsPerInch() * width / 180 + 0.5);
  Canvas().Pen().Width = static_cast<int>(std::max<int64_t>(px, 1));
}

// Draws the digit of "m2" or "m3" at two thirds height from the same y, and returns the x after
// the last run. "5m2/s" goes out as "5m", a small "2", then "/s".
int32_t TPrintDeviceBase::TextOut(int32_t x, int32_t y, std::string_view text) {
  TCanvas& canvas = Canvas();
  auto keep = platform::ScopeExit([&canvas, style = canvas.Brush().Style] { canvas.Brush().Style = style; });
  canvas.Brush().Style = bsClear;
  size_t runStart = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) {
      std::string_view run = text.substr(runStart, end - runStart);
      x += DrawRun(x, y, run);
    }
  };
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) {
    if (text[i] != 'm' || i + 1 >= text.size() || (text[i + 1] != '2' && text[i + 1] != '3'))
      continue;
    flush(i + 1);
    std::string_view digit = text.substr(i + 1, 1);
    const int height = canvas.Font().Height;
    canvas.Font().Height = height * 2 / 3;
    {
      // Restored before the next run, even if drawing throws, since the height is the canvas's own
      // state.
      auto restore = platform::ScopeExit([&canvas, height] { canvas.Font().Height = height; });
      x += DrawRun(x, y, digit);
    }
    ++i;  // the digit is drawn
    runStart = i + 1;
  }
  flush(text.size());
  return x;
}

// Adds up single character widths: with characters 10 wide and a width of 25, two go to the head.
// The head is empty if the first does not fit. The text must not view the head's own string, which
// is overwritten before the rest is copied.
void TPrintDeviceBase::SplitAtWidth(std::string_view text, int32_t width, std::string& head,
                                    std::string& rest) {
  int64_t sum = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t n = CharLen(text, i);
    sum += TextWidth(text.substr(i, n));
    if (sum > width) break;
    i += n;
  }
  head.assign(text.substr(0, i));
  rest.assign(text.substr(i));
}

// Empty text gives no lines, and a break at the very end adds none, but two breaks in a row leave
// an empty line between.
int32_t TPrintDeviceBase::WrapText(int32_t width, std::string_view text, bool wrap,
                                   std::vector<std::string>& lines, bool balanced) {
  lines.clear();
  auto widthOf = [this](uint32_t, std::string_view ch) { return TextWidth(ch); };
  for (size_t i = 0; i < text.size();) {
    size_t end = i, mark = 0;
    while (end < text.size() && (mark = print_text::HardBreakAt(text, end)) == 0) ++end;
    const std::string_view piece = text.substr(i, end - i);
    i = end + mark;
    // A piece that fits is measured once; one whose first character does not fit stays whole.
    if (!wrap || piece.empty() || TextWidth(piece) <= width || TextWidth(piece.substr(0, CharLen(piece, 0))) > width) {
      lines.emplace_back(piece);
      continue;
    }
    size_t from = 0;
    // Break's offsets count from the start of the piece and mark where the next line begins; the
    // remainder is added after the loop.
    for (size_t at : FParagraph.Break(piece, width, balanced, widthOf)) {
      lines.emplace_back(piece.substr(from, at - from));
      from = at;
    }
    lines.emplace_back(piece.substr(from));
  }
  return static_cast<int32_t>(lines.size());
}

void TPrintDeviceBase::TextRect(std::string_view text, const TRect& rect, TFieldAlign alignH,
                                TFieldAlign alignV, bool wrap, bool) {
  using print_units::Div;
  int32_t h = GetFontHeight();
  Canvas().Pen().Width = 0;
  // Both edges belong to the rectangle, hence the + 1.
  int32_t W = rect.Right - rect.Left + 1, H = rect.Bottom - rect.Top + 1;
  int32_t r = h / 4;
  std::vector<std::string> lines;
  int32_t n = WrapText(W - h / 2, text, wrap, lines, alignH == ftMid);
  // Lines never stand closer than the type's height, also where the rectangle is too low for
  // them (they would be printed over each other).
  int32_t u = std::max<int32_t>(0, static_cast<int32_t>(Div(H - h * n, n + 1)));
  // Offset of the next line from the rectangle's top, and the step from line to line.
  int32_t t, p;
  if (alignV == ftTop || alignV == ftBottom) {
    // Text set against the top or foot keeps half a line from the rule, as a line centred in a
    // row does, where the rectangle has the room; its lines a little apart.
    p = h + std::min(u, h / 8);
    const int32_t room = H - h * n - (p - h) * (n - 1);
    // With height 40 and one line, 60 of room height gives an inset of 20, and 50 gives 10. It
    // never drops below r, so in a lower rectangle the line runs past the opposite edge.
    const int32_t inset = std::max(r, std::min(h / 2, room));
    t = alignV == ftTop ? inset : H - h * n - (p - h) * (n - 1) - inset;
  } else {
    // Wide gaps are drawn in to keep the lines together: height 40, two lines and H 176 give a gap
    // of 32, cut to 8, so the lines start at 44 and 92.
    if (u > r) u /= 4;
    t = static_cast<int32_t>(Div(H - h * n - u * (n - 1), 2));
    p = h + u;
  }
  for (const std::string& line : lines) {
    int32_t offset;
    switch (alignH) {
      case ftLeft: offset = r; break;
      // Negative for a line wider than the rectangle, which then sticks out on both sides.
      case ftMid: offset = (W - TextWidth(line)) / 2; break;
      case ftRight: offset = W - TextWidth(line) - r; break;
      default: offset = p / 4; break;
    }
    TextOut(rect.Left + offset, rect.Top + t, line);
    t += p;
  }
}

void TPrintDeviceBase::LineTo(int32_t x, int32_t y) { Canvas().LineTo(x, y); }
void TPrintDeviceBase::MoveTo(int32_t x, int32_t y) { Canvas().MoveTo(x, y); }

void TPrintDeviceBase::StretchDraw(const TRect& rect, const TGraphic& graphic) {
  if (!graphic.Empty()) Canvas().StretchDraw(rect, graphic.Image());
}

void TPrintDeviceBase::DrawNamedImage(std::string_view, const TRect& rect, const TGraphic& graphic) {
  StretchDraw(rect, graphic);
}

std::string TPrintDeviceBase::TranslateFontName(std::string_view name) {
  auto it = FFontNameTrans.find(std::string(name));
  return it == FFontNameTrans.end() ? std::string(name) : it->second;
}
