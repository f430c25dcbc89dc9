// The page's side of scripting: its expression engines, its resolvers, its macro calls and its
// script functions.
#include "doc/model/PageScript.h"

#include <exception>
#include <mutex>
#include <optional>

#include "base/core/settings/SysDir.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/PathText_p.h"
#include "doc/model/Project.h"
#include "macro/funcs/AdvMacro.h"
#include "macro/lang/FuncTable.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/text/NumberText.h"
#include "platform/ScopeExit.h"

namespace {

std::unique_ptr<TAdvMacro> gFuncLib;
bool gFuncLibLoaded = false;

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
  if (Macro().Runing()) return false;
  try {
    auto bytes = platform::ReadWholeFile(platform::ResolvePathNoCase(fileName).string());
    if (!bytes) return false;
    std::vector<std::string> lines = SplitLines(DecodeTextFile(*bytes));
    auto scratch = NewPageMacro(ParentDoc());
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
  return FMacroLoaded && Macro().CallFunc(name, args, value);
}

bool TDataPageBase::RunMacro(std::string_view name) {
  Variant value;
  return FMacroLoaded && Macro().CallFunc(name, {}, value);
}

std::unique_ptr<TMacro> TDataPageBase::CreateMacroCopy() {
  auto copy = NewPageMacro(ParentDoc());
  copy->SetOnGetFunc([this](TExpress&, const std::string& name, TVarList& params, Variant& value,
                            bool& exist) { exist = ResolveFunc(name, params, value); });
  copy->SetOnGetValue([this](TExpress&, const std::string& name, Variant& value, bool& exist) {
    exist = ResolveValue(name, value);
  });
  copy->AssignFrom(Macro());
  return copy;
}

bool TDataPageBase::CallMacroEx(std::string_view name, std::span<const Variant> args, Variant& value) {
  if (!FMacroLoaded || Macro().GetFuncEnter(name) == 0) return false;
  auto copy = CreateMacroCopy();
  return copy->CallFunc(name, args, value);
}

// -- Script functions ------------------------------------------------------------------------------

namespace {

double AttribAsReal(const std::string& text) { return platform::TryStrToFloat(text).value_or(0.0); }

}  // namespace

bool TDataPageBase::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TDataPageBase;
  using E = TMacroFuncEntry<T>;
  // Loading content keeps the page's name, status and group, then starts it afresh.
  static constexpr auto reload = [](T& t, Variant& v, auto&& load) {
    const std::string keptName = t.TableName;
    const uint32_t keptStatus = t.FStatus;
    try {
      load();
      t.TableName = keptName;
      t.FStatus = keptStatus;
      t.Initial();
      t.SetCalculated(false);
      t.ReCalc();
      v = Variant(true);
    } catch (const std::exception&) {
      t.TableName = keptName;
      t.FStatus = keptStatus;
      v = Variant(false);
    }
  };
  static const E kFuncs[] = {
      {"GETVALUE", 1, 1, [](T& t, TVarList& p, Variant& v) { v = t.GetExpValue(p[0].AsString()); }},
      {"GETATTRIBS", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetAttrib(p[0].AsString())); }},
      {"GETATTRIBVALS", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(AttribAsReal(t.GetAttrib(p[0].AsString()))); }},
      {"SETATTRIBS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetAttrib(p[0].AsString(), p[1].AsString());
         v = Variant(true);
       }},
      {"LOADFROMFILE", 1, 1, [](T& t, TVarList& p, Variant& v) { reload(t, v, [&] { t.LoadPageFile(p[0].AsString()); }); }},
      {"CLEAR", 0, 0, [](T& t, TVarList&, Variant& v) { t.ClearAll(), v = Variant(int32_t{0}); }},
      {"RECALC", 0, 0, [](T& t, TVarList&, Variant& v) { t.ReCalc(), v = Variant(int32_t{0}); }},
      {"FORCECALC", 0, 0, [](T& t, TVarList&, Variant& v) {
         t.SetCalculated(false);
         t.ReCalc();
         v = Variant(int32_t{0});
       }},
      {"SETCALCULATED", 1, 1, [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.FCalculated);
         t.SetCalculated(p[0].AsBoolean());
       }},
      {"SETSTATUS", 2, 2, [](T& t, TVarList& p, Variant& v) {
         t.SetStatusSetBit(p[0].AsInteger(), p[1].AsBoolean());
         v = Variant(true);
       }},
      {"GETSTATUS", 1, 1, [](T& t, TVarList& p, Variant& v) { v = Variant(t.GetStatusSetBit(p[0].AsInteger())); }},
      {"CLEARRESPONSEMSG", 0, 0, [](T& t, TVarList&, Variant& v) { t.FResponse.clear(), v = Variant(true); }},
      {"ADDRESPONSEMSG", 1, 1, [](T& t, TVarList& p, Variant& v) { t.FResponse.push_back(p[0].AsInteger()), v = Variant(true); }},
      {"SETMSGTYPE", 1, 2, [](T& t, TVarList& p, Variant& v) {
         t.FChangeMsg = p[0].AsInteger();
         if (p.size() == 2) t.FChangeLevel = p[1].AsInteger();
         v = Variant(true);
       }},
      {"SETCALCLEVEL", 1, 1, [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.GetCalcLevel());
         t.SetCalcLevel(p[0].AsInteger());
       }},
      {"GETCALCLEVEL", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.GetCalcLevel()); }},
      {"SAVETOFILE", 1, 1, [](T& t, TVarList& p, Variant& v) { t.SaveToAloneFile(p[0].AsString()), v = Variant(int32_t{0}); }},
      {"ADDUNDO", 0, 1, [](T& t, TVarList& p, Variant& v) {
         t.AddUndo(p.empty() ? std::string() : p[0].AsString()), v = Variant(int32_t{0});
       }},
      {"REMOVEUNDO", 0, 0, [](T& t, TVarList&, Variant& v) { t.RemoveUndo(), v = Variant(int32_t{0}); }},
      {"GETXMLTEXT", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.XMLText()); }},
      {"SETXMLTEXT", 1, 1, [](T& t, TVarList& p, Variant& v) { reload(t, v, [&] { t.SetXMLText(p[0].AsString()); }); }},
      {"SAVETOXML", 1, 1, [](T& t, TVarList& p, Variant& v) {
         t.SaveToXMLFile(doc_paths::ChangeExt(p[0].AsString(), ".XML"));
         v = Variant(true);
       }},
      {"LOADFROMXML", 1, 1, [](T& t, TVarList& p, Variant& v) { reload(t, v, [&] { t.LoadFromXMLFile(p[0].AsString()); }); }},
      {"SETREADONLY", 1, 1, [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.GetReadOnly());
         t.SetReadOnly(p[0].AsBoolean());
       }},
      {"SETTABLENAME", 1, 1, [](T& t, TVarList& p, Variant& v) {
         v = Variant(t.Head.Name);
         t.Head.Name = p[0].AsString();
       }},
      {"CHECKTABLE", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(t.CheckTableData()); }},
      {"SETMACRO", 1, 2, [](T& t, TVarList& p, Variant& v) {
         t.FMacroList = SplitLines(p[0].AsString());
         bool compiled = false;
         if (p.size() == 2 && p[1].AsBoolean() && !t.Macro().Runing()) {
           t.CompileMacroList();
           compiled = t.FMacroLoaded;
         }
         v = Variant(compiled);
       }},
      {"GETMACRO", 0, 0, [](T& t, TVarList&, Variant& v) { v = Variant(JoinLinesCrLf(t.FMacroList)); }},
      {"SENDMSGTO", 4, 4, [](T& t, TVarList& p, Variant& v) {
         TDocMessage message;
         message.msg = p[1].AsInteger();
         message.p1 = p[2].AsInteger();
         message.sp1 = p[3].AsString();
         v = Variant(t.SendMsgToName(p[0].AsString(), message));
       }},
  };
  // The texts of the page's formula; asked only while its own macro is not idle.
  using TText = TMacroFuncEntry<T, bool>;
  static const TText kTexts[] = {
      {"GETANSTEXT", 0, 0, [](T& t, TVarList&, Variant& v) {
         std::string text;
         return t.GetAnsText(text) && (v = Variant(text), true);
       }},
      {"GETSOUTEXT", 0, 0, [](T& t, TVarList&, Variant& v) {
         std::string text;
         return t.GetSouText(text) && (v = Variant(text), true);
       }},
      {"GETEXPTEXT", 1, 1, [](T& t, TVarList& p, Variant& v) {
         std::string text = p[0].AsString();
         return t.GetExpText(text) && (v = Variant(text), true);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  static const TMacroFuncTable<T, bool> kTextTable{std::span<const TText>(kTexts)};
  if (kTable.Call(*this, name, p, value)) return true;
  const bool macroIdle = FMacroLoaded && !Macro().Runing();
  if (macroIdle) {
    if (Macro().GetFuncEnter(name) == 0) return false;
    const std::vector<Variant> args(p.begin(), p.end());
    Macro().CallFunc(name, args, value);
    return true;
  }
  return kTextTable.Call(*this, name, p, value);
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
  using T = TDoc;
  using E = TMacroFuncEntry<T>;
  static constexpr auto nth = [](T& d, const Variant& v) { return d.GetTable(v.AsInteger() - 1); };
  static const E kFuncs[] = {
      {"TABLEEXISTS", 1, 1, [](T& d, TVarList& p, Variant& v) { v = Variant(d.TableByName(p[0].AsString()) != nullptr); }},
      {"TABLE", 1, 1, [](T& d, TVarList& p, Variant& v) {
         TDataPageBase* page = nth(d, p[0]);
         v = Variant(page ? page->TableName : std::string());
       }},
      {"TABLENAME", 1, 1, [](T& d, TVarList& p, Variant& v) {
         TDataPageBase* page = nth(d, p[0]);
         v = Variant(page ? page->Head.Name : std::string());
       }},
      {"TABLETYPE", 1, 1, [](T& d, TVarList& p, Variant& v) { v = Variant(TypeNameOf(nth(d, p[0]))); }},
      {"TABLETYPEBYNAME", 1, 1, [](T& d, TVarList& p, Variant& v) { v = Variant(TypeNameOf(d.TableByName(p[0].AsString()))); }},
      {"TABLECOUNT", 0, 0, [](T& d, TVarList&, Variant& v) { v = Variant(d.TableCount()); }},
      {"DOCNAME", 0, 0, [](T& d, TVarList&, Variant& v) { v = Variant(d.Head.Name); }},
      {"DOCID", 0, 0, [](T& d, TVarList&, Variant& v) { v = Variant(d.ID()); }},
      {"DOCLEVEL", 0, 0, [](T& d, TVarList&, Variant& v) { v = Variant(d.Level); }},
      {"SETDOCSTATUS", 2, 2, [](T& d, TVarList& p, Variant& v) {
         d.SetStatusSetBit(p[0].AsInteger(), p[1].AsBoolean());
         v = Variant(true);
       }},
      {"GETDOCSTATUS", 1, 1, [](T& d, TVarList& p, Variant& v) { v = Variant(d.GetStatusSetBit(p[0].AsInteger())); }},
      {"CREATETABLE", 3, 5, [](T& d, TVarList& p, Variant& v) {
         v = Variant(false);
         const std::string pageName = platform::UpperCaseAscii(p[0].AsString());
         if (d.TableByName(pageName)) return;
         const std::string typeName = p[1].AsString();
         // A visibility, caption or print file that does not convert is an error only once a
         // page of the type is made.
         bool visible = false;
         std::optional<std::string> label, printFile;
         std::exception_ptr badArgument;
         try {
           visible = p[2].AsBoolean();
           if (p.size() >= 4) label = p[3].AsString();
           if (p.size() == 5) printFile = p[4].AsString();
         } catch (...) {
           badArgument = std::current_exception();
         }
         std::unique_ptr<TDataPageBase> page =
             NewPageOfType(typeName, TDataPageBase::StaticClass(), &d, pageName, label, printFile, visible);
         if (!page) return;
         if (badArgument) std::rethrow_exception(badArgument);
         TDataPageBase* added = d.AddTable(std::move(page));
         added->Initial();
         added->FisrtAppend();
         v = Variant(true);
         d.SendMessageToForm(WM_PAGECREATED, 0, reinterpret_cast<intptr_t>(added));
       }},
      {"SAVEDOCXML", 1, 1, [](T& d, TVarList& p, Variant& v) {
         SaveXmlWithTables(d, d.FIncludeTables, p[0].AsString());
         v = Variant(true);
       }},
      {"SETDOCREADONLY", 1, 1, [](T& d, TVarList& p, Variant& v) {
         v = Variant(d.GetReadOnly());
         d.SetReadOnly(p[0].AsBoolean());
       }},
      {"GETDOCATTRIBS", 1, 1, [](T& d, TVarList& p, Variant& v) { v = Variant(d.GetAttrib(p[0].AsString())); }},
      {"GETDOCATTRIBVALS", 1, 1, [](T& d, TVarList& p, Variant& v) { v = Variant(AttribAsReal(d.GetAttrib(p[0].AsString()))); }},
      {"SETDOCATTRIBS", 2, 2, [](T& d, TVarList& p, Variant& v) {
         d.SetAttrib(p[0].AsString(), p[1].AsString());
         v = Variant(true);
       }},
  };
  static const TMacroFuncTable<T> kTable{std::span<const E>(kFuncs)};
  return kTable.Call(*this, translated, p, value);
}

// -- Projects --------------------------------------------------------------------------------------

bool TAllDoc::ExpGetValue(const std::string& name, Variant& value) {
  std::string rest;
  TDoc* doc = QualifiedDoc(*this, name, rest);
  return doc && doc->ExpGetValue(rest, value);
}

bool TAllDoc::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using T = TAllDoc;
  using E = TMacroFuncEntry<T, bool>;
  static constexpr auto flag = [](const TVarList& p, size_t i) { return p.size() > i && p[i].AsBoolean(); };
  static const E kFuncs[] = {
      {"CHILDCOUNT", 1, 2, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(s.GetChildCount(p[0].AsString(), flag(p, 1))), true;
       }},
      {"CHILDNAME", 2, 4, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(s.GetChildName(p[0].AsString(), p[1].AsInteger(), flag(p, 2), flag(p, 3), false)), true;
       }},
      {"CHILDNAMEID", 2, 3, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(s.GetChildName(p[0].AsString(), p[1].AsInteger(), true, true, flag(p, 2))), true;
       }},
      {"PARENTNAME", 1, 2, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(s.GetParentName(p[0].AsString(), flag(p, 1))), true;
       }},
      {"DOCNAME", 1, 1, [](T& s, TVarList& p, Variant& v) {
         TDoc* doc = s.DocByName(p[0].AsString());
         return v = Variant(doc ? doc->Head.Name : std::string()), true;
       }},
      // DOCFUNC(document, function, arguments...): the document's function; not answered
      // without the document or when the document does not answer it.
      {"DOCFUNC", 2, kAnyArgs, [](T& s, TVarList& p, Variant& v) {
         TDoc* doc = s.DocByName(p[0].AsString());
         if (!doc) return false;
         const std::string function = platform::UpperCaseAscii(p[1].AsString());
         TVarList rest(p.begin() + 2, p.end());
         return doc->ExpGetFunc(function, rest, v);
       }},
      {"DOCVALUE", 2, 2, [](T& s, TVarList& p, Variant& v) {
         TDoc* doc = s.DocByName(p[0].AsString());
         return doc && doc->ExpGetValue(platform::UpperCaseAscii(p[1].AsString()), v);
       }},
      {"SAVEFILEXML", 1, 1, [](T& s, TVarList& p, Variant& v) {
         SaveXmlWithTables(s, s.FIncludeTables, p[0].AsString());
         return v = Variant(true), true;
       }},
      {"DOCEXISTS", 1, 1, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(s.DocByName(p[0].AsString()) != nullptr), true;
       }},
      {"DOCDEEP", 1, 1, [](T& s, TVarList& p, Variant& v) {
         TDoc* doc = s.DocByName(p[0].AsString());
         return v = Variant(doc ? doc->Level + 1 : -1), true;
       }},
      {"SETFILESTATUS", 2, 2, [](T& s, TVarList& p, Variant& v) {
         s.SetStatusSetBit(p[0].AsInteger(), p[1].AsBoolean());
         return v = Variant(true), true;
       }},
      {"GETFILESTATUS", 1, 1, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(s.GetStatusSetBit(p[0].AsInteger())), true;
       }},
      {"CREATEDOC", 4, 5, [](T& s, TVarList& p, Variant& v) { return s.CreateDocByScript(p, v), true; }},
      {"COPYDOC", 2, 2, [](T& s, TVarList& p, Variant& v) {
         TDoc* target = s.DocByName(p[0].AsString());
         TDoc* source = s.DocByName(p[1].AsString());
         v = Variant(false);
         if (!target || !source) return true;
         const int32_t level = target->Level;
         const std::string caption = target->Head.Name;
         const std::string guid = target->UniqIDStr();
         target->AssignFrom(*source);
         target->Level = level;
         target->Head.Name = caption;
         target->SetUniqIDStr(guid);
         v = Variant(true);
         s.SendMessageToForm(WM_DOCCOPIED, 0, reinterpret_cast<intptr_t>(target));
         return true;
       }},
      {"SETFILEREADONLY", 1, 1, [](T& s, TVarList& p, Variant& v) {
         v = Variant(s.GetReadOnly());
         s.SetReadOnly(p[0].AsBoolean());
         return true;
       }},
      {"GETXMATTRIBS", 1, 1, [](T& s, TVarList& p, Variant& v) { return v = Variant(s.GetAttrib(p[0].AsString())), true; }},
      {"GETXMATTRIBVALS", 1, 1, [](T& s, TVarList& p, Variant& v) {
         return v = Variant(AttribAsReal(s.GetAttrib(p[0].AsString()))), true;
       }},
      {"SETXMATTRIBS", 2, 2, [](T& s, TVarList& p, Variant& v) {
         s.SetAttrib(p[0].AsString(), p[1].AsString());
         return v = Variant(true), true;
       }},
  };
  static const TMacroFuncTable<T, bool> kTable{std::span<const E>(kFuncs)};
  if (kTable.Call(*this, name, p, value)) return true;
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
