// The windows the print service opens: the modal print preview of a print table, the report
// preview of a catalogue report and the batch print dialog. They are Qt forms of ui/ targets,
// which bind these slots at start-up; the service only calls them. Without a bound launcher
// the service raises the "not available" message of that window.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/reports/PrintIntf.h"

class TDoc;
class TPrintTableBase;

// Shows the modal print preview of `table` (SimpleView as given); without a default printer
// the launcher shows its warning instead.
using TPreviewPrintTableLauncher = std::function<void(TPrintTableBase* table, bool simpleView)>;
struct BPreviewPrintTable {
  using Type = TPreviewPrintTableLauncher;
  static constexpr std::string_view Name = "PreviewPrintTable";
  static Type Default() { return {}; }
};

// Shows the modal report preview of a catalogue report: its table (may be null: the launcher
// may open the designer), its print data and the template file.
using TPreviewReportLauncher =
    std::function<void(TPrintTableBase* table, const TPrintDataNode& dataNode, const std::string& reportFile)>;
struct BPreviewReport {
  using Type = TPreviewReportLauncher;
  static constexpr std::string_view Name = "PreviewReport";
  static Type Default() { return {}; }
};

// Opens the batch print dialog for the document with a print-table list, a print-definition
// list and a selection-file name (empty from the print service).
using TPrintSelectLauncher =
    std::function<void(TDoc* doc, std::vector<std::string>& printTables, std::vector<std::string>& printDefs,
                       const std::string& selectFile)>;
struct BPrintSelectLauncher {
  using Type = TPrintSelectLauncher;
  static constexpr std::string_view Name = "PrintSelectLauncher";
  static Type Default() { return {}; }
};

// What the service raises when a window's launcher is not bound.
inline constexpr const char* kMsgPreviewNotAvailable = "打印预览不可用";
inline constexpr const char* kMsgReportPreviewNotAvailable = "报表预览不可用";
inline constexpr const char* kMsgPrintSelectNotAvailable = "批量打印不可用";
