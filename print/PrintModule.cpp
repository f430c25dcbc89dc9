#include "print/PrintModule.h"

#include "doc/ObjManager.h"
#include "print/GeneralPrintTables.h"
#include "print/RichEditTable.h"
#include "print/RichTextPrint.h"

void RegisterPrintPages(TObjManager& registry) {
  registry.RegisterObj<TP_GridTable>(TP_GridTable::kTableType);
  registry.RegisterObj<TP_Normal>(TP_Normal::kTableType);
  registry.RegisterObj<TRichEditTable>(TRichEditTable::kTableType);
  // Rich-text pages carry print number 4001: the print service finds "PRTBL4001".
  GlobalClassManager().RegisterClassAlias(TP_RichText::StaticClass(), "PRTBL4001");
}
