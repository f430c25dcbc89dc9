// Files that several processes share (settings stores, INI files): a whole-file reader, a
// writer that never leaves a half-written file, a stamp that tells whether a cached copy is
// still current, and an advisory lock between processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

struct FileStamp;

// The whole content of a file; nullopt when it does not exist or cannot be read. When `stamp`
// is given it receives the stamp of the version that was read.
std::optional<std::string> ReadWholeFile(const std::string& path, FileStamp* stamp = nullptr);

// Replaces the file at `path` by `bytes`: writes a temporary file in the same folder, flushes
// it to disk and renames it over the old one, so readers see either the old or the new
// content. A symbolic link is followed and its target replaced. An existing file keeps its
// permission bits; a new one gets `newFileMode`. Returns false on failure (the old file is
// left as it was, and errno tells why); `tempCreated`, when given, tells whether the failure
// came after the temporary file could be created (a write failure) or before (no file).
bool WriteFileAtomic(const std::string& path, std::string_view bytes, mode_t newFileMode = 0644,
                     bool* tempCreated = nullptr);
// Copies the content of `from` into `to` (created, or emptied first) and flushes it to disk.
// False on failure, with errno telling why (no space, no permission); a part of the copy may
// then be left at `to`.
bool CopyWholeFile(const std::string& from, const std::string& to, mode_t newFileMode = 0644);
// Removes the temporary files ("<name>.~<pid>_<n>") that saves of `path` killed half-way left
// beside it, those of the calling user whose process is gone; returns how many. WriteFileAtomic runs it at the first
// save of each file in a process.
int RemoveStaleSaveFiles(const std::string& path);
// The name of a new temporary file beside `target`, written by this process before it takes
// the target's name: "<target>.~<pid>_<n>", or with `keepExtension` "<stem>.~<pid>_<n><ext>"
// (for writers that choose the format by the extension). The process number in it tells a
// cleaner what a killed run left (RemoveStaleAsideFiles).
std::string AsideFileName(const std::string& target, bool keepExtension = false);
// Creates a new file named by AsideFileName(target) (exclusively, with `mode` under the umask,
// for writing) and sets `name` to it; the open descriptor, or -1 with errno telling why (and
// `name` empty).
int CreateAsideFile(const std::string& target, std::string& name, mode_t mode = 0666);
// Removes from `folder` what writes killed half-way left there: the calling user's regular
// files named as AsideFileName names them, or such a name followed by "." and six letters or
// digits (the temporary file a writing library makes beside the file it was given), whose
// process is gone. Files of other users, of running processes and of this one stay. Returns
// how many went.
int RemoveStaleAsideFiles(const std::string& folder);
// Makes a new folder "<parent><stem>.~<pid>_<n>" (`parent` ends with "/"; mode 0700, so it is
// the user's alone) for what this process keeps while it runs, and sets `name` to it with a
// trailing "/"; 0, or the system's error number (and `name` empty). The process number in the
// name tells a later run what a killed one left: what earlier runs killed half-way left there
// under the same stem goes first (RemoveStaleMarkedFolders).
int CreateMarkedFolder(const std::string& parent, const std::string& stem, std::string& name);
// Removes from `parent` the folders "<stem>.~<pid>_<n>" that runs killed half-way left there,
// with all they hold: the calling user's whose process is gone. Folders of other users, of
// running processes and of this one stay, and links are never followed. Returns how many went.
int RemoveStaleMarkedFolders(const std::string& parent, const std::string& stem);
// True when `digits`, a decimal process id from a temporary file's name, names a process that is
// gone, so what it marked was left by a killed run; false for anything else, for this process
// and for a process that may still be at work.
bool ProcessOfNameGone(std::string_view digits);
// The mode a new file gets from `requested` under the process's umask.
mode_t ModeUnderUmask(mode_t requested);

// What identifies one version of a file: a save by WriteFileAtomic always changes the inode.
struct FileStamp {
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = -1;
  int64_t ModifiedNs = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file now; a default stamp (Size -1) when it does not exist.
FileStamp StampOf(const std::string& path);

// An exclusive advisory lock (flock) between processes on `lockPath`. Held until destruction.
// A lock file (LockOn::File) is created when missing; an existing folder given as a lock file
// is locked itself. A folder lock (LockOn::Folder) locks the folder without a separate file and
// never creates anything: a missing folder is not locked, and no file ever takes a folder's
// place. When the path cannot be opened, Held() is false and nothing is locked.
class FileLock {
public:
  enum class LockOn { File, Folder };
  explicit FileLock(const std::string& lockPath, LockOn kind = LockOn::File);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  // True while the lock is held.
  bool Held() const noexcept { return FFd >= 0; }

private:
  int FFd = -1;
};

}  // namespace platform
