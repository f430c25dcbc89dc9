// Entries whose bytes reach libzip while it writes an archive, instead of lying in a buffer the
// archive points to: the pending entries of ZipArchive, and the parts the spreadsheet package
// produces piece by piece. A reader gives the bytes; NewZipSource makes the libzip source that
// reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace platform {

// What an entry's source says of the entry before it is read.
struct ZipSourceStat {
  bool HasSize = false;           // Size is known
  uint64_t Size = 0;              // uncompressed bytes
  std::time_t ModifiedTime = 0;
  // The bytes are deflated already (raw deflate of Size bytes with that CRC); libzip copies
  // them into the archive as they are.
  bool Deflated = false;
  uint64_t CompressedSize = 0;
  uint32_t Crc = 0;
};

// The bytes of one entry, read once or more from the first byte (libzip opens the source
// before each pass).
class ZipSourceReader {
public:
  virtual ~ZipSourceReader() = default;
  // Starts again at the first byte.
  virtual void Open() {}
  // Copies up to `length` next bytes into `data` and answers how many; 0 at the end. May
  // raise: writing the archive then fails and Failure() keeps the message.
  virtual size_t Read(char* data, size_t length) = 0;
  // Ends a pass (libzip asks the entry's Stat again afterwards).
  virtual void Close() noexcept {}
  // What the entry is. libzip asks it just before the entry's first pass, so a reader may make
  // its bytes then. May raise, as Read.
  virtual ZipSourceStat Stat() = 0;

  // The message of what Read raised; empty while nothing failed.
  const std::string& Failure() const noexcept { return FFailure; }
  void SetFailure(std::string message) { FFailure = std::move(message); }

private:
  std::string FFailure;
};

// A libzip source of `zip` over the reader, which it shares until libzip frees the source.
// None when libzip refuses (zip_get_error(zip) says why).
zip_source_t* NewZipSource(zip_t* zip, std::shared_ptr<ZipSourceReader> reader);

}  // namespace platform
