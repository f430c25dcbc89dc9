// Stand-ins for the bid tables the loader fills, for tests and the command-line tool: row
// classes with published properties by name, tables and frames with the sub-tables the loader
// addresses, pages that carry them, and a document set that makes documents from a simple
// template text (one "TABLENAME=TYPE" line per page).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "biddata/model/BidLoaderTargets.h"

namespace fake_bid {

// A row class: its name and published properties in order.
struct TRowClass {
  std::string Name;
  std::vector<std::pair<std::string, TBidPropKind>> Props;
  std::unordered_map<std::string, int32_t> Index;
  TRowClass(std::string name, std::vector<std::pair<std::string, TBidPropKind>> props);
};

// The row classes of the tables below.
const TRowClass& QdbRec();          // TQdbRec
const TRowClass& RcjRec();          // TRcjRec
const TRowClass& PbMxbRec();        // TPbMxbRec
const TRowClass& GenFybRec();       // TGenFybRec
const TRowClass& ZhdjJsflTblRec();  // TZhdjJsflTblRec
const TRowClass& ZhdjjsbTblRec();   // TZhdjjsbTblRec
const TRowClass& DeepGcxxRec();     // TDeepGcxxRec
const TRowClass& DeepXxData();      // TDeepXxData
const TRowClass& GcTzbRec();        // TGcTzbRec
const TRowClass& ZyQdHzbRec();      // TZyQdHzbRec
const TRowClass& PsClHzbRec();      // TPsClHzbRec

class TRow : public IBidLoadRow {
public:
  // A lean row (benchmarks) keeps no values: its setters do nothing and it reads empty.
  explicit TRow(const TRowClass& cls, bool lean = false)
      : Class(&cls), Values(lean ? 0 : cls.Props.size()) {}
  const void* RowClass() const override { return Class; }
  TBidProp FindProp(std::string_view name) const override;
  void SetStrProp(const TBidProp& p, std::string_view v) override {
    if (!Values.empty()) Values[p.Index] = std::string(v);
  }
  void SetIntProp(const TBidProp& p, int32_t v) override {
    if (!Values.empty()) Values[p.Index] = std::to_string(v);
  }
  void SetFloatProp(const TBidProp& p, double v) override;
  void SetBoolProp(const TBidProp& p, bool v) override {
    if (!Values.empty()) Values[p.Index] = v ? "TRUE" : "FALSE";
  }
  std::string GetPropText(const TBidProp& p) const override {
    return Values.empty() ? std::string() : Values[p.Index];
  }
  int32_t Level() const override { return Deep; }
  void SetLevel(int32_t level) override { Deep = level; }
  void AddLoadChild(std::unique_ptr<IBidLoadRow> child) override;

  // The value of a property by name; throws for an unknown name.
  const std::string& operator[](const std::string& name) const;

  const TRowClass* Class;
  std::vector<std::string> Values;
  int32_t Deep = 1;                    // NewRecord makes level-1 rows
  std::vector<std::unique_ptr<TRow>> Childs;
  bool AttrsCleared = false;
  int32_t LineNum = 0;
};

class TTable : public IBidLoadTable {
public:
  TTable(int32_t type, std::string name);
  int32_t BidTableType() const override { return Type; }
  std::string BidTableName() const override { return Name; }
  IBidLoadTable* SubTable(TBidSubTable which) override;
  std::unique_ptr<IBidLoadRow> NewLoadRow() override;
  IBidLoadRow* AppendLoadRow(std::unique_ptr<IBidLoadRow> row) override;
  void SetTableAttrib(std::string_view name, std::string_view value) override;
  void SetNotes(std::string_view text) override { Notes = std::string(text); }
  std::unique_ptr<IBidLoadRow> NewLoadXxData() override;
  void AddLoadXxData(IBidLoadRow& data) override;
  void FinishLoad() override;

  TRow& Row(size_t i) const { return *Rows.at(i); }
  TTable& Sub(TBidSubTable which) const { return *Subs.at(which); }

  int32_t Type;
  std::string Name;
  const TRowClass* Class = nullptr;  // none for frames
  std::vector<std::unique_ptr<TRow>> Rows;
  std::map<std::string, std::string> Attribs;  // upper-cased names
  std::string Notes;
  std::map<TBidSubTable, std::unique_ptr<TTable>> Subs;
  int FinishCount = 0;
  // Rows made from now on are lean (see TRow); set by TSjDoc::LeanRows.
  static inline std::atomic<bool> LeanRows{false};
};

// A page of a document carrying a fake table.
class TBidPage : public TDataPageBase, public IBidLoadTable {
  LUMTREX_CLASS(TBidPage, TDataPageBase)
public:
  explicit TBidPage(TDoc* doc, int32_t type = 0, const std::string& name = {});
  static TObject* CreateInstance(TObject* owner);
  // Copies the type and name (a copy starts without rows, as a template's pages do).
  void AssignFrom(const TDataPageBase* source) override;

  int32_t BidTableType() const override { return FTable->Type; }
  std::string BidTableName() const override { return FTable->Name; }
  IBidLoadTable* SubTable(TBidSubTable which) override { return FTable->SubTable(which); }
  std::unique_ptr<IBidLoadRow> NewLoadRow() override { return FTable->NewLoadRow(); }
  IBidLoadRow* AppendLoadRow(std::unique_ptr<IBidLoadRow> row) override { return FTable->AppendLoadRow(std::move(row)); }
  void SetTableAttrib(std::string_view n, std::string_view v) override { FTable->SetTableAttrib(n, v); }
  void SetNotes(std::string_view text) override { FTable->SetNotes(text); }
  std::unique_ptr<IBidLoadRow> NewLoadXxData() override { return FTable->NewLoadXxData(); }
  void AddLoadXxData(IBidLoadRow& data) override { FTable->AddLoadXxData(data); }
  void FinishLoad() override { FTable->FinishLoad(); }

  TTable& Table() const { return *FTable; }

private:
  std::unique_ptr<TTable> FTable;
};

// A document set whose templates are "NAME=TYPE" lines. CreateNewDoc hands the caller a new
// document it owns; `ThrowOnCreate` makes it raise instead.
class TSjDoc : public TAllDoc {
public:
  TDoc* CreateNewDoc(const std::string& fileName, bool useMB) override;
  bool ThrowOnCreate = false;
  bool OutOfMemoryOnCreate = false;  // raises std::bad_alloc
  std::atomic<int> Created{0};
};

// The fake table of a document's page by name; throws when absent.
TTable& TableOf(TDoc& doc, const std::string& name);

// One line per document and table: row counts, levels and values, for the tool and for
// failure messages.
std::string Dump(TAllDoc& set);

}  // namespace fake_bid
