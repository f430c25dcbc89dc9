#include "shell/SourceDebugForm.h"

#include <algorithm>

#include "base/core/services/UiServices.h"
#include "base/core/settings/SysIni.h"
#include "base/core/streams/FileStream.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/app/GlobleEnv.h"
#include "doc/model/SjDoc.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/text/DateTime.h"
#include "shell/HostFuncTable_p.h"

TSourceDebugForm::TSourceDebugForm(std::shared_ptr<const TMacroHostEnv> env) : TObjDebugMacro(std::move(env)) {
  auto own = std::make_unique<TSupperMacro>(Env().XmlManager);
  own->SetLibdir(Env().SystemDir);
  FDefaultMacro = std::move(own);
  SetMacro(FDefaultMacro.get());
  AddAlias("SYSGLOBE", GlobalEnvPage());
}

TSourceDebugForm::~TSourceDebugForm() { FreeAddProjects(); }

bool TSourceDebugForm::RunMacro(const std::string& funcName) {
  if (!FCanRunfunction) return true;
  return TObjDebugMacro::RunMacro(funcName);
}

bool TSourceDebugForm::CallFunc(const std::string& funcName, std::span<const Variant> args, Variant& result) {
  if (!FCanRunfunction) {
    result = Variant(int32_t{0});
    return true;
  }
  return TObjDebugMacro::CallFunc(funcName, args, result);
}

bool TSourceDebugForm::GetExtFunc(TMacro* sender, const std::string& funName, TVarList& para, Variant& value) {
  static const THostFuncTable kTable{AppDocFuncs(), AppProjectFuncs(), AppWindowFuncs(), ClipTableFuncs()};
  THostCall call{*this, sender ? sender : FMacro};
  return kTable.Call(call, funName, para, value) || TObjDebugMacro::GetExtFunc(sender, funName, para, value);
}

void TSourceDebugForm::DoRunEnd(TMacro& sender) {
  FreeAddProjects();
  TObjDebugMacro::DoRunEnd(sender);
}

// -- Extra projects -----------------------------------------------------------------------------

void TSourceDebugForm::ForgetProject(TData* project) {
  std::replace(FAllDocStack.begin(), FAllDocStack.end(), project, static_cast<TData*>(nullptr));
  if (FCurAllDoc == project) FCurAllDoc = nullptr;
  if (auto* all = ObjectAs<TAllDoc>(project))
    for (int32_t i = 0; i < all->Count(); ++i) ForgetDoc(all->DocByIndex(i));
}

void TSourceDebugForm::ForgetDoc(TDoc* doc) {
  if (!doc) return;
  RemoveDocRef(doc);
  for (int i = 0; i < doc->PageCount(); ++i) RemoveTableRef(doc->Page(i));
  if (FDoc == doc) {
    FDoc = nullptr;
    FTable = nullptr;
  }
}

bool TSourceDebugForm::LoadAddProject(const std::string& fileName) {
  auto project = std::make_unique<TSjDoc>();
  try {
    if (!LoadSjDocFile(*project, MacroFilePath(fileName), "", true, "")) return false;
  } catch (const std::exception&) {
    return false;
  }
  AddAllDoc(project.get(), fileName);
  // A name registered already keeps its project; the new one is dropped.
  if (FindAddAllDoc(fileName) == project.get()) FLoadedAddDocs.push_back(std::move(project));
  return true;
}

bool TSourceDebugForm::FreeAddProject(const std::string& name) {
  TData* project = FindAddAllDoc(name);
  if (!project) return false;
  RemoveAllDoc(name);
  ForgetProject(project);
  std::erase_if(FLoadedAddDocs, [&](const std::unique_ptr<TSjDoc>& p) { return p.get() == project; });
  return true;
}

void TSourceDebugForm::FreeAddProjects() {
  for (int i = 0; i < AddAlldocCount(); ++i) ForgetProject(GetAddAllDoc(i));
  ClearAllDocs();
  FLoadedAddDocs.clear();
}

// -- Saving project parts -----------------------------------------------------------------------

void TSourceDebugForm::SaveProjectToFile(TAllDoc& project, const std::string& fileName, int32_t status) {
  project.SetStatusSetValue(static_cast<uint32_t>(status));
  TBusyCursor busy;
  if (project.UseStorage()) {
    ComPtr<IDocumentStorage> storage;
    OpenDocumentStorage(fileName, kOpenReadWrite, 0, storage);
    project.SaveToStgFile(*storage);
    if (!project.IncludeTables()) project.SaveDocsToStorage(*storage, true);
    UpdateSummaryOnSave(*storage);
    std::string message;
    if (storage->SaveFile(message, {}) != 0) throw Exception(message);
    storage->Close();
    return;
  }
  TMemoryStream memory;
  project.SaveToStream(memory);
  SaveFileAside(fileName, memory.View());
}

void TSourceDebugForm::UpdateSummaryOnSave(IStorageFile& storage) {
  TSummerInfo info;
  try {
    storage.GetSummaryInfo(info);
  } catch (const std::exception&) {
    info = DefaultSummary();
  }
  info.Modifier.clear();
  info.ModifyDate = platform::Now();
  storage.SetSummaryInfo(info);
}

TSummerInfo TSourceDebugForm::DefaultSummary() {
  TSummerInfo info;
  info.UserName = RegSysIni().ReadString("User", "Name", "");
  info.Auther = RegSysIni().ReadString("User", "Auther", "");
  info.Modifier = info.Auther;
  info.CreateDate = info.ModifyDate = platform::Now();
  return info;
}
