// The application macro functions on project parts: appending a project's documents, saving a
// document with its sub-documents or the whole project, and the extra projects a macro opens for
// the length of its run.
#include "doc/model/SjDoc.h"
#include "shell/HostFuncTable_p.h"
#include "shell/ViewMessages.h"

namespace {

using TProjectFuncEntry = THostFuncEntry;

int32_t StatusArg(TVarList& a) { return a.size() > 2 ? a[2].AsInteger() : 0; }

// A file that does not load appends nothing, tells the views nothing and answers false.
bool AppendGc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(false);
  TAllDoc* project = CurrentProject(c.Host);
  if (!project) return true;
  TSjDoc loaded;
  if (const TTableSettings* settings = project->TableSettings()) loaded.SetTableSettings(*settings);
  try {
    if (!LoadSjDocFile(loaded, MacroFilePath(a[0].AsString()), "", true, "")) return true;
  } catch (const std::exception&) {
    return true;
  }
  for (int32_t i = 0; i < loaded.Count(); ++i) {
    auto copy = std::make_unique<TDoc>(project);
    copy->AssignFrom(*loaded.DocByIndex(i));
    copy->SetUniqIDStr("");
    project->AddDoc(std::move(copy));
  }
  project->SendMessageToForm(WM_GCAPPENDED, 0, 0);
  r = Variant(true);
  return true;
}

bool SaveChildGc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(false);
  TAllDoc* project = CurrentProject(c.Host);
  if (!project) return true;
  const std::string name = a[0].AsString();
  TSjDoc part;
  if (const TTableSettings* settings = project->TableSettings()) part.SetTableSettings(*settings);
  TDoc* named = project->DocByName(name);
  if (name == "$ROOT$" && !named) {
    part.AssignFrom(*project);
  } else if (named) {
    for (TDoc* doc : DocSubTree(*project, named)) {
      std::unique_ptr<TObject> made = doc->ClassType().Create(&part);
      if (!ObjectAs<TDoc>(made.get())) continue;
      std::unique_ptr<TDoc> copy(static_cast<TDoc*>(made.release()));
      copy->AssignFrom(*doc);
      copy->Level -= named->Level;
      part.AddDoc(std::move(copy));
    }
  }
  TSourceDebugForm::SaveProjectToFile(part, MacroFilePath(a[1].AsString()), StatusArg(a));
  r = Variant(true);
  return true;
}

bool LoadAddGc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(c.Host.LoadAddProject(a[0].AsString()));
  return true;
}

bool FreeAddGc(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(c.Host.FreeAddProject(a[0].AsString()));
  return true;
}

bool SaveAddGc(THostCall& c, TVarList& a, Variant& r) {
  auto* project = ObjectAs<TAllDoc>(c.Host.FindAddAllDoc(a[0].AsString()));
  if (project) TSourceDebugForm::SaveProjectToFile(*project, MacroFilePath(a[1].AsString()), StatusArg(a));
  r = Variant(project != nullptr);
  return true;
}

const TProjectFuncEntry kProjectFuncs[] = {
    {"APPENDGC", 1, 1, AppendGc},
    {"SAVECHILDGC", 2, 3, SaveChildGc},
    {"LOADADDGC", 1, 1, LoadAddGc},
    {"FREEADDGC", 1, 1, FreeAddGc},
    {"SAVEADDGC", 2, 3, SaveAddGc},
};

}  // namespace

std::span<const THostFuncEntry> AppProjectFuncs() { return kProjectFuncs; }
