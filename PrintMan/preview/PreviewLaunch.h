// The ways out of the print preview. The preview windows live in PrintMan/ui and are reached
// through the launchers of PrintLaunchers.h, which the window side binds at start-up. The
// preview in turn reaches what other parts of the report module provide (the template
// catalogue, the report designer) through the slots below, bound by their owners.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/reports/PrintIntf.h"
#include "PrintMan/service/PrintLaunchers.h"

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

// The template catalogue's report of a template file as it stands on disk (a new copy the
// caller owns), or none when the catalogue cannot give it. Bound by the module that registers
// the catalogue; unbound, no report is found.
using TDsgReportLookup = std::function<std::unique_ptr<TUserDefReportBase>(const std::string& templateFile)>;
struct BDsgReportLookup {
  using Type = TDsgReportLookup;
  static constexpr std::string_view Name = "DsgReportLookup";
  static Type Default() { return {}; }
};

}  // namespace printman
