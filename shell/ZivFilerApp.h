// The program's own rules around its windows: the start-up reading of the tip list, the OEM
// pack and the program's folders, the settings the bid tables need at start-up, and the
// per-process temporary folder into which ZWQX archives are unpacked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "biddata/load/BidArchive.h"

class TDoc;
class TSysDir;
class TRegSysIni;
class TSysIni;

inline constexpr const char* kAppTitle = "ZWQ电子工程造价数据报表打印软件";
inline constexpr const char* kInitialTitleText = "[墨岚软件公司]";
inline constexpr const char* kDefaultExFileExts = "四川省建设工程造价数据标准[*.ZWQ]|*.ZWQ,.ZWQ";
inline constexpr const char* kMsgRunLibError = "运行库RunLib错，不能继续运行";
inline constexpr const char* kOpenFileFilter = "四川造价电子数据标准文件|*.ZWQ;*.ZWQX";

// The tip list of the program and where it stands.
struct TTipState {
  std::vector<std::string> Tips;
  int32_t Current = -1;
  bool ShowOnStart = true;
};

// What the start-up read: the tips, the title text, the OEM version text and the pictures.
struct TStartupValues {
  TTipState Tips;
  std::string TitleText = kInitialTitleText;
  std::string OemVersion;
  bool HasTitle = false;  // "Title.Txt" gave a first line
  std::string Icon;          // "icon.ico": the program's icon (file bytes)
  std::string Picture;       // "fm.bmp": the cover picture of the start form and the About box
  std::string AboutPicture;  // "fmAbout.bmp": the About box's own picture, preferred to Picture
};

// The lines of a text file of the installation (UTF-8, else code page 936); none when missing.
std::vector<std::string> ReadTextLines(const std::string& path);
// Tips from "Tips.txt" of the system folder and the stored "Tips"/"Current" and "Show".
TTipState ReadTips(const std::string& sysFolder, TRegSysIni& registry);
// Writes the current tip and the show flag back.
void WriteTips(const TTipState& tips, TRegSysIni& registry);
// Title and OEM version from "Title.Txt" of "OEM.PAK" in the system folder, and its pictures
// "icon.ico", "fm.bmp" and "fmAbout.bmp"; a missing or unreadable pack leaves `values` as they
// are.
void ReadOemPack(const std::string& sysFolder, TStartupValues& values);
// The pictures the pack did not give, from the files of the same names that the installation
// ships in the system folder.
void ReadDefaultPictures(const std::string& sysFolder, TStartupValues& values);
// The "SysPath" values: System, SysDBF, Work, MbDef, Jgb, Tmp, Exedir.
void WriteSysPaths(const TSysDir& dirs, const std::string& exeDir, TRegSysIni& registry);
// "System"/"EXFILEEXTS" from the INI file (default kDefaultExFileExts) when the registry has
// none; the personal work folder ("SYSTEM"/"PRIWORKDIR", default work + "个人环境/") written to
// "SysPath"/"PRIWORKDIR" and answered.
void InitExFileExts(TRegSysIni& registry, TSysIni& ini);
std::string InitPersonalWorkFolder(const TSysDir& dirs, TRegSysIni& registry);
// Writes "Software/Velmoran"/"Vornakel" = the program file's path.
void WriteProgramPath(const std::string& programFile);

// The per-process temporary folder: made under the user's cache folder at first use
// ("LumtrexPrinter.~<pid>_<n>/", the user's alone), removed (without following links) by
// RemoveProcessTempFolder.
const std::string& ProcessTempFolder();
void RemoveProcessTempFolder();
// Removes the temporary folders that sessions killed half-way left (the user's, whose process
// is gone; a running session's stay); how many went. The start-up runs it, so that they go
// also when the session opens no file.
int RemoveKilledSessionsTempFolders();

// Opens the batch print dialog for the document, handing it the file the user opened; bound by
// the print module. Without one the export command says «打印服务未注册».
using TBatchPrintLauncher = std::function<void(const std::string& openedFile, TDoc* doc)>;
struct BBatchPrintLauncher {
  using Type = TBatchPrintLauncher;
  static constexpr std::string_view Name = "BatchPrintLauncher";
  static Type Default() { return {}; }
};

// What the start-up read, for the program body and the main window.
TStartupValues& StartupValues();
// The start-up init of the program: tips, OEM pack (and the default pictures), the "SysPath"
// values.
void RunStartupInit(const std::string& exeDir);
