// Printing from a document window: the print definition lists of the settings file, printing
// and previewing the current table or its report template, printing by a definition text, and
// the batch print of the current document with the project's macro hooks around it. All
// printing goes through the print service IPrint.
#include <filesystem>
#include <string>

#include "base/core/files/FileHelpers.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"
#include "platform/text/AsciiCase.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"
#include "PrintMan/service/PrintService.h"
#include "shell/ChildBaseForm.h"

namespace {

constexpr const char* kDefaultPrintSection = "PRINTDEF";
constexpr const char* kMsgRestartRealTime = "重启实时处理功能，以保证工程数据的正确，是否继续?";

// Whether a key marks a sub-menu bound ("SUBMENU"/"ENDSUBM" in its first seven characters).
bool IsSubMenuKey(const std::string& key) {
  const std::string head = platform::UpperCaseAscii(key.substr(0, 7));
  return head == "SUBMENU" || head == "ENDSUBM";
}

// The text before the first `sep` and the rest after it (all and nothing without one).
std::pair<std::string, std::string> CutAt(const std::string& text, char sep) {
  const size_t at = text.find(sep);
  if (at == std::string::npos) return {text, {}};
  return {text.substr(0, at), text.substr(at + 1)};
}

bool FileExists(const std::string& name) {
  std::error_code ec;
  return !name.empty() && std::filesystem::is_regular_file(platform::ToLocalPath(name), ec);
}

// Report templates that preview through the report catalogue: ".prpt" or ".urpt" exactly.
bool PreviewsThroughCatalogue(const std::string& file) {
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = file.substr(dot);
  return (ext == ".prpt" || ext == ".urpt") && FileExists(file);
}

}  // namespace

ComPtr<IPrint> TMDIChildBaseForm::Printer() const { return PrintService ? PrintService() : GetPrintService(); }

void TMDIChildBaseForm::GetPrintDefs(std::vector<std::string>& tbl, std::vector<std::string>& def, bool sou,
                                     bool insub, const std::string& sect) {
  std::string section = sect;
  if (AppMacroHost && AppMacroHost->Macro() && AppMacroHost->Macro()->GetFuncEnter("GetPrnDefSectName") > 0) {
    AppMacroHost->SetObject(FCurTable);
    const Variant args[] = {Variant(FCurDoc ? FCurDoc->DocNameID() : std::string())};
    Variant result;
    try {
      if (AppMacroHost->CallFunc("GetPrnDefSectName", args, result)) section = result.AsString();
    } catch (const std::exception&) {
      section = sect;
    }
  }
  tbl.clear();
  def.clear();
  // A private accessor: the shared settings object stays as it is.
  auto ini = SysIni().NewOwnAccessor();
  std::vector<std::string> keys;
  ini->ReadSection(section, keys);
  for (const std::string& key : keys) {
    const std::string value = ini->ReadString(section, key, "");
    if (sou) {
      if (!insub && IsSubMenuKey(key)) continue;
      tbl.push_back(key);
      def.push_back(value);
    } else {
      auto [first, rest] = CutAt(value, ',');
      tbl.push_back(key);
      def.push_back(first + "," + CutAt(rest, ',').first);
    }
  }
}

bool TMDIChildBaseForm::CheckRealTimeCalc(bool recalcFirst) {
  if (IsAutoCalcMode()) {
    if (FCurDoc) ExitDoc(FCurDoc);
    return true;
  }
  if (MessageBoxService()->MessageBox(kMsgRestartRealTime, "警告", TMsgDlgButtons::mbYesNo,
                                      TMsgDlgType::mtWarning) != TModalResult::mrYes)
    return false;
  if (recalcFirst) {
    ReCalcTable();
    SetIsAutoCalcMode(true);
  } else {
    SetIsAutoCalcMode(true);
    ReCalcTable();
  }
  ReStartRTimeCalc();
  return true;
}

void TMDIChildBaseForm::PrintBtnClick() {
  if (!FCurTable) return;
  FCurTable->DownFromView();
  Printer()->PrintDataPage(FCurTable, false, 0, 0, "");
}

void TMDIChildBaseForm::PrintViewBtnClick() {
  if (!FCurTable) return;
  FCurTable->DownFromView();
  std::string file = FCurTable->PrintFile();
  if (!FileExists(file)) file = ReportFolder() + platform::ToLocalPath(file);
  if (!CheckRealTimeCalc(true)) return;
  if (PreviewsThroughCatalogue(file))
    Printer()->PreviewDsgReport(file, FCurDoc);
  else
    Printer()->PreviewDataPage(FCurTable, "");
}

void TMDIChildBaseForm::PrintViewMenuClick(const TChildAction& action) {
  // The main window keeps no list of report entries (nothing answers its request for one), so
  // no menu entry names a report and nothing is previewed.
  (void)action;
}

bool TMDIChildBaseForm::CheckPrintDefValidEx(const std::string& tblName) {
  return FCurDoc && FCurDoc->TableByNameEx(tblName) != nullptr;
}

bool TMDIChildBaseForm::CheckPrintDefValid(const std::string& def) {
  auto [printDef, rest] = CutAt(def, ',');
  return CheckPrintDefValidEx(CutAt(rest, ',').first);
}

void TMDIChildBaseForm::PrintDef(const std::string& def) {
  auto [printDef, rest] = CutAt(def, ',');
  const std::string name = CutAt(rest, ',').first;
  if (!FCurDoc) return;
  if (TDataPageBase* page = FCurDoc->TableByNameEx(name)) Printer()->PrintPageByDef(printDef, page, false, 0, 0);
}

void TMDIChildBaseForm::PreViewDef(const std::string& def) {
  auto [title, body] = CutAt(def, ';');
  auto [printDef, rest] = CutAt(body, ',');
  const std::string name = CutAt(rest, ',').first;
  if (!FCurDoc) return;
  if (TDataPageBase* page = FCurDoc->TableByNameEx(name)) Printer()->PreviewPageByDef(printDef, page, title);
}

void TMDIChildBaseForm::PrintAllBtnClickEx() {
  GetPrintDefs(FPrintTbls, FPrintDefs, false, false, kDefaultPrintSection);
  PrintAllBtnClick(FPrintTbls, FPrintDefs);
}

void TMDIChildBaseForm::PrintAllBtnClick(std::vector<std::string>& printTbls, std::vector<std::string>& printDefs) {
  const bool timerWasOn = FAutoSaveTimerOn;
  FAutoSaveTimerOn = false;
  if (FWindow) FWindow->SetAutoSaveTimer(false, kAutoSaveInterval);
  auto restore = platform::ScopeExit([&] {
    try {
      AfterPrintAll();
    } catch (const std::exception&) {
      // a failing hook must not hide the print's own failure nor leave the timer off
    }
    FAutoSaveTimerOn = timerWasOn;
    if (FWindow) FWindow->SetAutoSaveTimer(timerWasOn, kAutoSaveInterval);
  });
  if (BeforePrintAll() == -1000) return;
  if (!CheckRealTimeCalc(false)) return;
  Printer()->ShowPrintSelect(FCurDoc, printTbls, printDefs);
}

int32_t TMDIChildBaseForm::BeforePrintAll() {
  if (!AppMacroHost || !AppMacroHost->Macro() || AppMacroHost->Macro()->GetFuncEnter("OnBeforePrintAll") <= 0)
    return 0;
  // The hooks fail silently: the batch print then goes on.
  try {
    AppMacroHost->SetObject(FSjDoc.get());
    const Variant args[] = {Variant(FileName())};
    Variant result;
    if (AppMacroHost->CallFunc("OnBeforePrintAll", args, result)) return result.AsInteger();
  } catch (const std::exception&) {
    return 0;
  }
  return 0;
}

void TMDIChildBaseForm::AfterPrintAll() {
  if (!AppMacroHost || !AppMacroHost->Macro() || AppMacroHost->Macro()->GetFuncEnter("OnAfterPrintAll") <= 0)
    return;
  try {
    AppMacroHost->SetObject(FSjDoc.get());
    const Variant args[] = {Variant(FileName())};
    Variant result;
    AppMacroHost->CallFunc("OnAfterPrintAll", args, result);
  } catch (const std::exception&) {
  }
}
