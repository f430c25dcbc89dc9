#include "PrintMan/service/UserPrint.h"

#include <cctype>
#include <charconv>
#include <filesystem>

#include "PrintMan/service/PrintManager.h"
#include "PrintMan/reports/UserDefPrintTable.h"
#include "PrintMan/reports/UserDefReport.h"
#include "PrintMan/service/UserPrint_p.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/Project.h"
#include "host/ObjDebugMacro.h"
#include "macro/funcs/SupperMacro.h"
#include "macro/funcs/XmlNodeObject.h"
#include "platform/text/AsciiCase.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "print/tables/GenGridPrintTbl.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/PrintRun.h"
#include "print/devices/PrintEnv.h"
#include "print/tables/PrintTable.h"
#include "tables/InfoSet.h"
#include "tables/grid/GridTable.h"
#include "tables/groups/GroupBase.h"
#include "tables/groups/TableFrame.h"

using platform::SameTextAscii;
using platform::UpperCaseAscii;

namespace {

constexpr const char* kPrintDefPrefix = "PRINTDEF";
constexpr const char* kPrintTableClassPrefix = "PRTBL";
constexpr const char* kGetPrintData = "GetPrintData";
constexpr const char* kDataRoot = "VqDataPacket";

template <class T>
TOwnedPtr<T> Owned(std::unique_ptr<T> table) {
  return table ? MakeOwned<T>(std::move(table)) : NoOwned<T>();
}

// A bound page's wrapper replaced by its current table.
TDataPageBase* Unwrap(TDataPageBase* page) {
  if (auto* trun = ObjectAs<TTrunTable>(page)) return trun->CurTable();
  return page;
}

// The text reads as an integer and writing that integer gives the same text back.
bool IsPlainInteger(const std::string& text) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && std::to_string(value) == text;
}

// The leading integer of a text as the platform reads it, 0 when it does not read as one.
int32_t StrToIntDef0(const std::string& text) {
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

// A Boolean text that reads true: "TRUE", "T", "是" (any case) or a non-zero integer.
bool ReadsTrue(const std::string& text) {
  if (StrToBoolEx(text)) return true;
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && value != 0;
}

std::string NameWithoutFolderAndExt(const std::string& file) {
  return std::filesystem::path(platform::ToLocalPath(file)).stem().string();
}

// Runs "GetPrintData"(element, False) of the report's macro against the page. Answers the data
// text of the element when the function answered true; fills `error` when it failed.
std::string RunGetPrintData(const printman::TUserDefReportBase& report, TDataPageBase* page, const TPrintEnv& env,
                            std::string& error) {
  // The macro outlives the host, which lets go of it when it goes.
  TSupperMacro macro(env.MacroHost ? env.MacroHost->XmlManager : ComPtr<IXmlManager>());
  std::unique_ptr<TObjDebugMacro> host = TObjDebugMacro::CreateHost(env.MacroHost);
  macro.SetLibdir(env.SystemDir);
  macro.SetMacros(report.MacroList());
  if (macro.ErrorNum() != 0) {
    error = macro.ErrorMessage();
    return {};
  }
  host->SetMacro(&macro);
  // The entry line of a present function is 1 or more; 0 means there is none.
  if (macro.GetFuncEnter(kGetPrintData) <= 0) return {};
  host->SetObject(page);
  ComPtr<TXmlNodeObject> document = xml_objects::NewDocument();
  ComPtr<TXmlNodeObject> element = document->NewChildElement(kDataRoot);
  const Variant args[] = {xml_objects::ToVariant(element), Variant(false)};
  Variant result;
  const bool ran = host->CallFunc(kGetPrintData, args, result);
  host->SetMacro(nullptr);
  if (!ran) {
    error = macro.ErrorMessage();
    return {};
  }
  bool ok = false;
  try {
    ok = result.AsBoolean();
  } catch (const Exception&) {
    ok = false;
  }
  return ok ? element->Xml() : std::string();
}

}  // namespace

TUserPrint::TUserPrint(std::shared_ptr<const TPrintEnv> env, TReportCatalogueSource catalogue)
    : FCatalogue(std::move(catalogue)) {
  SetPrintEnv(std::move(env));
}

void SetPrintServiceEnv(IPrint* print, std::shared_ptr<const TPrintEnv> env) {
  if (auto* service = dynamic_cast<TUserPrint*>(print)) service->SetPrintEnv(std::move(env));
}

void SetPrintServiceCatalogue(IPrint* print, TReportCatalogueSource catalogue) {
  if (auto* service = dynamic_cast<TUserPrint*>(print)) service->SetReportCatalogue(std::move(catalogue));
}

// -- Definition texts -----------------------------------------------------------------------------

TPrintDefText SplitPrintDefText(const std::string& def) {
  TPrintDefText parts;
  const size_t semi = def.find(';');
  parts.PrintPart = def.substr(0, semi);
  if (semi != std::string::npos) parts.DefName = def.substr(semi + 1);
  parts.PrintPart = PathFileName(parts.PrintPart);
  return parts;
}

std::string PrintDefFileName(const std::string& printName, const std::string& defName) {
  auto clean = [](std::string text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
      if (c != '/' && c != '\\') out += c;
    for (size_t at; (at = out.find("..")) != std::string::npos;) out.erase(at, 2);
    return out;
  };
  return clean(printName) + "_" + clean(defName);
}

// -- Page settings ----------------------------------------------------------------------------

void printman_service::ApplyPageSettings(TPrintTableBase& table, const TPrnPageAllRec* pageAll) {
  if (!pageAll) return;
  ApplyPageTexts(table, *pageAll);
  table.SetExcelNoPaged(PageAllNoSplit(*pageAll) && !ReadsTrue(table.GetAttrib(kForceSplitPageAttr)));
}

// -- Printing and previewing a page ---------------------------------------------------------------

void TUserPrint::PrintDataPage(TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage,
                               const std::string& def) {
  page = Unwrap(page);
  if (auto* base = ObjectAs<TBaseTable>(page); base && base->DoPrint()) return;
  PrintPageByDef(def, page, printRange, fromPage, toPage);
}

void TUserPrint::PreviewDataPage(TDataPageBase* page, const std::string& def) {
  page = Unwrap(page);
  if (auto* base = ObjectAs<TBaseTable>(page); base && base->DoPreView()) return;
  PreviewPageByDef(def, page, "");
}

void TUserPrint::PrintPageByDef(const std::string& def, TDataPageBase* page, bool printRange, int32_t fromPage,
                                int32_t toPage) {
  auto table = CreatePrintTable(def, page, nullptr);
  if (!table) return;
  TPrintRun run(FEnv->NewPrinterDevice());
  run.ShowFailure = FEnv->ShowPrintFailure;
  table->Print(run, printRange, fromPage, toPage, false);
}

void TUserPrint::PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title) {
  auto table = CreatePrintTable(def, page, nullptr);
  if (!table) return;
  table->TitleLabel = title;
  ShowPreview(table.get(), false);
}

// -- Choosing the print table -------------------------------------------------------------------

TOwnedPtr<TPrintTableBase> TUserPrint::CreatePrintTable(const std::string& def, TDataPageBase* page,
                                                        TPrnPageAllRec* pageAll) {
  const TPrintDefText parts = SplitPrintDefText(def);
  TDoc* doc = page ? page->ParentDoc() : nullptr;
  TOwnedPtr<TPrintTableBase> table = NoOwned<TPrintTableBase>();
  const std::string& part = parts.PrintPart;
  if (!part.empty()) {
    if (UpperCaseAscii(part).find(".PTB") != std::string::npos || !std::isdigit(static_cast<unsigned char>(part[0])))
      table = CreatePrintTableByFile(part, doc, page, pageAll);
    else
      table = CreatePrintTableByNum(StrToIntDef0(part), doc, page, pageAll);
  } else if (page) {
    if (const std::string file = page->GetPrintFile(); !file.empty())
      table = CreatePrintTableByFile(file, doc, page, pageAll);
    else
      table = CreatePrintTableByNum(page->GetPrintNum(), doc, page, pageAll);
  }

  TDataPageBase* dataPage = page;
  if (!table && (ObjectAs<TGridTable>(page) || ObjectAs<TFrameBase>(page))) {
    if (auto* frame = ObjectAs<TFrameBase>(page); frame && frame->GetPrintNum() == 0) dataPage = frame->CurTable();
    auto grid = std::make_unique<TP_GridTable>(doc);
    grid->SetPrintEnv(FEnv);
    grid->FTableName = page->TableName;
    grid->FDataTableName = page->TableName;
    printman_service::ApplyPageSettings(*grid, pageAll);
    // The grid print table binds its source from DataTable first: a frame's current table is
    // found that way even though the frame's own name is the one recorded.
    grid->SetDataTable(dataPage);
    if (grid->Initial()) table = MakeOwned<TPrintTableBase>(std::move(grid));
  }
  if (!table) return table;

  table->SetDataTable(dataPage);
  if (auto* cells = ObjectAs<TPrintTable>(table.get())) {
    auto put = [&](const char* name, const char* reference) {
      Variant value = cells->GetExpValue(reference);
      const std::string text = value.IsEmpty() ? std::string() : value.AsString();
      if (text != "0") cells->UpdateTransTable(name, text);
    };
    put("工程名称", "GCXX$工程名称");
    put("子项名称", "GCXX$分项工程");
    if (doc && doc->Parent() && doc->Parent()->SysDoc())
      if (auto* sys = ObjectAs<TSysDoc>(doc->Parent()->SysDoc()->TableByType(TSysDoc::kTableType)))
        cells->UpdateTransTable("用户名称", sys->yhname);
  }
  const std::string printName =
      part.empty() || IsPlainInteger(part) ? kPrintDefPrefix + std::to_string(table->PageTypeNum) : part;
  ApplyPrintDef(table.get(), printName, parts.DefName, pageAll);
  return table;
}

TOwnedPtr<TPrintTableBase> TUserPrint::CreatePrintTableByFile(const std::string& fileName, TDoc* doc,
                                                              TDataPageBase* page, TPrnPageAllRec* pageAll) {
  // Definition files live in the template folder: only the bare name is taken from callers.
  const std::string name = PathFileName(fileName);
  const std::string upper = UpperCaseAscii(name);
  std::unique_ptr<TPrintTableBase> table;
  if (upper.find(".PTB") != std::string::npos) {
    auto grid = std::make_unique<TP_GridTable>(doc);
    grid->SetPrintEnv(FEnv);
    grid->LoadFromFile(platform::ResolvePathNoCase(FEnv->TemplateDir + name).string());
    if (page) {
      const size_t at = grid->FTableName.find('@');
      grid->FTableName = at == std::string::npos ? page->TableName : page->TableName + grid->FTableName.substr(at);
    }
    table = std::move(grid);
  } else if (upper.size() >= 5 && upper.ends_with(".PRPT")) {
    TOwnedPtr<TPrintTableBase> report =
        CreateReportFileTable(platform::ResolvePathNoCase(FEnv->TemplateDir + name).string(), page);
    table.reset(report.release());
  } else if (upper.starts_with("N_")) {
    auto gen = std::make_unique<TGenGridPrintTbl>(doc);
    gen->SetPrintEnv(FEnv);
    gen->FunName = name;
    table = std::move(gen);
  } else if (ObjectAs<TGridTable>(page) && !name.ends_with('$')) {
    auto grid = std::make_unique<TP_GridTable>(doc);
    grid->SetPrintEnv(FEnv);
    grid->FTableName = page->TableName;
    grid->FFunName = name;
    table = std::move(grid);
  } else {
    auto normal = std::make_unique<TP_Normal>(doc);
    normal->SetPrintEnv(FEnv);
    normal->FFunName = name;
    table = std::move(normal);
  }
  if (page) table->FDataTableName = page->TableName;
  printman_service::ApplyPageSettings(*table, pageAll);
  if (!table->Initial()) return NoOwned<TPrintTableBase>();
  return MakeOwned<TPrintTableBase>(std::move(table));
}

TOwnedPtr<TPrintTableBase> TUserPrint::CreatePrintTableByNum(int32_t printNum, TDoc* doc, TDataPageBase* page,
                                                             TPrnPageAllRec* pageAll) {
  TClassRef cls = GlobalClassManager().GetClass(kPrintTableClassPrefix + std::to_string(printNum % 10000));
  if (!cls || !cls->InheritsFrom(TPrintTableBase::StaticClass())) return NoOwned<TPrintTableBase>();
  std::unique_ptr<TPrintTableBase> table = cls->CreateAs<TPrintTableBase>(doc);
  table->SetPrintEnv(FEnv);
  table->SetDataTable(page);
  table->PageTypeNum = printNum;
  if (page) table->FDataTableName = page->TableName;
  printman_service::ApplyPageSettings(*table, pageAll);
  if (!table->Initial()) return NoOwned<TPrintTableBase>();
  return MakeOwned<TPrintTableBase>(std::move(table));
}

// -- Named print definitions ----------------------------------------------------------------------

// The definition's macro is compiled in memory and attached to the table's script host; no
// temporary macro file is written (the system folder is read-only once installed, and two
// running programs would race for one file). A definition that does not compile is not
// attached; the compiler's message is shown.
void TUserPrint::ApplyPrintDef(TPrintTableBase* table, const std::string& printName, const std::string& defName,
                               TPrnPageAllRec*) {
  if (!table) return;
  const std::string name = defName.empty() ? kDefaultPrintDef : defName;
  table->SetAttrib(kUsedPrintDefAttr, name);
  std::string fileName = PrintDefFileName(printName, name);
  // The print-definition manager, while one is registered, points to a private copy.
  if (const ComPtr<IUsefPrintDefManager>& manager = FEnv->PrintDefManager) {
    std::string real;
    if (manager->GetMacRealPath(fileName, real) == 0 && !real.empty()) fileName = real;
  }
  // A bare definition file name is looked for in the program folder, never the current one.
  if (fileName.find_first_of("/\\") == std::string::npos) fileName = FEnv->RootDir + fileName;
  const std::filesystem::path file = platform::ResolvePathNoCase(fileName);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return;

  TMacroFile compiled;
  std::string error;
  if (!printman_service::CompilePrintDef(file.string(), printName, FEnv->SystemDir, compiled, error)) {
    if (FEnv->Warn) FEnv->Warn(error);
    return;
  }
  TObjDebugMacro* host = table->ObjMacro();
  TMacro* macro = host ? host->Macro() : nullptr;
  if (!macro) return;
  macro->ClearLib();
  macro->AppendMacroFile(compiled);
  table->Initial();
  table->SetDataTable(table->DataTable());
}

// -- Report files -----------------------------------------------------------------------------

TOwnedPtr<TPrintTableBase> TUserPrint::CreateReportFileTable(const std::string& reportFile, TDataPageBase* page) {
  TDoc* doc = page ? page->ParentDoc() : nullptr;
  std::string error;
  std::string data;
  try {
    printman::TUserDefReportBase report(doc);
    if (!report.LoadFromAloneFile(reportFile))
      error = kMsgReportLoadFailed + reportFile;
    else if (report.MacroList().empty())
      error = kMsgNoDataSource + reportFile;
    else
      data = RunGetPrintData(report, page, *FEnv, error);
  } catch (const Exception& e) {
    data.clear();
    error = e.what();
  }
  if (!data.empty()) {
    TPrintDataNode node = printman::PrintDataNodeOfText(data);
    if (node) {
      TOwnedPtr<TUserDefPrintTable> table = CreateUserDefPrintTable(reportFile, node, doc);
      return MakeOwned<TPrintTableBase>(std::unique_ptr<TPrintTableBase>(table.release()));
    }
  }
  auto plain = std::make_unique<TPrintTable>(doc);
  plain->SetPrintEnv(FEnv);
  plain->Add(200, ftLeft, 0, "", "");
  plain->title = error;
  return MakeOwned<TPrintTableBase>(std::move(plain));
}

void TUserPrint::PreviewReportFile(const std::string& reportFile, TDataPageBase* page) {
  auto table = CreateReportFileTable(reportFile, page);
  ShowPreview(table.get(), false);
}

// -- Catalogue reports ------------------------------------------------------------------------

TOwnedPtr<TUserDefPrintTable> TUserPrint::CreateUserDefPrintTable(const std::string& templateFile,
                                                                  const TPrintDataNode& dataNode, TDoc* doc) {
  auto table = TUserDefPrintTable::CreateTbl(doc, templateFile, dataNode.Node, FEnv);
  printman_service::FinishUserDefTable(*table, templateFile);
  return MakeOwned<TUserDefPrintTable>(std::move(table));
}

TOwnedPtr<TUserDefPrintTable> TUserPrint::CreateDsgReportTable(const std::string& templateFile,
                                                               TPrintDataNode& dataNode, TDoc* doc,
                                                               TPrnPageAllRec* pageAll) {
  const std::shared_ptr<void> busy = FEnv->BusyCursor ? FEnv->BusyCursor() : nullptr;
  GetDsgReportData(templateFile, doc, dataNode);
  if (!dataNode) return NoOwned<TUserDefPrintTable>();
  auto table = TUserDefPrintTable::CreateTbl(doc, templateFile, dataNode.Node, FEnv);
  // Cell borders of type 1 print twice as wide as type 2 in catalogue reports; the widths are
  // the table's own, so other tables keep theirs.
  table->DoubleLineWidth = 2 * table->SingleLineWidth;
  printman_service::FinishUserDefTable(*table, templateFile);
  printman_service::ApplyPageSettings(*table, pageAll);
  return MakeOwned<TUserDefPrintTable>(std::move(table));
}

void printman_service::FinishUserDefTable(TUserDefPrintTable& table, const std::string& templateFile) {
  printman::TUserDefReportBase* templ = table.TempTable();
  if (templ) table.PageTypeNum = templ->PageNum();
  table.TitleLabel = NameWithoutFolderAndExt(templateFile);
  // The report prints on its template's paper (the table's page setup), from page 1.
  if (templ) templ->Paper.StartPageNum = 1;
}

// A data text that does not parse, or has no "VqDataPacket" root, gives no node.
void TUserPrint::GetDsgReportData(const std::string& templateFile, TDoc* doc, TPrintDataNode& dataNode) {
  dataNode = {};
  dataNode = printman_service::CatalogueReportData(FCatalogue, templateFile, doc, *FEnv).DataNode();
}

void TUserPrint::PreviewDsgReport(const std::string& templateFile, TDoc* doc) {
  const printman_service::TCatalogueTemplate templ = printman_service::CatalogueTemplate(FCatalogue, templateFile, *FEnv);
  if (!templ.PrintDef.empty()) {
    if (TDataPageBase* page = doc ? doc->TableByNameEx(templ.XgTable) : nullptr)
      PreviewPageByDef(templ.PrintDef, page, NameWithoutFolderAndExt(templateFile));
    return;
  }
  TPrintDataNode node;
  auto table = CreateDsgReportTable(templateFile, node, doc, nullptr);
  ShowDsgPreview(table.get(), node, templateFile);
}
