// The page-wide settings a batch run hands to every print table it asks the print service for:
// the texts of the lines above and below the table body and the spreadsheet no-page-split flag.
#pragma once

#include <string>

// The text of a line that is not defined (the table keeps its own).
inline constexpr const char* kPrnNoDefine = "_@_NoDefine_@_";

class TPrnPageAllRec {
public:
  std::string TopDef1 = kPrnNoDefine;  // line above the table body, left
  std::string Topdef2 = kPrnNoDefine;  // line above the table body, right
  std::string Botdef1 = kPrnNoDefine;  // line below the table body, left
  std::string Botdef2 = kPrnNoDefine;  // line below the table body, right
  bool ExlNoSpltPage = false;          // spreadsheet output without page breaks
};
