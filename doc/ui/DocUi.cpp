#include "doc/ui/DocUi.h"

#include "base/ui/GuiThread.h"
#include "base/ui/dialogs/SaveAsMbDlg.h"
#include "doc/model/SjDoc.h"

void InstallDocUi(TBindings& bindings) {
  bindings.Bind<BTemplateNameQuery>([](std::string& name, std::string& description) {
    return OnGuiThread([&] { return QueryTemplateName(name, description); });
  });
}
