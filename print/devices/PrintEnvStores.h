// Where a print environment (PrintEnv.h) is filled from the process: the settings stores, the
// program's folders, the service container and the binding set. Only the places that start a
// print call these (the batch run's edge, the preview, the window's print commands, the tools,
// the print service the shell resolves); the engine below them reads the value it is handed.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "print/devices/PrintEnv.h"

// Makes a new device of the system printer for a run or a preview, over the printer
// information it is handed. Unbound in a program without printing support (MakePrinterDevice
// then answers none); the GUI start-up binds the printer device of the print dialogs.
struct BPrinterDevice {
  using Type = std::function<ComPtr<IPrintDevice>(std::shared_ptr<IPrinterInfo> printers)>;
  static constexpr std::string_view Name = "PrinterDevice";
  static Type Default() { return {}; }
};

// A new printer device from BPrinterDevice over the bound printer information, or none when
// no printer device is bound.
ComPtr<IPrintDevice> MakePrinterDevice();

// Tells the failure of an interactive print in the error box bound when it fails.
void ShowPrintFailureBox(const std::string& text);

// The page-setup file beside the program INI file: X.INI gives X_PD.ini.
std::string PageSetupFileName();

// A print environment of what the process holds now: the folders of SysDir, the page-setup
// file of the program INI file, the print settings of the registry store, the
// print-definition manager of the service container, the spreadsheet server's set-up and
// printer device bound, the printer information bound (its default printer's page is asked
// when a device needs it), and the error box for interactive prints and the warning box bound
// now.
std::shared_ptr<const TPrintEnv> PrintEnvFromStores();
