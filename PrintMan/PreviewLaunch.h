// The ways into the print preview and out of it. The preview windows live in PrintMan/ui, the
// print service (IPrint) and the tables that want a preview do not: they call the launchers
// the window side binds at start-up. The preview in turn reaches what other parts of the
// report module provide (the template catalogue, the report designer, the generator of
// print-definition macros) through the slots below, bound by their owners.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/PrintIntf.h"

class TDoc;
class TPrintTableBase;

namespace printman {

class TUserDefReportBase;

// Shows the modal preview of a table (not owned); `simpleView` gives the reduced window.
using TPreviewPrintTableLauncher = std::function<void(TPrintTableBase* table, bool simpleView)>;
struct BPreviewPrintTable {
  using Type = TPreviewPrintTableLauncher;
  static constexpr std::string_view Name = "PreviewPrintTable";
};

// Shows the modal preview of a user-defined report table (may be null) with its print data and
// template file.
using TPreviewReportLauncher =
    std::function<void(TPrintTableBase* table, const TPrintDataNode& dataNode, const std::string& templateFile)>;
struct BPreviewReport {
  using Type = TPreviewReportLauncher;
  static constexpr std::string_view Name = "PreviewReport";
};

// Opens the report designer on a template file for a document, owned by the window `owner`
// (may be null); answers whether the template was changed. The designer binds it; until then
// the preview hides its designer button.
using TReportDesignerLauncher = std::function<bool(const std::string& templateFile, TDoc* doc, void* owner)>;
struct BReportDesignerLauncher {
  using Type = TReportDesignerLauncher;
  static constexpr std::string_view Name = "ReportDesignerLauncher";
  static Type Default() { return {}; }
};

// The template catalogue's report of a template file (owned by the catalogue), or none when the
// catalogue does not hold it. Bound by the catalogue; unbound, no report is found.
using TDsgReportLookup = std::function<TUserDefReportBase*(const std::string& templateFile)>;
struct BDsgReportLookup {
  using Type = TDsgReportLookup;
  static constexpr std::string_view Name = "DsgReportLookup";
  static Type Default() { return {}; }
};

// The print macro source a print definition (.pdef file; empty: the macro file's own definition
// block) generates from the table's template macro file. Bound by the print-definition module;
// unbound, the preview applies no definition.
using TPrintDefMacroMaker =
    std::function<std::vector<std::string>(const std::string& macroFile, const std::string& defFile)>;
struct BPrintDefMacroMaker {
  using Type = TPrintDefMacroMaker;
  static constexpr std::string_view Name = "PrintDefMacroMaker";
  static Type Default() { return {}; }
};

}  // namespace printman
