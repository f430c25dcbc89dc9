// TPrinterDevice: the output device of the system printer, through Qt's printing support
// (CUPS). It lives beside the print dialogs, since Qt's printing support needs Qt Widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/core/services/PrinterInfo.h"
#include "print/devices/PrintDevice.h"

class QPrinter;

// Draws on the system printer through Qt's printing support (CUPS). The printer is one of the
// list of the printer information the device was made with (SetPrinterIndex), the default one
// at first; the printer's page is asked of that information when it is needed. Pages are laid out
// and printed at the resolution of the PDF export's pages (kPdfResolution), in and outside a
// job alike: the printer's paper in those dots, so a page printed is the page the preview and
// the PDF export lay out. Between BeginDoc and EndDoc a job prints; a BeginDoc inside a job
// nests in it (the job ends with the matching EndDoc), so a run holds one job over many tables.
// Orientation and paper asked for inside a job apply from the next page (NewPage). Outside a
// job the canvas only measures (at the job's resolution) and prints nothing. A user paper size
// applies to this device's pages only; the printer's own setup and the printer information
// stay as they are.
class TPrinterDevice : public TPrintDeviceBase, public IUserPaperDevice {
  LUMTREX_CLASS(TPrinterDevice, TPrintDeviceBase, IUserPaperDevice)
public:
  // A device over the printers `printers` knows; none: the virtual printer alone.
  explicit TPrinterDevice(std::shared_ptr<IPrinterInfo> printers);
  ~TPrinterDevice() override;

  void NewPage() override;
  // Cancels the job, however deeply nested.
  void Abort() override;
  // Starts a job on the selected printer (inside a job: nests); raises when it cannot be started.
  void BeginDoc() override;
  // Ends the job at its outermost EndDoc; raises when it could not be finished.
  void EndDoc() override;
  int32_t GetPageWidth() override;
  int32_t GetPageHeight() override;
  void SetOrientation(int32_t orientation) override;
  void SetUserPaperSize(int32_t width, int32_t length) override;
  TCanvas* GetCanvas() override;
  int32_t GetPrinterIndex() override { return FPrinterIndex; }
  void SetPrinterIndex(int32_t index) override;
  bool Printing() const noexcept;
  // Prints the jobs into this PDF file instead of on paper (print to file); empty: paper.
  void SetOutputFile(std::string path);
  const std::string& OutputFile() const noexcept { return FOutputFile; }
  // The printer information the device prints by.
  IPrinterInfo& Printers() const noexcept { return *FPrinters; }

private:
  struct Job;
  struct InfoCanvas;
  std::string PrinterName();
  TSize PageSize();
  bool ConfigureJob(QPrinter& printer, const std::string& name);
  void ApplyPageLayout(QPrinter& printer);
  void ForgetInfoCanvas();
  std::shared_ptr<IPrinterInfo> FPrinters;
  std::unique_ptr<Job> FJob;
  std::unique_ptr<InfoCanvas> FInfo;  // the canvas outside a job, made when first asked for
  int32_t FPrinterIndex = -1;  // -1: the default printer
  int32_t FOrientation = -1;   // -1: the printer's own
  int32_t FPaperWidth = 0;     // user paper in 0.1 mm; 0: the printer's own
  int32_t FPaperLength = 0;
  std::string FOutputFile;
};

inline constexpr const char* kPrintJobFailed = "打印机%s无法打印";

// What the user chose in a print dialog, for the jobs printed while this object lives: the
// printer chosen there becomes the device's printer (and stays so, as the desktop's current
// printer does), a "print to file" choice writes the jobs into that PDF file until the object
// ends, when the device's output is as before. A device that is no printer device (a test's, a file device) is left as it is.
class TPrintDialogChoice {
public:
  TPrintDialogChoice(IPrintDevice* device, const QPrinter& chosen);
  // The same from the dialog's printer name and its output file (empty: paper).
  TPrintDialogChoice(IPrintDevice* device, const std::string& printerName, const std::string& outputFile);
  ~TPrintDialogChoice();
  TPrintDialogChoice(const TPrintDialogChoice&) = delete;
  TPrintDialogChoice& operator=(const TPrintDialogChoice&) = delete;
  // The file the device prints into while the choice lasts; empty: paper (or a device that is
  // no printer device, which the choice leaves alone).
  const std::string& OutputFile() const noexcept { return FOutputFile; }

private:
  TPrinterDevice* FDevice = nullptr;
  std::string FOutputBefore;
  std::string FOutputFile;
};
