#include "PrintMan/sources/PrintDataSource.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <unordered_set>

#include "PrintMan/reports/LazyDataList.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefReport.h"
#include "base/core/records/DataPacket.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "doc/model/DataPage.h"
#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"
#include "macro/lang/MacroErrors.h"
#include "macro/lang/MacroFile.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"

namespace printman {

namespace {

// The compiled data-source libraries by path, each kept with the modification time and size
// of the file it was compiled from: a batch of reports compiles the library once, and a
// changed file is compiled again.
class TLibraryCache {
public:
  // The compiled library of the file; none when it cannot be read or does not compile, with the
  // reason in `why` when given. A file that failed is not compiled again until it changes.
  std::shared_ptr<const TMacroFile> Get(const std::string& path, const std::string& libdir, std::string* why = nullptr) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto stamp = fs::last_write_time(path, ec);
    const auto size = ec ? 0 : fs::file_size(path, ec);
    if (ec) {
      if (why) *why = WithSystemReason("不能读取", ec.value());
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(FLock);
    TEntry& entry = FEntries[path];
    if ((entry.File || !entry.Why.empty()) && entry.Stamp == stamp && entry.Size == size) {
      if (why) *why = entry.Why;
      return entry.File;
    }
    entry = {};
    auto file = std::make_shared<TMacroFile>();
    file->SetLibdir(libdir);
    std::string failure = Compile(*file, path);
    if (!failure.empty()) file.reset();
    entry = {file, stamp, size, failure};
    if (why) *why = std::move(failure);
    return file;
  }

private:
  struct TEntry {
    std::shared_ptr<const TMacroFile> File;
    std::filesystem::file_time_type Stamp{};
    uintmax_t Size = 0;
    std::string Why;  // why the file gave no library
  };
  // A ".mas" is source and compiled; anything else is a compiled file. "" when it gave the
  // library, else why not.
  static std::string Compile(TMacroFile& file, const std::string& path) {
    if (!platform::SameTextAscii(std::filesystem::path(path).extension().string(), ".mas"))
      return file.LoadFromFile(path) ? std::string() : std::string("不是编译好的宏文件");
    try {
      if (const int32_t error = file.LoadFromSourceFile(path))
        return (file.ErrorLineNum() > 0 ? "第" + std::to_string(file.ErrorLineNum()) + "行：" : std::string()) +
               MacroErrorText(error);
      return {};
    } catch (const std::exception& e) {
      return FailureReason(e);  // unreadable: the engine runs without the library
    }
  }
  std::mutex FLock;
  std::map<std::string, TEntry> FEntries;
};

TLibraryCache& LibraryCache() {
  static TLibraryCache cache;
  return cache;
}

// The file of that name in the system folder (found ignoring case), or the path as it would be.
std::string SystemFile(const std::string& folder, std::string_view name) {
  if (auto found = platform::FindFileNoCase(folder, name)) return found->string();
  return folder + std::string(name);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// The option's value text converted by its type: Boolean, Integer (rounded), Double (0 when
// not a number), else the text.
Variant OptionValue(const TOptionTblRec& option) {
  switch (option.AType) {
    case otBoolean:
      return Variant(StrToBoolEx(option.Values));
    case otInteger: {
      const int64_t n = StrToIntRound(option.Values);
      if (n >= INT32_MIN && n <= INT32_MAX) return Variant(static_cast<int32_t>(n));
      return Variant(n);
    }
    case otDouble:
      return Variant(StrToFloatSafe(option.Values));
    default:
      return Variant(option.Values);
  }
}

}  // namespace

const TPrintDataSourceClass TPrintDataSourceBase::Class{"TPrintDataSourceBase",
                                                        &TPrintDataSourceBase::CreatePrintData};

BPrintDataSourceClass::Type BPrintDataSourceClass::Default() { return &TPrintDataSourceBase::Class; }

std::string TPrintData::XmlText() const {
  if (Lazy) Lazy->Complete();
  return Document ? TDataPacket::XmlTextOf(*Document) : Text;
}

TPrintDataNode TPrintData::DataNode() const {
  if (!Document) return PrintDataNodeOfText(Text);
  TPrintDataNode node;
  node.Node = TUserDefReportBase::GetRootNode(*Document);
  if (node.Node) node.Document = Document, node.Lazy = Lazy;
  return node;
}

TPrintDataNode PrintDataNodeOfText(std::string_view text) {
  auto document = std::make_shared<platform::XmlDocument>();
  TPrintDataNode node;
  if (!document->TryLoadText(text)) return node;
  node.Node = TUserDefReportBase::GetRootNode(*document);
  if (node.Node) node.Document = std::move(document);
  return node;
}

std::string DataSourceLibraryFault(const TPrintEnv& env, std::string_view funName, std::string& file) {
  file.clear();
  if (env.SystemDir.empty()) return {};
  const std::string mac = SystemFile(env.SystemDir, kPrintSourceMac);
  file = FileExists(mac) ? mac : SystemFile(env.SystemDir, kPrintSourceMas);
  if (!FileExists(file)) return kMissingFile;
  // Compiled (or taken from the cache) as a data source's engine loads it.
  std::unique_ptr<TObjDebugMacro> host = TObjDebugMacro::CreateHost(env.MacroHost);
  host->CreateDefaultMacro();
  std::string why;
  std::shared_ptr<const TMacroFile> library = LibraryCache().Get(file, host->Macro()->Libdir(), &why);
  if (!library) return why.empty() ? std::string("不能编译") : why;
  if (library->GetFuncEnter(funName) <= 0) return "没有函数“" + std::string(funName) + "”";
  return {};
}

TPrintData CreatePrintData(TBaseTable* tbl, const TUserDefReportBase& report, const TPrintEnv& env) {
  const TPrintDataSourceClass* cls = env.PrintDataSourceClass ? env.PrintDataSourceClass() : nullptr;
  if (!cls) cls = &TPrintDataSourceBase::Class;
  return cls->CreatePrintData(tbl, report, env);
}

std::string CreatePrintSource(TBaseTable* tbl, const TUserDefReportBase& report, const TPrintEnv& env) {
  return CreatePrintData(tbl, report, env).XmlText();
}

void TPrintDataSourceBase::CreateEngine() {
  FPrintSourceMac = TObjDebugMacro::CreateHost(FEnv ? FEnv->MacroHost : nullptr);
  FPrintSourceMac->CreateDefaultMacro();
  FPrintSourceMac->Macro()->ClearLib();
}

// The library's compiled form comes from the cache; loading it is SetLibary's work: the file
// as the one library, then its "Initial" when it has one.
TPrintDataSourceBase::TPrintDataSourceBase(const TPrintEnv& env) : FEnv(&env) {
  CreateEngine();
  if (env.SystemDir.empty()) return;  // no system folder: no library
  const std::string mac = SystemFile(env.SystemDir, kPrintSourceMac);
  FMacFile = FileExists(mac) ? mac : SystemFile(env.SystemDir, kPrintSourceMas);
  if (!FileExists(FMacFile)) return;
  TMacro& macro = *FPrintSourceMac->Macro();
  auto library = LibraryCache().Get(FMacFile, macro.Libdir());
  if (!library) return;
  macro.AppendMacroFile(*library);
  if (macro.GetFuncEnter("Initial") > 0) {
    Variant result;
    macro.CallFunc("Initial", {}, result);
  }
}

TPrintDataSourceBase::TPrintDataSourceBase(const TUserDefReportBase& report) {
  CreateEngine();
  SetReportMacro(report);
}

TPrintDataSourceBase::~TPrintDataSourceBase() = default;

TPrintData TPrintDataSourceBase::CreatePrintData(TBaseTable*, const TUserDefReportBase&, const TPrintEnv&) {
  return {};
}

void TPrintDataSourceBase::SetReportMacro(const TUserDefReportBase& report) {
  FPrintSourceMac->Macro()->SetMacros(report.MacroList());
}

void TPrintDataSourceBase::BindToDocumentOf(const TDataPageBase& page) {
  FPrintSourceMac->SetObject(page.ParentDoc());
}

bool TPrintDataSourceBase::HasFunc(std::string_view name) const {
  return FPrintSourceMac->Macro()->GetFuncEnter(name) > 0;
}

void TPrintDataSourceBase::SetMacroGlobals(const TUserDefReportBase& report) {
  TMacro& macro = *FPrintSourceMac->Macro();
  macro.ClearVarTable();
  macro.AddGloabVar("SouTable_Name", Variant(report.XgTable));
  macro.AddGloabVar("SouTable_IsHz", Variant(report.HzTable));
  macro.AddGloabVar("SouTable_IsSubHz", Variant(report.SubHzTable));
  std::unordered_set<std::string> seen;
  for (int32_t i = 0; i < report.AttribItems.Count(); ++i) {
    const TOptionTblRec* option = report.AttribItems.Option(i);
    if (!option) continue;
    std::string name = UpperCaseAscii(option->VarName);
    if (name.empty() || !seen.insert(name).second) continue;
    macro.AddGloabVar(name, OptionValue(*option));
  }
}

}  // namespace printman
