// The application macro functions on the main window (through the main-form object), the
// document window (window messages to the current project's views), the application itself and
// the page macros.
#include "base/core/services/UiServices.h"
#include "doc/app/MainFormIntf.h"
#include "doc/model/Project.h"
#include "shell/HostFuncTable_p.h"
#include "shell/ViewMessages.h"

namespace {

using TWindowFuncEntry = THostFuncEntry;

bool OemVersion(THostCall&, TVarList&, Variant& r) {
  TMainFormIntf* form = MainFormIntf();
  r = Variant(form ? form->GetSysOEMVersion() : std::string());
  return true;
}

bool SetUserBtnImg(THostCall&, TVarList& a, Variant& r) {
  TMainFormIntf* form = MainFormIntf();
  const std::string hint = a.size() > 2 ? a[2].AsString() : std::string();
  r = Variant(form ? form->SetUserDefBtnImgNum(a[0].AsString(), hint, a[1].AsInteger()) : int32_t{-1});
  return true;
}

bool SetUserBtnEn(THostCall&, TVarList& a, Variant& r) {
  TMainFormIntf* form = MainFormIntf();
  r = Variant(form ? form->SetUserDefBtnEnabled(a[0].AsString(), a[1].AsBoolean()) : false);
  return true;
}

bool SetSysBtnVisible(THostCall&, TVarList& a, Variant& r) {
  TMainFormIntf* form = MainFormIntf();
  r = Variant(form ? form->SetSysBtnVisible(a[0].AsString(), a[1].AsBoolean()) : false);
  return true;
}

// Answers the panel's state before the change.
bool SetPanelVisible(THostCall&, TVarList& a, Variant& r) {
  TMainFormIntf* form = MainFormIntf();
  r = Variant(false);
  if (!form) return true;
  const int32_t panel = a[0].AsInteger();
  r = Variant(form->GetEditPanelVisible(panel));
  form->SetEditPanelVisible(panel, a[1].AsBoolean());
  return true;
}

bool GetPanelVisible(THostCall&, TVarList& a, Variant& r) {
  TMainFormIntf* form = MainFormIntf();
  r = Variant(form ? form->GetEditPanelVisible(a[0].AsInteger()) : false);
  return true;
}

void SendWindowToProject(THostCall& c, int32_t msg, intptr_t wParam, intptr_t lParam) {
  if (TAllDoc* project = CurrentProject(c.Host)) project->SendMessageToForm(msg, wParam, lParam);
}

bool SetMWinVisible(THostCall& c, TVarList& a, Variant& r) {
  SendWindowToProject(c, WM_MWINVISIBLE, a[0].AsBoolean() ? -1 : 0, 0);
  r = Variant(true);
  return true;
}

// The file name travels as text for the length of the send.
bool SaveFile(THostCall& c, TVarList& a, Variant& r) {
  const std::string fileName = a[0].AsString();
  SendWindowToProject(c, WM_SAVEFILE, 0, reinterpret_cast<intptr_t>(fileName.c_str()));
  r = Variant(true);
  return true;
}

bool CloseFile(THostCall& c, TVarList& a, Variant& r) {
  SendWindowToProject(c, WM_CLOSEFILE, a[0].AsBoolean() ? -1 : 0, 0);
  r = Variant(true);
  return true;
}

bool QuitApp(THostCall&, TVarList&, Variant& r) {
  DesktopService()->RequestQuit();
  r = Variant(true);
  return true;
}

// No page-macro provider exists in this program: committing has nothing to do and the
// descriptions are empty.
bool CommitMacro(THostCall&, TVarList&, Variant& r) {
  r = Variant(true);
  return true;
}

bool NoMacroDesc(THostCall&, TVarList&, Variant& r) {
  r = Variant(std::string());
  return true;
}

bool UpdateTableMacro(THostCall& c, TVarList&, Variant& r) {
  TDataPageBase* page = c.Host.CurTable();
  r = Variant(page ? page->UpdateMacroList() : false);
  return true;
}

const TWindowFuncEntry kWindowFuncs[] = {
    {"OEMVERSION", 0, 0, OemVersion},
    {"SETUSERBTNIMG", 2, 3, SetUserBtnImg},
    {"SETUSERBTNEN", 2, 2, SetUserBtnEn},
    {"SETSYSBTNVISIBLE", 2, 2, SetSysBtnVisible},
    {"SETPANELVISIBLE", 2, 2, SetPanelVisible},
    {"GETPANELVISIBLE", 1, 1, GetPanelVisible},
    {"SETMWINVISIBLE", 1, 1, SetMWinVisible},
    {"SAVEFILE", 1, 1, SaveFile},
    {"CLOSEFILE", 1, 1, CloseFile},
    {"QUITAPP", 0, 0, QuitApp},
    {"COMMITMACRO", 0, 0, CommitMacro},
    {"UPDATETABLEMACRO", 0, 0, UpdateTableMacro},
    {"GETMACROVERDESC", 1, 1, NoMacroDesc},
    {"GETMACROTEMPDESC", 2, 2, NoMacroDesc},
};

}  // namespace

std::span<const THostFuncEntry> AppWindowFuncs() { return kWindowFuncs; }
