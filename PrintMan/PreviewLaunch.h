// The ways out of the print preview. The preview windows live in PrintMan/ui and are reached
// through the launchers of PrintLaunchers.h, which the window side binds at start-up. The
// preview in turn reaches what other parts of the report module provide (the template
// catalogue, the report designer, the generator of print-definition macros) through the slots
// below, bound by their owners.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/PrintIntf.h"
#include "PrintMan/PrintLaunchers.h"

class TDoc;
class TPrintTableBase;

namespace printman {

class TUserDefReportBase;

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
