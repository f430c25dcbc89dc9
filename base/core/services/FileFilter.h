// The file-type filters of file dialogs, in the form the system writes them:
// "description|mask|description|mask", where a mask may list patterns separated by ";".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One entry of a filter.
struct TFileFilterItem {
  std::string Description;  // "Excel 文件(*.xls)"
  std::string Mask;         // "*.xls" or "*.xls;*.xlsx"
};

// The entries of `filter`, in order; an empty filter gives the one entry of kAllFilesFilter.
// A description without a mask after it gets an empty mask.
std::vector<TFileFilterItem> ParseFileFilter(std::string_view filter);

// The patterns of one mask: "*.xls;*.xlsx" gives "*.xls" and "*.xlsx" (blanks around them
// dropped, empty ones left out).
std::vector<std::string> SplitFilterMask(std::string_view mask);

// The extension a save dialog adds: when `fileName` has no extension, the extension (from its
// last dot) of the mask of filter `filterIndex` (from 1), counting only the entries with a
// non-empty mask, is added unless it holds "*" or "?". So "*.xls" turns "abc" into "abc.xls"
// while "*.*" adds nothing. Other names come back unchanged.
std::string AddFilterExtension(const std::string& fileName, std::string_view filter,
                               int32_t filterIndex);
