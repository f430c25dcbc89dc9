// The advanced function library of TAdvMacro and its place in the resolution.
#include "macro/funcs/AdvMacro.h"

#include <chrono>
#include <thread>

#include "base/core/services/UiServices.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/ProgramLauncher.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "macro/funcs/CustomDlg.h"
#include "macro/funcs/FuncLib_p.h"
#include "macro/lang/ParserHelpers.h"
#include "macro/funcs/WordIntf.h"
#include "platform/files/AppPaths.h"

using namespace macro_lib;

namespace {

// How often WINEXECUTEWAIT looks whether the program has ended, keeping events flowing between.
constexpr std::chrono::milliseconds kWaitStep(10);

// Where the name part of a path starts (after the last "\", "/" or ":").
size_t NameStart(std::string_view path) {
  size_t at = path.find_last_of("\\/:");
  return at == std::string_view::npos ? 0 : at + 1;
}

// The extension with its dot (after the name's last dot); empty when there is none.
std::string_view ExtOf(std::string_view path) {
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos || dot < NameStart(path) ? std::string_view() : path.substr(dot);
}

platform::RegHive HiveOf(const std::string& text) {
  if (text == "HK_LM") return platform::RegHive::LocalMachine;
  if (text == "HK_CR") return platform::RegHive::ClassesRoot;
  if (text == "HK_CC") return platform::RegHive::CurrentConfig;
  if (text == "HK_US") return platform::RegHive::Users;
  return platform::RegHive::CurrentUser;
}

// The options of SELECTFILE and SELECTSAVEFILE: the folder and name parts of the file name.
TFileDialogOptions DialogOptions(const std::string& filter, const std::string& fileName) {
  TFileDialogOptions options;
  options.Filter = filter.empty() ? std::string(kAllFilesFilter) : filter;
  size_t start = NameStart(fileName);
  options.InitialDir = fileName.substr(0, start);
  options.FileName = fileName.substr(start);
  return options;
}

// The extension of each non-empty mask of a filter ("desc|mask|desc|mask"), in order.
std::vector<std::string> MaskExtensions(const std::string& filter) {
  std::vector<std::string> parts, exts;
  SplitStrToList(parts, filter, '|');
  for (size_t i = 1; i < parts.size(); i += 2)
    if (!parts[i].empty()) exts.emplace_back(ExtOf(parts[i]));
  return exts;
}

}  // namespace

// The functions of the library; members of a friend so they reach the interpreter's references.
struct TAdvFuncLib {
  using M = TAdvMacro;

  // -- Progress window ----------------------------------------------------------------------------

  // RUNMSGOPEN(title [, maximum]): a new window; with a maximum it is also shown.
  static void RunMsgOpen(M& m, TVarList& a, Variant& r) {
    m.RunMsgDlg.reset();
    m.RunMsgDlg = RunMsgWindowService()->CreateRunMsgWindow();
    m.RunMsgDlg->SetName(ArgText(a, 0));
    if (a.size() > 1) {
      m.RunMsgDlg->SetMax(ArgInt(a, 1));
      m.RunMsgDlg->Show();
    }
    r = Variant(0);
  }
  static void RunMsgMax(M& m, TVarList& a, Variant& r) {
    int32_t maximum = ArgInt(a, 0);
    if (m.RunMsgDlg) {
      m.RunMsgDlg->SetMax(maximum);
      m.RunMsgDlg->Show();
    }
    r = Variant(0);
  }
  static void RunMsg(M& m, TVarList& a, Variant& r) {
    std::string text = ArgText(a, 0);
    if (m.RunMsgDlg) m.RunMsgDlg->SetMsg(text);
    r = Variant(0);
  }
  static void RunMsgPos(M& m, TVarList& a, Variant& r) {
    int32_t position = ArgInt(a, 0);
    if (m.RunMsgDlg) m.RunMsgDlg->SetProgress(position);
    r = Variant(0);
  }
  static void RunMsgClose(M& m, TVarList&, Variant& r) {
    m.RunMsgDlg.reset();
    r = Variant(0);
  }
  // RUNMSGBREAK: true when no window is shown (also after its stop button hid it).
  static void RunMsgBreak(M& m, TVarList&, Variant& r) { r = Variant(!m.RunMsgDlg || !m.RunMsgDlg->Visible()); }

  // -- Log ----------------------------------------------------------------------------------------

  static void LogError(M&, TVarList& a, Variant& r) {
    TLogUtils::Error("", ArgText(a, 0), ArgText(a, 1));
    r = Variant(0);
  }
  static void LogInfo(M&, TVarList& a, Variant& r) {
    TLogUtils::Info("", ArgText(a, 0), ArgText(a, 1));
    r = Variant(0);
  }

  // -- INI file -----------------------------------------------------------------------------------

  // INIOPEN([file]): the program's own INI file unless a file name is given.
  static void IniOpen(M& m, TVarList& a, Variant& r) {
    std::string file = a.empty() ? std::string() : ArgText(a, 0);
    m.ini.reset();
    m.ini = file.empty() ? SysIni().NewOwnAccessor() : std::make_unique<platform::IniFile>(LocalPath(file));
    r = Variant(true);
  }
  static void IniClose(M& m, TVarList&, Variant& r) {
    m.ini.reset();
    r = Variant(true);
  }
  static void IniReadSects(M& m, TVarList& a, Variant& r) {
    if (m.ini) {
      std::vector<std::string> names;
      m.ini->ReadSections(names);
      m.SetArrayList(ArgText(a, 0), names);
    }
    r = Variant(m.ini != nullptr);
  }
  // What the INI file and the registry store answer alike; `Store` is the member holding
  // either. Without an open store: the empty text or false.
  template <auto Store>
  static void StoreRead(M& m, TVarList& a, Variant& r) {
    const auto& store = m.*Store;
    r = Variant(store ? store->ReadString(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2)) : std::string());
  }
  template <auto Store>
  static void StoreWrite(M& m, TVarList& a, Variant& r) {
    const auto& store = m.*Store;
    if (store) store->WriteString(ArgText(a, 0), ArgText(a, 1), ArgText(a, 2));
    r = Variant(store != nullptr);
  }
  template <auto Store>
  static void StoreEraseSect(M& m, TVarList& a, Variant& r) {
    const auto& store = m.*Store;
    if (store) store->EraseSection(ArgText(a, 0));
    r = Variant(store != nullptr);
  }
  // One line "name=value" per value of the section into the array (true also without array).
  template <auto Store>
  static void StoreReadSectVals(M& m, TVarList& a, Variant& r) {
    const auto& store = m.*Store;
    if (store) {
      std::vector<std::string> lines;
      store->ReadSectionValues(ArgText(a, 0), lines);
      m.SetArrayList(ArgText(a, 1), lines);
    }
    r = Variant(store != nullptr);
  }

  // -- Registry store -----------------------------------------------------------------------------

  // REGOPEN([key path [, hive]]): the key is opened (created) under the current user; a hive text
  // HK_LM, HK_CR, HK_CC or HK_US then selects that hive with no key open.
  static void RegOpen(M& m, TVarList& a, Variant& r) {
    std::string keyPath = "\\Software\\Velmoran\\" + platform::ProgramName();
    if (!a.empty() && !ArgText(a, 0).empty()) keyPath = ArgText(a, 0);
    std::string hiveText = a.size() > 1 ? UpperCaseAscii(ArgText(a, 1)) : std::string();
    m.reg.reset();
    auto store = std::make_unique<TRegIniFileEx>(keyPath);
    platform::RegHive hive = HiveOf(hiveText);
    if (hive != platform::RegHive::CurrentUser) store = std::make_unique<TRegIniFileEx>(hive);
    m.reg = std::move(store);
    r = Variant(true);
  }
  static void RegFileName(M&, TVarList&, Variant& r) { r = Variant(platform::ProgramName()); }
  static void RegClose(M& m, TVarList&, Variant& r) {
    m.reg.reset();
    r = Variant(true);
  }
  static void RegReadInt(M& m, TVarList& a, Variant& r) {
    r = Variant(m.reg ? m.reg->ReadInt(ArgText(a, 0), ArgText(a, 1), ArgInt(a, 2)) : 0);
  }
  static void RegWriteInt(M& m, TVarList& a, Variant& r) {
    if (m.reg) m.reg->WriteInt(ArgText(a, 0), ArgText(a, 1), ArgInt(a, 2));
    r = Variant(m.reg != nullptr);
  }
  static void RegDeleteKey(M& m, TVarList& a, Variant& r) {
    if (m.reg) m.reg->DeleteKey(ArgText(a, 0), ArgText(a, 1));
    r = Variant(m.reg != nullptr);
  }
  // REGREADSECTS(array): the sub-keys of the open key; none while no key is open.
  static void RegReadSects(M& m, TVarList& a, Variant& r) {
    if (m.reg) {
      std::vector<std::string> names;
      if (m.reg->HasCurrentKey()) m.reg->ReadSections(names);
      m.SetArrayList(ArgText(a, 0), names);
    }
    r = Variant(m.reg != nullptr);
  }
  // -- Programs -----------------------------------------------------------------------------------

  // WINEXECUTE(file [, parameters [, folder]]): opens the file as the desktop does; the result
  // code (above 32 when started). Does not wait.
  static void WinExecute(M&, TVarList& a, Variant& r) {
    std::string params = a.size() > 1 ? ArgText(a, 1) : std::string();
    std::string folder = a.size() > 2 ? LocalPath(ArgText(a, 2)) : std::string();
    r = Variant(ShellOpenService()->ShellOpen(LocalPath(ArgText(a, 0)), params, folder));
  }

  // WINEXECUTEWAIT(file [, parameters [, folder]]): starts the program with the parameters as
  // its arguments and waits until it ends, keeping events flowing; true when it was started.
  static void WinExecuteWait(M&, TVarList& a, Variant& r) {
    std::string params = a.size() > 1 ? ArgText(a, 1) : std::string();
    std::string folder = a.size() > 2 ? LocalPath(ArgText(a, 2)) : std::string();
    pid_t pid = StartProgram(LocalPath(ArgText(a, 0)), SplitCommandLine(params), folder);
    if (pid < 0) {
      r = Variant(false);
      return;
    }
    while (!ProgramEnded(pid)) {
      ProcessPendingEvents();
      std::this_thread::sleep_for(kWaitStep);
    }
    r = Variant(true);
  }

  // -- File dialogs -------------------------------------------------------------------------------

  static void SelectFile(M&, TVarList& a, Variant& r) {
    TFileDialogResult chosen =
        FileDialogService()->OpenFileDialog(DialogOptions(ArgText(a, 0), ArgText(a, 1)));
    r = Variant(chosen.Ok && !chosen.Files.empty() ? chosen.Files.front() : std::string());
  }

  // SELECTSAVEFILE(filter, file name): a name typed without extension gets the extension of the
  // selected filter's mask when that holds no wildcard.
  static void SelectSaveFile(M&, TVarList& a, Variant& r) {
    TFileDialogOptions options = DialogOptions(ArgText(a, 0), ArgText(a, 1));
    options.OverwritePrompt = true;
    std::vector<std::string> exts = MaskExtensions(options.Filter);
    TFileDialogResult chosen = FileDialogService()->SaveFileDialog(options);
    if (!chosen.Ok || chosen.Files.empty()) {
      r = Variant("");
      return;
    }
    std::string name = chosen.Files.front();
    int32_t index = chosen.FilterIndex;
    if (ExtOf(name).empty() && index >= 1 && static_cast<size_t>(index) <= exts.size()) {
      const std::string& ext = exts[static_cast<size_t>(index) - 1];
      if (ext.find_first_of("*?") == std::string::npos) name += ext;
    }
    r = Variant(std::move(name));
  }

  // SELECTFILELIST(array, filter, folder): the chosen files into the array; their count, or -1
  // when cancelled or when the array does not exist.
  static void SelectFileList(M& m, TVarList& a, Variant& r) {
    TFileDialogOptions options;
    std::string filter = ArgText(a, 1);
    options.Filter = filter.empty() ? std::string(kAllFilesFilter) : filter;
    options.InitialDir = ArgText(a, 2);
    options.MultiSelect = true;
    TFileDialogResult chosen = FileDialogService()->OpenFileDialog(options);
    if (!chosen.Ok) {
      r = Variant(-1);
      return;
    }
    r = Variant(m.SetArrayList(ArgText(a, 0), chosen.Files));
  }

  // -- Texts, dialogs, waiting --------------------------------------------------------------------

  // VALUEFROMSTR(name, text): the quoted value assigned to the name. Reading the quoted value
  // already undoes the escapes of EscapeQuotes ("\\" and "\'"); undoing them a second time
  // would change values holding backslashes, so a value a custom dialog wrote comes back exactly.
  static void ValueFromStr(M&, TVarList& a, Variant& r) {
    std::string value;
    if (!FindAssignedValue(ArgText(a, 0), ArgText(a, 1), value)) value.clear();
    r = Variant(std::move(value));
  }

  // RUNCUSTOMDLG(dialog file, values): the custom dialog of the file's ".Dlg" form; its values
  // after OK, else the empty text.
  static void RunCustomDlg(M&, TVarList& a, Variant& r) {
    r = Variant(RunCustomDialog(ArgText(a, 0), ArgText(a, 1)));
  }

  // SLEEP(ms): the rest below 10 ms at once, then steps of 10 ms with events processed after each.
  static void Sleep(M&, TVarList& a, Variant& r) {
    int32_t ms = ArgInt(a, 0);
    if (ms > 0) {
      if (ms % 10 > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms % 10));
      for (int32_t i = 0; i < ms / 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ProcessPendingEvents();
      }
    }
    r = Variant(true);
  }

  // -- Word ---------------------------------------------------------------------------------------

  // WORDOPEN: connects to "Word.Application" through the class creation of the COM layer; a
  // class that cannot be created fails the statement.
  static void WordOpen(M& m, TVarList&, Variant& r) {
    if (!m.FWordIntf) m.FWordIntf = std::make_shared<TWordIntf>();
    r = Variant(true);
  }
  static void WordClose(M& m, TVarList&, Variant& r) {
    m.FWordIntf.reset();
    r = Variant(true);
  }

  static const TMacroFuncTable<M>& Table();
  static const TMacroFuncTable<M>& WordTable();
};

TAdvMacro::TAdvMacro() = default;

TAdvMacro::~TAdvMacro() { FWordIntf.reset(); }

void TAdvMacro::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  if (TAdvFuncLib::Table().Call(*this, name, para, value)) return;
  TMacro::GetFuncValue(name, para, value);
  if (!value.IsEmpty()) return;
  if (TAdvFuncLib::WordTable().Call(*this, name, para, value)) return;
  if (FWordIntf) FWordIntf->ExpGetFunc(*this, name, para, value);
}

void TAdvMacro::FreeRunObjects() {
  RunMsgDlg.reset();
  ini.reset();
  reg.reset();
  FWordIntf.reset();
  TMacro::FreeRunObjects();
}

// -- The table ----------------------------------------------------------------------------------

using TAdvFuncEntry = TMacroFuncEntry<TAdvMacro>;

const TMacroFuncTable<TAdvMacro>& TAdvFuncLib::Table() {
  using L = TAdvFuncLib;
  static const TAdvFuncEntry funcs[] = {
      {"RUNMSGOPEN", 1, 2, L::RunMsgOpen},
      {"RUNMSGMAX", 1, 1, L::RunMsgMax},
      {"RUNMSG", 1, 1, L::RunMsg},
      {"RUNMSGPOS", 1, 1, L::RunMsgPos},
      {"RUNMSGCLOSE", 0, 0, L::RunMsgClose},
      {"RUNMSGBREAK", 0, 0, L::RunMsgBreak},
      {"LOGERROR", 2, 2, L::LogError},
      {"LOGINFO", 2, 2, L::LogInfo},
      {"INIOPEN", 0, 1, L::IniOpen},
      {"INICLOSE", 0, 0, L::IniClose},
      {"INIREAD", 3, 3, L::StoreRead<&M::ini>},
      {"INIWRITE", 3, 3, L::StoreWrite<&M::ini>},
      {"INIERASESECT", 1, 1, L::StoreEraseSect<&M::ini>},
      {"INIREADSECTS", 1, 1, L::IniReadSects},
      {"INIREADSECTVALS", 2, 2, L::StoreReadSectVals<&M::ini>},
      {"REGOPEN", 0, 2, L::RegOpen},
      {"REGFILENAME", 0, 0, L::RegFileName},
      {"REGCLOSE", 0, 0, L::RegClose},
      {"REGREAD", 3, 3, L::StoreRead<&M::reg>},
      {"REGWRITE", 3, 3, L::StoreWrite<&M::reg>},
      {"REGREADINT", 3, 3, L::RegReadInt},
      {"REGWRITEINT", 3, 3, L::RegWriteInt},
      {"REGERASESECT", 1, 1, L::StoreEraseSect<&M::reg>},
      {"REGDELETEKEY", 2, 2, L::RegDeleteKey},
      {"REGREADSECTS", 1, 1, L::RegReadSects},
      {"REGREADSECTVALS", 2, 2, L::StoreReadSectVals<&M::reg>},
      {"WINEXECUTE", 1, 3, L::WinExecute},
      {"WINEXECUTEWAIT", 1, 3, L::WinExecuteWait},
      {"SELECTFILE", 2, 2, L::SelectFile},
      {"SELECTSAVEFILE", 2, 2, L::SelectSaveFile},
      {"SELECTFILELIST", 3, 3, L::SelectFileList},
      {"VALUEFROMSTR", 2, 2, L::ValueFromStr},
      {"RUNCUSTOMDLG", 2, 2, L::RunCustomDlg},
      {"SLEEP", 1, 1, L::Sleep},
  };
  static const TMacroFuncTable<TAdvMacro> table{std::span<const TAdvFuncEntry>(funcs)};
  return table;
}

// Asked only when the functions above, the base library and the host gave no value.
const TMacroFuncTable<TAdvMacro>& TAdvFuncLib::WordTable() {
  static const TAdvFuncEntry funcs[] = {
      {"WORDOPEN", 0, 0, TAdvFuncLib::WordOpen},
      {"WORDCLOSE", 0, 0, TAdvFuncLib::WordClose},
  };
  static const TMacroFuncTable<TAdvMacro> table{std::span<const TAdvFuncEntry>(funcs)};
  return table;
}
