#include "print/ui/PrintUi.h"

#include <memory>

#include "print/PrintProgress.h"
#include "print/ui/RunPrintDlg.h"

void InstallPrintUi(TBindings& bindings) {
  bindings.Bind<BPrintProgressFactory>([]() -> std::unique_ptr<IPrintProgress> {
    auto dialog = std::make_unique<TRunPrintDlg>();
    dialog->show();
    return dialog;
  });
}
