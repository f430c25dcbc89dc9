// TPrintRun: one print run of the program (a batch output, a preview's print or export, a
// direct print). It carries what a print table needs beyond itself while it prints: the device
// every page of the run is drawn on, the run's page numbering (the number before a table's
// first page and the page total shown) and the cancel flag. Whoever prints makes a run over its
// own device and hands it to the tables, so two runs going at once (a preview open while a batch
// exports) never draw on each other's device.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "print/devices/PrintDevice.h"

class TPrintRun {
public:
  // A run over `device` (none: printing raises kNoPrintDevice).
  explicit TPrintRun(ComPtr<IPrintDevice> device = {}) : FDevice(std::move(device)) {}

  IPrintDevice* Device() const noexcept { return FDevice.Get(); }
  const ComPtr<IPrintDevice>& DeviceRef() const noexcept { return FDevice; }
  // The device of the tables printed from now on (a run writing one workbook per report
  // moves to the next workbook's device).
  void SetDevice(ComPtr<IPrintDevice> device) { FDevice = std::move(device); }

  // The page number before the next table's first page; none: the table's own page setup
  // decides.
  std::optional<int32_t> StartPage;
  // The page total the tables show; none: each table's own page count.
  std::optional<int32_t> TotalPages;

  // Tells the user why an interactive table (printed not quiet) failed, the text being "打印错："
  // and the message; none: the failure is raised as to a quiet caller.
  std::function<void(const std::string& text)> ShowFailure;

  // Asks the run to stop: the table printing now aborts the device's job before its next page.
  void Cancel() noexcept { FCancelled = true; }
  bool Cancelled() const noexcept { return FCancelled; }

  // Makes the tables printed from now on one document of the device, as a PDF file is: called
  // before each table with the table's orientation, it starts the device's job for the first
  // and a new page in the table's orientation for each later one (the tables' own BeginDoc and
  // EndDoc nest in the job). Raises when the job cannot be started.
  void NextTableInJob(int32_t orientation);
  // Ends the job NextTableInJob started (nothing when none runs); raises when the device could
  // not finish it.
  void EndJob();
  // Drops that job unprinted.
  void AbortJob() noexcept;

private:
  ComPtr<IPrintDevice> FDevice;
  bool FCancelled = false;
  bool FJobOpen = false;
};
