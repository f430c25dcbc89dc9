// The output devices every report page is drawn on. Print tables draw through IPrintDevice
// only; TPrintDeviceBase does all drawing on the canvas a device hands out (text with raised
// m2/m3 units, wrapped and aligned text in rectangles, lines, pens, pictures and the
// translation of Chinese font names to the installed variants). TCanvasDevice draws on any
// canvas of a given size (the preview's); the printer device (print/ui/PrinterDevice.h), the
// PDF and the spreadsheet devices are the others.
//
// Coordinates and sizes are device units: the pixels of the device's canvas.
#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/objects/Interface.h"
#include "print/devices/Graphic.h"
#include "print/devices/LineBreaking.h"

class TPageHeadFootBase;

// Alignment of a text in its rectangle: horizontal ftLeft..ftRight, vertical ftTop..ftBottom.
enum TFieldAlign : int32_t { ftLeft = 0, ftMid = 1, ftRight = 2, ftTop = 3, ftCenter = 4, ftBottom = 5 };

// Printer orientation as the devices take it.
enum : int32_t { kPortrait = 0, kLandscape = 1 };

class IPrintDevice : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IPrintDevice, IInterface, "{55B78DB1-EABC-42C1-B0C0-4D7766703ED5}")
public:
  // Canvas font "宋体" with the given style and height; `name` is not used.
  virtual void SetFont(std::string_view name, TFontStyles style, int32_t height) = 0;
  virtual int32_t TextWidth(std::string_view text) = 0;
  virtual int32_t GetFontHeight() = 0;
  virtual TFontStyles GetFontStyle() = 0;
  virtual std::string GetFontName() = 0;
  // Draws text at (x, y) with m2 and m3 set as superscripts; returns the x right of it.
  virtual int32_t TextOut(int32_t x, int32_t y, std::string_view text) = 0;
  // Draws text inside `rect` (both edges inclusive), wrapped at CR LF, CR, LF and "$" (and at
  // the width when `wrap`, centred text in even lines), aligned. `defaultFmt` asks the
  // spreadsheet device to keep the cell's format.
  virtual void TextRect(std::string_view text, const TRect& rect, TFieldAlign alignH,
                        TFieldAlign alignV, bool wrap, bool defaultFmt) = 0;
  virtual void LineTo(int32_t x, int32_t y) = 0;
  virtual void MoveTo(int32_t x, int32_t y) = 0;
  virtual void SetPenColor(TColor color) = 0;
  virtual void SetPenStyle(TPenStyle style) = 0;
  // Pen width in device pixels from a width in 1/180 inch.
  virtual void SetPenWidth(double width) = 0;
  // Draws the picture stretched into `rect`; a metafile raises kUnsupportedGraphic.
  virtual void StretchDraw(const TRect& rect, const TGraphic& graphic) = 0;
  // As StretchDraw; the spreadsheet device stores a picture drawn under one name only once.
  virtual void DrawNamedImage(std::string_view name, const TRect& rect, const TGraphic& graphic) = 0;
  virtual int32_t GetPixelsPerInch() = 0;
  virtual std::string GetDeviceName() = 0;
  virtual std::string TranslateFontName(std::string_view name) = 0;
  virtual void SetPageLayout(int32_t orientation, int32_t left, int32_t right, int32_t top,
                             int32_t bottom, int32_t rate) = 0;
  // 0: the caller draws headers and footers itself; 1: the device keeps them.
  virtual int32_t SetHeaderFooter(const TPageHeadFootBase& header, const TPageHeadFootBase& footer) = 0;
  virtual void Abort() = 0;
  virtual void BeginDoc() = 0;
  virtual void EndDoc() = 0;
  virtual void BeginSheet(std::string_view name) = 0;
  virtual void EndSheet() = 0;
  virtual void NewPage() = 0;
  virtual void SetOrientation(int32_t orientation) = 0;
  virtual TCanvas* GetCanvas() = 0;
  virtual std::string GetTitle() = 0;
  virtual void SetTitle(std::string_view title) = 0;
  virtual int32_t GetPageWidth() = 0;
  virtual int32_t GetPageHeight() = 0;
  virtual int32_t GetPrinterIndex() = 0;
  virtual void SetPrinterIndex(int32_t index) = 0;
  virtual TFont& GetFont() = 0;
  virtual TPen& GetPen() = 0;
  virtual TBrush& GetBrush() = 0;
};

// Devices whose paper can take a user-defined size for the jobs they print (the system
// printer). Print tables apply the user paper of a page setup to the device printed to only.
class IUserPaperDevice : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IUserPaperDevice, IInterface, "{9DAA5A95-2E66-4A2E-8EA4-6764E8463DA6}")
public:
  // Paper `width` x `length` tenths of a millimetre for the next job; 0 x 0 gives the
  // printer's own paper again.
  virtual void SetUserPaperSize(int32_t width, int32_t length) = 0;
};

// Devices that keep the header and footer and fill the page numbers in on each printed page
// themselves (a workbook prints every page of a sheet from one header and footer). The print
// tables hand them header and footer texts with the page placeholders turned into these
// fields; every other device gets the numbers of the page at hand.
class IPageFieldDevice : public virtual IInterface {
public:
  LUMTREX_INTERFACE(IPageFieldDevice, IInterface, "{7F1C2B9E-3A64-4D0B-9C52-6E1A8D47B3F0}")
public:
  // The field of the printed page's number plus `offset`.
  virtual std::string PageNumberField(int32_t offset) = 0;
  // The field of the count of printed pages.
  virtual std::string PageCountField() = 0;
  // `text` as plain text among such fields.
  virtual std::string LiteralText(std::string_view text) = 0;
};

class TPrintDeviceBase : public TInterfacedObject, public virtual IPrintDevice {
  LUMTREX_CLASS(TPrintDeviceBase, TInterfacedObject, IPrintDevice)
public:
  // Builds the font-name table from the installed font families.
  TPrintDeviceBase();
  // Builds it from `families` (the installed families, given by tests).
  explicit TPrintDeviceBase(const std::vector<std::string>& families);

  void SetFont(std::string_view name, TFontStyles style, int32_t height) final;
  int32_t TextWidth(std::string_view text) final;
  int32_t GetFontHeight() final;
  TFontStyles GetFontStyle() final;
  std::string GetFontName() final;
  void SetPenColor(TColor color) final;
  void SetPenStyle(TPenStyle style) final;
  void SetPenWidth(double width) final;
  int32_t GetPixelsPerInch() final;

  void SetPageLayout(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t SetHeaderFooter(const TPageHeadFootBase&, const TPageHeadFootBase&) override { return 0; }
  int32_t TextOut(int32_t x, int32_t y, std::string_view text) override;
  void TextRect(std::string_view text, const TRect& rect, TFieldAlign alignH, TFieldAlign alignV,
                bool wrap, bool defaultFmt) override;
  void LineTo(int32_t x, int32_t y) override;
  void MoveTo(int32_t x, int32_t y) override;
  void StretchDraw(const TRect& rect, const TGraphic& graphic) override;
  void DrawNamedImage(std::string_view name, const TRect& rect, const TGraphic& graphic) override;
  std::string GetDeviceName() override { return {}; }
  std::string TranslateFontName(std::string_view name) override;
  void NewPage() override {}
  void Abort() override {}
  void BeginDoc() override {}
  void EndDoc() override {}
  void BeginSheet(std::string_view) override {}
  void EndSheet() override {}
  std::string GetTitle() override { return FTitle; }
  void SetTitle(std::string_view title) override { FTitle = title; }
  int32_t GetPageWidth() override { return 0; }
  int32_t GetPageHeight() override { return 0; }
  void SetOrientation(int32_t) override {}
  TCanvas* GetCanvas() override = 0;
  int32_t GetPrinterIndex() override { return 0; }
  void SetPrinterIndex(int32_t) override {}
  TFont& GetFont() override { return Canvas().Font(); }
  TPen& GetPen() override { return Canvas().Pen(); }
  TBrush& GetBrush() override { return Canvas().Brush(); }

  // Head: the longest prefix of `text` whose single-character widths add up to at most
  // `width`; Rest: the text from the first character that does not fit.
  void SplitAtWidth(std::string_view text, int32_t width, std::string& head, std::string& rest);
  // Cuts `text` into lines at its hard breaks (CR LF, CR, LF, "$") and, with `wrap`, where the
  // line breaking rules allow before `width` is exceeded (print/devices/LineBreaking.h), with
  // even lines when `balanced`; returns the number of lines.
  int32_t WrapText(int32_t width, std::string_view text, bool wrap, std::vector<std::string>& lines,
                   bool balanced = false);

  // The font-name table of the installed families: for "宋体", "黑体", "仿宋", "楷体", the
  // installed name for its other spelling (name + "_GB2312").
  const std::map<std::string, std::string>& FontNameTable() const noexcept { return FFontNameTrans; }

protected:
  // The canvas, or Exception when the device has none.
  TCanvas& Canvas();
  // Measures and draws one run of text on the canvas; devices that lay out without a real
  // font (tests) measure and draw here. DrawRun answers the run's width (the canvas measures
  // while it draws, so the width comes without a second measurement).
  virtual int32_t MeasureRun(std::string_view text);
  virtual int32_t DrawRun(int32_t x, int32_t y, std::string_view text);

  std::string FTitle;

private:
  void BuildFontNameTable(const std::vector<std::string>& families);
  std::map<std::string, std::string> FFontNameTrans;
  print_text::TParagraphLines FParagraph;  // the scratch of WrapText
};

// Draws on a canvas it does not own, reporting the page size it was given.
class TCanvasDevice : public TPrintDeviceBase {
  LUMTREX_CLASS(TCanvasDevice, TPrintDeviceBase)
public:
  TCanvasDevice(TCanvas* canvas, int32_t width, int32_t height)
      : FCanvas(canvas), FPageWidth(width), FPageHeight(height) {}
  TCanvas* GetCanvas() override { return FCanvas; }
  int32_t GetPageWidth() override { return FPageWidth; }
  int32_t GetPageHeight() override { return FPageHeight; }

private:
  TCanvas* FCanvas;
  int32_t FPageWidth;
  int32_t FPageHeight;
};

// The texts of the device failures.
inline constexpr const char* kNoDeviceCanvas = "输出设备没有画布";
