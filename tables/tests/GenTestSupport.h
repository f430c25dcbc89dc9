// Shared set-up of the general row table tests: a project with two documents, the table in the
// second, and rows added by level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/Project.h"
#include "tables/TablesModule.h"
#include "tables/gen/GenStrtbl.h"

namespace gen_test {

// One row to add: level, first item text, amount formula, parameters.
struct TRowDef {
  TRowDef(int32_t l, std::string n = "", std::string j = "", std::string a = "", std::string b = "")
      : level(l), name(std::move(n)), jss(std::move(j)), cs1(std::move(a)), cs2(std::move(b)) {}
  int32_t level;
  std::string name;
  std::string jss;
  std::string cs1;
  std::string cs2;
};

// The table pages registered with the program's registry (undo steps re-create pages by type).
inline void RegisterGenPages() {
  if (!GlobalObjManager().GetByID(TGenStrtbl::kTableType)) RegisterTablePages(GlobalObjManager());
}

// A general row table in the second document of a project.
struct TGenProject {
  TAllDoc project;
  TDoc* first = nullptr;
  TDoc* doc = nullptr;
  TGenStrtbl* table = nullptr;

  TGenProject() {
    RegisterGenPages();  // the clipboard reads rows back by their registered class
    first = project.AddDoc(std::make_unique<TDoc>(&project));
    doc = project.AddDoc(std::make_unique<TDoc>(&project));
    doc->Head.Name = "单项工程";
    table = static_cast<TGenStrtbl*>(doc->AddTable(std::make_unique<TGenStrtbl>(doc)));
  }
};

// Appends a row made by the table (a copy of its style record).
inline TGenStrRec* AddRow(TGenStrtbl& table, const TRowDef& def) {
  std::unique_ptr<TStrRec> made = table.NewRecord();
  auto* rec = static_cast<TGenStrRec*>(made.get());
  rec->deep = def.level;
  rec->xmmc1 = def.name;
  rec->jss = def.jss;
  rec->cs1.Express = def.cs1;
  rec->cs2.Express = def.cs2;
  table.recs()->AddItem(std::move(made));
  table.RowsChanged();
  return rec;
}

inline void AddRows(TGenStrtbl& table, const std::vector<TRowDef>& rows) {
  for (const TRowDef& def : rows) AddRow(table, def);
}

// The first item texts of the rows no filter hides, joined by blanks.
inline std::string Kept(TGenStrtbl& t) {
  std::string s;
  for (int32_t i = 0; i < t.RecCount(); ++i) {
    if (t.GenRec(i)->HasRowFlag(kRowFiltered)) continue;
    if (!s.empty()) s += ' ';
    s += t.GenRec(i)->xmmc1;
  }
  return s;
}

// Runs the page's calculation afresh.
inline void Recalc(TGenStrtbl& table) {
  table.SetCalculated(false);
  table.ReCalc();
}

// A table whose owner knows the pair: role 0 the other table, 1 the audited, 2 the submitted.
class TPairTable : public TGenStrtbl {
public:
  using TGenStrtbl::TGenStrtbl;
  TGenStrtbl* Audited = nullptr;
  TGenStrtbl* Submitted = nullptr;
  int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& m) override {
    if (m.msg == GSM_ROLETABLE) {
      // Asked by the partner: role 0 is this table seen from there.
      m.obj = m.p1 == kRoleOther ? static_cast<TObject*>(this) : m.p1 == kRoleAudited ? Audited : Submitted;
      return 0;
    }
    return TGenStrtbl::DispatchMsg(sender, m);
  }
};

struct TPair {
  TPair() {
    audited.Audited = submitted.Audited = &audited;
    audited.Submitted = submitted.Submitted = &submitted;
    audited.SetSynTable(&submitted);
    submitted.SetSynTable(&audited);
  }
  TPairTable audited{nullptr};
  TPairTable submitted{nullptr};
};

}  // namespace gen_test
