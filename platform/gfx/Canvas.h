// TCanvas: the one drawing surface of the program, a GDI-like canvas over QPainter. The grid
// draws its cells through it, and every print device (printer, preview, PDF, the measuring
// canvas of the spreadsheet device) draws its pages through it, so a cell measures and looks
// the same on screen, on paper and in a PDF.
//
// How it reads, for those who know the platform's canvas:
// - Coordinates are logical units, integers, y down. Rectangles are half-open (TRect): FillRect
//   covers Left..Right-1 and Top..Bottom-1. Lines (LineTo, Polyline) leave out their last
//   pixel as the platform's do, so two lines that meet do not draw the corner twice.
// - Font, Pen and Brush are plain values held by the canvas; change them through Font(),
//   Pen() and Brush() (or assign whole values) and the next drawing call uses them.
//   TFont::Height < 0 is the character height in logical units (the em size), > 0 the cell
//   height (ascent + descent), as the platform's font height; Size is in points through the
//   canvas's PixelsPerInch (the device's resolution: 96 on screen, 600 on a 600 dpi printer).
//   Family names the machine lacks are served by installed ones: "宋体" and "仿宋" by a Ming
//   face, "黑体" by a Hei face, with their "_GB2312" and English names.
// - Pen: colour, width (0 and 1 are one device pixel), style (solid, dash, dot, dash-dot,
//   dash-dot-dot, clear, inside-frame) and mode (copy, xor, not, not-xor; the raster modes
//   work on screen and image surfaces, and fall back to copy on printers and PDF).
//   Brush: colour and style (solid, clear, hatches). A clear brush makes text transparent;
//   a solid one paints the text's background box in the brush colour, as the platform does.
// - Text: TextOut (top-left reference point; moves PenPos to the text's right end),
//   TextRect (clipped to a rectangle and, with a solid brush, filling it first), TextWidth /
//   TextHeight / TextExtent, and DrawText with the platform's DT_* flags (values below; word
//   break, edit-control breaking, end/path/word ellipsis, single line with vertical centring
//   or bottom alignment, prefix "&" handling, tab expansion, no-clip, calculate-only).
//   Font.Orientation (tenths of a degree, counter-clockwise) rotates TextOut.
// - Shapes: MoveTo/LineTo, Polyline, PolyPolyline, Polygon, Rectangle, FillRect, FrameRect,
//   Ellipse, Arc, Chord, Pie, DrawFocusRect (the dotted focus frame, xor on screen),
//   DrawEdge (3-D edges with BDR_* and BF_* values), Line (both diagonals of a cell border are
//   two Line calls).
// - Images: Draw at a point, StretchDraw into a rectangle (QImage; load PNG/GIF/JPEG with
//   QImage::fromData).
// - Clipping: ClipRect, SetClipRect, IntersectClipRect, ExcludeClipRect, ClearClipRect,
//   RectVisible. SaveState/RestoreState keep and bring back font, pen, brush, clip and mapping.
// - Mapping, for devices that lay out in one unit and show in another (the preview draws a
//   page laid out in printer dots on the screen): SetMapMode(mmText | mmIsotropic |
//   mmAnisotropic), SetWindowOrg/SetWindowExt, SetViewportOrg/SetViewportExt, LPtoDP/DPtoLP,
//   as the platform's mapping modes. SetMirrored(width) mirrors x for right-to-left layouts;
//   text keeps reading left to right inside its mirrored box.
// The canvas never owns the device. It draws through a QPainter it is given (a widget's paint
// event, a print job) or one it opens on a QPaintDevice (an image); the painter must stay
// active while the canvas is used.
#pragma once

#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QTransform>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gfx/GdiTypes.h"

class QPainter;
class QPaintDevice;

// Font styles (bits of TFontStyles).
enum : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = uint8_t;

class TFont {
public:
  std::string Name = "宋体";
  // < 0: character height in logical units; > 0: cell height; 0 means -12.
  int Height = -12;
  TFontStyles Style = 0;
  TColor Color = clWindowText;
  // Escapement in tenths of a degree, counter-clockwise.
  int Orientation = 0;
  // Resolution that converts Size to Height; the canvas sets it to its device's.
  int PixelsPerInch = 96;

  // The size in points: -Height * 72 / PixelsPerInch, rounded.
  int Size() const noexcept;
  // Sets Height to -(points * PixelsPerInch / 72), rounded.
  void SetSize(int points) noexcept;
  friend bool operator==(const TFont&, const TFont&) = default;
};

enum TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : uint8_t { pmCopy, pmXor, pmNot, pmNotXor };

class TPen {
public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
  friend bool operator==(const TPen&, const TPen&) = default;
};

enum TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TBrush {
public:
  TColor Color = clWhite;
  TBrushStyle Style = bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// DrawText flags: the platform's values, so stored flag words (a table's text flags) keep
// their meaning.
enum : uint32_t {
  DT_TOP = 0x0, DT_LEFT = 0x0, DT_CENTER = 0x1, DT_RIGHT = 0x2, DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8, DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40,
  DT_NOCLIP = 0x100, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800, DT_EDITCONTROL = 0x2000,
  DT_PATH_ELLIPSIS = 0x4000, DT_END_ELLIPSIS = 0x8000, DT_WORD_ELLIPSIS = 0x40000,
  DT_HIDEPREFIX = 0x100000
};

// DrawEdge: edge kinds and sides, the platform's values.
enum : uint32_t {
  BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
  EDGE_RAISED = 0x5, EDGE_SUNKEN = 0xA, EDGE_ETCHED = 0x6, EDGE_BUMP = 0x9,
  BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8, BF_RECT = 0xF
};

enum TMapMode : uint8_t { mmText, mmIsotropic, mmAnisotropic };

// Single-line texts shaped once and kept: a view that draws the same texts paint after paint
// hands one to its canvas (SetShapeCache), which then measures and lays out each text once
// instead of on every paint. It holds about `capacity` texts per font, the ones used lately.
// It also keeps, per font, the glyph and advance of each character shaped alone: a new text
// whose characters need no shaping together (no ligature, kerning pair or contextual form of
// the font starts at them, no mark, no right-to-left, all in the font itself) is put together
// from them without shaping.
class TTextShapeCache {
public:
  explicit TTextShapeCache(int capacity = 4096) : FCapacity(capacity) {}
  // The texts kept (those put together from their characters are not).
  size_t Size() const {
    size_t n = 0;
    for (const auto& [key, lines] : FFonts) n += size_t(lines.Current.size() + lines.Old.size());
    return n;
  }
  void Clear() {
    FFonts.clear();
    FLastLine = nullptr;
    FTogetherLines = nullptr;
  }

private:
  friend class TCanvas;
  struct Line {
    int Width = 0;
    bool Drawn = false;  // drawn once by the painter
    bool Laid = false;   // Runs and Ascent hold its layout
    qreal Ascent = 0;
    QList<QGlyphRun> Runs;
    // Put together from its characters: the box its glyphs' pixels lie in, from the start of
    // its baseline.
    QRectF Ink;
  };
  // A character of a font shaped alone: Plain when texts of such characters need no shaping.
  struct CharGlyph {
    enum : uint8_t { Unknown, Plain, Shaped } Kind = Unknown;
    quint32 Glyph = 0;
    qreal Advance = 0;
    QRect Ink;  // the pixels of the glyph, from its origin on the baseline
  };
  struct FontChars {
    bool Read = false;  // Face and Contextual are set
    QRawFont Face;      // the font's own face, which plain characters come from
    // The glyphs that start a ligature, kerning pair or contextual form; nullopt: the font's
    // tables could not be read, and no character is plain.
    std::optional<std::vector<bool>> Contextual;
    std::array<std::unique_ptr<std::array<CharGlyph, 256>>, 256> Pages;  // by UTF-16 unit
  };
  // The lines of one font on one device; lookups fill Current and, when it is full, Current
  // becomes Old (what Old held and was not used again goes).
  struct FontLines {
    QHash<QString, Line> Current, Old;
    FontChars Chars;
  };
  FontLines& Lines(const QString& fontKey) { return FFonts[fontKey]; }
  Line* Find(FontLines& lines, const QString& text);
  Line& Add(FontLines& lines, const QString& text, Line line);

  int FCapacity;
  // The line found last: a cell measures its text, then draws it.
  const FontLines* FLastLines = nullptr;
  QString FLastText;
  Line* FLastLine = nullptr;
  // The text put together from its characters last: a cell measures its text, then draws it.
  const FontLines* FTogetherLines = nullptr;
  QString FTogetherText;
  Line FTogether;
  std::unordered_map<QString, FontLines> FFonts;  // nodes stay put: canvases keep pointers
};

class TCanvas {
public:
  // Draws through `painter`, which must be active; the canvas does not own it. Font, pen and
  // brush start at their defaults; PixelsPerInch is the painter device's vertical resolution.
  explicit TCanvas(QPainter& painter);
  // Opens a painter on `device` (an image, a picture) for the canvas's lifetime.
  explicit TCanvas(QPaintDevice& device);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TFont& Font() noexcept { return FFont; }
  TPen& Pen() noexcept { return FPen; }
  TBrush& Brush() noexcept { return FBrush; }
  const TFont& Font() const noexcept { return FFont; }
  const TPen& Pen() const noexcept { return FPen; }
  const TBrush& Brush() const noexcept { return FBrush; }
  // Assigns the font keeping the canvas's PixelsPerInch.
  void SetFont(const TFont& font);
  // The device resolution, dots per inch.
  int PixelsPerInch() const noexcept { return FPixelsPerInch; }
  // The painter drawn through (for the rare caller that needs Qt directly).
  QPainter& Painter() noexcept { return *FPainter; }

  // Lines.
  TPoint PenPos() const noexcept { return FPenPos; }
  void MoveTo(int x, int y) noexcept { FPenPos = {x, y}; }
  // A line from PenPos to (x, y) without its last pixel; PenPos becomes (x, y).
  void LineTo(int x, int y);
  // A line from (x1, y1) to (x2, y2) without its last pixel; PenPos becomes (x2, y2).
  void Line(int x1, int y1, int x2, int y2);
  void Polyline(std::span<const TPoint> points);
  // Several polylines in one call: counts[i] points each, taken in order from `points`.
  void PolyPolyline(std::span<const TPoint> points, std::span<const int> counts);
  // A closed outline with the pen, filled with the brush.
  void Polygon(std::span<const TPoint> points);

  // Shapes. Rectangle and Ellipse draw their outline with the pen inside `r` and fill with
  // the brush; FillRect fills with the brush only; FrameRect draws a 1-unit frame in the
  // brush colour.
  void Rectangle(const TRect& r);
  void FillRect(const TRect& r);
  void FrameRect(const TRect& r);
  void Ellipse(const TRect& r);
  // Arcs of the ellipse bounded by `r`, counter-clockwise from the ray through `start` to the
  // ray through `end`. Chord closes with a straight line, Pie with two radii; both fill.
  void Arc(const TRect& r, TPoint start, TPoint end);
  void Chord(const TRect& r, TPoint start, TPoint end);
  void Pie(const TRect& r, TPoint start, TPoint end);
  // The dotted focus frame (xor where the device allows, so drawing it twice removes it).
  void DrawFocusRect(const TRect& r);
  // 3-D edges of `r`: `edge` a BDR_* / EDGE_* value, `sides` BF_* bits.
  void DrawEdge(const TRect& r, uint32_t edge, uint32_t sides);

  // Text. Texts are UTF-8.
  // Draws at (x, y) (top left); moves PenPos to (x + width, y).
  void TextOut(int x, int y, std::string_view text);
  // Fills `r` with a solid brush, then draws the text at (x, y) clipped to `r`.
  void TextRect(const TRect& r, int x, int y, std::string_view text);
  int TextWidth(std::string_view text);
  // Ascent + descent of the font.
  int TextHeight(std::string_view text);
  TSize TextExtent(std::string_view text);
  // Draws (or with DT_CALCRECT only measures) `text` in `r` with DT_* flags. Returns the text
  // height; with DT_VCENTER or DT_BOTTOM the offset from r.Top to the bottom of the text. With
  // DT_CALCRECT, `r` becomes the rectangle the text needs (wrapped to r's width with
  // DT_WORDBREAK).
  int DrawText(std::string_view text, TRect& r, uint32_t flags);

  // Images, drawn through the current mapping.
  void Draw(int x, int y, const QImage& image);
  void StretchDraw(const TRect& r, const QImage& image);

  // Clipping, in logical units.
  // The bounds of the current clip region; the whole device when nothing clips.
  TRect ClipRect() const;
  void SetClipRect(const TRect& r);
  void IntersectClipRect(const TRect& r);
  void ExcludeClipRect(const TRect& r);
  void ClearClipRect();
  // True when some of `r` lies inside the clip region.
  bool RectVisible(const TRect& r) const;

  // Keeps font, pen, brush, clip and mapping; RestoreState brings back the last kept ones.
  void SaveState();
  void RestoreState();

  // Mapping modes. mmText: one logical unit is one device unit. mmAnisotropic: window
  // extents map onto viewport extents per axis; mmIsotropic keeps both axes at the smaller
  // scale. Negative extents flip an axis.
  void SetMapMode(TMapMode mode);
  TMapMode MapMode() const noexcept { return FMapMode; }
  void SetWindowOrg(int x, int y);
  void SetWindowExt(int cx, int cy);
  void SetViewportOrg(int x, int y);
  void SetViewportExt(int cx, int cy);
  TPoint LPtoDP(TPoint p) const;
  TPoint DPtoLP(TPoint p) const;
  // Mirrors x over a surface `width` units wide (right-to-left layout); 0 switches it off.
  void SetMirrored(int width);
  int Mirrored() const noexcept { return FMirrorWidth; }
  // Plain single-line texts are measured and laid out through `cache` (nullptr: each time).
  void SetShapeCache(TTextShapeCache* cache);

private:
  struct FontCache;
  struct PenCache;
  struct SavedState;
  void Init();
  void ApplyPen(bool forText);
  void ApplyBrush();
  const FontCache& Fonts();
  void ApplyTransform();
  void DrawTextLine(const TRect& box, int x, int y, const QString& text, int underlineAt);
  TTextShapeCache::Line* ShapedLine(const QString& text);
  int LineWidth(const QString& text);
  void LayOut(TTextShapeCache::Line& line, const QString& text);
  bool PutTogether(TTextShapeCache::Line& line, const QString& text);
  const TTextShapeCache::CharGlyph& GlyphOf(TTextShapeCache::FontChars& chars, QChar c);

  QPainter* FPainter = nullptr;
  std::unique_ptr<QPainter> FOwnedPainter;
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  TPoint FPenPos;
  int FPixelsPerInch = 96;
  TMapMode FMapMode = mmText;
  TPoint FWindowOrg, FViewportOrg;
  TSize FWindowExt{1, 1}, FViewportExt{1, 1};
  int FMirrorWidth = 0;
  QTransform FBaseTransform;
  std::unique_ptr<FontCache> FFontCache;
  TTextShapeCache* FShapeCache = nullptr;
  std::unique_ptr<PenCache> FPenCache;
  std::vector<SavedState> FSaved;
};
