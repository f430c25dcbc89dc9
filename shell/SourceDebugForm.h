// TSourceDebugForm, the application's macro host: the object host TObjDebugMacro with an
// interpreter of its own and the functions the macros of the program use beyond the
// interpreter's libraries and the pages' own functions: questions to the user, the bound
// project, document and page, deleting, loading, saving and appending documents and project
// parts, extra projects kept for one run, printing a page, main-window calls, and the clipboard
// table that reads a pasted spreadsheet range and classifies its columns.
//
// Every host of the program is made through the host class of its environment
// (TObjDebugMacro::CreateHost), which RegisterAppMacroHost binds to this class; the product's
// start-up replaces it by TSourceDebugFormZivFiler (ShellModule.h).
//
// Macros of opened projects and templates run with these functions, file writes included: only
// trusted project and template files should be opened.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "doc/storage/StorageFile.h"
#include "host/ObjDebugMacro.h"
#include "shell/ClipTable.h"

class TAllDoc;
class TSjDoc;

class TSourceDebugForm : public TObjDebugMacro {
public:
  // Works from `env` (null: the built-in one; see TMacroHostEnv). Makes its own interpreter (the
  // fullest one, library folder = the environment's system folder, with its XML cache) the
  // host's interpreter, registers the alias SYSGLOBE for the global environment page (when it
  // exists), and starts with functions enabled and an empty clipboard table.
  explicit TSourceDebugForm(std::shared_ptr<const TMacroHostEnv> env);
  // Frees the extra projects it loaded, the clipboard table and its interpreter.
  ~TSourceDebugForm() override;

  // While false, RunMacro runs nothing and answers true, and CallFunc sets the result to 0 and
  // answers true.
  bool CanRunfunction() const noexcept { return FCanRunfunction; }
  void SetCanRunfunction(bool value) noexcept { FCanRunfunction = value; }

  bool RunMacro(const std::string& funcName) override;
  bool CallFunc(const std::string& funcName, std::span<const Variant> args, Variant& result) override;
  // The host's function table by name (as the interpreter passes it, upper-cased) and argument
  // count; any other name or count goes to the base host.
  bool GetExtFunc(TMacro* sender, const std::string& funName, TVarList& para, Variant& value) override;
  // Frees every extra project and empties the extra-project list, then the base's end of a run.
  void DoRunEnd(TMacro& sender) override;

  // The clipboard table of CLIPFORMTABLE and the functions that read it.
  TClipTable& ClipTable() noexcept { return FClipTable; }

  // -- Extra projects --------------------------------------------------------------------------
  // LOADADDGC: loads the project file (with the documents its container keeps) and registers it
  // as an extra project under the file text as given; false (nothing kept) when it does not load.
  bool LoadAddProject(const std::string& fileName);
  // FREEADDGC: removes the extra project of that name and frees it when this host loaded it;
  // false when there is none.
  bool FreeAddProject(const std::string& name);
  // Empties the extra-project list, freeing the projects this host loaded.
  void FreeAddProjects();

  // -- Saving project parts --------------------------------------------------------------------
  // Writes the project to the file with `status` as its status set: into a document storage
  // when the project keeps its documents in one (project element, documents unless they are in
  // the project stream, the summary), else as a plain project stream. The file is replaced only
  // when the new one is complete. Raises what the writing raises.
  static void SaveProjectToFile(TAllDoc& project, const std::string& fileName, int32_t status);
  // The storage's summary (DefaultSummary when it cannot be read) with Modifier empty and
  // ModifyDate now, written back.
  static void UpdateSummaryOnSave(IStorageFile& storage);
  // User name and author from the registry values User\Name and User\Auther, the author also as
  // modifier, creation and modification now.
  static TSummerInfo DefaultSummary();

  // Clears the document and its pages from the WITH stacks, and from the bound fields when it is
  // the bound document, before it goes away.
  void ForgetDoc(TDoc* doc);
  // The same for a project and all its documents.
  void ForgetProject(TData* project);

  // The interpreter the host made for itself (freed with the host).
  TMacro* OwnMacro() const noexcept { return FDefaultMacro.get(); }

private:
  friend struct TAppHostAccess;

  bool FCanRunfunction = true;
  TClipTable FClipTable;
  std::vector<std::unique_ptr<TSjDoc>> FLoadedAddDocs;  // the extra projects LoadAddProject made
};
