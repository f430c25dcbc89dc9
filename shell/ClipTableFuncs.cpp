// The application macro functions on the system clipboard and the clipboard table.
#include "base/core/services/UiServices.h"
#include "shell/HostFuncTable_p.h"

namespace {

using TClipFuncEntry = THostFuncEntry;

TClipTable& Table(THostCall& c) { return c.Host.ClipTable(); }

bool ClipHaveText(THostCall&, TVarList&, Variant& r) {
  r = Variant(!ClipboardService()->GetText().empty());
  return true;
}

bool ClipGetText(THostCall&, TVarList&, Variant& r) {
  r = Variant(ClipboardService()->GetText());
  return true;
}

bool ClipFormTable(THostCall& c, TVarList&, Variant& r) {
  Table(c).FormTable(ClipboardService()->GetText());
  r = Variant(true);
  return true;
}

bool ClipRowCount(THostCall& c, TVarList&, Variant& r) {
  r = Variant(Table(c).MaxRow());
  return true;
}

bool ClipColCount(THostCall& c, TVarList&, Variant& r) {
  r = Variant(Table(c).MaxCol());
  return true;
}

bool ClipGetTableCell(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(Table(c).Cell(a[0].AsInteger(), a[1].AsInteger()));
  return true;
}

bool CheckStrType(THostCall&, TVarList& a, Variant& r) {
  r = Variant(int32_t{ClipCellType(a[0].AsString())});
  return true;
}

bool ClipAnsysTable(THostCall& c, TVarList&, Variant& r) {
  Table(c).AnsysTable();
  r = Variant(true);
  return true;
}

bool ClipFindKeyStr(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(Table(c).FindKeyStr(1, a[0].AsString()));
  return true;
}

bool ClipFindKeyStrEx(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(Table(c).FindKeyStr(a[0].AsInteger(), a[1].AsString()));
  return true;
}

bool ClipFindTypeCol(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(Table(c).FindTypeCol(1, a[0].AsInteger(), a[1].AsDouble()));
  return true;
}

bool ClipFindTypeColEx(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(Table(c).FindTypeCol(a[0].AsInteger(), a[1].AsInteger(), a[2].AsDouble()));
  return true;
}

bool ClipFindFirstTypeCol(THostCall& c, TVarList& a, Variant& r) {
  r = Variant(Table(c).FindFirstTypeCol(a[0].AsInteger(), a[1].AsInteger(), a[2].AsDouble()));
  return true;
}

const TClipFuncEntry kClipFuncs[] = {
    {"CLIPHAVETEXT", 0, 0, ClipHaveText},
    {"CLIPGETTEXT", 0, 0, ClipGetText},
    {"CLIPFORMTABLE", 0, 0, ClipFormTable},
    {"CLIPROWCOUNT", 0, 0, ClipRowCount},
    {"CLIPCOLCOUNT", 0, 0, ClipColCount},
    {"CLIPGETTABLECELL", 2, 2, ClipGetTableCell},
    {"CHECKSTRTYPE", 1, 1, CheckStrType},
    {"CLIPANSYSTABLE", 0, 0, ClipAnsysTable},
    {"CLIPFINDKEYSTR", 1, 1, ClipFindKeyStr},
    {"CLIPFINDKEYSTREX", 2, 2, ClipFindKeyStrEx},
    {"CLIPFINDTYPECOL", 2, 2, ClipFindTypeCol},
    {"CLIPFINDTYPECOLEX", 3, 3, ClipFindTypeColEx},
    {"CLIPFINDFIRSTTYPECOL", 3, 3, ClipFindFirstTypeCol},
};

}  // namespace

std::span<const THostFuncEntry> ClipTableFuncs() { return kClipFuncs; }
