#include "print/devices/PageInfo.h"

#include <algorithm>
#include <string>

#include "platform/Exception.h"
#include "platform/gfx/Canvas.h"
#include "print/devices/PrintUnits.h"

namespace {

constexpr std::string_view kDefaultFontName = "宋体";

std::string Section(int n) { return PageSetupSection(n); }

}  // namespace

// -- TPageSetupFile ------------------------------------------------------------------------------

// The page-setup file lies beside the program's INI file, in the user's folder for an installed
// program: that folder is made when the file is first written. A page setup is read and written
// as a whole (every report printed reads and saves its own): one look at the file serves all its
// keys.
std::unique_ptr<platform::CustomIniFile> TPageSetupStore::NewAccessor(const std::string& fileName) {
  return std::make_unique<platform::IniFile>(fileName, platform::IniFile::FolderOnWrite::Made,
                                             platform::IniFile::Reads::Once);
}

TPageSetupFile::TPageSetupFile(const std::string& fileName) : FIni(fileName) { FIni.Open(); }
TPageSetupFile::~TPageSetupFile() { FIni.Close(); }

double TPageSetupFile::ReadReal(const std::string& section, std::string_view key, double def) {
  try {
    return FIni.ReadReal(section, key, def);
  } catch (const EConvertError&) {
    return def;
  }
}

std::string PageSetupSection(int n) { return "PRINTER" + std::to_string(n); }

std::string PageSetupFileNameFor(std::string_view iniFileName) {
  std::string name(iniFileName);
  size_t slash = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
  return name + "_PD.ini";
}

void TPageInfo::Initial() {
  PaperNum = 1;
  PaperWidth = 21;
  PaperHeight = 29.7;
  EnUserPaper = false;
  IsPortrait = true;
  Top = Left = Bottom = Right = 1.5;
  Rate = 100;
  LineHeight = 1.75;
  Bgmy = false;
  MergePage = false;
  TitleFontRate = FontRate = HeadFontRate = 100;
  TitleFontName = FontName = HeadFontName = std::string(kDefaultFontName);
  StartPageNum = 1;
}

void TPageInfo::LoadFromFile(const std::string& fileName, int n) {
  TPageSetupFile file(fileName);
  TPageSetupStore& ini = file.Ini();
  const std::string s = Section(n);
  Top = file.ReadReal(s, "TOP", 1.5);
  Left = file.ReadReal(s, "LEFT", 1.5);
  Bottom = file.ReadReal(s, "BOTTOM", 1.5);
  Right = file.ReadReal(s, "RIGHT", 1.5);
  Rate = file.ReadReal(s, "RATE", 100);
  IsPortrait = ini.ReadString(s, "ORI", "P") == "P";
  Bgmy = ini.ReadString(s, "BGMY", "") == "1";
  PaperNum = ini.ReadInteger(s, "PaperNum", 1);
  PaperWidth = file.ReadReal(s, "PaperWidth", 21);
  PaperHeight = file.ReadReal(s, "PaperHeight", 29.7);
  VPaperWidth = file.ReadReal(s, "VPaperWidth", 21);
  VPaperHeight = file.ReadReal(s, "VPaperHeight", 29.7);
  RowCnt = ini.ReadInteger(s, "RowCnt", 1);
  ColCnt = ini.ReadInteger(s, "ColCnt", 1);
  MergePage = ini.ReadBoolean(s, "MergePage", false);
  MergeUserDef = ini.ReadBoolean(s, "MergeUserDef", false);
  MergeWidth = file.ReadReal(s, "MergeWidth", 1);
  EnUserPaper = ini.ReadBoolean(s, "UserPaper", false);
  StartPageNum = ini.ReadInteger(s, "StartPageNum", 1);
  LineHeight = file.ReadReal(s, "LineHeight", 1.75);
  TitleFontName = ini.ReadString(s, "TITLENAME", "");
  TitleFontRate = ini.ReadInteger(s, "TITLESIZE", 100);
  HeadFontName = ini.ReadString(s, "HEADNAME", "");
  HeadFontRate = ini.ReadInteger(s, "HEADSIZE", 100);
  FontName = ini.ReadString(s, "CONTENTNAME", "");
  FontRate = ini.ReadInteger(s, "CONTENTSIZE", 100);
  ExcelXRate = ini.ReadInteger(s, "ExcelXRate", 100);
  ExcelYRate = ini.ReadInteger(s, "ExcelYRate", 100);
  ExcelPageRate = ini.ReadInteger(s, "ExcelPageRate", 100);
  PageHead.LoadFromInf(ini, s, "PHead");
  PageFoot.LoadFromInf(ini, s, "PFoot");
}

void TPageInfo::SaveToFile(const std::string& fileName, int n) {
  if (fileName.empty()) return;
  TPageSetupFile file(fileName);
  TPageSetupStore& ini = file.Ini();
  const std::string s = Section(n);
  ini.WriteReal(s, "TOP", Top);
  ini.WriteReal(s, "LEFT", Left);
  ini.WriteReal(s, "BOTTOM", Bottom);
  ini.WriteReal(s, "RIGHT", Right);
  ini.WriteReal(s, "RATE", Rate);
  ini.WriteString(s, "ORI", IsPortrait ? "P" : "L");
  ini.WriteString(s, "BGMY", Bgmy ? "1" : "0");
  ini.WriteInteger(s, "PaperNum", PaperNum);
  ini.WriteReal(s, "PaperWidth", PaperWidth);
  ini.WriteReal(s, "PaperHeight", PaperHeight);
  ini.WriteReal(s, "VPaperWidth", VPaperWidth);
  ini.WriteReal(s, "VPaperHeight", VPaperHeight);
  ini.WriteInteger(s, "RowCnt", RowCnt);
  ini.WriteInteger(s, "ColCnt", ColCnt);
  ini.WriteBoolean(s, "MergePage", MergePage);
  ini.WriteBoolean(s, "MergeUserDef", MergeUserDef);
  ini.WriteReal(s, "MergeWidth", MergeWidth);
  ini.WriteBoolean(s, "UserPaper", EnUserPaper);
  ini.WriteInteger(s, "StartPageNum", StartPageNum);
  ini.WriteReal(s, "LineHeight", LineHeight);
  ini.WriteString(s, "TITLENAME", TitleFontName);
  ini.WriteInteger(s, "TITLESIZE", TitleFontRate);
  ini.WriteString(s, "HEADNAME", HeadFontName);
  ini.WriteInteger(s, "HEADSIZE", HeadFontRate);
  ini.WriteString(s, "CONTENTNAME", FontName);
  ini.WriteInteger(s, "CONTENTSIZE", FontRate);
  ini.WriteInteger(s, "ExcelXRate", ExcelXRate);
  ini.WriteInteger(s, "ExcelYRate", ExcelYRate);
  ini.WriteInteger(s, "ExcelPageRate", ExcelPageRate);
  PageHead.WriteToInf(ini, s, "PHead");
  PageFoot.WriteToInf(ini, s, "PFoot");
}

TPageRange TPageInfo::GetPageRange(int pixelsPerInch) const {
  const double k = pixelsPerInch / print_units::kInchCm;
  TPageRange r;
  r.top = static_cast<int>(print_units::Round(k * std::max(Top, PageHead.Pos / 100.0)));
  r.bottom = static_cast<int>(print_units::Round(k * std::max(Bottom, PageFoot.Pos / 100.0)));
  r.left = static_cast<int>(print_units::Round(k * Left));
  r.right = static_cast<int>(print_units::Round(k * Right));
  r.rate = static_cast<int>(print_units::Round(Rate));
  r.ori = Orientation();
  return r;
}

int32_t TPageInfo::PrintableWidth() const noexcept {
  return static_cast<int32_t>(print_units::Round(OrientedPaperWidth() * 100) - print_units::Round(Left * 100) -
                              print_units::Round(Right * 100));
}

TPageRange TPageInfo::GetPageRange(TCanvas& canvas) const {
  (void)canvas.TextHeight("墨");
  (void)canvas.TextWidth("墨");
  return GetPageRange(canvas.Font().PixelsPerInch);
}

TPageRange LoadPageRange(const std::string& fileName, TCanvas& canvas, int n) {
  TPageInfo info;
  info.LoadFromFile(fileName, n);
  return info.GetPageRange(canvas);
}
