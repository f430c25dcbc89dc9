// Page setup: TPageInfo loads and saves one page setup, numbered n, in section "PRINTER" + n of
// the page-setup file (the program INI file's name with "_PD.ini" in place of its extension),
// and turns its margins into device pixels. The paper list of the page-setup dialog stands
// here too, since the stored PaperNum indexes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "print/devices/PageRecords.h"

class TCanvas;

// One entry of the paper list: its caption and size in cm.
struct TPageSize {
  std::string_view ID;
  double Width;
  double Height;
};

// The paper list, in the order of the dialog; entry 9 is the user-defined paper.
inline constexpr std::array<TPageSize, 10> kPageSizes = {{
    {"A3(29.7 x 42 cm)", 29.7, 42},
    {"A4(21 x 29.7)", 21, 29.7},
    {"A5(14.8 x 21 cm)", 14.8, 21},
    {"B4(25.7 x 36.8 cm)", 25.7, 36.8},
    {"B5(18.4 x 25.7 cm)", 18.4, 25.7},
    {"8开(26 x 36.8 厘米)", 26, 36.8},
    {"16开(18.4 x 26 厘米)", 18.4, 26},
    {"32开(13 x 18.4 厘米)", 13, 18.4},
    {"大32开(14 x 20.3 厘米)", 14, 20.3},
    {"自定义纸张", 0, 0},
}};

// Margins of a page setup in device pixels, its scale and orientation.
struct TPageRange {
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
  int rate = 0;
  int ori = 0;  // 0 portrait, 1 landscape
};

// The page-setup file beside an INI file: X.INI gives X_PD.ini (the program's:
// PageSetupFileName of PrintEnvStores.h).
std::string PageSetupFileNameFor(std::string_view iniFileName);

// The section of page setup n: "PRINTER" + n.
std::string PageSetupSection(int n);

// The settings store of a page-setup file: an INI file named outright (a program INI file
// would first probe whether the program folder is writable, a file made and removed on every
// table printed).
class TPageSetupStore : public TSettingsStore {
public:
  explicit TPageSetupStore(std::string fileName) : TSettingsStore(std::move(fileName)) {}

protected:
  std::unique_ptr<platform::CustomIniFile> NewAccessor(const std::string& fileName) override;
};

// A settings object of its own over a page-setup file, opened for the calling thread and
// closed again when it goes, so other threads using the program INI file meanwhile are not
// redirected.
class TPageSetupFile {
public:
  // Over the page-setup file `fileName`; "" none: every key reads its default.
  explicit TPageSetupFile(const std::string& fileName);
  ~TPageSetupFile();
  TPageSetupFile(const TPageSetupFile&) = delete;
  TPageSetupFile& operator=(const TPageSetupFile&) = delete;
  TPageSetupStore& Ini() { return FIni; }

  // A real, or `def` when the key is missing or its text is not a number.
  double ReadReal(const std::string& section, std::string_view key, double def);

private:
  TPageSetupStore FIni;
};

class TPageInfo : public TPageInfoBase {
  LUMTREX_CLASS(TPageInfo, TPageInfoBase)
public:
  // Portrait 0, landscape 1: IsPortrait inverted.
  int Orientation() const noexcept { return IsPortrait ? 0 : 1; }
  void SetOrientation(int value) noexcept { IsPortrait = value == 0; }

  // A4 portrait, margins 1.5 cm, Rate 100, LineHeight 1.75, font names "宋体" at 100 %, start
  // page 1; the fields not named keep their values.
  void Initial();
  // Every key of section "PRINTER" + n of the page-setup file `fileName`; missing keys give
  // their defaults ("" no file: all of them). The file is read through a settings object of
  // its own, so other threads using the program INI file meanwhile are not redirected.
  void LoadFromFile(const std::string& fileName, int n);
  // Writes section n into `fileName`; nothing without a file.
  void SaveToFile(const std::string& fileName, int n);
  // Margins in device pixels at `pixelsPerInch`: pixels per cm are pixelsPerInch / 2.541; the
  // top (bottom) margin is never smaller than the header (footer) position.
  TPageRange GetPageRange(int pixelsPerInch) const;
  // As above at the resolution of the canvas's font, after the sample character "墨" was
  // measured on it (which puts the canvas in use before its resolution is read).
  TPageRange GetPageRange(TCanvas& canvas) const;
  // Width of the oriented page's paper in cm: PaperWidth in portrait, PaperHeight in landscape.
  double OrientedPaperWidth() const noexcept { return IsPortrait ? PaperWidth : PaperHeight; }
  // The printable width in logical units of 0.1 mm: round(oriented paper width × 100) −
  // round(Left × 100) − round(Right × 100), halves to even. Left and Right are the oriented
  // page's margins in both orientations, as printing applies them, so the column-fit commands
  // and the designer's ruler both measure with this one width.
  int32_t PrintableWidth() const noexcept;
};

// Loads page setup n of the page-setup file `fileName` into a temporary TPageInfo and returns
// its GetPageRange at the resolution of the canvas.
TPageRange LoadPageRange(const std::string& fileName, TCanvas& canvas, int n);
