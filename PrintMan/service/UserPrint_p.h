// In-folder detail of the print service: the steps that reach the batch page record, the print
// definitions, the template catalogue and the print data source. Not for other folders.
#pragma once

#include <string>

#include "PrintMan/service/UserPrint.h"
#include "PrintMan/sources/PrintDataSource.h"
#include "macro/lang/MacroFile.h"

class TDoc;
class TPrintTableBase;
class TPrnPageAllRec;
namespace printman {
class TUserDefPrintTable;
}

namespace printman_service {

// The page texts of the batch record on the table (nothing without a record), and
// ExcelNoPaged: the record's no-split flag unless the table's page attribute
// "PRINTFORCESPLTPAGE" reads true.
void ApplyPageSettings(TPrintTableBase& table, const TPrnPageAllRec* pageAll);
// TopDef1, TopDef2, BotDef1, BotDef2 from the record's four texts.
void ApplyPageTexts(TPrintTableBase& table, const TPrnPageAllRec& pageAll);
// The record's ExlNoSpltPage.
bool PageAllNoSplit(const TPrnPageAllRec& pageAll);

// Loads the print definition file (XML form), writes its macro source from the template script
// printName + ".mas" of the system folder `systemDir` and compiles it into `compiled` with the
// system folder as library folder. False with the compiler's message in `error` when it does
// not compile; a definition file that cannot be read raises.
bool CompilePrintDef(const std::string& defFile, const std::string& printName, const std::string& systemDir,
                     TMacroFile& compiled, std::string& error);

// What the print service reads of a catalogue template.
struct TCatalogueTemplate {
  std::string PrintDef;  // a print definition the template names (empty: none)
  std::string XgTable;   // its source table
};
// Both read the template from the catalogue `catalogue` gives, out of the file the environment
// finds in use for it (the user's copy of a shipped template), and raise "未绑定的服务:
// DesignReport" without a catalogue.
TCatalogueTemplate CatalogueTemplate(const TReportCatalogueSource& catalogue, const std::string& templateFile,
                                     const TPrintEnv& env);
// The print data XML text of a catalogue report for the document, from the print data source
// class the environment names. Raises the catalogue's and the source's errors.
printman::TPrintData CatalogueReportData(const TReportCatalogueSource& catalogue, const std::string& templateFile,
                                         TDoc* doc, const TPrintEnv& env);

// Page setup number, title label (file name without folder and extension), start page 1 saved
// to the page-setup file.
void FinishUserDefTable(printman::TUserDefPrintTable& table, const std::string& templateFile);

}  // namespace printman_service
