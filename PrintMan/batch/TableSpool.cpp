#include "PrintMan/batch/TableSpool.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/FileAt.h"

namespace {

// An unnamed file of `folder` open for reading and writing; -1 when none can be made. Where the
// file system has no unnamed files, a named one removed at once.
int UnnamedFile(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  std::string name = folder + "lumtrex-tables.XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

}  // namespace

TTableSpool::~TTableSpool() {
  if (FFd >= 0) ::close(FFd);
}

bool TTableSpool::Add(std::string_view record, int64_t& at) {
  if (FRefused) return false;
  if (FFd < 0 && (FFd = UnnamedFile(platform::TemporaryFolder())) < 0) {
    FRefused = true;
    return false;
  }
  if (platform::WriteAt(FFd, record, FSize) != 0) {
    // What part of the record was written is left past the end of the records kept.
    FRefused = true;
    return false;
  }
  at = FSize;
  FSize += static_cast<int64_t>(record.size());
  return true;
}

void TTableSpool::Read(int64_t at, int64_t size, std::string& into) const {
  const int error = platform::ReadAt(FFd, at, static_cast<size_t>(size), into);
  if (error != 0 || static_cast<int64_t>(into.size()) != size)
    throw Exception(WithSystemReason("不能读取临时文件 " + platform::TemporaryFolder(), error != 0 ? error : EIO));
}
