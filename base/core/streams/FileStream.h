// Files as streams, and the save-aside helper every writer of a whole file uses.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/core/streams/Streams.h"

// Open modes of TFileStream, as the platform numbers them. The share flags are accepted for
// the callers' sake and do not lock anything here.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

// An unbuffered stream over a file. Paths may use "\" or "/". For reading field by field,
// load the file into a TMemoryStream (or wrap it in a TForwardReadStream) instead.
class TFileStream : public TStream {
public:
  // fmCreate creates or empties the file for reading and writing; the open modes need an
  // existing file. Raises EFOpenError ("不能建立文件 ..." / "不能打开文件 ..." followed by the
  // system's reason in brackets, its error number kept).
  TFileStream(const std::string& fileName, uint16_t mode);
  // Takes over `handle`, a descriptor open for writing (the file platform::CreateAsideFile
  // made), and names it `fileName` in messages.
  TFileStream(int handle, std::string fileName) : FFileName(std::move(fileName)), FHandle(handle) {}
  // Closes the file without a check; Close says whether the file was stored.
  ~TFileStream() override;

  size_t Read(void* buffer, size_t count) override;
  // Raises EWriteError ("不能写入文件 ..." followed by the system's reason in brackets, its
  // error number kept) when the system refuses the write (no space, a file too large).
  size_t Write(const void* buffer, size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  // Cuts or extends the file; raises EStreamError when the system refuses.
  void SetSize(int64_t newSize) override;
  // The name as given.
  const std::string& FileName() const { return FFileName; }
  // Takes an advisory lock on the file (flock) without waiting: shared, or exclusive; false
  // when a lock of another holder is in the way. The lock ends with the stream.
  bool TryLock(bool exclusive);
  // Stores what the system still holds of the file on the disk and closes it; raises
  // EWriteError as Write does when that fails (a network file system may report a full disk
  // only then). Nothing is left to do for the destructor.
  void Close();

private:
  std::string FFileName;
  int FHandle = -1;
};

// Writes `bytes` to a new file beside `fileName`, flushes it and renames it over `fileName`,
// so an existing file is replaced only by a complete one. Raises EFOpenError ("不能建立文件
// ...") or EWriteError ("不能写入文件 ..."), each with the system's reason and error number (the
// temporary file is removed then).
void SaveFileAside(const std::string& fileName, std::string_view bytes);
