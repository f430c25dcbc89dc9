// Saved serial-number schemes for tests: the user's folders and the system folder moved into
// temporary folders, and a system copy of "AutoXHPlan.xml" with the named schemes.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "base/core/settings/SysDir.h"
#include "tables/gen/XhScheme.h"
#include "testsupport/TestFolders.h"

class TSavedSchemeFolders {
public:
  // Writes the schemes (default levels, the given names) as `fileName` in the system folder.
  TSavedSchemeFolders(std::initializer_list<const char*> names, const std::string& fileName)
      : FOldSystem(SysDir().System()) {
    SysDir().SetSystem(FSystem.Path() + "/");
    for (const char* name : names) {
      auto scheme = std::make_unique<TAutoxhEdit>();
      scheme->SchemeName = name;
      List.AddItem(std::move(scheme));
    }
    Write(fileName);
  }
  ~TSavedSchemeFolders() { SysDir().SetSystem(FOldSystem); }
  TSavedSchemeFolders(const TSavedSchemeFolders&) = delete;
  TSavedSchemeFolders& operator=(const TSavedSchemeFolders&) = delete;

  // Writes List again as `fileName` in the system folder.
  void Write(const std::string& fileName) { List.SaveToXMLFile(FSystem / fileName); }
  std::string SystemFile(const std::string& fileName) const { return FSystem / fileName; }

  TsmManLst List;

private:
  testing_support::TempUserFolders FUser;
  testing_support::TempFolder FSystem;
  std::string FOldSystem;
};
