#include "shell/ZivFilerApp.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "base/core/crypto/Packet.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "doc/storage/ZipStorage.h"
#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/Registry.h"
#include "platform/text/AsciiCase.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> LinesOf(std::string_view bytes) {
  std::string text = platform::IsValidUtf8(bytes) ? std::string(bytes) : platform::Cp936ToUtf8(bytes);
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return SplitLines(text);
}

}  // namespace

std::vector<std::string> ReadTextLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return LinesOf(bytes);
}

TTipState ReadTips(const std::string& sysFolder, TRegSysIni& registry) {
  TTipState state;
  state.Tips = ReadTextLines(sysFolder + "Tips.txt");
  int32_t n = registry.ReadInteger("Tips", "Current", 0) + 1;
  const int32_t last = static_cast<int32_t>(state.Tips.size()) - 1;
  if (state.Tips.empty())
    n = -1;
  else if (n > last || n < 0)
    n = 0;
  state.Current = n;
  state.ShowOnStart = registry.ReadBoolean("Tips", "Show", true);
  return state;
}

void WriteTips(const TTipState& tips, TRegSysIni& registry) {
  registry.WriteInteger("Tips", "Current", tips.Current);
  registry.WriteBoolean("Tips", "Show", tips.ShowOnStart);
}

void ReadOemPack(const std::string& sysFolder, TStartupValues& values) {
  try {
    TPacket pack;
    pack.SetPacketFile(sysFolder + "OEM.PAK");
    pack.SetActive(true);
    if (TMemoryStream* title = pack.FileExists("Title.Txt") ? pack.GetFileStream("Title.Txt") : nullptr) {
      std::vector<std::string> lines = LinesOf(title->View());
      if (!lines.empty()) {
        values.TitleText = lines[0];
        values.HasTitle = true;
      }
      if (lines.size() >= 2) values.OemVersion = lines[1];
    }
    const std::pair<const char*, std::string*> pictures[] = {
        {"icon.ico", &values.Icon}, {"fm.bmp", &values.Picture}, {"fmAbout.bmp", &values.AboutPicture}};
    for (const auto& [member, bytes] : pictures)
      if (TMemoryStream* stream = pack.FileExists(member) ? pack.GetFileStream(member) : nullptr)
        bytes->assign(stream->View());
    pack.SetActive(false);
  } catch (const std::exception&) {
    // A missing or unreadable pack leaves the values as they were.
  }
}

void ReadDefaultPictures(const std::string& sysFolder, TStartupValues& values) {
  const std::pair<const char*, std::string*> pictures[] = {{"icon.ico", &values.Icon}, {"fm.bmp", &values.Picture}};
  for (const auto& [name, bytes] : pictures) {
    if (!bytes->empty()) continue;
    const std::filesystem::path file = platform::ResolvePathNoCase(sysFolder + name);
    std::ifstream in(file, std::ios::binary);
    if (in) bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
}

void WriteSysPaths(const TSysDir& dirs, const std::string& exeDir, TRegSysIni& registry) {
  const std::pair<const char*, std::string> values[] = {
      {"System", dirs.System()}, {"SysDBF", dirs.SysDBF()}, {"Work", dirs.Work()},
      {"MbDef", dirs.MbDef()},   {"Jgb", dirs.Jgb()},       {"Tmp", dirs.Tmp()},
      {"Exedir", exeDir}};
  for (const auto& [name, value] : values) registry.WriteString("SysPath", name, value);
}

void InitExFileExts(TRegSysIni& registry, TSysIni& ini) {
  if (!registry.ReadString("System", "EXFILEEXTS", "").empty()) return;
  registry.WriteString("System", "EXFILEEXTS", ini.ReadString("System", "EXFILEEXTS", kDefaultExFileExts));
}

std::string InitPersonalWorkFolder(const TSysDir& dirs, TRegSysIni& registry) {
  std::string folder = registry.ReadString("SYSTEM", "PRIWORKDIR", "");
  if (folder.empty()) folder = dirs.Work() + "个人环境/";
  registry.WriteString("SysPath", "PRIWORKDIR", folder);
  return folder;
}

void WriteProgramPath(const std::string& programFile) {
  WriteSetting([&] {
    platform::RegIniFile key("Software");
    key.WriteString("Velmoran", "Vornakel", programFile);
  });
}

namespace {

std::string& TempFolderText() {
  static std::string folder;
  return folder;
}

// Where the sessions' temporary folders lie, and the stem of their names.
std::string TempFoldersRoot() { return platform::XdgCacheHome() + "/Velmoran/"; }
constexpr const char* kTempFolderStem = "LumtrexPrinter";

}  // namespace

const std::string& ProcessTempFolder() {
  std::string& folder = TempFolderText();
  if (folder.empty()) {
    std::string root = TempFoldersRoot();
    platform::ForceDirectories(root);
    // What sessions killed half-way left there goes before this one's folder is made.
    if (const int error = platform::CreateMarkedFolder(root, kTempFolderStem, folder))
      throw Exception(WithSystemReason("不能建立临时文件夹: " + root, error));
  }
  return folder;
}

int RemoveKilledSessionsTempFolders() { return platform::RemoveStaleMarkedFolders(TempFoldersRoot(), kTempFolderStem); }

void RemoveProcessTempFolder() {
  std::string& folder = TempFolderText();
  if (folder.empty()) return;
  std::error_code ec;
  // remove_all removes links themselves and never follows them.
  fs::remove_all(fs::path(folder), ec);
  folder.clear();
}

TStartupValues& StartupValues() {
  static TStartupValues values;
  return values;
}

void RunStartupInit(const std::string& exeDir) {
  TStartupValues& values = StartupValues();
  values.Tips = ReadTips(SysDir().System(), RegSysIni());
  ReadOemPack(SysDir().System(), values);
  ReadDefaultPictures(SysDir().System(), values);
  WriteSysPaths(SysDir(), exeDir, RegSysIni());
}
