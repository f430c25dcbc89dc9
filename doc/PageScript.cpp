// The page's side of scripting: its expression engines, its resolvers, its macro calls and its
// script functions.
#include "doc/PageScript.h"

#include <mutex>

#include "base/core/settings/SysDir.h"
#include "base/core/text/TextHelpers.h"
#include "doc/DataPage.h"
#include "doc/Doc.h"
#include "doc/ObjManager.h"
#include "doc/PathText_p.h"
#include "doc/Project.h"
#include "macro/AdvMacro.h"
#include "platform/AtomicFile.h"
#include "platform/FileLookup.h"
#include "platform/NumberText.h"
#include "platform/ScopeExit.h"

namespace {

std::unique_ptr<TAdvMacro> gFuncLib;
bool gFuncLibLoaded = false;

std::string JoinMacroLines(const std::vector<std::string>& lines) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

}  // namespace

// -- The shared library --------------------------------------------------------------------------

void LoadFuncLib(const std::string& folder) {
  gFuncLib = std::make_unique<TAdvMacro>();
  gFuncLib->SetLibdir(folder);
  gFuncLibLoaded = gFuncLib->LoadMacro("FuncLib");
}

void FreeFuncLib() {
  gFuncLib.reset();
  gFuncLibLoaded = false;
}

bool FuncLibLoaded() { return gFuncLibLoaded; }
TAdvMacro* FuncLibMacro() { return gFuncLib.get(); }

// -- TTblExpCalc ---------------------------------------------------------------------------------

TTblExpCalc::TTblExpCalc() {
  SetOnGetFunc([this](TExpress& sender, const std::string& name, TVarList& params, Variant& value,
                      bool& exists) { GetFunc(sender, name, params, value, exists); });
  SetOnGetValue([this](TExpress& sender, const std::string& name, Variant& value, bool& exists) {
    GetValue(sender, name, value, exists);
  });
}

void TTblExpCalc::GetFunc(TExpress&, const std::string& name, TVarList& params, Variant& value,
                          bool& exists) {
  exists = false;
  if (table) exists = table->ResolveFunc(name, params, value);
  if (!exists && gFuncLibLoaded && gFuncLib && gFuncLib->GetFuncEnter(name) > 0) {
    const std::vector<Variant> args(params.begin(), params.end());
    exists = gFuncLib->CallFunc(name, args, value);
  }
}

void TTblExpCalc::GetValue(TExpress&, const std::string& name, Variant& value, bool& exists) {
  exists = table && table->ResolveValue(name, value);
}

// -- Evaluation on a page --------------------------------------------------------------------------

TTblExpCalc& TDataPageBase::Calc() {
  if (!FCalc) FCalc = std::make_unique<TTblExpCalc>(this);
  return *FCalc;
}

Variant TDataPageBase::GetValue(std::string_view text) {
  Variant value;
  if (!Calc().Cal(JoinLinesStripBrackets(text), value)) return Variant(int32_t{0});
  return value;
}

Variant TDataPageBase::GetExpValue(std::string_view text) {
  Variant value;
  if (GetExpValueEx(text, value) != 0) return Variant(int32_t{0});
  return value;
}

int32_t TDataPageBase::GetExpValueEx(std::string_view text, Variant& value) {
  TTblExpCalc engine(this);
  engine.Cal(JoinLinesStripBrackets(text), value);
  return engine.ErrorNum();
}

bool TDataPageBase::ResolveFunc(const std::string& name, TVarList& params, Variant& value) {
  bool found = false;
  // A qualified name ("T$X", "{D}X") is meant for another page or document.
  if (name.find_first_of("${") == std::string::npos) found = ExpGetFunc(TranslateName(name), params, value);
  if (!found && FParentDoc) {
    if (name.find('{') == std::string::npos) found = FParentDoc->ExpGetFunc(name, params, value);
    if (!found && FParentDoc->Parent()) found = FParentDoc->Parent()->ExpGetFunc(name, params, value);
  }
  return found;
}

bool TDataPageBase::ResolveValue(const std::string& name, Variant& value) {
  bool found = ExpGetValue(TranslateName(name), value);
  if (!found && FParentDoc) {
    found = FParentDoc->ExpGetValue(name, value);
    if (!found && FParentDoc->Parent()) found = FParentDoc->Parent()->ExpGetValue(name, value);
  }
  return found;
}

// -- Macro calls ---------------------------------------------------------------------------------

bool TDataPageBase::LoadMacro(const std::string& fileName) {
  if (FMacro->Runing()) return false;
  try {
    auto bytes = platform::ReadWholeFile(platform::ResolvePathNoCase(fileName).string());
    if (!bytes) return false;
    std::vector<std::string> lines = SplitLines(DecodeTextFile(*bytes));
    auto scratch = NewPageMacro();
    scratch->SetMacros(lines);
    if (scratch->ErrorNum() != 0) return false;
    FMacroList = std::move(lines);
    CompileMacroList();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TDataPageBase::CallMacro(std::string_view name, std::span<const Variant> args, Variant& value) {
  return FMacroLoaded && FMacro->CallFunc(name, args, value);
}

bool TDataPageBase::RunMacro(std::string_view name) {
  Variant value;
  return FMacroLoaded && FMacro->CallFunc(name, {}, value);
}

std::unique_ptr<TMacro> TDataPageBase::CreateMacroCopy() {
  auto copy = NewPageMacro();
  copy->SetOnGetFunc([this](TExpress&, const std::string& name, TVarList& params, Variant& value,
                            bool& exist) { exist = ResolveFunc(name, params, value); });
  copy->SetOnGetValue([this](TExpress&, const std::string& name, Variant& value, bool& exist) {
    exist = ResolveValue(name, value);
  });
  copy->AssignFrom(*FMacro);
  return copy;
}

bool TDataPageBase::CallMacroEx(std::string_view name, std::span<const Variant> args, Variant& value) {
  if (!FMacroLoaded || FMacro->GetFuncEnter(name) == 0) return false;
  auto copy = CreateMacroCopy();
  return copy->CallFunc(name, args, value);
}

// -- Script functions ------------------------------------------------------------------------------

namespace {

double AttribAsReal(const std::string& text) { return platform::TryStrToFloat(text).value_or(0.0); }

}  // namespace

bool TDataPageBase::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  const size_t n = p.size();
  // Loading content keeps the page's name, status and group, then starts it afresh.
  auto reload = [&](auto&& load) {
    const std::string keptName = TableName;
    const uint32_t keptStatus = FStatus;
    try {
      load();
      TableName = keptName;
      FStatus = keptStatus;
      Initial();
      SetCalculated(false);
      ReCalc();
      value = Variant(true);
    } catch (const std::exception&) {
      TableName = keptName;
      FStatus = keptStatus;
      value = Variant(false);
    }
    return true;
  };
  if (n == 1 && name == "GETVALUE") return value = GetExpValue(p[0].AsString()), true;
  if (n == 1 && name == "GETATTRIBS") return value = Variant(GetAttrib(p[0].AsString())), true;
  if (n == 1 && name == "GETATTRIBVALS") return value = Variant(AttribAsReal(GetAttrib(p[0].AsString()))), true;
  if (n == 2 && name == "SETATTRIBS") {
    SetAttrib(p[0].AsString(), p[1].AsString());
    return value = Variant(true), true;
  }
  if (n == 1 && name == "LOADFROMFILE") return reload([&] { LoadPageFile(p[0].AsString()); });
  if (n == 0 && name == "CLEAR") return ClearAll(), value = Variant(int32_t{0}), true;
  if (n == 0 && name == "RECALC") return ReCalc(), value = Variant(int32_t{0}), true;
  if (n == 0 && name == "FORCECALC") {
    SetCalculated(false);
    ReCalc();
    return value = Variant(int32_t{0}), true;
  }
  if (n == 1 && name == "SETCALCULATED") {
    value = Variant(FCalculated);
    SetCalculated(p[0].AsBoolean());
    return true;
  }
  if (n == 2 && name == "SETSTATUS") {
    SetStatusSetBit(p[0].AsInteger(), p[1].AsBoolean());
    return value = Variant(true), true;
  }
  if (n == 1 && name == "GETSTATUS") return value = Variant(GetStatusSetBit(p[0].AsInteger())), true;
  if (n == 0 && name == "CLEARRESPONSEMSG") return FResponse.clear(), value = Variant(true), true;
  if (n == 1 && name == "ADDRESPONSEMSG") return FResponse.push_back(p[0].AsInteger()), value = Variant(true), true;
  if ((n == 1 || n == 2) && name == "SETMSGTYPE") {
    FChangeMsg = p[0].AsInteger();
    if (n == 2) FChangeLevel = p[1].AsInteger();
    return value = Variant(true), true;
  }
  if (n == 1 && name == "SETCALCLEVEL") {
    value = Variant(GetCalcLevel());
    SetCalcLevel(p[0].AsInteger());
    return true;
  }
  if (n == 0 && name == "GETCALCLEVEL") return value = Variant(GetCalcLevel()), true;
  if (n == 1 && name == "SAVETOFILE") return SaveToAloneFile(p[0].AsString()), value = Variant(int32_t{0}), true;
  if (n <= 1 && name == "ADDUNDO") return AddUndo(n ? p[0].AsString() : std::string()), value = Variant(int32_t{0}), true;
  if (n == 0 && name == "REMOVEUNDO") return RemoveUndo(), value = Variant(int32_t{0}), true;
  if (n == 0 && name == "GETXMLTEXT") return value = Variant(XMLText()), true;
  if (n == 1 && name == "SETXMLTEXT") return reload([&] { SetXMLText(p[0].AsString()); });
  if (n == 1 && name == "SAVETOXML") {
    SaveToXMLFile(doc_paths::ChangeExt(p[0].AsString(), ".XML"));
    return value = Variant(true), true;
  }
  if (n == 1 && name == "LOADFROMXML") return reload([&] { LoadFromXMLFile(p[0].AsString()); });
  if (n == 1 && name == "SETREADONLY") {
    value = Variant(GetReadOnly());
    SetReadOnly(p[0].AsBoolean());
    return true;
  }
  if (n == 1 && name == "SETTABLENAME") {
    value = Variant(Head.Name);
    Head.Name = p[0].AsString();
    return true;
  }
  if (n == 0 && name == "CHECKTABLE") return value = Variant(CheckTableData()), true;
  if ((n == 1 || n == 2) && name == "SETMACRO") {
    FMacroList = SplitLines(p[0].AsString());
    bool compiled = false;
    if (n == 2 && p[1].AsBoolean() && !FMacro->Runing()) {
      CompileMacroList();
      compiled = FMacroLoaded;
    }
    return value = Variant(compiled), true;
  }
  if (n == 0 && name == "GETMACRO") return value = Variant(JoinMacroLines(FMacroList)), true;
  if (n == 4 && name == "SENDMSGTO") {
    TDocMessage message;
    message.msg = p[1].AsInteger();
    message.p1 = p[2].AsInteger();
    message.sp1 = p[3].AsString();
    return value = Variant(SendMsgToName(p[0].AsString(), message)), true;
  }
  const bool macroIdle = FMacroLoaded && !FMacro->Runing();
  if (macroIdle) {
    if (FMacro->GetFuncEnter(name) == 0) return false;
    const std::vector<Variant> args(p.begin(), p.end());
    FMacro->CallFunc(name, args, value);
    return true;
  }
  std::string text;
  if (n == 0 && name == "GETANSTEXT") return GetAnsText(text) && (value = Variant(text), true);
  if (n == 0 && name == "GETSOUTEXT") return GetSouText(text) && (value = Variant(text), true);
  if (n == 1 && name == "GETEXPTEXT") {
    text = p[0].AsString();
    return GetExpText(text) && (value = Variant(text), true);
  }
  return false;
}

// -- Documents -------------------------------------------------------------------------------------

namespace {

std::string TypeNameOf(const TDataPageBase* page) {
  return page ? std::string(GlobalObjManager().TableTypeNameOf(page->ClassType())) : std::string();
}

// The part before the first "$" names a page of the document; the rest is asked of it.
TDataPageBase* QualifiedPage(TDoc& doc, const std::string& name, std::string& rest) {
  size_t dollar = name.find('$');
  if (dollar == std::string::npos) return nullptr;
  rest = name.substr(dollar + 1);
  return doc.TableByName(name.substr(0, dollar));
}

// "{" document "}" rest: the document of the project and the rest.
TDoc* QualifiedDoc(const TAllDoc& project, const std::string& name, std::string& rest) {
  if (name.empty() || name.front() != '{') return nullptr;
  size_t close = name.find('}');
  if (close == std::string::npos) return nullptr;
  rest = name.substr(close + 1);
  return project.DocByName(name.substr(1, close - 1));
}

// Writes the XML text with the pages included for the moment, as file name + ".XML".
void SaveXmlWithTables(TData& object, bool& includeTables, const std::string& fileName) {
  auto restore = platform::ScopeExit([&includeTables, kept = includeTables] { includeTables = kept; });
  includeTables = true;
  object.SaveToXMLFile(fileName + ".XML");
}

}  // namespace

bool TDoc::ExpGetValue(const std::string& name, Variant& value) {
  std::string translated = TranslateName(name), rest;
  if (translated.find('$') == std::string::npos) return false;
  TDataPageBase* page = QualifiedPage(*this, translated, rest);
  return page && page->ExpGetValue(rest, value);
}

bool TDoc::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  const std::string translated = TranslateName(name);
  if (translated.find('$') != std::string::npos) {
    std::string rest;
    TDataPageBase* page = QualifiedPage(*this, translated, rest);
    return page && page->ExpGetFunc(rest, p, value);
  }
  const std::string& f = translated;
  const size_t n = p.size();
  auto nth = [&](const Variant& v) { return GetTable(v.AsInteger() - 1); };
  if (n == 1 && f == "TABLEEXISTS") return value = Variant(TableByName(p[0].AsString()) != nullptr), true;
  if (n == 1 && f == "TABLE") {
    TDataPageBase* page = nth(p[0]);
    return value = Variant(page ? page->TableName : std::string()), true;
  }
  if (n == 1 && f == "TABLENAME") {
    TDataPageBase* page = nth(p[0]);
    return value = Variant(page ? page->Head.Name : std::string()), true;
  }
  if (n == 1 && f == "TABLETYPE") return value = Variant(TypeNameOf(nth(p[0]))), true;
  if (n == 1 && f == "TABLETYPEBYNAME") return value = Variant(TypeNameOf(TableByName(p[0].AsString()))), true;
  if (n == 0 && f == "TABLECOUNT") return value = Variant(TableCount()), true;
  if (n == 0 && f == "DOCNAME") return value = Variant(Head.Name), true;
  if (n == 0 && f == "DOCID") return value = Variant(ID()), true;
  if (n == 0 && f == "DOCLEVEL") return value = Variant(Level), true;
  if (n == 2 && f == "SETDOCSTATUS") {
    SetStatusSetBit(p[0].AsInteger(), p[1].AsBoolean());
    return value = Variant(true), true;
  }
  if (n == 1 && f == "GETDOCSTATUS") return value = Variant(GetStatusSetBit(p[0].AsInteger())), true;
  if (n >= 3 && n <= 5 && f == "CREATETABLE") {
    value = Variant(false);
    const std::string pageName = platform::UpperCaseAscii(p[0].AsString());
    if (TableByName(pageName)) return true;
    TClassRef cls = GlobalObjManager().GetByName(p[1].AsString());
    if (!cls || !cls->InheritsFrom(TDataPageBase::StaticClass())) return true;
    std::unique_ptr<TDataPageBase> page = cls->CreateAs<TDataPageBase>(this);
    if (!page) return true;
    if (!p[2].AsBoolean()) page->SetStatusBit(psIsHide, true);
    page->TableName = pageName;
    if (n >= 4) page->Head.Name = p[3].AsString();
    if (n == 5) page->SetPrintFile(p[4].AsString());
    TDataPageBase* added = AddTable(std::move(page));
    added->Initial();
    added->FisrtAppend();
    value = Variant(true);
    SendMessageToForm(WM_PAGECREATED, 0, reinterpret_cast<intptr_t>(added));
    return true;
  }
  if (n == 1 && f == "SAVEDOCXML") {
    SaveXmlWithTables(*this, FIncludeTables, p[0].AsString());
    return value = Variant(true), true;
  }
  if (n == 1 && f == "SETDOCREADONLY") {
    value = Variant(GetReadOnly());
    SetReadOnly(p[0].AsBoolean());
    return true;
  }
  if (n == 1 && f == "GETDOCATTRIBS") return value = Variant(GetAttrib(p[0].AsString())), true;
  if (n == 1 && f == "GETDOCATTRIBVALS") return value = Variant(AttribAsReal(GetAttrib(p[0].AsString()))), true;
  if (n == 2 && f == "SETDOCATTRIBS") {
    SetAttrib(p[0].AsString(), p[1].AsString());
    return value = Variant(true), true;
  }
  return false;
}

// -- Projects --------------------------------------------------------------------------------------

bool TAllDoc::ExpGetValue(const std::string& name, Variant& value) {
  std::string rest;
  TDoc* doc = QualifiedDoc(*this, name, rest);
  return doc && doc->ExpGetValue(rest, value);
}

bool TAllDoc::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  const std::string& f = name;
  const size_t n = p.size();
  auto flag = [&](size_t i) { return n > i && p[i].AsBoolean(); };
  if ((n == 1 || n == 2) && f == "CHILDCOUNT") return value = Variant(GetChildCount(p[0].AsString(), flag(1))), true;
  if (n >= 2 && n <= 4 && f == "CHILDNAME") {
    value = Variant(GetChildName(p[0].AsString(), p[1].AsInteger(), flag(2), flag(3), false));
    return true;
  }
  if ((n == 2 || n == 3) && f == "CHILDNAMEID") {
    value = Variant(GetChildName(p[0].AsString(), p[1].AsInteger(), true, true, flag(2)));
    return true;
  }
  if ((n == 1 || n == 2) && f == "PARENTNAME") return value = Variant(GetParentName(p[0].AsString(), flag(1))), true;
  if (n == 1 && f == "DOCNAME") {
    TDoc* doc = DocByName(p[0].AsString());
    return value = Variant(doc ? doc->Head.Name : std::string()), true;
  }
  if (n >= 2 && f == "DOCFUNC") {
    TDoc* doc = DocByName(p[0].AsString());
    if (!doc) return false;
    const std::string function = platform::UpperCaseAscii(p[1].AsString());
    TVarList rest(p.begin() + 2, p.end());
    return doc->ExpGetFunc(function, rest, value);
  }
  if (n == 2 && f == "DOCVALUE") {
    TDoc* doc = DocByName(p[0].AsString());
    return doc && doc->ExpGetValue(platform::UpperCaseAscii(p[1].AsString()), value);
  }
  if (n == 1 && f == "SAVEFILEXML") {
    SaveXmlWithTables(*this, FIncludeTables, p[0].AsString());
    return value = Variant(true), true;
  }
  if (n == 1 && f == "DOCEXISTS") return value = Variant(DocByName(p[0].AsString()) != nullptr), true;
  if (n == 1 && f == "DOCDEEP") {
    TDoc* doc = DocByName(p[0].AsString());
    return value = Variant(doc ? doc->Level + 1 : -1), true;
  }
  if (n == 2 && f == "SETFILESTATUS") {
    SetStatusSetBit(p[0].AsInteger(), p[1].AsBoolean());
    return value = Variant(true), true;
  }
  if (n == 1 && f == "GETFILESTATUS") return value = Variant(GetStatusSetBit(p[0].AsInteger())), true;
  if ((n == 4 || n == 5) && f == "CREATEDOC") return CreateDocByScript(p, value), true;
  if (n == 2 && f == "COPYDOC") {
    TDoc* target = DocByName(p[0].AsString());
    TDoc* source = DocByName(p[1].AsString());
    value = Variant(false);
    if (!target || !source) return true;
    const int32_t level = target->Level;
    const std::string caption = target->Head.Name;
    const std::string guid = target->UniqIDStr();
    target->AssignFrom(*source);
    target->Level = level;
    target->Head.Name = caption;
    target->SetUniqIDStr(guid);
    value = Variant(true);
    SendMessageToForm(WM_DOCCOPIED, 0, reinterpret_cast<intptr_t>(target));
    return true;
  }
  if (n == 1 && f == "SETFILEREADONLY") {
    value = Variant(GetReadOnly());
    SetReadOnly(p[0].AsBoolean());
    return true;
  }
  if (n == 1 && f == "GETXMATTRIBS") return value = Variant(GetAttrib(p[0].AsString())), true;
  if (n == 1 && f == "GETXMATTRIBVALS") return value = Variant(AttribAsReal(GetAttrib(p[0].AsString()))), true;
  if (n == 2 && f == "SETXMATTRIBS") {
    SetAttrib(p[0].AsString(), p[1].AsString());
    return value = Variant(true), true;
  }
  std::string rest;
  TDoc* doc = QualifiedDoc(*this, name, rest);
  return doc && doc->ExpGetFunc(rest, p, value);
}

void TAllDoc::CreateDocByScript(TVarList& p, Variant& value) {
  value = Variant(std::string());
  std::string file = p[2].AsString();
  if (!file.empty()) {
    if (doc_paths::FolderOf(file).empty()) file = SysDir().MbDef() + file;
    file = doc_paths::ChangeExt(file, ".MBD");
  }
  TDoc* created = CreateNewDoc(file, !file.empty());
  if (!created) return;
  // CreateNewDoc gives a document of this project that is not in the list yet.
  std::unique_ptr<TDoc> doc(created);
  doc->Head.Name = p[0].AsString();
  TDoc* reference = DocByName(p[1].AsString());
  int32_t position = Count();
  if (reference) {
    const int32_t at = IndexOfDoc(reference);
    const bool asChild = p[3].AsBoolean();
    doc->Level = reference->Level + (asChild ? 1 : 0);
    position = asChild ? at + 1 : at;
    // After the reference's whole subtree (where the subtree ends, not at the list's end when
    // the reference is the first document).
    if (p.size() == 5 && p[4].AsBoolean()) position = at + static_cast<int32_t>(Subtree(reference).size());
  } else {
    doc->Level = 0;
  }
  TDoc* added = AddDoc(std::move(doc));
  MoveDocTo(added, position);
  value = Variant(added->DocNameID());
  SendMessageToForm(WM_DOCCREATED, 0, reinterpret_cast<intptr_t>(added));
}
