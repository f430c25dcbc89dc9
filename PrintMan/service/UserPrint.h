// TUserPrint, the one implementation of the report print service IPrint: it turns a data page
// and a print-definition text ("print part;definition name") into the right print table,
// applies the batch page record and a named print definition to it, lays out catalogue reports
// with their data, and opens the previews and the batch dialog through the launchers the ui/
// targets bind (PrintLaunchers.h). Its fields are the print environment of the tables it
// makes (print/devices/PrintEnv.h) and where its report catalogue comes from: every resolve of
// "UserPrint1" gives a new instance, whose environment is filled from the stores when it is
// made and whose catalogue is the container's (the shell and the tools print that way); the
// batch run's edge hands it the request's own environment and the catalogue it resolved. GUI
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/PrintIntf.h"
#include "print/devices/PrintEnv.h"

class TGridTable;

// The parts of a print-definition text.
struct TPrintDefText {
  std::string PrintPart;  // the file name or print number (folders cut off); may be empty
  std::string DefName;    // everything after the first ";"; empty: the default definition
};
// Splits at the first ";" and cuts the print part after its last "\" or "/".
TPrintDefText SplitPrintDefText(const std::string& def);
// The name of the file that holds a named print definition: print name, "_", definition name,
// with path separators and ".." taken out of both, so the name never leaves its folder.
std::string PrintDefFileName(const std::string& printName, const std::string& defName);

// The default definition's name.
inline constexpr const char* kDefaultPrintDef = "(缺省)";
// The page attribute that records the definition in use.
inline constexpr const char* kUsedPrintDefAttr = "USEDPRINTDEF";
// The page attribute by which a report forces page splits in spreadsheet output.
inline constexpr const char* kForceSplitPageAttr = "PRINTFORCESPLTPAGE";
// Titles of the one-column table of a report file that gives no data.
inline constexpr const char* kMsgReportLoadFailed = "打印定义文件调入失败: ";
inline constexpr const char* kMsgNoDataSource = "未定义数据来源: ";

// The report catalogue the print service takes catalogue reports from, asked each time one is
// laid out; none, or none answered: a catalogue report raises "未绑定的服务: DesignReport".
using TReportCatalogueSource = std::function<ComPtr<IDesignReport>()>;

class TUserPrint : public TInterfacedObject, public IPrint {
  LUMTREX_CLASS(TUserPrint, TInterfacedObject, IPrint)
public:
  // The print environment of the process's stores now (PrintEnvFromStores) and the catalogue
  // of the service container (UserPrintShell.cpp).
  TUserPrint();
  // Over `env` (none: the built-in defaults) and the catalogue `catalogue` gives.
  explicit TUserPrint(std::shared_ptr<const TPrintEnv> env, TReportCatalogueSource catalogue = {});

  // The environment every table made from now on is handed.
  void SetPrintEnv(std::shared_ptr<const TPrintEnv> env) { FEnv = env ? std::move(env) : DefaultPrintEnv(); }
  const std::shared_ptr<const TPrintEnv>& PrintEnvRef() const noexcept { return FEnv; }
  // Where every catalogue report from now on is taken from.
  void SetReportCatalogue(TReportCatalogueSource catalogue) { FCatalogue = std::move(catalogue); }

  void PrintDataPage(TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage,
                     const std::string& def) override;
  void PreviewDataPage(TDataPageBase* page, const std::string& def) override;
  void PrintPageByDef(const std::string& def, TDataPageBase* page, bool printRange, int32_t fromPage,
                      int32_t toPage) override;
  void PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title) override;
  TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page,
                                              TPrnPageAllRec* pageAll) override;
  TOwnedPtr<TPrintTableBase> CreatePrintTableByNum(int32_t printNum, TDoc* doc, TDataPageBase* page,
                                                   TPrnPageAllRec* pageAll) override;
  TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string& fileName, TDoc* doc, TDataPageBase* page,
                                                    TPrnPageAllRec* pageAll) override;
  void ApplyPrintDef(TPrintTableBase* table, const std::string& printName, const std::string& defName,
                     TPrnPageAllRec* pageAll) override;
  void PreviewDsgReport(const std::string& templateFile, TDoc* doc) override;
  void PreviewReportFile(const std::string& reportFile, TDataPageBase* page) override;
  TOwnedPtr<TPrintTableBase> CreateReportFileTable(const std::string& reportFile, TDataPageBase* page) override;
  TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& templateFile, TPrintDataNode& dataNode,
                                                     TDoc* doc, TPrnPageAllRec* pageAll) override;
  TOwnedPtr<TUserDefPrintTable> CreateUserDefPrintTable(const std::string& templateFile,
                                                        const TPrintDataNode& dataNode, TDoc* doc) override;
  void GetDsgReportData(const std::string& templateFile, TDoc* doc, TPrintDataNode& dataNode) override;
  void ShowPreview(TPrintTableBase* table, bool flag) override;
  void ShowDsgPreview(TPrintTableBase* table, const TPrintDataNode& dataNode,
                      const std::string& templateFile) override;
  void ShowPrintSelect(TDoc* doc, std::vector<std::string>& printTables,
                       std::vector<std::string>& printDefs) override;

private:
  std::shared_ptr<const TPrintEnv> FEnv;
  TReportCatalogueSource FCatalogue;
};

// Hands `env` to the print service when it is TUserPrint (another implementation keeps its own).
void SetPrintServiceEnv(IPrint* print, std::shared_ptr<const TPrintEnv> env);
// Hands the catalogue `catalogue` gives to the print service when it is TUserPrint.
void SetPrintServiceCatalogue(IPrint* print, TReportCatalogueSource catalogue);
