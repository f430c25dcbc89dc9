// The print service's steps over the report records, the print definitions, the template
// catalogue and the print data source.
#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/service/PrintDefs.h"
#include "PrintMan/sources/PrintDataSource.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefReport.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "PrintMan/service/UserPrint_p.h"
#include "macro/lang/MacroErrors.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "print/tables/PrintTableBase.h"

namespace printman_service {

void ApplyPageTexts(TPrintTableBase& table, const TPrnPageAllRec& pageAll) {
  table.SetTopDef1(pageAll.TopDef1);
  table.SetTopDef2(pageAll.Topdef2);
  table.SetBotDef1(pageAll.Botdef1);
  table.SetBotDef2(pageAll.Botdef2);
}

bool PageAllNoSplit(const TPrnPageAllRec& pageAll) { return pageAll.ExlNoSpltPage; }

bool CompilePrintDef(const std::string& defFile, const std::string& printName, const std::string& systemDir,
                     TMacroFile& compiled, std::string& error) {
  TPrnDefRec def;
  def.LoadFromXMLFile(defFile);
  std::vector<std::string> lines;
  const std::string script = platform::ResolvePathNoCase(systemDir + printName + ".mas").string();
  def.GenPrintMac(script, lines, false);
  compiled.SetLibdir(systemDir);
  compiled.SetFileName(printName);
  if (compiled.AnsysMacro(lines) == 0) return true;
  error = "打印定义 " + defFile + " 第" + std::to_string(compiled.ErrorLineNum()) + "行: " +
          MacroErrorText(compiled.ErrorNum());
  return false;
}
namespace {

ComPtr<IDesignReport> Catalogue(const TReportCatalogueSource& catalogue) {
  ComPtr<IDesignReport> design = catalogue ? catalogue() : ComPtr<IDesignReport>();
  if (!design) throw Exception(std::string("未绑定的服务: ") + kDesignReportKey);
  return design;
}

}  // namespace

TCatalogueTemplate CatalogueTemplate(const TReportCatalogueSource& catalogue, const std::string& templateFile,
                                     const TPrintEnv& env) {
  TCatalogueTemplate result;
  if (std::unique_ptr<printman::TUserDefReportBase> templ =
          Catalogue(catalogue)->GetDsgReportFrom(templateFile, env.ReportFile(templateFile))) {
    result.PrintDef = templ->PrintDef;
    result.XgTable = templ->XgTable;
  }
  return result;
}

printman::TPrintData CatalogueReportData(const TReportCatalogueSource& catalogue, const std::string& templateFile,
                                         TDoc* doc, const TPrintEnv& env) {
  std::unique_ptr<printman::TUserDefReportBase> templ =
      Catalogue(catalogue)->GetDsgReportFrom(templateFile, env.ReportFile(templateFile));
  if (!templ) return {};
  TDataPageBase* page = doc ? doc->TableByNameEx(templ->XgTable) : nullptr;
  TBaseTable* table = ObjectAs<TBaseTable>(page);
  if (page && !table) throw Exception("Invalid class typecast: " + page->ClassName());
  return printman::CreatePrintData(table, *templ, env);
}

}  // namespace printman_service
