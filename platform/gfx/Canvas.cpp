#include "platform/gfx/Canvas.h"

#include "platform/gfx/GlyphContexts.h"
#include "platform/gfx/QtColor.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPolygon>
#include <QTextLayout>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

// The platform's classic scheme, used when no GUI application gives a palette.
TColor ClassicSystemColor(uint32_t index) {
  switch (index) {
    case 5: return clWhite;
    case 8: case 18: case 23: return clBlack;
    case 13: return RGB(0, 120, 215);
    case 14: return clWhite;
    case 15: return RGB(240, 240, 240);
    case 16: case 17: return RGB(160, 160, 160);
    case 20: return clWhite;
    case 21: return RGB(105, 105, 105);
    case 22: return RGB(227, 227, 227);
    case 24: return RGB(255, 255, 225);
    default: return clBlack;
  }
}

std::optional<QPalette::ColorRole> PaletteRole(uint32_t index) {
  switch (index) {
    case 2: return QPalette::Highlight;
    case 3: return QPalette::Mid;
    case 5: return QPalette::Base;
    case 8: return QPalette::Text;
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;
    case 16: return QPalette::Dark;
    case 18: return QPalette::ButtonText;
    case 20: return QPalette::Light;
    case 21: return QPalette::Shadow;
    case 22: return QPalette::Midlight;
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return std::nullopt;
  }
}

// Family names the documents use, served by the CJK faces a Linux desktop has.
void InstallFontSubstitutes() {
  static std::once_flag once;
  std::call_once(once, [] {
    const QStringList ming{"AR PL UMing CN", "AR PL UMing TW", "Noto Serif CJK SC",
                           "WenQuanYi Zen Hei"};
    const QStringList hei{"WenQuanYi Zen Hei", "Noto Sans CJK SC", "AR PL UMing CN"};
    for (const char* name : {"宋体", "宋体_GB2312", "SimSun", "新宋体", "NSimSun", "仿宋",
                             "仿宋_GB2312", "FangSong", "楷体", "楷体_GB2312", "KaiTi"}) {
      QFont::insertSubstitutions(QString::fromUtf8(name), ming);
    }
    for (const char* name : {"黑体", "黑体_GB2312", "SimHei", "微软雅黑", "Microsoft YaHei"}) {
      QFont::insertSubstitutions(QString::fromUtf8(name), hei);
    }
  });
}

// Dash patterns of the platform's pens, in pixels for 1-pixel pens and in pen widths for
// wider ones.
QVector<qreal> DashPattern(TPenStyle style, bool thin) {
  switch (style) {
    case psDash: return thin ? QVector<qreal>{18, 6} : QVector<qreal>{3, 1};
    case psDot: return thin ? QVector<qreal>{3, 3} : QVector<qreal>{1, 1};
    case psDashDot: return thin ? QVector<qreal>{9, 6, 3, 6} : QVector<qreal>{3, 1, 1, 1};
    case psDashDotDot:
      return thin ? QVector<qreal>{9, 3, 3, 3, 3, 3} : QVector<qreal>{3, 1, 1, 1, 1, 1};
    default: return {};
  }
}

bool IsCjk(QChar c) {
  ushort u = c.unicode();
  return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
         (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate();
}

double AngleOf(const QRectF& box, TPoint p) {
  QPointF c = box.center();
  return std::atan2(-(p.Y - c.y()), p.X - c.x()) * 180.0 / M_PI;
}

}  // namespace

TColor ColorToRGB(TColor color) {
  if ((color & 0xFF000000) != clSystemColor) return color & 0x00FFFFFF;
  uint32_t index = color & 0xFF;
  if (auto role = PaletteRole(index); role && QGuiApplication::instance()) {
    QColor c = QGuiApplication::palette().color(QPalette::Active, *role);
    return RGB(c.red(), c.green(), c.blue());
  }
  if (index == 17 && QGuiApplication::instance()) {
    QColor c = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    return RGB(c.red(), c.green(), c.blue());
  }
  return ClassicSystemColor(index);
}

int TFont::Size() const noexcept {
  return int(std::lround(-double(Height) * 72.0 / (PixelsPerInch > 0 ? PixelsPerInch : 96)));
}

void TFont::SetSize(int points) noexcept {
  Height = -int(std::lround(double(points) * (PixelsPerInch > 0 ? PixelsPerInch : 96) / 72.0));
}

// The Qt font of the canvas font and its metrics, rebuilt when the font changes.
struct TCanvas::FontCache {
  TFont Key;
  QFont Font;
  std::optional<QFontMetrics> Metrics;
  int Ascent = 0;  // Metrics->ascent(), which looks the font engine up each time
  bool Valid = false;
  // The shaped lines of this font when the canvas has a shape cache.
  TTextShapeCache::FontLines* Shaped = nullptr;
  // The width of the text measured last: a cell measures its text to place it, then draws it.
  mutable QString LastText;
  mutable int LastWidth = -1;
  int Advance(const QString& text) const {
    if (LastWidth < 0 || LastText != text) {
      LastWidth = Metrics->horizontalAdvance(text);
      LastText = text;
    }
    return LastWidth;
  }
};

// The pen set on the painter last, so that runs of lines or texts in one pen set it once.
struct TCanvas::PenCache {
  bool Valid = false;
  bool ForText = false;
  TColor Color = 0;
  int Width = 0;
  TPenStyle Style = psSolid;
  QPen Pen;
};

struct TCanvas::SavedState {
  TFont Font;
  TPen Pen;
  TBrush Brush;
  TPoint PenPos;
  TMapMode MapMode;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt, ViewportExt;
  int MirrorWidth;
};

TCanvas::TCanvas(QPainter& painter) : FPainter(&painter) { Init(); }

TCanvas::TCanvas(QPaintDevice& device) : FOwnedPainter(std::make_unique<QPainter>(&device)) {
  FPainter = FOwnedPainter.get();
  Init();
}

TCanvas::~TCanvas() = default;

void TCanvas::Init() {
  InstallFontSubstitutes();
  FFontCache = std::make_unique<FontCache>();
  FPenCache = std::make_unique<PenCache>();
  FBaseTransform = FPainter->worldTransform();
  if (QPaintDevice* device = FPainter->device()) FPixelsPerInch = device->logicalDpiY();
  FFont.PixelsPerInch = FPixelsPerInch;
  FPainter->setRenderHint(QPainter::Antialiasing, false);
}

void TCanvas::SetFont(const TFont& font) {
  FFont = font;
  FFont.PixelsPerInch = FPixelsPerInch;
}

const TCanvas::FontCache& TCanvas::Fonts() {
  FontCache& cache = *FFontCache;
  // The colour plays no part in the Qt font: the key takes the current one before comparing.
  cache.Key.Color = FFont.Color;
  if (cache.Valid && cache.Key == FFont) return cache;
  const TFont& key = FFont;
  QFont font(QString::fromUtf8(FFont.Name.data(), int(FFont.Name.size())));
  font.setBold(FFont.Style & fsBold);
  font.setItalic(FFont.Style & fsItalic);
  font.setUnderline(FFont.Style & fsUnderline);
  font.setStrikeOut(FFont.Style & fsStrikeOut);
  font.setHintingPreference(QFont::PreferFullHinting);
  int height = FFont.Height == 0 ? -12 : FFont.Height;
  if (height < 0) {
    font.setPixelSize(-height);
  } else {
    // A cell height: find the character height whose ascent + descent gives it.
    font.setPixelSize(height);
    int cell = QFontMetrics(font, FPainter->device()).height();
    if (cell > 0) font.setPixelSize(std::max(1, int(std::lround(double(height) * height / cell))));
  }
  cache.Key = key;
  cache.Font = font;
  cache.Metrics.emplace(font, FPainter->device());
  cache.Ascent = cache.Metrics->ascent();
  cache.LastWidth = -1;
  cache.Shaped = nullptr;
  if (FShapeCache) {
    const QPaintDevice* device = FPainter->device();
    cache.Shaped = &FShapeCache->Lines(font.key() + QLatin1Char('@') +
                                       QString::number(device ? device->logicalDpiX() : 0) + QLatin1Char('x') +
                                       QString::number(device ? device->logicalDpiY() : 0));
  }
  cache.Valid = true;
  return cache;
}

TTextShapeCache::Line* TTextShapeCache::Find(FontLines& lines, const QString& text) {
  if (FLastLine && FLastLines == &lines && FLastText == text) return FLastLine;
  if (auto it = lines.Current.find(text); it != lines.Current.end()) {
    FLastLines = &lines;
    FLastText = text;
    FLastLine = &*it;
    return FLastLine;
  }
  auto old = lines.Old.find(text);
  if (old == lines.Old.end()) return nullptr;
  Line line = std::move(*old);
  lines.Old.erase(old);
  return &Add(lines, text, std::move(line));
}

TTextShapeCache::Line& TTextShapeCache::Add(FontLines& lines, const QString& text, Line line) {
  if (lines.Current.size() >= FCapacity) {
    lines.Old = std::move(lines.Current);
    lines.Current = {};
  }
  FLastLines = &lines;
  FLastText = text;
  FLastLine = &*lines.Current.emplace(text, std::move(line));
  return *FLastLine;
}

void TCanvas::SetShapeCache(TTextShapeCache* cache) {
  FShapeCache = cache;
  FFontCache->Valid = false;
}

namespace {
// Text without control characters (C0, C1), surrogates or right-to-left characters: it reads left to right
// whether the painter's direction is left to right or taken from the text.
bool IsPlainLeftToRight(const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0) || c.isSurrogate()) return false;
    switch (c.direction()) {
      case QChar::DirL: case QChar::DirEN: case QChar::DirES: case QChar::DirET: case QChar::DirCS:
      case QChar::DirWS: case QChar::DirON: case QChar::DirNSM: case QChar::DirBN:
        break;
      default:
        return false;
    }
  }
  return true;
}
}  // namespace

// The cached line of a plain single line of text, left to right, without underline or
// strike-out (those keep the painter's own text drawing); nullptr otherwise. On the raster
// engine a text whose characters need no shaping together is put together from their glyphs;
// any other new line has its width and is laid out when drawn a second time, so that texts seen
// once (a scrolled page) cost no more than the painter's own drawing. Other engines (a PDF
// document) keep drawing with the painter: their lines hold the width only, so a text a report
// prints again and again is shaped once to measure it instead of every time.
TTextShapeCache::Line* TCanvas::ShapedLine(const QString& text) {
  if (!FShapeCache || text.isEmpty()) return nullptr;
  const FontCache& fonts = Fonts();
  if (!fonts.Shaped || fonts.Font.underline() || fonts.Font.strikeOut()) return nullptr;
  if (!FPainter->isActive() || FPainter->layoutDirection() == Qt::RightToLeft || !FPainter->paintEngine())
    return nullptr;
  const bool raster = FPainter->paintEngine()->type() == QPaintEngine::Raster;
  // A text put together from its characters is not kept: that costs about what finding it would.
  // The last one is, and a cell asks for its text's line more than once (width, then drawing);
  // it was found plain before it was put together.
  TTextShapeCache& cache = *FShapeCache;
  if (cache.FTogetherLines == fonts.Shaped && cache.FTogetherText == text) return &cache.FTogether;
  if (!IsPlainLeftToRight(text)) return nullptr;
  if (raster && PutTogether(cache.FTogether, text)) {
    cache.FTogetherLines = fonts.Shaped;
    cache.FTogetherText = text;
    return &cache.FTogether;
  }
  if (TTextShapeCache::Line* known = cache.Find(*fonts.Shaped, text)) return known;
  TTextShapeCache::Line line;
  line.Width = fonts.Metrics->horizontalAdvance(text);
  return &cache.Add(*fonts.Shaped, text, std::move(line));
}

namespace {
// Lays the whole text out left to right on one line at (0, 0).
QTextLine LayOutOneLine(QTextLayout& layout) {
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setTextDirection(Qt::LeftToRight);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1e6);
  line.setPosition(QPointF(0, 0));
  layout.endLayout();
  return line;
}

// A character that the shaper draws the same alone and inside a text, unless the font has a
// ligature, kerning pair or contextual form starting at it: no mark, control, format or private
// character, nothing right to left, a script of the default shaper, not a fraction slash (digits
// around one take fraction forms).
bool ShapesAlone(QChar c) {
  const char16_t u = c.unicode();
  if (c.isSurrogate() || u == 0x2044 || u == 0x2215 || u == 0xFFFC) return false;
  switch (c.category()) {
    case QChar::Mark_NonSpacing: case QChar::Mark_SpacingCombining: case QChar::Mark_Enclosing:
    case QChar::Separator_Line: case QChar::Separator_Paragraph: case QChar::Other_Control:
    case QChar::Other_Format: case QChar::Other_Surrogate: case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
      return false;
    default:
      break;
  }
  switch (c.direction()) {
    case QChar::DirL: case QChar::DirEN: case QChar::DirES: case QChar::DirET: case QChar::DirCS:
    case QChar::DirWS: case QChar::DirON:
      break;
    default:
      return false;
  }
  switch (c.script()) {
    case QChar::Script_Common: case QChar::Script_Latin: case QChar::Script_Greek:
    case QChar::Script_Cyrillic: case QChar::Script_Han: case QChar::Script_Hiragana:
    case QChar::Script_Katakana: case QChar::Script_Bopomofo:
      return true;
    default:
      return false;
  }
}

// The font's own tables: ligatures, kerning and contextual forms of its glyphs. Old-style and
// AAT kerning or morphing tables are not read: no glyph of such a font counts as plain.
std::optional<std::vector<bool>> ReadContextGlyphs(const QRawFont& face) {
  if (!face.isValid()) return std::nullopt;
  for (const char* table : {"kern", "kerx", "morx", "mort"})
    if (!face.fontTable(table).isEmpty()) return std::nullopt;
  const QByteArray maxp = face.fontTable("maxp");
  if (maxp.size() < 6) return std::nullopt;
  const int glyphCount = uint8_t(maxp[4]) << 8 | uint8_t(maxp[5]);
  return ContextGlyphs(face.fontTable("GSUB"), face.fontTable("GPOS"), glyphCount);
}
}  // namespace

// The glyph of `c` in the current font, shaped alone the first time it is asked for.
const TTextShapeCache::CharGlyph& TCanvas::GlyphOf(TTextShapeCache::FontChars& chars, QChar c) {
  auto& page = chars.Pages[c.unicode() >> 8];
  if (!page) page = std::make_unique<std::array<TTextShapeCache::CharGlyph, 256>>();
  TTextShapeCache::CharGlyph& glyph = (*page)[c.unicode() & 0xFF];
  if (glyph.Kind != TTextShapeCache::CharGlyph::Unknown) return glyph;
  glyph.Kind = TTextShapeCache::CharGlyph::Shaped;
  if (!chars.Read) {
    chars.Read = true;
    chars.Face = QRawFont::fromFont(Fonts().Font);
    chars.Contextual = ReadContextGlyphs(chars.Face);
  }
  if (!chars.Contextual || !ShapesAlone(c) || !chars.Face.supportsCharacter(c)) return glyph;
  const QList<quint32> nominal = chars.Face.glyphIndexesForString(QString(c));
  QTextLayout layout(QString(c), Fonts().Font, FPainter->device());
  const QTextLine line = LayOutOneLine(layout);
  const QList<QGlyphRun> runs = layout.glyphRuns();
  if (runs.size() != 1 || runs[0].glyphIndexes().size() != 1 || nominal.size() != 1 ||
      runs[0].rawFont() != chars.Face || runs[0].positions()[0].x() != 0)
    return glyph;
  const quint32 shaped = runs[0].glyphIndexes()[0];
  const std::vector<bool>& contextual = *chars.Contextual;
  if (shaped == 0 || nominal[0] == 0 || shaped >= contextual.size() || nominal[0] >= contextual.size() ||
      contextual[shaped] || contextual[nominal[0]])
    return glyph;
  glyph = {TTextShapeCache::CharGlyph::Plain, shaped, line.horizontalAdvance(),
           chars.Face.boundingRect(shaped).toAlignedRect()};
  return glyph;
}

// Puts a plain line together from the glyphs of its characters, without shaping it: one glyph
// run of the font's face on the baseline. False when some character needs shaping.
bool TCanvas::PutTogether(TTextShapeCache::Line& line, const QString& text) {
  TTextShapeCache::FontChars& chars = Fonts().Shaped->Chars;
  QList<quint32> glyphs(text.size());
  QList<QPointF> positions(text.size());
  qreal x = 0;
  QRectF ink;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const TTextShapeCache::CharGlyph& glyph = GlyphOf(chars, text[i]);
    if (glyph.Kind != TTextShapeCache::CharGlyph::Plain) return false;
    glyphs[i] = glyph.Glyph;
    positions[i] = QPointF(x, 0);
    if (!glyph.Ink.isEmpty()) ink |= QRectF(glyph.Ink).translated(x, 0);
    x += glyph.Advance;
  }
  line.Ink = ink;
  QGlyphRun run;
  run.setRawFont(chars.Face);
  run.setGlyphIndexes(glyphs);
  run.setPositions(positions);
  line.Runs = {run};
  line.Ascent = 0;
  line.Width = qRound(x);
  line.Laid = true;
  return true;
}

// Lays the line out into glyph runs, placed on a baseline at its ascent.
void TCanvas::LayOut(TTextShapeCache::Line& line, const QString& text) {
  QTextLayout layout(text, Fonts().Font, FPainter->device());
  const QTextLine shaped = LayOutOneLine(layout);
  line.Ascent = shaped.ascent();
  line.Runs = layout.glyphRuns();
  line.Laid = true;
}

void TCanvas::ApplyPen(bool forText) {
  bool rasterOps = FPainter->paintEngine() &&
                   FPainter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  if (rasterOps && !forText) {
    switch (FPen.Mode) {
      case pmXor: mode = QPainter::RasterOp_SourceXorDestination; break;
      case pmNot: mode = QPainter::RasterOp_NotDestination; break;
      case pmNotXor: mode = QPainter::RasterOp_NotSourceXorDestination; break;
      case pmCopy: break;
    }
  }
  FPainter->setCompositionMode(mode);
  // A PDF page fills text with the pen's colour alone: a line pen of the text's colour stays
  // for the text (width, caps and dashes do not touch it), so that a ruled table does not write
  // a pen change into the page before and after every cell. A cosmetic pen would place the
  // page's text otherwise and is not kept.
  if (forText && FPainter->paintEngine() && FPainter->paintEngine()->type() == QPaintEngine::Pdf) {
    const QPen& pen = FPainter->pen();
    if (pen.style() != Qt::NoPen && !pen.isCosmetic() && pen.brush().style() == Qt::SolidPattern &&
        pen.color() == ToQColor(FFont.Color))
      return;
  }
  // The same pen as last time, still on the painter (nothing set another meanwhile): kept.
  PenCache& last = *FPenCache;
  const TColor color = forText ? FFont.Color : FPen.Color;
  if (last.Valid && last.ForText == forText && last.Color == color &&
      (forText || (last.Width == FPen.Width && last.Style == FPen.Style)) && FPainter->pen() == last.Pen)
    return;
  last.Valid = false;
  if (forText) {
    FPainter->setPen(ToQColor(FFont.Color));
  } else if (FPen.Style == psClear) {
    FPainter->setPen(Qt::NoPen);
  } else {
    bool thin = FPen.Width <= 1;
    QPen pen(ToQColor(FPen.Color));
    pen.setWidth(thin ? 0 : FPen.Width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    QVector<qreal> dashes = DashPattern(FPen.Style, thin);
    if (!dashes.isEmpty()) pen.setDashPattern(dashes);
    FPainter->setPen(pen);
  }
  last = {true, forText, color, FPen.Width, FPen.Style, FPainter->pen()};
}

void TCanvas::ApplyBrush() {
  static constexpr Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern,
                                              Qt::VerPattern,   Qt::FDiagPattern, Qt::BDiagPattern,
                                              Qt::CrossPattern, Qt::DiagCrossPattern};
  FPainter->setBrush(QBrush(ToQColor(FBrush.Color), styles[FBrush.Style]));
}

void TCanvas::LineTo(int x, int y) { Line(FPenPos.X, FPenPos.Y, x, y); }

void TCanvas::Line(int x1, int y1, int x2, int y2) {
  FPenPos = {x2, y2};
  QPoint a(x1, y1), b(x2, y2);
  // On pixels, a thin solid line across or down, drawn forwards in copy mode, covers what a
  // fill of them in the pen's colour does: grid lines take the fill, and the painter's pen is
  // left as it was (a text pen stays for the next cell's text). Printers and PDF keep their
  // hairlines.
  const QTransform& t = FPainter->worldTransform();
  const QPaintEngine* engine = FPainter->paintEngine();
  if (engine && engine->type() == QPaintEngine::Raster && FPen.Style == psSolid && FPen.Width <= 1 &&
      FPen.Mode == pmCopy && (x1 == x2 ? y1 < y2 : (y1 == y2 && x1 < x2)) && t.type() <= QTransform::TxTranslate &&
      t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy()) &&
      !FPainter->testRenderHint(QPainter::Antialiasing)) {
    const QPoint last = x1 == x2 ? QPoint(x1, y2 - 1) : QPoint(x2 - 1, y1);
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->fillRect(QRect(a, last), ToQColor(FPen.Color));
    return;
  }
  ApplyPen(false);
  if (a == b) return;
  // A flat-capped thin line leaves out its last pixel, as the platform's lines do.
  FPainter->drawLine(a, b);
}

void TCanvas::Polyline(std::span<const TPoint> points) {
  for (size_t i = 1; i < points.size(); ++i) {
    Line(points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y);
  }
}

void TCanvas::PolyPolyline(std::span<const TPoint> points, std::span<const int> counts) {
  size_t at = 0;
  for (int count : counts) {
    if (count < 0 || at + size_t(count) > points.size()) break;
    Polyline(points.subspan(at, size_t(count)));
    at += size_t(count);
  }
}

void TCanvas::Polygon(std::span<const TPoint> points) {
  if (points.empty()) return;
  QPolygon polygon;
  polygon.reserve(int(points.size()));
  for (const TPoint& p : points) polygon << QPoint(p.X, p.Y);
  ApplyPen(false);
  ApplyBrush();
  FPainter->drawPolygon(polygon);
}

namespace {
// The box a shape's outline runs along, so that the outline stays inside `r`.
QRectF OutlineBox(const TRect& r, int penWidth) {
  if (penWidth <= 1) return QRectF(r.Left, r.Top, r.Width() - 1, r.Height() - 1);
  double half = penWidth / 2.0;
  return QRectF(r.Left + half, r.Top + half, r.Width() - penWidth, r.Height() - penWidth);
}
}  // namespace

void TCanvas::Rectangle(const TRect& r) {
  if (r.IsEmpty()) return;
  ApplyPen(false);
  ApplyBrush();
  if (FPen.Style == psClear) {
    FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), FPainter->brush());
    return;
  }
  FPainter->drawRect(OutlineBox(r, FPen.Width));
}

void TCanvas::FillRect(const TRect& r) {
  if (r.IsEmpty() || FBrush.Style == bsClear) return;
  ApplyBrush();
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), FPainter->brush());
}

void TCanvas::FrameRect(const TRect& r) {
  if (r.IsEmpty()) return;
  QColor c = ToQColor(FBrush.Color);
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
  FPainter->fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
  FPainter->fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
  FPainter->fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
}

void TCanvas::Ellipse(const TRect& r) {
  if (r.IsEmpty()) return;
  ApplyPen(false);
  ApplyBrush();
  FPainter->drawEllipse(OutlineBox(r, FPen.Width));
}

namespace {
// Start and sweep of an arc in Qt's sixteenths of a degree: counter-clockwise from the ray
// through `start` to the ray through `end`.
std::pair<int, int> ArcAngles(const QRectF& box, TPoint start, TPoint end) {
  double a0 = AngleOf(box, start), a1 = AngleOf(box, end);
  double span = a1 - a0;
  if (span <= 0) span += 360;
  return {int(std::lround(a0 * 16)), int(std::lround(span * 16))};
}
}  // namespace

void TCanvas::Arc(const TRect& r, TPoint start, TPoint end) {
  QRectF box = OutlineBox(r, FPen.Width);
  auto [a0, span] = ArcAngles(box, start, end);
  ApplyPen(false);
  FPainter->drawArc(box, a0, span);
}

void TCanvas::Chord(const TRect& r, TPoint start, TPoint end) {
  QRectF box = OutlineBox(r, FPen.Width);
  auto [a0, span] = ArcAngles(box, start, end);
  ApplyPen(false);
  ApplyBrush();
  FPainter->drawChord(box, a0, span);
}

void TCanvas::Pie(const TRect& r, TPoint start, TPoint end) {
  QRectF box = OutlineBox(r, FPen.Width);
  auto [a0, span] = ArcAngles(box, start, end);
  ApplyPen(false);
  ApplyBrush();
  FPainter->drawPie(box, a0, span);
}

void TCanvas::DrawFocusRect(const TRect& r) {
  if (r.IsEmpty()) return;
  // Every other pixel of the frame, inverted: drawn twice it is gone again.
  QVector<QPoint> points;
  points.reserve(2 * (r.Width() + r.Height()));
  auto add = [&](int x, int y) {
    if (((x + y) & 1) == 0) points.push_back(QPoint(x, y));
  };
  for (int x = r.Left; x < r.Right; ++x) {
    add(x, r.Top);
    if (r.Bottom - 1 > r.Top) add(x, r.Bottom - 1);
  }
  for (int y = r.Top + 1; y < r.Bottom - 1; ++y) {
    add(r.Left, y);
    if (r.Right - 1 > r.Left) add(r.Right - 1, y);
  }
  bool rasterOps = FPainter->paintEngine() &&
                   FPainter->paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
  FPainter->setCompositionMode(rasterOps ? QPainter::RasterOp_SourceXorDestination
                                         : QPainter::CompositionMode_SourceOver);
  QPen pen(rasterOps ? QColor(Qt::white) : QColor(Qt::black));
  pen.setWidth(0);
  FPainter->setPen(pen);
  FPainter->drawPoints(points.data(), int(points.size()));
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TCanvas::DrawEdge(const TRect& r, uint32_t edge, uint32_t sides) {
  if (r.IsEmpty()) return;
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // One ring of the edge: top-left colour, bottom-right colour.
  auto ring = [&](const TRect& b, TColor topLeft, TColor bottomRight) {
    QColor tl = ToQColor(topLeft), br = ToQColor(bottomRight);
    if (sides & BF_TOP) FPainter->fillRect(QRect(b.Left, b.Top, b.Width(), 1), tl);
    if (sides & BF_LEFT) FPainter->fillRect(QRect(b.Left, b.Top, 1, b.Height()), tl);
    if (sides & BF_BOTTOM) FPainter->fillRect(QRect(b.Left, b.Bottom - 1, b.Width(), 1), br);
    if (sides & BF_RIGHT) FPainter->fillRect(QRect(b.Right - 1, b.Top, 1, b.Height()), br);
  };
  TRect outer = r;
  if (edge & BDR_RAISEDOUTER) ring(outer, cl3DLight, cl3DDkShadow);
  if (edge & BDR_SUNKENOUTER) ring(outer, clBtnShadow, clBtnHighlight);
  TRect inner = outer;
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    if (sides & BF_LEFT) ++inner.Left;
    if (sides & BF_TOP) ++inner.Top;
    if (sides & BF_RIGHT) --inner.Right;
    if (sides & BF_BOTTOM) --inner.Bottom;
  }
  if (inner.IsEmpty()) return;
  if (edge & BDR_RAISEDINNER) ring(inner, clBtnHighlight, clBtnShadow);
  if (edge & BDR_SUNKENINNER) ring(inner, cl3DDkShadow, cl3DLight);
}

void TCanvas::DrawTextLine(const TRect& box, int x, int y, const QString& text, int underlineAt) {
  const FontCache& fonts = Fonts();
  const QFontMetrics& fm = *fonts.Metrics;
  TTextShapeCache::Line* shaped = underlineAt < 0 ? ShapedLine(text) : nullptr;
  int width = shaped ? shaped->Width : fonts.Advance(text);
  int left = x;
  if (FMirrorWidth > 0) {
    // The text reads left to right inside its mirrored box.
    left = FMirrorWidth - (x + width);
    FPainter->save();
    FPainter->setWorldTransform(FBaseTransform);
  }
  if (FBrush.Style != bsClear && !box.IsEmpty()) {
    TRect b = box;
    if (FMirrorWidth > 0) b = {FMirrorWidth - box.Right, box.Top, FMirrorWidth - box.Left, box.Bottom};
    FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    FPainter->fillRect(QRect(b.Left, b.Top, b.Width(), b.Height()), ToQColor(FBrush.Color));
  }
  ApplyPen(true);
  if (shaped && !shaped->Laid && shaped->Drawn) LayOut(*shaped, text);
  if (shaped && shaped->Laid) {
    // Glyph runs carry their fonts: the painter's font is not consulted.
    const QPointF origin(left, y + fonts.Ascent - shaped->Ascent);
    for (const QGlyphRun& run : shaped->Runs) FPainter->drawGlyphRun(origin, run);
  } else {
    // Setting a font resolves it and looks its engine up again, even the font the painter
    // has: a run of texts in one font sets it once.
    if (FPainter->font() != fonts.Font) FPainter->setFont(fonts.Font);
    FPainter->drawText(QPoint(left, y + fonts.Ascent), text);
    // A line is laid out for the raster engine only; elsewhere it keeps its width alone.
    if (shaped && FPainter->paintEngine()->type() == QPaintEngine::Raster) shaped->Drawn = true;
  }
  if (underlineAt >= 0 && underlineAt < text.size()) {
    int ux = left + fm.horizontalAdvance(text.left(underlineAt));
    int uw = fm.horizontalAdvance(text.at(underlineAt));
    FPainter->fillRect(QRect(ux, y + fm.ascent() + 1, uw, 1), ToQColor(FFont.Color));
  }
  if (FMirrorWidth > 0) FPainter->restore();
}

void TCanvas::TextOut(int x, int y, std::string_view text) {
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  const FontCache& fonts = Fonts();
  const TTextShapeCache::Line* shaped = ShapedLine(s);
  int width = shaped ? shaped->Width : fonts.Advance(s);
  int height = fonts.Metrics->height();
  if (FFont.Orientation % 3600 != 0) {
    FPainter->save();
    FPainter->translate(x, y);
    FPainter->rotate(-FFont.Orientation / 10.0);
    if (FBrush.Style != bsClear) FPainter->fillRect(QRect(0, 0, width, height), ToQColor(FBrush.Color));
    FPainter->setFont(fonts.Font);
    ApplyPen(true);
    FPainter->drawText(QPoint(0, fonts.Metrics->ascent()), s);
    FPainter->restore();
  } else {
    DrawTextLine(TRect{x, y, x + width, y + height}, x, y, s, -1);
  }
  FPenPos = {x + width, y};
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view text) {
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  if (FMirrorWidth == 0 && FPainter->worldTransform().type() <= QTransform::TxTranslate) {
    // A text whose glyphs lie inside the rectangle, a pixel to spare, needs no clip: drawn
    // without one, and with the pen and mode it leaves on the painter put back, as the clip's
    // saving and restoring would have.
    const TTextShapeCache::Line* shaped = ShapedLine(s);
    if (shaped && shaped->Laid && !shaped->Ink.isNull()) {
      const QRectF ink = shaped->Ink.translated(x, y + Fonts().Ascent).adjusted(-1, -1, 1, 1);
      if (QRectF(r.Left, r.Top, r.Width(), r.Height()).contains(ink)) {
        const QPen pen = FPainter->pen();
        const QPainter::CompositionMode mode = FPainter->compositionMode();
        DrawTextLine(r, x, y, s, -1);
        FPainter->setPen(pen);
        FPainter->setCompositionMode(mode);
        return;
      }
    }
  }
  FPainter->save();
  QRect clip(r.Left, r.Top, r.Width(), r.Height());
  if (FMirrorWidth > 0) clip.moveLeft(FMirrorWidth - r.Right);
  if (FMirrorWidth > 0) FPainter->setWorldTransform(FBaseTransform);
  FPainter->setClipRect(clip, Qt::IntersectClip);
  if (FMirrorWidth > 0) ApplyTransform();
  DrawTextLine(r, x, y, s, -1);
  FPainter->restore();
}

int TCanvas::TextWidth(std::string_view text) { return LineWidth(QString::fromUtf8(text.data(), int(text.size()))); }

int TCanvas::LineWidth(const QString& text) {
  if (const TTextShapeCache::Line* shaped = ShapedLine(text)) return shaped->Width;
  return Fonts().Advance(text);
}

int TCanvas::TextHeight(std::string_view) { return Fonts().Metrics->height(); }

TSize TCanvas::TextExtent(std::string_view text) { return {TextWidth(text), TextHeight(text)}; }

namespace {

struct TextLine {
  QString Text;
  int Underline = -1;
};

// Removes the "&" markers of a line: "&&" stays one "&", "&x" marks x for underlining.
TextLine StripPrefix(const QString& s) {
  TextLine line;
  line.Text.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == u'&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != u'&' && line.Underline < 0) line.Underline = int(line.Text.size());
    }
    line.Text += s[i];
  }
  return line;
}

QString ExpandTabs(const QString& s) {
  QString out;
  for (QChar c : s) {
    if (c == u'\t') {
      do out += u' '; while (out.size() % 8 != 0);
    } else {
      out += c;
    }
  }
  return out;
}

// Cuts one paragraph into lines no wider than `width`: after blanks and around CJK
// characters; a word longer than the width is cut at a character only with `breakWords`.
void WrapParagraph(const TextLine& para, int width, bool breakWords, const QFontMetrics& fm,
                   std::vector<TextLine>& lines) {
  const QString& s = para.Text;
  int n = int(s.size());
  if (n == 0) {
    lines.push_back(para);
    return;
  }
  std::vector<int> advance(size_t(n) + 1, 0);  // advance[i]: width of s[0..i)
  for (int i = 0; i < n; ++i) {
    int step = s[i].isHighSurrogate() && i + 1 < n ? 2 : 1;
    int w = fm.horizontalAdvance(s.mid(i, step));
    advance[size_t(i) + 1] = advance[size_t(i)] + w;
    if (step == 2) {
      advance[size_t(i) + 2] = advance[size_t(i) + 1];
      ++i;
    }
  }
  auto widthOf = [&](int from, int to) { return advance[size_t(to)] - advance[size_t(from)]; };
  auto canBreakBefore = [&](int i) {
    if (i <= 0 || i >= n) return i == n;
    if (s[i].isLowSurrogate()) return false;
    return s[i - 1] == u' ' || IsCjk(s[i]) || IsCjk(s[i - 1]);
  };
  auto addLine = [&](int from, int to) {
    int end = to;
    while (end > from && s[end - 1] == u' ') --end;
    TextLine line{s.mid(from, end - from), -1};
    if (para.Underline >= from && para.Underline < end) line.Underline = para.Underline - from;
    lines.push_back(std::move(line));
  };
  int start = 0;
  while (start < n) {
    int lastFit = -1;
    int i = start + 1;
    for (; i <= n; ++i) {
      if (!canBreakBefore(i)) continue;
      int end = i;
      while (end > start && s[end - 1] == u' ') --end;
      if (widthOf(start, end) <= width || end == start) {
        lastFit = i;
      } else {
        break;
      }
    }
    int cut = lastFit;
    if (cut < 0) {
      // Not even the first word fits.
      int wordEnd = start + 1;
      while (wordEnd < n && !canBreakBefore(wordEnd)) ++wordEnd;
      if (breakWords) {
        cut = start + 1;
        while (cut < wordEnd && widthOf(start, cut + 1) <= width) ++cut;
        if (cut < n && s[cut].isLowSurrogate()) ++cut;
      } else {
        cut = wordEnd;
      }
    }
    addLine(start, cut);
    start = cut;
    while (start < n && s[start] == u' ') ++start;
  }
}

// Shortens a line with "..." so it fits `width`: at its end, or (path) before its last part.
void Ellipsize(TextLine& line, int width, bool path, const QFontMetrics& fm) {
  if (fm.horizontalAdvance(line.Text) <= width) return;
  const QString dots = QStringLiteral("...");
  QString tail;
  QString head = line.Text;
  if (path) {
    int sep = int(std::max(head.lastIndexOf(u'\\'), head.lastIndexOf(u'/')));
    if (sep >= 0) {
      tail = head.mid(sep);
      head = head.left(sep);
    }
  }
  while (!head.isEmpty() && fm.horizontalAdvance(head + dots + tail) > width) head.chop(1);
  line.Text = head + dots + tail;
  if (line.Underline >= head.size()) line.Underline = -1;
}

}  // namespace

int TCanvas::DrawText(std::string_view text, TRect& r, uint32_t flags) {
  const FontCache& fonts = Fonts();
  const QFontMetrics& fm = *fonts.Metrics;
  QString s = QString::fromUtf8(text.data(), int(text.size()));
  if (flags & DT_EXPANDTABS) s = ExpandTabs(s);

  std::vector<QString> paragraphs;
  if (flags & DT_SINGLELINE) {
    s.remove(u'\r');
    s.remove(u'\n');
    paragraphs.push_back(s);
  } else {
    int from = 0;
    for (int i = 0; i < s.size(); ++i) {
      if (s[i] == u'\r' || s[i] == u'\n') {
        paragraphs.push_back(s.mid(from, i - from));
        if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        from = i + 1;
      }
    }
    paragraphs.push_back(s.mid(from));
  }

  std::vector<TextLine> lines;
  const int width = r.Width();
  const bool wrap = (flags & DT_WORDBREAK) && !(flags & DT_SINGLELINE);
  for (const QString& p : paragraphs) {
    TextLine para = (flags & DT_NOPREFIX) ? TextLine{p, -1} : StripPrefix(p);
    if (wrap) {
      WrapParagraph(para, width, flags & DT_EDITCONTROL, fm, lines);
    } else {
      lines.push_back(std::move(para));
    }
  }
  if (flags & DT_HIDEPREFIX) {
    for (TextLine& line : lines) line.Underline = -1;
  }

  const int lineHeight = fm.height();
  const bool calc = flags & DT_CALCRECT;
  const uint32_t ellipsis = flags & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  if (!calc && wrap && (flags & DT_EDITCONTROL)) {
    // An edit control shows no partly visible last line.
    size_t visible = size_t(std::max(1, r.Height() / std::max(1, lineHeight)));
    if (lines.size() > visible) {
      lines.resize(visible);
      if (ellipsis) {
        TextLine& last = lines.back();
        last.Text += QStringLiteral("...");
        Ellipsize(last, width, false, fm);
        if (fm.horizontalAdvance(last.Text) <= width && !last.Text.endsWith(QStringLiteral("...")))
          last.Text += QStringLiteral("...");
      }
    }
  }
  if (ellipsis && !calc) {
    for (TextLine& line : lines) Ellipsize(line, width, flags & DT_PATH_ELLIPSIS, fm);
  }

  const int total = lineHeight * int(lines.size());
  if (calc) {
    int widest = 0;
    for (const TextLine& line : lines) widest = std::max(widest, LineWidth(line.Text));
    r.Right = r.Left + widest;
    r.Bottom = r.Top + total;
    return total;
  }

  int y = r.Top;
  if (flags & DT_SINGLELINE) {
    if (flags & DT_VCENTER) {
      y = r.Top + (r.Height() - lineHeight) / 2;
    } else if (flags & DT_BOTTOM) {
      y = r.Bottom - lineHeight;
    }
  }
  const int result = (flags & DT_SINGLELINE) && (flags & (DT_VCENTER | DT_BOTTOM))
                         ? y - r.Top + total
                         : total;
  FPainter->save();
  if (!(flags & DT_NOCLIP)) {
    QRect clip(r.Left, r.Top, r.Width(), r.Height());
    if (FMirrorWidth > 0) {
      clip.moveLeft(FMirrorWidth - r.Right);
      FPainter->setWorldTransform(FBaseTransform);
    }
    FPainter->setClipRect(clip, Qt::IntersectClip);
    if (FMirrorWidth > 0) ApplyTransform();
  }
  for (const TextLine& line : lines) {
    int w = LineWidth(line.Text);
    int x = r.Left;
    if (flags & DT_CENTER) {
      x = r.Left + (width - w) / 2;
    } else if (flags & DT_RIGHT) {
      x = r.Right - w;
    }
    DrawTextLine(TRect{x, y, x + w, y + lineHeight}, x, y, line.Text, line.Underline);
    y += lineHeight;
  }
  FPainter->restore();
  return result;
}

void TCanvas::Draw(int x, int y, const QImage& image) {
  if (image.isNull()) return;
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->drawImage(QPoint(x, y), image);
}

void TCanvas::StretchDraw(const TRect& r, const QImage& image) {
  if (image.isNull() || r.IsEmpty()) return;
  FPainter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  FPainter->drawImage(QRect(r.Left, r.Top, r.Width(), r.Height()), image);
  FPainter->setRenderHint(QPainter::SmoothPixmapTransform, false);
}

TRect TCanvas::ClipRect() const {
  QRect b;
  if (FPainter->hasClipping()) {
    b = FPainter->clipBoundingRect().toAlignedRect();
  } else if (QPaintDevice* device = FPainter->device()) {
    b = FPainter->worldTransform().inverted().mapRect(QRect(0, 0, device->width(), device->height()));
  }
  return {b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
}

void TCanvas::SetClipRect(const TRect& r) {
  FPainter->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()), Qt::ReplaceClip);
}

void TCanvas::IntersectClipRect(const TRect& r) {
  FPainter->setClipRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                        FPainter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void TCanvas::ExcludeClipRect(const TRect& r) {
  QRegion region = FPainter->hasClipping() ? FPainter->clipRegion() : QRegion(QRect(
      ClipRect().Left, ClipRect().Top, ClipRect().Width(), ClipRect().Height()));
  FPainter->setClipRegion(region.subtracted(QRegion(r.Left, r.Top, r.Width(), r.Height())));
}

void TCanvas::ClearClipRect() { FPainter->setClipping(false); }

bool TCanvas::RectVisible(const TRect& r) const {
  if (r.IsEmpty()) return false;
  if (!FPainter->hasClipping()) return !IntersectRect(r, ClipRect()).IsEmpty();
  return FPainter->clipRegion().intersects(QRect(r.Left, r.Top, r.Width(), r.Height()));
}

void TCanvas::SaveState() {
  FSaved.push_back(SavedState{FFont, FPen, FBrush, FPenPos, FMapMode, FWindowOrg, FViewportOrg,
                              FWindowExt, FViewportExt, FMirrorWidth});
  FPainter->save();
}

void TCanvas::RestoreState() {
  if (FSaved.empty()) return;
  const SavedState& s = FSaved.back();
  FFont = s.Font;
  FPen = s.Pen;
  FBrush = s.Brush;
  FPenPos = s.PenPos;
  FMapMode = s.MapMode;
  FWindowOrg = s.WindowOrg;
  FViewportOrg = s.ViewportOrg;
  FWindowExt = s.WindowExt;
  FViewportExt = s.ViewportExt;
  FMirrorWidth = s.MirrorWidth;
  FSaved.pop_back();
  FPainter->restore();
}

void TCanvas::ApplyTransform() {
  double sx = 1, sy = 1;
  if (FMapMode != mmText && FWindowExt.cx != 0 && FWindowExt.cy != 0) {
    sx = double(FViewportExt.cx) / FWindowExt.cx;
    sy = double(FViewportExt.cy) / FWindowExt.cy;
    if (FMapMode == mmIsotropic) {
      double m = std::min(std::abs(sx), std::abs(sy));
      sx = sx < 0 ? -m : m;
      sy = sy < 0 ? -m : m;
    }
  }
  QTransform t;
  if (FMirrorWidth > 0) t = QTransform(-1, 0, 0, 1, FMirrorWidth, 0);
  QTransform mapping(sx, 0, 0, sy, FViewportOrg.X - FWindowOrg.X * sx,
                     FViewportOrg.Y - FWindowOrg.Y * sy);
  FPainter->setWorldTransform(mapping * t * FBaseTransform);
}

void TCanvas::SetMapMode(TMapMode mode) {
  FMapMode = mode;
  ApplyTransform();
}
void TCanvas::SetWindowOrg(int x, int y) {
  FWindowOrg = {x, y};
  ApplyTransform();
}
void TCanvas::SetWindowExt(int cx, int cy) {
  FWindowExt = {cx, cy};
  ApplyTransform();
}
void TCanvas::SetViewportOrg(int x, int y) {
  FViewportOrg = {x, y};
  ApplyTransform();
}
void TCanvas::SetViewportExt(int cx, int cy) {
  FViewportExt = {cx, cy};
  ApplyTransform();
}

TPoint TCanvas::LPtoDP(TPoint p) const {
  QPoint d = (FPainter->worldTransform() * FBaseTransform.inverted()).map(QPoint(p.X, p.Y));
  return {d.x(), d.y()};
}

TPoint TCanvas::DPtoLP(TPoint p) const {
  QPoint l = (FPainter->worldTransform() * FBaseTransform.inverted()).inverted().map(QPoint(p.X, p.Y));
  return {l.x(), l.y()};
}

void TCanvas::SetMirrored(int width) {
  FMirrorWidth = std::max(0, width);
  ApplyTransform();
}
