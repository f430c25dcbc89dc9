#include "host/ObjDebugMacro.h"

#include <algorithm>
#include <filesystem>

#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Project.h"
#include "macro/lang/FuncTable.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"

namespace {

// The answers of the project class itself, for every link not installed.
const THostProjectLinks& ProjectLinks() {
  static const THostProjectLinks links = [] {
    THostProjectLinks l;
    l.IsProject = [](TData* d) { return ObjectAs<TAllDoc>(d) != nullptr; };
    l.ProjectOf = [](TDoc* d) -> TData* { return d ? d->Parent() : nullptr; };
    l.DocByName = [](TData* p, const std::string& name) -> TDoc* {
      auto* project = ObjectAs<TAllDoc>(p);
      return project ? project->DocByName(name) : nullptr;
    };
    l.SysDoc = [](TData* p) -> TDoc* {
      auto* project = ObjectAs<TAllDoc>(p);
      return project ? project->SysDoc() : nullptr;
    };
    l.DocName = [](TDoc* d) { return d ? d->Head.Name : std::string(); };
    l.DocNameID = [](TData*, TDoc* d, bool enID) {
      return d ? TAllDoc::DocNameID(d, enID) : std::string();
    };
    l.FileName = [](TData* p) {
      auto* project = ObjectAs<TAllDoc>(p);
      return project ? project->FileName() : std::string();
    };
    l.DocFunc = [](TDoc* d, const std::string& name, TVarList& para, Variant& value) {
      return d && d->ExpGetFunc(name, para, value);
    };
    l.ProjectFunc = [](TData* p, const std::string& name, TVarList& para, Variant& value) {
      auto* project = ObjectAs<TAllDoc>(p);
      return project && project->ExpGetFunc(name, para, value);
    };
    return l;
  }();
  return links;
}

// The links given, each empty one answered by the project class itself.
THostProjectLinks CompletedLinks(THostProjectLinks links) {
  const THostProjectLinks& own = ProjectLinks();
  if (!links.IsProject) links.IsProject = own.IsProject;
  if (!links.ProjectOf) links.ProjectOf = own.ProjectOf;
  if (!links.DocByName) links.DocByName = own.DocByName;
  if (!links.SysDoc) links.SysDoc = own.SysDoc;
  if (!links.DocName) links.DocName = own.DocName;
  if (!links.DocNameID) links.DocNameID = own.DocNameID;
  if (!links.FileName) links.FileName = own.FileName;
  if (!links.DocFunc) links.DocFunc = own.DocFunc;
  if (!links.ProjectFunc) links.ProjectFunc = own.ProjectFunc;
  return links;
}

template <class T>
T* TopNonEmpty(const std::vector<T*>& stack) {
  for (auto it = stack.rbegin(); it != stack.rend(); ++it)
    if (*it) return *it;
  return nullptr;
}

// Every page answers its script functions: tables, pages without a view (print tables) and
// plain pages alike (the global environment page under its alias SYSGLOBE is no table).
bool PageFunc(TDataPageBase* page, TMacro* macro, const std::string& name, TVarList& para,
              Variant& value) {
  page->SetCalculatingMacro(macro);
  return page->ExpGetFunc(name, para, value);
}

}  // namespace

const std::shared_ptr<const TMacroHostEnv>& DefaultMacroHostEnv() {
  static const std::shared_ptr<const TMacroHostEnv> env = std::make_shared<const TMacroHostEnv>();
  return env;
}

std::unique_ptr<TObjDebugMacro> TObjDebugMacro::CreateHost(std::shared_ptr<const TMacroHostEnv> env) {
  if (!env) env = DefaultMacroHostEnv();
  std::unique_ptr<TObjDebugMacro> host = env->HostClass ? env->HostClass(env) : nullptr;
  return host ? std::move(host) : std::make_unique<TObjDebugMacro>(std::move(env));
}

TObjDebugMacro::TObjDebugMacro() : TObjDebugMacro(nullptr) {}

TObjDebugMacro::TObjDebugMacro(std::shared_ptr<const TMacroHostEnv> env) { SetEnv(std::move(env)); }

void TObjDebugMacro::SetEnv(std::shared_ptr<const TMacroHostEnv> env) {
  FEnv = env ? std::move(env) : DefaultMacroHostEnv();
  FLinks = CompletedLinks(FEnv->Links);
}

HRESULT TObjDebugMacro::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (!obj) return E_POINTER;
  *obj = GetInterface(iid);
  return *obj ? S_OK : E_NOINTERFACE;
}

TObjDebugMacro::~TObjDebugMacro() {
  CloseSourceDebug();
  if (FDebugForm) FDebugForm->SetMacro(nullptr);  // a run was in progress: the window goes anyway
  FDebugForm.reset();
  SetMacro(nullptr);
}

void TObjDebugMacro::SetMacro(TMacro* macro) {
  if (macro == FMacro) return;
  if (FMacro) {
    FMacro->SetOnWith(nullptr);
    FMacro->SetOnEndWith(nullptr);
    FMacro->SetOnGetValue(nullptr);
    FMacro->SetOnGetFunc(nullptr);
    FMacro->SetOnDoFunc(nullptr);
    FMacro->SetOnMacError(nullptr);
    FMacro->SetOnRunEnd(nullptr);
    FMacro->SetOnMessage(nullptr);
  }
  FMacro = macro;
  if (!macro) return;
  macro->SetOnWith([this](TMacro& m, const std::string& n, bool& s) { DoWith(m, n, s); });
  macro->SetOnEndWith([this](TMacro& m, bool& s) { DoEndWith(m, s); });
  macro->SetOnGetValue([this](TExpress& m, const std::string& n, Variant& v, bool& e) { DoGetValue(m, n, v, e); });
  auto func = [this](TExpress& m, const std::string& n, TVarList& p, Variant& v, bool& e) {
    DoGetFuncValue(m, n, p, v, e);
  };
  macro->SetOnGetFunc(func);
  macro->SetOnDoFunc(func);
  macro->SetOnMacError([this](TMacro& m) { DoMacError(m); });
  macro->SetOnRunEnd([this](TMacro& m) { DoRunEnd(m); });
  macro->SetOnMessage([this](TMacro& m, const std::string& msg, const std::string& b, const std::string& t,
                             int32_t h, bool& d, std::string& r) { DoMessage(m, msg, b, t, h, d, r); });
}

void TObjDebugMacro::CreateDefaultMacro() {
  if (FDefaultMacro) return;
  FDefaultMacro = std::make_unique<TSupperMacro>(FEnv->XmlManager);
  FDefaultMacro->SetLibdir(FEnv->SystemDir);
  SetMacro(FDefaultMacro.get());
}

bool TObjDebugMacro::SetLibary(const std::string& fileName) {
  if (!FMacro) return false;
  FMacro->ClearLib();
  bool ok = FMacro->LoadMacro(fileName);
  if (ok && FMacro->GetFuncEnter("Initial") > 0) {
    Variant result;
    ok = FMacro->CallFunc("Initial", {}, result);
  }
  return ok;
}

TMacro* TObjDebugMacro::GetMacro() { return FMacro; }

bool TObjDebugMacro::SetObject(TData* object) {
  if (FMacro && FMacro->Runing()) return false;
  FAllDoc = nullptr, FDoc = nullptr, FTable = nullptr;
  FCurAllDoc = nullptr, FCurDoc = nullptr, FCurTable = nullptr;
  FAllDocStack.clear(), FDocStack.clear(), FTableStack.clear();
  const THostProjectLinks& links = FLinks;
  auto projectOf = [&](TDoc* doc) -> TData* { return doc && links.ProjectOf ? links.ProjectOf(doc) : nullptr; };
  if (auto* page = ObjectAs<TDataPageBase>(object)) {
    FTable = page;
    FDoc = page->ParentDoc();
    FAllDoc = projectOf(FDoc);
  } else if (auto* doc = ObjectAs<TDoc>(object)) {
    FDoc = doc;
    FAllDoc = projectOf(doc);
  } else if (object && links.IsProject && links.IsProject(object)) {
    FAllDoc = object;
  }
  FAllDocStack.push_back(FAllDoc), FDocStack.push_back(FDoc), FTableStack.push_back(FTable);
  FCurAllDoc = FAllDoc, FCurDoc = FDoc, FCurTable = FTable;
  return true;
}

bool TObjDebugMacro::RunMacro(const std::string& funcName) {
  auto after = platform::ScopeExit([this] { AfterRunMacro(); });
  ArmBreakpoints();
  Variant result;
  return FMacro && FMacro->CallFunc(funcName, {}, result) && result.AsInteger() == 0;
}

bool TObjDebugMacro::CallFunc(const std::string& funcName, std::span<const Variant> args, Variant& result) {
  ArmBreakpoints();
  return FMacro && FMacro->CallFunc(funcName, args, result);
}

bool TObjDebugMacro::GetFuncValue(TMacro& macro, const std::string& funName, Variant& value, TVarList& para) {
  bool exist = false;
  DoGetFuncValue(macro, UpperCaseAscii(funName), para, value, exist);
  return exist;
}

void TObjDebugMacro::AfterRunMacro() {}

void TObjDebugMacro::DoMessage(TMacro&, const std::string&, const std::string&, const std::string&, int32_t,
                               bool&, std::string&) {}

std::shared_ptr<IMessageBoxService> TObjDebugMacro::ErrorBox() const {
  return FEnv->ErrorBox ? FEnv->ErrorBox : MessageBoxService();
}

void TObjDebugMacro::DoMacError(TMacro& sender) {
  if (const auto box = ErrorBox())
    box->MessageBox("运行错误:" + sender.ErrorMessage(), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

void TObjDebugMacro::DoRunEnd(TMacro&) { HideDebugForm(); }

// -- Debugger window --------------------------------------------------------------------------

void TObjDebugMacro::ArmBreakpoints() {
  if (FDebugForm) FDebugForm->SetBreak();
}

void TObjDebugMacro::ActiveSourceDebug() {
  if (!FDebugForm) {
    TDebugFormFactory factory = Bindings().Get<BDebugFormFactory>();
    if (!factory) return;
    FDebugForm = factory();
    if (!FDebugForm) return;
  }
  if (Running()) return;
  FDebugForm->Close();
  FDebugForm->SetMacro(FMacro);
}

void TObjDebugMacro::ShowDebugForm(const std::string& fileName) {
  if (!FDebugForm) ActiveSourceDebug();
  if (!FDebugForm) return;
  FDebugForm->Show();
  if (!fileName.empty()) FDebugForm->LoadMasFromFile(fileName);
}

void TObjDebugMacro::HideDebugForm() {
  if (!FDebugForm) return;
  if (FMacro && FMacro->ErrorNum() != 0) FDebugForm->Show();
  else if (FDebugForm->Visible()) FDebugForm->Close();
}

void TObjDebugMacro::CloseSourceDebug() {
  if (!FDebugForm || Running()) return;
  FDebugForm->SetMacro(nullptr);
  FDebugForm.reset();
}

// -- References -------------------------------------------------------------------------------

void TObjDebugMacro::ParseReference(const std::string& text, bool forWith) {
  FAllDocName.clear(), FDocName.clear(), FTableName.clear(), FVarName.clear();
  std::string rest = text;
  if (!rest.empty() && rest[0] == '[') {
    if (size_t close = rest.find(']'); close != std::string::npos) {
      FAllDocName = rest.substr(1, close - 1);
      rest = rest.substr(close + 1);
    }
  }
  if (!rest.empty() && rest[0] == '{') {
    if (size_t close = rest.find('}'); close != std::string::npos) {
      FDocName = rest.substr(1, close - 1);
      rest = rest.substr(close + 1);
    }
  }
  if (size_t dollar = rest.find('$'); dollar != std::string::npos) {
    FTableName = rest.substr(0, dollar);
    FVarName = rest.substr(dollar + 1);
  } else if (forWith) {
    FTableName = rest;
  } else {
    FVarName = rest;
  }
}

TData* TObjDebugMacro::ProjectByName() const {
  if (!FAllDocName.empty())
    if (TData* extra = FindAddAllDoc(FAllDocName)) return extra;
  return FAllDoc;
}

TDataPageBase* TObjDebugMacro::AliasPage(const std::string& name) const {
  for (const auto& [alias, page] : FAlias)
    if (platform::SameTextAscii(alias, name)) return page;
  return nullptr;
}

TDataPageBase* TObjDebugMacro::PageOfDoc(TDoc* doc, const std::string& name) {
  if (!doc) return nullptr;
  for (int i = 0; i < doc->PageCount(); ++i)
    if (TDataPageBase* page = doc->Page(i); page && platform::SameTextAscii(page->TableName, name)) return page;
  return nullptr;
}

void TObjDebugMacro::DoWith(TMacro&, const std::string& objName, bool& sucess) {
  ParseReference(objName, true);
  const THostProjectLinks& links = FLinks;
  TData* project = ProjectByName();
  TDoc* doc = nullptr;
  if (!FDocName.empty() && project) {
    if (links.DocByName) doc = links.DocByName(project, FDocName);
    if (!doc && platform::SameTextAscii(FDocName, "_@SysDoc_") && links.SysDoc) doc = links.SysDoc(project);
  }
  TDataPageBase* page = nullptr;
  if (!FTableName.empty()) {
    if (!FDocName.empty())
      page = PageOfDoc(doc, FTableName);
    else if (!(page = AliasPage(FTableName)))
      page = PageOfDoc(CurDoc(), FTableName);
  }
  bool ok = !FAllDocName.empty() ||
            !((!FTableName.empty() && !page) || (!FDocName.empty() && !doc));
  if (ok) {
    FAllDocStack.push_back(project), FDocStack.push_back(doc), FTableStack.push_back(page);
    FCurAllDoc = project, FCurDoc = doc, FCurTable = page;
  }
  sucess = ok;
}

void TObjDebugMacro::DoEndWith(TMacro&, bool& sucess) {
  if (!FAllDocStack.empty()) FAllDocStack.pop_back();
  if (!FDocStack.empty()) FDocStack.pop_back();
  if (!FTableStack.empty()) FTableStack.pop_back();
  FCurAllDoc = FAllDocStack.empty() ? nullptr : FAllDocStack.back();
  FCurDoc = FDocStack.empty() ? nullptr : FDocStack.back();
  FCurTable = FTableStack.empty() ? nullptr : FTableStack.back();
  sucess = true;
}

TData* TObjDebugMacro::CurAllDoc() const { return TopNonEmpty(FAllDocStack); }
TDoc* TObjDebugMacro::CurDoc() const { return TopNonEmpty(FDocStack); }
TDataPageBase* TObjDebugMacro::CurTable() const { return TopNonEmpty(FTableStack); }

TDataPageBase* TObjDebugMacro::PageByReference(const std::string& text) {
  ParseReference(text, false);
  if (FDocName.empty() && FTableName.empty()) return CurTable();
  if (FDocName.empty()) {
    if (TDataPageBase* page = AliasPage(FTableName)) return page;
    return PageOfDoc(CurDoc(), FTableName);
  }
  if (FTableName.empty()) return nullptr;
  const THostProjectLinks& links = FLinks;
  TData* project = FAllDocName.empty() ? CurAllDoc() : ProjectByName();
  TDoc* doc = project && links.DocByName ? links.DocByName(project, FDocName) : nullptr;
  return PageOfDoc(doc, FTableName);
}

void TObjDebugMacro::DoGetValue(TExpress&, const std::string& varName, Variant& value, bool& exist) {
  TDataPageBase* page = PageByReference(varName);
  exist = page && page->ExpGetValue(FVarName, value);
}

bool TObjDebugMacro::HostFunc(const std::string& name, TVarList& para, Variant& value) {
  using T = TObjDebugMacro;
  using E = TMacroFuncEntry<T>;
  static const E kFuncs[] = {
      {"WORKDIR", 0, 0, [](T& h, TVarList&, Variant& v) { v = Variant(h.FEnv->WorkDir); }},
      {"SYSDIR", 0, 0, [](T& h, TVarList&, Variant& v) { v = Variant(h.FEnv->SystemDir); }},
      {"DBFDIR", 0, 0, [](T& h, TVarList&, Variant& v) { v = Variant(h.FEnv->DbfDir); }},
      {"MBDIR", 0, 0, [](T& h, TVarList&, Variant& v) { v = Variant(h.FEnv->TemplateDir); }},
      {"TMPDIR", 0, 0, [](T& h, TVarList&, Variant& v) {
         const std::string& folder = h.FEnv->TmpDir;
         std::error_code ec;
         if (!folder.empty()) std::filesystem::create_directories(folder, ec);
         v = Variant(folder);
       }},
      {"JGBDIR", 0, 0, [](T& h, TVarList&, Variant& v) { v = Variant(h.FEnv->JgbDir); }},
      {"CURRENTTABLE", 0, 0, [](T& h, TVarList&, Variant& v) { v = Variant(h.FTable ? h.FTable->TableName : std::string()); }},
      {"CURRENTTABLENAME", 0, 0, [](T& h, TVarList&, Variant& v) {
         v = Variant(h.FTable ? h.FTable->Head.Name : std::string());
       }},
      {"CURRENTDOC", 0, 0, [](T& h, TVarList&, Variant& v) {
         const THostProjectLinks& links = h.FLinks;
         v = Variant(h.FAllDoc && links.FileName ? links.FileName(h.FAllDoc) : std::string());
       }},
      {"CURRENTGC", 0, 1, [](T& h, TVarList& p, Variant& v) {
         const THostProjectLinks& links = h.FLinks;
         std::string text;
         if (h.FDoc) {
           const bool flag = p.size() == 1 && p[0].AsBoolean();
           if (flag && h.FAllDoc && links.DocNameID)
             text = links.DocNameID(h.FAllDoc, h.FDoc, true);
           else if (links.DocName)
             text = links.DocName(h.FDoc);
         }
         v = Variant(text);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, name, para, value);
}

void TObjDebugMacro::DoGetFuncValue(TExpress& sender, const std::string& funName, TVarList& para,
                                    Variant& value, bool& exist) {
  exist = false;
  const THostProjectLinks& links = FLinks;
  if (TDataPageBase* page = PageByReference(funName)) exist = PageFunc(page, FMacro, FVarName, para, value);
  const std::string name = FVarName;
  if (!exist)
    if (TDoc* doc = CurDoc(); doc && links.DocFunc) {
      doc->SetCalculatingMacro(FMacro);
      exist = links.DocFunc(doc, name, para, value);
    }
  if (!exist)
    if (TData* project = CurAllDoc(); project && links.ProjectFunc) {
      project->SetCalculatingMacro(FMacro);
      exist = links.ProjectFunc(project, name, para, value);
    }
  if (!exist) exist = HostFunc(funName, para, value);
  if (!exist) exist = GetExtFunc(dynamic_cast<TMacro*>(&sender), name, para, value);
}

bool TObjDebugMacro::GetExtFunc(TMacro*, const std::string& funName, TVarList& para, Variant& value) {
  if (!OnGetFunc) return false;
  bool exist = false;
  OnGetFunc(FMacro, funName, para, value, exist);
  return exist;
}

// -- Aliases and extra projects ---------------------------------------------------------------

void TObjDebugMacro::AddAlias(const std::string& alias, TDataPageBase* page) {
  if (page) FAlias.emplace_back(alias, page);
}

void TObjDebugMacro::AddAllDoc(TData* project, const std::string& name) {
  if (name.empty() || !project) return;
  for (const auto& [n, p] : FAddAllDocList)
    if (platform::SameTextAscii(n, name) || p == project) return;
  FAddAllDocList.emplace_back(name, project);
}

void TObjDebugMacro::RemoveAllDoc(const std::string& name) {
  auto it = std::find_if(FAddAllDocList.begin(), FAddAllDocList.end(),
                         [&](const auto& e) { return platform::SameTextAscii(e.first, name); });
  if (it != FAddAllDocList.end()) FAddAllDocList.erase(it);
}

TData* TObjDebugMacro::GetAddAllDoc(int index) const {
  return index >= 0 && index < AddAlldocCount() ? FAddAllDocList[static_cast<size_t>(index)].second : nullptr;
}

TData* TObjDebugMacro::FindAddAllDoc(const std::string& name) const {
  for (const auto& [n, p] : FAddAllDocList)
    if (n == name) return p;
  return nullptr;
}

void TObjDebugMacro::RemoveDocRef(TDoc* doc) {
  std::replace(FDocStack.begin(), FDocStack.end(), doc, static_cast<TDoc*>(nullptr));
  if (FCurDoc == doc) FCurDoc = nullptr;
}

void TObjDebugMacro::RemoveTableRef(TDataPageBase* page) {
  std::replace(FTableStack.begin(), FTableStack.end(), page, static_cast<TDataPageBase*>(nullptr));
  if (FCurTable == page) FCurTable = nullptr;
}
