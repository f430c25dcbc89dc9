// Interim: the steps that need the report records and the catalogue.
#include "PrintMan/UserPrint_p.h"

#include "platform/Exception.h"

namespace printman_service {

void ApplyPageTexts(TPrintTableBase&, const TPrnPageAllRec&) { throw Exception("未实现"); }
bool PageAllNoSplit(const TPrnPageAllRec&) { throw Exception("未实现"); }
bool CompilePrintDef(const std::string&, const std::string&, TMacroFile&, std::string&) { throw Exception("未实现"); }
TCatalogueTemplate CatalogueTemplate(const std::string&) { throw Exception("未实现"); }
std::string CatalogueReportData(const std::string&, TDoc*) { throw Exception("未实现"); }

}  // namespace printman_service
