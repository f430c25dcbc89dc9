// The report set that ships in share/报表/: its readable source (an index "报表集.xml" and one
// XML file per report, in tools/reports/reportset/) compiled into the system templates
// (".pRpt") and the folder lists ("PrintReportsDef.xml") the report catalogue reads. The
// source format is described in tools/reports/reportset/README.md.
#pragma once

#include <string>
#include <vector>

namespace report_set {

// The index of the source folder.
inline constexpr const char* kIndexFile = "报表集.xml";

// Compiles the set described in `sourceFolder` into `outFolder` (share/报表/ for the shipped
// set): below it the index's folder (清单计价), one sub-folder per group with one template
// per report, and a folder list in each. Answers the files written, relative to `outFolder`
// with "/" between the parts, in the order written. Raises Exception naming the source file
// and what is wrong with it.
std::vector<std::string> BuildReportSet(const std::string& sourceFolder, const std::string& outFolder);

}  // namespace report_set
