// The print service's steps over the report records, the print definitions, the template
// catalogue and the print data source.
#include "PrintMan/ReportItems.h"
#include "PrintMan/UserPrint_p.h"
#include "platform/Exception.h"
#include "print/PrintTableBase.h"

namespace printman_service {

void ApplyPageTexts(TPrintTableBase& table, const TPrnPageAllRec& pageAll) {
  table.SetTopDef1(pageAll.TopDef1);
  table.SetTopDef2(pageAll.Topdef2);
  table.SetBotDef1(pageAll.Botdef1);
  table.SetBotDef2(pageAll.Botdef2);
}

bool PageAllNoSplit(const TPrnPageAllRec& pageAll) { return pageAll.ExlNoSpltPage; }

bool CompilePrintDef(const std::string&, const std::string&, TMacroFile&, std::string&) { throw Exception("未实现"); }
TCatalogueTemplate CatalogueTemplate(const std::string&) { throw Exception("未实现"); }
std::string CatalogueReportData(const std::string&, TDoc*) { throw Exception("未实现"); }

}  // namespace printman_service
