// The plain call wrappers of the report print service: each resolves IPrint from the service
// container anew and forwards its arguments, in the same order, to the operation of the same
// name. What the operation raises reaches the caller.
#pragma once

#include <cstdint>
#include <string>

#include "PrintMan/reports/PrintIntf.h"

// The print service of the container (released by the caller when it goes out of scope).
// Raises Exception "打印服务未注册" when none is registered.
ComPtr<IPrint> GetPrintService();

void PrintDataPage(TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage, const std::string& def);
void PreviewDataPage(TDataPageBase* page, const std::string& def);
void PrintPageByDef(const std::string& def, TDataPageBase* page, bool printRange, int32_t fromPage, int32_t toPage);
void PreviewPageByDef(const std::string& def, TDataPageBase* page, const std::string& title);
// The new print table (the caller owns it), or none.
TOwnedPtr<TPrintTableBase> CreatePrintTable(const std::string& def, TDataPageBase* page, TPrnPageAllRec* pageAll);
TOwnedPtr<TPrintTableBase> CreatePrintTableByFile(const std::string& fileName, TDoc* doc, TDataPageBase* page,
                                                  TPrnPageAllRec* pageAll);
void PreviewDsgReport(const std::string& templateFile, TDoc* doc);
// The new printable table of a catalogue report (the caller owns it) and its data node, or none.
TOwnedPtr<TUserDefPrintTable> CreateDsgReportTable(const std::string& templateFile, TPrintDataNode& dataNode,
                                                   TDoc* doc, TPrnPageAllRec* pageAll);
void GetDsgReportData(const std::string& templateFile, TDoc* doc, TPrintDataNode& dataNode);
