// Compound (OLE2) files through libgsf. Writing: one stream, written aside and renamed over
// the target only by Commit, so a writer dropped before, or a failed Commit, leaves no file and
// an existing file untouched. Reading: the workbook stream of a binary workbook.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sheetserver {

class TCompoundFileWriter {
public:
  // Starts the file and its stream; raises ESheetError when the file cannot be created.
  TCompoundFileWriter(const std::string& fileName, const std::string& streamName);
  ~TCompoundFileWriter();
  TCompoundFileWriter(const TCompoundFileWriter&) = delete;
  TCompoundFileWriter& operator=(const TCompoundFileWriter&) = delete;

  // Appends to the stream; raises ESheetError when writing fails.
  void Write(std::string_view bytes);
  // Adds a further stream `name` holding `bytes`, written beside the first one by Commit.
  void AddStream(std::string name, std::string bytes);
  // Completes the file and puts it in place; raises ESheetError when that fails.
  void Commit();

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

// The bytes of the "Workbook" stream of the compound file `fileName` (or of the file's bytes
// `bytes`, named `fileName` in messages), at most `maxBytes`. Raises ESheetError when the file
// is no compound file or is damaged, holds the "Book" stream of the older binary formats
// (BIFF5/BIFF7), is an encrypted package, or holds no workbook stream.
std::string ReadWorkbookStream(const std::string& fileName, uint64_t maxBytes);
std::string ReadWorkbookStreamFromBytes(std::string_view bytes, const std::string& fileName, uint64_t maxBytes);

}  // namespace sheetserver
