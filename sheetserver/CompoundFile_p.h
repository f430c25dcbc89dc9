// A compound (OLE2) file holding one stream, written through libgsf: the file is written aside
// and renamed over the target only by Commit, so a writer dropped before, or a failed Commit,
// leaves no file and an existing file untouched.
#pragma once

#include <memory>
#include <string>
#include <string_view>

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
  // Completes the file and puts it in place; raises ESheetError when that fails.
  void Commit();

private:
  struct TImpl;
  std::unique_ptr<TImpl> F;
};

}  // namespace sheetserver
