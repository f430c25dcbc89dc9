// The data-table functions of the base library (DBXML...): tables kept in data-packet files,
// opened into the interpreter's table list and addressed by handle (position from 1). A result
// "true/false" is false when the handle names no open table.
#include <memory>

#include "base/core/text/TextHelpers.h"
#include "macro/funcs/BaseFuncLib.h"
#include "macro/funcs/ClientDataSet.h"

using namespace macro_lib;

namespace {

// A table a run opened; freeing it closes it.
struct TXmlTable : TMacroRunObject {
  TClientDataSet Data;
};

TClientDataSet* Table(TMacro& m, const TVarList& a) {
  TXmlTable* table = RunObjectAt<TXmlTable>(TMacroLibAccess::XmlTables(m), a[0]);
  return table ? &table->Data : nullptr;
}

// DBXMLOPEN(file [, read-only]): the new table's handle, or -1 when the file does not load.
void Open(TMacro& m, TVarList& a, Variant& r) {
  auto table = std::make_unique<TXmlTable>();
  try {
    table->Data.LoadFromFile(LocalPath(ArgText(a, 0)));
  } catch (const std::exception&) {
    r = Variant(-1);
    return;
  }
  table->Data.SetReadOnly(a.size() > 1 && ArgBool(a, 1));
  r = Variant(AddRunObject(TMacroLibAccess::XmlTables(m), std::move(table)));
}

// DBXMLSAVE(h, file): the XML form for a name ending in ".xml" (any case), else the binary form.
void Save(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  if (t) {
    std::string file = ArgText(a, 1);
    bool xml = file.size() >= 4 && UpperCaseAscii(file.substr(file.size() - 4)) == ".XML";
    t->SaveToFile(LocalPath(file), xml ? TDataPacketFormat::dfXML : TDataPacketFormat::dfBinary);
  }
  r = Variant(t != nullptr);
}

// DBXMLEMPTY(h): closes the table, deletes its records, opens it again.
void Empty(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  if (t) {
    t->Close();
    t->EmptyDataSet();
    t->Open();
  }
  r = Variant(t != nullptr);
}

void Close(TMacro& m, TVarList& a, Variant& r) {
  r = Variant(CloseRunObject<TXmlTable>(TMacroLibAccess::XmlTables(m), a[0]));
}

// DBXMLREAD(h, field): the field's value; null gives the empty text, 16- and 32-bit integers and
// reals give their text, other kinds stay as they are. No table or field: the empty text.
void Read(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  int32_t field = t ? t->FindField(ArgText(a, 1)) : -1;
  if (field < 0) {
    r = Variant("");
    return;
  }
  Variant value = t->FieldValue(field);
  switch (value.VarType()) {
    case varNull:
    case varEmpty: r = Variant(""); break;
    case varSmallint:
    case varInteger:
    case varDouble: r = Variant(value.AsString()); break;
    default: r = std::move(value);
  }
}

// DBXMLWRITE(h, field, value) edits, sets and posts; DBXMLWRITENP only sets, in the state the
// table is in.
void WriteField(TMacro& m, TVarList& a, Variant& r, bool editAndPost) {
  TClientDataSet* t = Table(m, a);
  int32_t field = t ? t->FindField(ArgText(a, 1)) : -1;
  if (field >= 0) {
    if (editAndPost) t->Edit();
    t->SetFieldValue(field, a[2]);
    if (editAndPost) t->Post();
  }
  r = Variant(field >= 0);
}
void Write(TMacro& m, TVarList& a, Variant& r) { WriteField(m, a, r, true); }
void WriteNP(TMacro& m, TVarList& a, Variant& r) { WriteField(m, a, r, false); }

// The functions that only act on the table: the action, then true (false without table).
template <void (*Action)(TClientDataSet&)>
void Act(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  if (t) Action(*t);
  r = Variant(t != nullptr);
}
void DoAppendBlank(TClientDataSet& t) {
  t.Append();
  t.Post();
}
void DoAppend(TClientDataSet& t) { t.Append(); }
void DoEdit(TClientDataSet& t) { t.Edit(); }
void DoPost(TClientDataSet& t) { t.Post(); }
void DoFirst(TClientDataSet& t) { t.First(); }
void DoLast(TClientDataSet& t) { t.Last(); }
void DoNext(TClientDataSet& t) { t.Next(); }
void DoPrior(TClientDataSet& t) { t.Prior(); }
void DoDelete(TClientDataSet& t) { t.Delete(); }

// DBXMLLOCATE(h, fields, value): with several fields (names separated by ";") the value is cut
// at ";" into one value per field.
void Locate(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  if (!t) {
    r = Variant(false);
    return;
  }
  std::string fields = ArgText(a, 1);
  std::vector<Variant> values;
  if (fields.find(';') == std::string::npos) {
    values.push_back(a[2]);
  } else {
    std::vector<std::string> parts;
    SplitStrToList(parts, ArgText(a, 2), ';');
    values.assign(parts.begin(), parts.end());
  }
  r = Variant(t->Locate(fields, values));
}

// DBXMLINDEXFIELD(h, fields): sets the index field names, returns the previous ones.
void IndexField(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  if (!t) {
    r = Variant("");
    return;
  }
  std::string previous = t->IndexFieldNames();
  t->SetIndexFieldNames(ArgText(a, 1));
  r = Variant(std::move(previous));
}

void FindKey(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  r = Variant(t != nullptr && t->FindKey({a[1]}));
}

void Eof(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  r = Variant(!t || t->Eof());
}

void Bof(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  r = Variant(!t || t->Bof());
}

void RecCount(TMacro& m, TVarList& a, Variant& r) {
  TClientDataSet* t = Table(m, a);
  r = Variant(t ? t->RecordCount() : 0);
}

using TDbXmlFuncEntry = TMacroFuncEntry<TMacro>;
const TDbXmlFuncEntry kDbXmlFuncs[] = {
    {"DBXMLOPEN", 1, 2, Open},
    {"DBXMLSAVE", 2, 2, Save},
    {"DBXMLEMPTY", 1, 1, Empty},
    {"DBXMLCLOSE", 1, 1, Close},
    {"DBXMLREAD", 2, 2, Read},
    {"DBXMLWRITE", 3, 3, Write},
    {"DBXMLWRITENP", 3, 3, WriteNP},
    {"DBXMLAPPENDBLANK", 1, 1, Act<DoAppendBlank>},
    {"DBXMLAPPEND", 1, 1, Act<DoAppend>},
    {"DBXMLEDIT", 1, 1, Act<DoEdit>},
    {"DBXMLPOST", 1, 1, Act<DoPost>},
    {"DBXMLLOCATE", 3, 3, Locate},
    {"DBXMLINDEXFIELD", 2, 2, IndexField},
    {"DBXMLFINDKEY", 2, 2, FindKey},
    {"DBXMLFIRST", 1, 1, Act<DoFirst>},
    {"DBXMLLAST", 1, 1, Act<DoLast>},
    {"DBXMLNEXT", 1, 1, Act<DoNext>},
    {"DBXMLDELETE", 1, 1, Act<DoDelete>},
    {"DBXMLPRIOR", 1, 1, Act<DoPrior>},
    {"DBXMLEOF", 1, 1, Eof},
    {"DBXMLBOF", 1, 1, Bof},
    {"DBXMLRECCOUNT", 1, 1, RecCount},
};

}  // namespace

std::span<const TMacroFuncEntry<TMacro>> DbXmlFuncs() { return kDbXmlFuncs; }
