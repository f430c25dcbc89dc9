// INI files with the semantics of the platform's profile functions, which the system's
// settings rely on:
// - "[Section]" lines open sections; "Key=Value" lines belong to the section above them;
//   lines starting with ";" are comments. Section and key names ignore the case of ASCII
//   letters. Blanks around names and values are dropped, and one pair of matching quotes
//   ("..." or '...') around a value is removed. A key line without "=" is listed as a key
//   but reads as missing.
// - Every write goes to the file at once: the file is rewritten aside and renamed over the
//   old one, under a lock on its folder shared by all processes. A file that is there but
//   cannot be read is never saved over. A program's own file (FolderOnWrite::Made) keeps what
//   the process changed but could not save: the write raises, and the change holds in every
//   later read of the process until a save succeeds. Lines the write does not
//   touch keep their bytes; a missing file is created, a missing section is added at the end,
//   a missing key after the last key of its section.
// - Text is code page 936 unless the file starts with a UTF-8 byte order mark or is already
//   valid UTF-8 holding non-ASCII text; new lines are written in the file's encoding and
//   with its line ends (CR LF for a new file).
// - Parsed files are cached for the whole process and reloaded when they change on disk, so
//   opening and closing an IniFile per access costs no parsing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/CustomIniFile.h"
#include "platform/Exception.h"

namespace platform {

// An INI file could not be written ("Unable to write to <file>", with the system's reason when
// the file system refused it).
class EIniFileException : public Exception {
public:
  using Exception::Exception;
};

// The file system refused the write, or the file is there but cannot be read (`unreadable`: it
// is never saved over): the file and the system's reason travel with it.
class EIniFileUnwritable : public EIniFileException, public TUnwritableStore {
public:
  EIniFileUnwritable(const std::string& message, std::string file, std::string reason, bool unreadable = false)
      : EIniFileException(message), TUnwritableStore(std::move(file), std::move(reason), unreadable) {}
};

// One INI file. Cheap to create; the parsed content is shared through the process-wide cache.
// A name with "\" separators is taken as a local path, and its parts are found ignoring case.
// FileName() is the path of the file.
class IniFile : public CustomIniFile {
public:
  // Whether a write makes the file's folder when it is missing (a program's own per-user files)
  // or fails there, as the platform's profile functions do.
  enum class FolderOnWrite { MustExist, Made };
  // Whether every read looks whether the file changed on disk (Fresh), or only the first read
  // of this object does (Once): the values read through it then come from one version of the
  // file, and a write of the value it already read costs no look at the file either. For a
  // group of values read or written together (a page setup).
  enum class Reads { Fresh, Once };
  explicit IniFile(std::string_view fileName, FolderOnWrite folder = FolderOnWrite::MustExist,
                   Reads reads = Reads::Fresh);

  // The value, or `def` when the section or key is missing (also when the file is missing).
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) override;
  // Writes the value at once; raises EIniFileException "Unable to write to <file>: <reason>" when the
  // file cannot be written or a name or value holds a line break.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
  // The value as an integer: decimal, or hexadecimal with "0x", "0X" or "$"; `def` when
  // missing or not such a number (also "12abc").
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) override;
  // The key names of a section in file order (each name once); empty when missing.
  void ReadSection(std::string_view section, std::vector<std::string>& names) override;
  // The section names in file order (each name once).
  void ReadSections(std::vector<std::string>& names) override;
  // "Key=Value" per key of the section, in file order.
  void ReadSectionValues(std::string_view section, std::vector<std::string>& lines) override;
  // Deletes the section with its keys (every block of that name); raises as WriteString.
  void EraseSection(std::string_view section) override;
  // Deletes one key; raises as WriteString.
  void DeleteKey(std::string_view section, std::string_view ident) override;
  bool SectionExists(std::string_view section) override;
  bool ValueExists(std::string_view section, std::string_view ident) override;

private:
  // Whether a read now looks at the file.
  bool LookAtFile() noexcept;

  FolderOnWrite FFolder;
  Reads FReads;
  bool FLooked = false;  // the file was looked at through this object
};

}  // namespace platform
