// The application macro functions on the user, the bound and current project, document and
// page: questions, deleting, loading and saving documents, showing pages and documents, undo
// and redo requests, templates and page macros, printing a page, the project selection.
#include <filesystem>
#include <unordered_set>

#include "PrintMan/reports/PrintIntf.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/BaseTable.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "platform/files/FileLookup.h"
#include "shell/HostFuncTable_p.h"
#include "shell/SelectGcModel.h"
#include "shell/ViewMessages.h"
#include "tables/groups/TableDialogs.h"

namespace {

using TDocFuncEntry = THostFuncEntry;
namespace fs = std::filesystem;

TAllDoc* CurProject(THostCall& c) { return CurrentProject(c.Host); }

TDoc* NamedDoc(THostCall& c, const Variant& name) {
  TAllDoc* project = CurProject(c);
  return project ? project->DocByName(name.AsString()) : nullptr;
}

TDataPageBase* NamedTable(TDoc* doc, const Variant& name) {
  return doc ? doc->TableByName(name.AsString()) : nullptr;
}

// The local path of a file name from a macro with the document's default extension in place of
// its own (unchanged when the document has none).
std::string WithDocExt(const std::string& fileName, const std::string& ext) {
  fs::path path(platform::ToLocalPath(fileName));
  if (!ext.empty()) path.replace_extension(ext);
  return MacroFilePath(path.string());
}

std::string BareName(const std::string& path) { return fs::path(path).filename().string(); }

void ShowError(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

ComPtr<IPrint> PrintService() {
  ComPtr<IPrint> print = WindsorContainer().Resolve<IPrint>();
  if (!print) throw Exception(kMsgNoPrintService);
  return print;
}

// The page of PRINTTABLE and PREVIEWTABLE: the current page, or the named table of the current
// document.
TDataPageBase* PrintPage(THostCall& c, TVarList& a) {
  return a.size() == 1 ? c.Host.CurTable() : NamedTable(c.Host.CurDoc(), a[1]);
}

// -- The functions ------------------------------------------------------------------------------

bool Input(THostCall&, TVarList& a, Variant& r) {
  const std::string caption = a[0].AsString();
  const std::string label = a.size() > 1 ? a[1].AsString() : caption;
  const std::string def = a.size() > 2 ? a[2].AsString() : std::string();
  r = Variant(InNameBox(caption, label, def, 0));
  return true;
}

bool CurrentGcID(THostCall& c, TVarList&, Variant& r) {
  TDoc* doc = c.Host.OriDoc();
  r = Variant(doc ? doc->DocNameID() : std::string());
  return true;
}

// The owner chain of tables is walked once: a chain that comes back to a table it passed ends
// there.
bool OwnerTable(THostCall& c, TVarList&, Variant& r) {
  TBaseTable* table = ObjectAs<TBaseTable>(c.Host.OriTable());
  std::unordered_set<TBaseTable*> passed;
  while (table && table->OwnerTable() && passed.insert(table).second) table = table->OwnerTable();
  r = Variant(table ? table->TableName : std::string());
  return true;
}

bool CurrentType(THostCall& c, TVarList&, Variant& r) {
  TDataPageBase* page = c.Host.OriTable();
  r = Variant(page ? std::string(GlobalObjManager().TableTypeNameOf(page->ClassType())) : std::string());
  return true;
}

bool DeleteTable(THostCall& c, TVarList& a, Variant& r) {
  TDoc* doc = c.Host.CurDoc();
  if (!doc) return false;
  TDataPageBase* page = NamedTable(doc, a[0]);
  if (!ObjectAs<TBaseTable>(page) || page == c.Host.OriTable()) {
    r = Variant(false);
    return true;
  }
  const intptr_t id = TableViewID(page);
  c.Host.RemoveTableRef(page);
  doc->DeleteTable(page);
  doc->SendMessageToForm(WM_TABLEDELETED, 0, id);
  r = Variant(true);
  return true;
}

// A document with sub-documents goes only with them, when the flag allows it; a refused delete
// answers false and tells the views nothing.
bool DeleteDoc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(false);
  TAllDoc* project = CurProject(c);
  TDoc* doc = NamedDoc(c, a[0]);
  if (!doc) return true;
  const bool withChildren = a.size() > 1 && a[1].AsBoolean();
  const std::vector<TDoc*> going = DocSubTree(*project, doc);
  if (going.size() > 1 && !withChildren) return true;
  const intptr_t id = DocViewID(doc);
  project->SendMessageToForm(WM_DOCDELETING, 0, id);
  for (TDoc* d : going) c.Host.ForgetDoc(d);
  if (!project->DeleteDocEx(doc, withChildren)) return true;
  project->SendMessageToForm(WM_DOCDELETED, 0, id);
  r = Variant(true);
  return true;
}

bool LoadDoc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(false);
  TDoc* doc = NamedDoc(c, a[0]);
  if (!doc || doc == c.Host.OriDoc()) return true;
  const std::string file = WithDocExt(a[1].AsString(), doc->DefaultExt);
  std::error_code ec;
  if (!fs::exists(file, ec)) return true;
  try {
    std::unique_ptr<TObject> made = doc->ClassType().Create(CurProject(c));
    if (!ObjectAs<TDoc>(made.get())) return true;
    std::unique_ptr<TDoc> loaded(static_cast<TDoc*>(made.release()));
    if (!loaded->LoadFromAloneFile(file)) return true;
    const std::string name = doc->Head.Name;
    const int32_t level = doc->Level;
    for (int i = 0; i < doc->PageCount(); ++i) c.Host.RemoveTableRef(doc->Page(i));
    doc->AssignFrom(*loaded);
    doc->Head.Name = name;
    doc->Level = level;
    r = Variant(true);
  } catch (const std::exception&) {
    ShowError("调入分项工程错: " + BareName(file));
  }
  return true;
}

bool SaveDoc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(false);
  TDoc* doc = NamedDoc(c, a[0]);
  if (!doc) return true;
  const std::string file = WithDocExt(a[1].AsString(), doc->DefaultExt);
  try {
    r = Variant(doc->SaveToAloneFile(file));
  } catch (const std::exception&) {
    ShowError("保存分项工程错: " + BareName(file));
  }
  return true;
}

bool ShowPage(THostCall& c, TVarList& a, Variant& r) {
  TDoc* doc = c.Host.CurDoc();
  r = Variant(doc != nullptr);
  if (doc) doc->SendMessageToForm(WM_SHOWTABLE, 0, TableViewID(NamedTable(doc, a[0])));
  return true;
}

bool ShowDoc(THostCall& c, TVarList& a, Variant& r) {
  if (TAllDoc* project = CurProject(c)) project->SendMessageToForm(WM_SHOWDOC, 0, DocViewID(NamedDoc(c, a[0])));
  r = Variant(false);
  return true;
}

bool SendToProject(THostCall& c, int32_t msg) {
  if (TAllDoc* project = CurProject(c)) project->SendMessageToForm(msg, 0, 0);
  return true;
}

bool Undo(THostCall& c, TVarList&, Variant& r) {
  r = Variant(false);
  return SendToProject(c, WM_TABLEUNDO);
}

bool Redo(THostCall& c, TVarList&, Variant& r) {
  r = Variant(false);
  return SendToProject(c, WM_TABLEREDO);
}

bool ApplyTemplate(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(false);
  TDataPageBase* target = a.size() == 2 && c.Host.CurDoc() ? NamedTable(c.Host.CurDoc(), a[0]) : c.Host.CurTable();
  auto* table = ObjectAs<TBaseTable>(target);
  if (!table) return true;
  std::unique_ptr<TObject> made = table->ClassType().Create(nullptr);
  auto* page = ObjectAs<TDataPageBase>(made.get());
  if (!page) return true;
  std::string description;
  try {
    if (!LoadTemplateInto(page, MacroFilePath(a.back().AsString()), description)) return true;
  } catch (const std::exception&) {
    return true;
  }
  table->AssignStyle(page);
  table->Initial();
  table->SetCalculated(false);
  table->ReCalc();
  table->SetViewTitle();
  r = Variant(true);
  return true;
}

bool LoadTableMacro(THostCall& c, TVarList& a, Variant& r) {
  TDataPageBase* page = c.Host.CurTable();
  r = Variant(page ? page->LoadMacro(MacroFilePath(a[0].AsString())) : false);
  return true;
}

bool PrintTable(THostCall& c, TVarList& a, Variant& r) {
  TDataPageBase* page = PrintPage(c, a);
  if (page) PrintService()->PrintDataPage(page, false, 0, 0, a[0].AsString());
  r = Variant(page != nullptr);
  return true;
}

bool PreviewTable(THostCall& c, TVarList& a, Variant& r) {
  TDataPageBase* page = PrintPage(c, a);
  if (page) PrintService()->PreviewDataPage(page, a[0].AsString());
  r = Variant(page != nullptr);
  return true;
}

bool DekName(THostCall&, TVarList&, Variant& r) {
  r = Variant(RegSysIni().ReadString("Installed Library", "Current", ""));
  return true;
}

// Without a selection dialog registered every selection is cancelled.
bool SelectGc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(std::string());
  auto* project = ObjectAs<TAllDoc>(c.Host.OriAllDoc());
  ComPtr<ISelectGcDialog> dialog = WindsorContainer().Resolve<ISelectGcDialog>();
  if (!project || !dialog) return true;
  if (TDoc* doc = dialog->ShowSelectProject(project, a[0].AsString())) r = Variant(doc->Head.Name);
  return true;
}

// The array must exist in the interpreter that runs the calling macro; without it (or without a
// bound project) the dialog is not shown.
bool SelectGcList(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(int32_t{-1});
  auto* project = ObjectAs<TAllDoc>(c.Host.OriAllDoc());
  const std::string name = a[0].AsString();
  if (!project || !c.Sender || !c.Sender->FindArray(name)) return true;
  std::vector<std::pair<std::string, TDoc*>> list;
  std::string extra;
  ComPtr<ISelectGcDialog> dialog = WindsorContainer().Resolve<ISelectGcDialog>();
  const int32_t count = dialog ? dialog->ShowSelectProjectList(project, list, extra) : 0;
  std::vector<std::string> names;
  if (count > 0)
    for (const auto& [text, doc] : list) names.push_back(text);
  r = Variant(c.Sender->SetArrayList(name, names));
  return true;
}

const TDocFuncEntry kDocFuncs[] = {
    {"INPUT", 1, kHostAnyArgs, Input},
    {"CURRENTGCID", 0, 0, CurrentGcID},
    {"OWNERTABLE", 0, 0, OwnerTable},
    {"CURRENTTYPE", 0, 0, CurrentType},
    {"DELETETABLE", 1, 1, DeleteTable},
    {"DELETEDOC", 1, 2, DeleteDoc},
    {"LOADDOC", 2, 2, LoadDoc},
    {"SAVEDOC", 2, 2, SaveDoc},
    {"SHOWPAGE", 1, 1, ShowPage},
    {"SHOWDOC", 1, 1, ShowDoc},
    {"UNDO", 0, 0, Undo},
    {"REDO", 0, 0, Redo},
    {"APPLYTEMPLATE", 1, 2, ApplyTemplate},
    {"LOADTABLEMACRO", 1, 1, LoadTableMacro},
    {"PRINTTABLE", 1, kHostAnyArgs, PrintTable},
    {"PREVIEWTABLE", 1, kHostAnyArgs, PreviewTable},
    {"DEKNAME", 0, 0, DekName},
    {"SELECTGC", 1, 1, SelectGc},
    {"SELECTGCLIST", 1, 1, SelectGcList},
};

}  // namespace

std::string MacroFilePath(const std::string& fileName) {
  return fileName.empty() ? std::string() : platform::ResolvePathNoCase(fileName).string();
}

TAllDoc* CurrentProject(TSourceDebugForm& host) { return ObjectAs<TAllDoc>(host.CurAllDoc()); }

std::vector<TDoc*> DocSubTree(TAllDoc& project, TDoc* doc) {
  std::vector<TDoc*> docs{doc};
  for (int32_t i = project.IndexOfDoc(doc) + 1; i < project.Count(); ++i) {
    TDoc* next = project.DocByIndex(i);
    if (next->Level <= doc->Level) break;
    docs.push_back(next);
  }
  return docs;
}

std::span<const THostFuncEntry> AppDocFuncs() { return kDocFuncs; }
