// Zip archives: the one wrapper over libzip that every zip user of the system goes through
// (element containers, the macro functions that pack and unpack folders, bid-file loading).
//
// Entry names are UTF-8 here. An entry whose name carries the UTF-8 flag is read as UTF-8;
// every other name is read as code page 936, as the system's platform wrote it. New names are
// written in code page 936 without the flag when they convert both ways without loss (ASCII
// stays ASCII), and in UTF-8 with the flag otherwise, so no name is ever lost.
//
// Changes (added, replaced, deleted, renamed entries) are pending until Commit, which writes a
// new archive beside the old one and renames it over it: a failed commit leaves the old file as
// it was. Reading a pending entry gives its new bytes.
//
// Every read has an output cap, and an entry that inflates to more bytes than the central
// directory declares is refused as damaged; extraction refuses absolute paths, ".." and link
// entries, so nothing lands outside the target folder. A broken or truncated archive raises
// EZipError.
//
// An archive object is not synchronised: callers that share one across threads lock around it.
//
//   platform::ZipArchive zip("a.zip", platform::ZipOpenMode::ReadWrite);
//   if (auto i = zip.Find("Project")) text = zip.Read(*i);
//   zip.Add("招标控制价.ZWQ", bytes);
//   zip.Commit();
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Exception.h"

namespace platform {

// A zip archive could not be opened, read or written, or an entry was refused.
class EZipError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

enum class ZipOpenMode {
  ReadOnly,   // an existing archive; changes are refused
  ReadWrite,  // an existing archive, or a new empty one when the file is missing
  Create,     // a new empty archive; an existing file is replaced at Commit
};

// The cap of one entry's output when a caller gives none: 512 MiB.
inline constexpr uint64_t kDefaultZipEntryLimit = uint64_t{512} << 20;

// What an entry's central directory says about it (pending entries: their new data).
struct ZipEntryInfo {
  std::string Name;             // UTF-8
  uint64_t Size = 0;            // uncompressed bytes
  uint64_t CompressedSize = 0;  // 0 for pending entries
  std::time_t ModifiedTime = 0;
  bool IsDirectory = false;     // the name ends with "/" or "\"
  bool IsLink = false;          // a symbolic link stored by a Unix zipper
  bool NameIsUtf8 = false;      // the UTF-8 flag was set (or the name is ASCII)
};

// Receives an entry's bytes piece by piece.
using ZipSink = std::function<void(const char* data, size_t size)>;

class ZipArchive {
public:
  // Opens `path` in `mode`. Raises EZipError "不能打开压缩文件 <path>: <reason>" when a file
  // that must be read is missing, is no zip archive or is damaged.
  ZipArchive(const std::string& path, ZipOpenMode mode);
  // Discards pending changes (Commit was not called, or failed); never raises.
  ~ZipArchive();
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;

  const std::string& Path() const noexcept { return FPath; }
  bool ReadOnly() const noexcept { return FMode == ZipOpenMode::ReadOnly; }

  // -- Entries: the live ones, in archive order (pending additions at the end) --------------
  size_t Count() const noexcept { return FLive.size(); }
  // The name of entry `index` (< Count).
  const std::string& Name(size_t index) const;
  ZipEntryInfo Info(size_t index) const;
  // The first entry named `name`, comparing ASCII letters without case when `ignoreCase`.
  std::optional<size_t> Find(std::string_view name, bool ignoreCase = true) const;

  // The whole entry. Raises EZipError when it is damaged (also when it gives more bytes than
  // the directory declares: "... 出错: 压缩文件已损坏"), needs a password, or would give more
  // than `maxBytes` bytes ("... 解压后超过 <n> 字节").
  std::string Read(size_t index, uint64_t maxBytes = kDefaultZipEntryLimit) const;
  // The same, piece by piece into `sink` (at most 64 KiB at a time).
  void Read(size_t index, const ZipSink& sink, uint64_t maxBytes = kDefaultZipEntryLimit) const;
  // The uncompressed size the directory declares for the entry, after the checks Read makes on
  // it before inflating anything: a size above `maxBytes`, or beyond the ratio limit, raises
  // Read's EZipError. What a caller may reserve for the entry's bytes (the read still counts
  // them as they come).
  uint64_t CheckedSize(size_t index, uint64_t maxBytes = kDefaultZipEntryLimit) const;
  // Writes the entry to the file `path` (written aside, then renamed over it).
  void ExtractToFile(size_t index, const std::string& path,
                     uint64_t maxBytes = kDefaultZipEntryLimit) const;
  // Extracts every entry below `folder` (created when missing). Every entry is checked first:
  // a name that would land outside the folder ("拒绝解压到目标文件夹以外: <name>"), a link
  // entry ("拒绝解压链接: <name>"), or sizes in the central directory beyond the caps raise
  // EZipError before anything is written. Each entry is capped at `maxEntryBytes`, all of them
  // together at `maxTotalBytes`, also while inflating (the directory may lie). A failed
  // extraction removes the files and folders it made.
  void ExtractAll(const std::string& folder, uint64_t maxEntryBytes = kDefaultZipEntryLimit,
                  uint64_t maxTotalBytes = uint64_t{4} << 30) const;
  // ExtractAll's checks alone, on the central directory (nothing is inflated): a link entry, a
  // name that would land outside a folder, declared sizes beyond the caps or the ratio limit
  // raise EZipError with ExtractAll's messages.
  void CheckEntries(uint64_t maxEntryBytes = kDefaultZipEntryLimit,
                    uint64_t maxTotalBytes = uint64_t{4} << 30) const;
  // The local path below `folder` where an entry named `entryName` belongs ("\" and "/" both
  // separate). Raises EZipError for an empty or absolute name, a drive letter or a ".." part.
  static std::string SafeExtractPath(const std::string& folder, std::string_view entryName);

  // -- Changes (pending until Commit; a read-only archive raises EZipError) ------------------
  // Adds an entry holding `data`, replacing the first entry Find(name, ignoreCase) finds
  // (which then takes `name` as spelt here). Returns the entry's index.
  size_t Add(std::string_view name, std::string data, bool ignoreCase = true);
  // As Add, with the bytes of the local file `path` (read at Commit; its time is kept).
  size_t AddFile(std::string_view name, const std::string& path, bool ignoreCase = true);
  // Adds a folder entry; `name` gets a trailing "/" when it has none.
  size_t AddDirectory(std::string_view name);
  // Deletes entry `index`; later entries move down by one.
  void Delete(size_t index);
  // Renames entry `index`. Raises EZipError when another entry has that name already.
  void Rename(size_t index, std::string_view newName);
  // Compression level of entries added from now on: 0 stores them, 1 (fastest) to 9 (best);
  // -1 (the default) is zlib's default level. Commit deflates the new entries on several
  // threads at once; an entry that would not get smaller is stored.
  void SetCompressionLevel(int level) noexcept { FLevel = level; }
  // True when changes are pending.
  bool Changed() const noexcept { return FChanged; }
  // Writes the pending changes: a new archive beside the old one, renamed over it. Without
  // changes nothing is written. Raises EZipError "不能保存压缩文件 <path>: <reason>"; the
  // old file and the pending changes stay as they were then.
  void Commit();

  // Refuses, from now on, to read a stored entry of more than `minBytes` uncompressed bytes that
  // inflates more than `maxRatio` times its compressed size ("... 压缩比超过 <n>:1"): checked
  // on the directory's sizes before reading and again on the bytes as they come. 0 turns the
  // check off (the default): the system's own containers may hold very regular data.
  void SetRatioLimit(uint32_t maxRatio, uint64_t minBytes = uint64_t{1} << 20) noexcept {
    FMaxRatio = maxRatio;
    FRatioFloor = minBytes;
  }

  // True when the file exists and begins with the two bytes "PK"; false on any failure.
  static bool HasZipSignature(const std::string& path) noexcept;

  // The bytes of an entry added since the last Commit (internal).
  struct PendingData;

private:
  struct Slot;
  struct Handle;

  void OpenHandle(bool truncate);
  void LoadSlots();
  void RebuildLive();
  void IndexKey(size_t slot);
  void UnindexKey(size_t slot);
  void RequireWritable() const;
  const Slot& LiveSlot(size_t index) const;
  size_t Place(std::string_view name, std::shared_ptr<PendingData> data,
               std::string filePath, bool ignoreCase);
  void CompressPending();
  void InflatePending(const Slot& slot, const ZipSink& sink, uint64_t maxBytes) const;
  void ReadSlot(const Slot& slot, const ZipSink& sink, uint64_t maxBytes) const;
  [[noreturn]] void RaiseEntryError(const Slot& slot, std::string_view reason) const;
  [[noreturn]] void RaiseTooLong(const Slot& slot, uint64_t maxBytes) const;
  [[noreturn]] void RaiseRatio(const Slot& slot) const;
  bool RatioExceeded(uint64_t bytes, uint64_t compressed) const noexcept;

  std::string FPath;
  ZipOpenMode FMode;
  std::unique_ptr<Handle> FHandle;
  std::vector<Slot> FSlots;    // by libzip index, deleted ones included
  std::vector<size_t> FLive;   // slot of each live entry, in order
  std::vector<size_t> FLiveOf; // live index of each slot (meaningless for deleted slots)
  std::unordered_map<std::string, std::vector<size_t>> FByKey;  // lower-case name -> slots
  bool FChanged = false;
  bool FTruncate = false;      // Create mode: the old entries are dropped at Commit
  int FLevel = -1;
  uint32_t FMaxRatio = 0;
  uint64_t FRatioFloor = 0;
};

}  // namespace platform
