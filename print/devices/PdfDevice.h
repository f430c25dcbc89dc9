// The output device that writes laid-out report pages into one PDF file. The base device draws
// on the canvas of the current page; Qt's PDF writer turns it into page content (Flate
// compressed, fonts embedded) and writes each page as it ends. At Finish the outline, the page
// mode (outlines shown), the page layout (single page), the document information and the fonts'
// subset tags are appended to the drawn file as an update of its own, without reading the pages
// back, so the memory of a PDF of any number of pages stays that of its page being drawn.
//
// Every page has the default printer's page size (the virtual A4 600 dpi printer when there is
// no printer) in the printer's orientation at creation, turned when SetOrientation asks for
// the other one. Sizes are pixels of kPdfResolution.
//
// The pages are drawn into a file beside the target (platform::AsideFileName), which takes the
// target's name at Finish once the update is appended and on the disk; Finish raises on failure
// with the system's reason. A device that is released without Finish, or aborted, leaves no file; what a
// device killed half-way left in the folder goes when the next one there is created.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "print/devices/PrintDevice.h"
#include "print/devices/PrintEnv.h"

// The reference resolution of PDF pages, pixels per inch.
inline constexpr int32_t kPdfResolution = 600;
inline constexpr const char* kPdfCreator = "Velmoran Wvk.Net";
inline constexpr const char* kPdfProducer = "Velmoran PDF Printer";
// The failure texts; %s is the file name.
inline constexpr const char* kPdfCannotWrite = "无法写入PDF文件：%s";
inline constexpr const char* kPdfBadOutlinePage = "书签的页码超出PDF文件的页数";

class TPdfEmfDevice : public TPrintDeviceBase {
  LUMTREX_CLASS(TPdfEmfDevice, TPrintDeviceBase)
public:
  // Takes the page size and orientation from the default printer (raises when there is none).
  // Starts from the environment's default printer page.
  explicit TPdfEmfDevice(std::string pdfFileName, const TPrintEnv& env = *DefaultPrintEnv());
  ~TPdfEmfDevice() override;

  std::string GetDeviceName() override { return "PDF"; }
  void NewPage() override;
  // Discards the document; no file is left.
  void Abort() override;
  // The document runs from creation to Finish: these start and end nothing.
  void BeginDoc() override {}
  void EndDoc() override {}
  std::string GetTitle() override { return FTitle; }
  void SetTitle(std::string_view title) override { FTitle = title; }
  int32_t GetPageWidth() override;
  int32_t GetPageHeight() override;
  void SetOrientation(int32_t orientation) override;
  TCanvas* GetCanvas() override;

  // Adds an outline entry that goes to `page` (1 = first) under the entry `parent` (-1: top
  // level); returns the entry's number for its children.
  int32_t AddOutline(std::string_view title, int32_t page, int32_t parent = -1);
  // Writes the file; raises Exception when it cannot be written (no file is left then).
  void Finish();
  // The pages begun so far.
  int32_t PageCount() const noexcept { return FPageCount; }
  // Called by every device of the process at Finish once its pages are drawn and on the disk,
  // before the finishing is appended: a tool measures the two stages apart (none by default).
  static void SetDrawnHook(std::function<void()> hook);

private:
  struct Writer;
  struct TOutline {
    std::string Title;
    int32_t Page;
    int32_t Parent;
  };
  void ApplyPageGeometry();
  void Discard() noexcept;
  // Appends the outline, page mode, document information and font tags to the drawn file and
  // stores it on the disk.
  void AppendFinish();

  std::string FFileName;
  std::string FDrawnFile;
  int32_t FOrientation = kPortrait;
  int32_t FPrinterOrientation = kPortrait;
  int32_t FPageWidth = 0;
  int32_t FPageHeight = 0;
  int32_t FPageCount = 0;
  bool FClosed = false;
  std::vector<TOutline> FOutlines;
  std::unique_ptr<Writer> FWriter;
};
