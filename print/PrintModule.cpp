#include "print/PrintModule.h"

#include <memory>

#include "base/core/settings/SysDir.h"
#include "doc/model/ObjManager.h"
#include "platform/files/FileLookup.h"
#include "print/devices/ColorDefs.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/LineType.h"
#include "print/tables/RichEditTable.h"
#include "print/tables/RichTextPrint.h"

void RegisterPrintPages(TObjManager& registry) {
  registry.RegisterObj<TP_GridTable>(TP_GridTable::kTableType);
  registry.RegisterObj<TP_Normal>(TP_Normal::kTableType);
  registry.RegisterObj<TRichEditTable>(TRichEditTable::kTableType);
  // Rich-text pages carry print number 4001: the print service finds "PRTBL4001".
  GlobalClassManager().RegisterClassAlias(TP_RichText::StaticClass(), "PRTBL4001");
}

void LoadDrawingStyles(TBindings& bindings, const std::string& systemFolder) {
  auto lineTypes = std::make_shared<TLineTypeManager>();
  if (auto file = platform::FindFileNoCase(systemFolder, "LineType.txt")) lineTypes->LoadFromFile(file->string());
  bindings.Bind<BLineTypeManager>(std::move(lineTypes));

  auto colors = std::make_shared<TColorManager>();
  if (auto file = platform::FindFileNoCase(systemFolder, kDefaultColorFile)) colors->LoadColorFile(file->string());
  bindings.Bind<BColorManager>(std::move(colors));
}

void InitPrintModule(TBindings& bindings) {
  RegisterPrintPages(GlobalObjManager());
  LoadDrawingStyles(bindings, SysDir().System());
}
