#include "base/ui/BaseUi.h"

#include <memory>

#include "base/ui/AppLocale.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/dialogs/CustomDlgForm.h"
#include "base/ui/QtMainThreadDispatcher.h"
#include "base/ui/QtPrinterInfo.h"
#include "base/ui/QtUiServices.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysIni.h"

void InstallBaseUi(TBindings& bindings) {
  RegisterCjkFontAliases();
  SetProgramLocale();
  auto dispatcher = std::make_shared<TQtMainThreadDispatcher>();
  bindings.Bind<BMainThreadDispatcher>(dispatcher);
  bindings.Bind<BProcessEvents>(dispatcher);
  bindings.Bind<BMessageBox>(std::make_shared<TQtMessageBox>());
  bindings.Bind<BInputBox>(std::make_shared<TQtInputBoxes>());
  bindings.Bind<BFileDialogs>(std::make_shared<TQtFileDialogs>());
  bindings.Bind<BRunMsgWindows>(std::make_shared<TQtRunMsgWindows>());
  bindings.Bind<BWarningBoxes>(std::make_shared<TQtWarningBoxes>());
  bindings.Bind<BClipboard>(std::make_shared<TQtClipboard>());
  bindings.Bind<BDesktop>(std::make_shared<TQtDesktop>());
  bindings.Bind<BPrinterInfo>(std::make_shared<TQtPrinterInfo>());
  bindings.Bind<BCustomDlgs>(std::make_shared<TQtCustomDlgs>());
  // A settings store the program cannot write is told once, in a box of its own that shows when
  // the event loop runs, never inside the write (which may lie in a destructor or a worker).
  bindings.Bind<BSettingsUnsavedNotice>([](const std::string& text) {
    PostToMainThread([text] {
      MessageBoxService()->MessageBox(text, kCaptionTip, TMsgDlgButtons::mbOK, TMsgDlgType::mtWarning);
    });
  });
}
