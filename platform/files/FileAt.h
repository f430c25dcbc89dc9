// Reading and writing a run of bytes at a place of an open file, whatever part of it one call of
// the system takes: for files written and read back in place (a spool of records, an update
// appended to a document).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Writes all of `bytes` at offset `at` of `fd`. Returns 0, or the system's error number of the
// first write that failed (EIO for one that wrote nothing): a part may then stand at `at`.
int WriteAt(int fd, std::string_view bytes, int64_t at);
// Reads `count` bytes at offset `at` of `fd` into `into`, fewer where the file ends first
// (`into` is cut to what was read). Returns 0, or the system's error number of the read that
// failed.
int ReadAt(int fd, int64_t at, size_t count, std::string& into);

}  // namespace platform
