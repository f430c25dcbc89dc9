// Shared set-up of the general row table tests: a project with two documents, the table in the
// second, and rows added by level.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "doc/Doc.h"
#include "doc/Project.h"
#include "tables/gen/GenStrtbl.h"

namespace gen_test {

// One row to add: level, first item text, amount formula, parameters.
struct TRowSpec {
  TRowSpec(int32_t l, std::string n = "", std::string j = "", std::string a = "", std::string b = "")
      : level(l), name(std::move(n)), jss(std::move(j)), cs1(std::move(a)), cs2(std::move(b)) {}
  int32_t level;
  std::string name;
  std::string jss;
  std::string cs1;
  std::string cs2;
};

// A general row table in the second document of a project.
struct TGenProject {
  TAllDoc project;
  TDoc* first = nullptr;
  TDoc* doc = nullptr;
  TGenStrtbl* table = nullptr;

  TGenProject() {
    first = project.AddDoc(std::make_unique<TDoc>(&project));
    doc = project.AddDoc(std::make_unique<TDoc>(&project));
    doc->Head.Name = "单项工程";
    table = static_cast<TGenStrtbl*>(doc->AddTable(std::make_unique<TGenStrtbl>(doc)));
  }
};

// Appends a row made by the table (a copy of its style record).
inline TGenStrRec* AddRow(TGenStrtbl& table, const TRowSpec& spec) {
  std::unique_ptr<TStrRec> made = table.NewRecord();
  auto* rec = static_cast<TGenStrRec*>(made.get());
  rec->deep = spec.level;
  rec->xmmc1 = spec.name;
  rec->jss = spec.jss;
  rec->cs1.Express = spec.cs1;
  rec->cs2.Express = spec.cs2;
  table.recs()->AddItem(std::move(made));
  table.RowsChanged();
  return rec;
}

inline void AddRows(TGenStrtbl& table, const std::vector<TRowSpec>& rows) {
  for (const TRowSpec& spec : rows) AddRow(table, spec);
}

// Runs the page's calculation afresh.
inline void Recalc(TGenStrtbl& table) {
  table.SetCalculated(false);
  table.ReCalc();
}

}  // namespace gen_test
