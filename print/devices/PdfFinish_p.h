// The finishing of a PDF that Qt's writer drew: the outline, the page mode (outlines shown), the
// page layout (single page), the document information and the subset tags of the embedded fonts,
// appended to the drawn file as an update of its own (the changed and new objects, then a
// cross-reference section and a trailer that points back to the drawn file's). The drawn file is
// never read whole: only its trailer, its catalogue, its page tree, the pages' resources and the
// fonts they name, so the memory it takes does not grow with the pages' contents. In-folder
// detail of print/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdf_finish {

// One outline entry: its title, the page it goes to (1 = first) and the entry it stands
// under (-1: top level; always an earlier entry).
struct TOutlineEntry {
  std::string Title;
  int32_t Page;
  int32_t Parent;
};

// What the update writes into the document information.
struct TDocumentInfo {
  std::string Creator;
  std::string Producer;
  std::string Title;
  std::string CreationDate;  // "D:yyyyMMddHHmmss"
};

// Appends the update to the drawn PDF open for reading and writing on the descriptor `fd` (left
// open; every byte written to it when the call returns, none held in a buffer; a failure may
// leave part of the update at the file's end). Raises std::system_error with the system's error
// number as soon as a read or write of the file fails (a full disk, a file size limit),
// std::out_of_range for an outline page beyond the document, and std::runtime_error when the file
// is not one the update can be appended to (no cross-reference table, a damaged object).
void AppendFinish(int fd, const TDocumentInfo& info, const std::vector<TOutlineEntry>& outlines);

}  // namespace pdf_finish
