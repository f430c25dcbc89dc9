#include "print/ui/PrintUi.h"

#include <memory>

#include "print/devices/PrintProgress.h"
#include "print/devices/PrintRun.h"
#include "platform/process/Bindings.h"
#include "print/devices/PrintEnvStores.h"
#include "print/ui/PrinterDevice.h"
#include "print/ui/RichTextEditForm.h"
#include "print/ui/RunPrintDlg.h"

void InstallPrintUi(TBindings& bindings) {
  bindings.Bind<BPrintProgressFactory>([]() -> std::unique_ptr<IPrintProgress> {
    auto dialog = std::make_unique<TRunPrintDlg>();
    dialog->show();
    return dialog;
  });
  // The editor window of rich-text pages; the page docks it where it is shown.
  bindings.Bind<BRichTextEditViewFactory>(
      [](ITableView*) -> std::unique_ptr<IRichTextEditView> { return std::make_unique<TRichTextEditForm>(); });
  // Every print run and preview on the printer gets a printer device of its own.
  bindings.Bind<BPrinterDevice>([](std::shared_ptr<IPrinterInfo> printers) {
    return ComPtr<IPrintDevice>(new TPrinterDevice(std::move(printers)));
  });
}
