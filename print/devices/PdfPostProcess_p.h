// The pass of libqpdf over a PDF that Qt's writer drew: outline, page mode, page layout,
// document information and subset tags of the embedded fonts. In-folder detail of print/.
//
// Its source compiles on its own as C++17 and this header holds only standard types: libqpdf
// 11's JSON.hh (included by QPDF.hh) keeps a std::vector of a class that is still incomplete
// where the vector's destructor is defined, which C++20's constexpr destructors reject under
// clang.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pdf_post {

// One outline entry: its title, the page it goes to (1 = first) and the entry it stands
// under (-1: top level; always an earlier entry).
struct TOutlineEntry {
  std::string Title;
  int32_t Page;
  int32_t Parent;
};

// What the pass writes into the document information.
struct TDocumentInfo {
  std::string Creator;
  std::string Producer;
  std::string Title;
  std::string CreationDate;  // "D:yyyyMMddHHmmss"
};

// Reads the drawn PDF (`size` bytes at `bytes`; `name` names it in libqpdf's messages) and
// writes the finished one, streams compressed, to the file open for writing on the descriptor
// `to` (left open; every byte written to it when the call returns, none held in a buffer).
// Raises std::system_error with the system's error number as soon as a write of the file fails
// (a full disk, a file size limit), and other std::exceptions (libqpdf's QPDFExc,
// std::out_of_range for an outline page beyond the document) on other failures.
void WriteFinishedPdf(const char* bytes, size_t size, const std::string& name, int to, const TDocumentInfo& info,
                      const std::vector<TOutlineEntry>& outlines);

}  // namespace pdf_post
