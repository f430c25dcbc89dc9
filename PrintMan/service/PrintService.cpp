#include "PrintMan/service/PrintService.h"

#include "base/core/services/WindsorContainer.h"
#include "platform/Exception.h"

ComPtr<IPrint> GetPrintService() {
  ComPtr<IPrint> print = WindsorContainer().Resolve<IPrint>();
  if (!print) throw Exception(kMsgNoPrintService);
  return print;
}

void PrintDataPage(TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage, const std::string& def) {
  GetPrintService()->PrintDataPage(page, printRange, fromPage, toPage, def);
}

void PreviewDataPage(TDataPageBase* page, const std::string& def) { GetPrintService()->PreviewDataPage(page, def); }

void PrintPageByDef(const std::string& def, TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage) {
  GetPrintService()->PrintPageByDef(def, page, printRange, fromPage, toPage);
}

void PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title) {
  GetPrintService()->PreviewPageByDef(def, page, title);
}

TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page, TPrnPageAllRec* pageAll) {
  return GetPrintService()->CreatePrintTable(def, page, pageAll);
}

TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string& fileName, TDoc* doc, TDataPageBase* page,
                                                  TPrnPageAllRec* pageAll) {
  return GetPrintService()->CreatePrintTableByFile(fileName, doc, page, pageAll);
}

void PreviewDsgReport(const std::string& templateFile, TDoc* doc) { GetPrintService()->PreviewDsgReport(templateFile, doc); }

TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& templateFile, TPrintDataNode& dataNode,
                                                   TDoc* doc, TPrnPageAllRec* pageAll) {
  return GetPrintService()->CreateDsgReportTable(templateFile, dataNode, doc, pageAll);
}

void GetDsgReportData(const std::string& templateFile, TDoc* doc, TPrintDataNode& dataNode) {
  GetPrintService()->GetDsgReportData(templateFile, doc, dataNode);
}
