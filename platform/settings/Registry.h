// The registry of the platform, kept in text files: one store for the current user and one
// for the machine. Keys form a tree below each store's root; each key holds typed values.
// Key and value names keep their letter case but are compared ignoring the case of ASCII
// letters, so "SYSTEM" and "System" name one key.
//
// Where the stores live (read at every access, so tests can move them):
//   current user  $XDG_CONFIG_HOME/Velmoran/registry.conf (default ~/.config/Velmoran/...)
//   machine       $VELMORAN_MACHINE_DIR/registry.conf     (default /etc/velmoran/...)
//   classes root, current configuration, users: registry-classes.conf, registry-config.conf
//                 and registry-users.conf in the machine's folder
// Beside each store, its file name + ".lock" serialises writers of all processes (flock). Every
// change is saved at once by writing a new file aside and renaming it over the old one, so a
// reader always sees a complete file; a process reloads its cached copy whenever the file on
// disk changed.
//
// The file is UTF-8 text that an operator may edit (best while no program writes to it;
// comments are not kept when a program saves the store):
//
//   # comment (also lines starting with ";"); blank lines are ignored
//   [Software\Velmoran\LumtrexPrinter\System]
//   "WORKDIR"=sz:"/home/ann/work"
//   "Path"=expand:"$HOME/bin"
//   "LogLevel"=dword:1
//   "Data"=hex:0a,ff,00
//   ""=sz:"the value of the key itself"
//
// A line in brackets names a key by its path from the store's root, parts separated by "\"
// (missing parent keys exist implicitly); the value lines below it belong to it. A value line
// is a quoted name, "=", a type and the data:
//   sz:"text"       text (REG_SZ)
//   expand:"text"   text with variable references, kept as written (REG_EXPAND_SZ)
//   dword:N         32-bit integer, decimal (-2147483648 to 4294967295) or 0x hexadecimal
//   hex:HH,HH,...   binary bytes in hexadecimal, possibly none (REG_BINARY)
// Inside quotes, \\ is a backslash, \" a quote, \n \r \t a line feed, carriage return and tab,
// and \xHH any other byte. A store file with a line that does not follow these rules, like one
// that cannot be read, reads as empty and is never saved over: every write to it raises
// ERegistryStoreUnreadable naming the file and line (RegistryStoreFault tells it without a
// write), until the file is corrected. The file is parsed again when it changes.
// The current user's store keeps what this process changed but could not save (a file that
// cannot be read or written): the change raises as above, and holds for every later read of the
// process, until a save succeeds and stores it with the rest.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/settings/CustomIniFile.h"
#include "platform/Exception.h"

namespace platform {

// The roots: HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE, and the further machine-wide roots
// HKEY_CLASSES_ROOT, HKEY_CURRENT_CONFIG and HKEY_USERS, each a store of its own beside the
// machine's ("registry-classes.conf", "registry-config.conf", "registry-users.conf").
enum class RegHive { CurrentUser, LocalMachine, ClassesRoot, CurrentConfig, Users };

// Value types, numbered as the platform numbers them.
enum class RegDataType : uint32_t { None = 0, String = 1, ExpandString = 2, Binary = 3, DWord = 4 };

// A registry access failed: a value of the wrong type, a write refused, an unreadable store.
class ERegistryException : public Exception {
public:
  using Exception::Exception;
};

// A write the store file could not take (no permission, no space, a read-only file system):
// the message names the file and the system's reason.
class ERegistryStoreReadOnly : public ERegistryException, public TUnwritableStore {
public:
  ERegistryStoreReadOnly(const std::string& message, std::string file, std::string reason)
      : ERegistryException(message), TUnwritableStore(std::move(file), std::move(reason)) {}
};

// A write to a store file that cannot be read or does not parse: the message names the file
// and why; the file is left as it is.
class ERegistryStoreUnreadable : public ERegistryException, public TUnwritableStore {
public:
  ERegistryStoreUnreadable(const std::string& message, std::string file, std::string reason)
      : ERegistryException(message), TUnwritableStore(std::move(file), std::move(reason), true) {}
};

class RegistryStore;

// The full path of the store file of a hive, as it is now.
std::string RegistryStoreFile(RegHive hive);

// Why the store file of `hive` cannot be used now: the system's reason it cannot be read, or
// where and why it does not parse ("<file> line <n>: <what>"); empty when it can be used or
// does not exist. Such a store reads as empty and refuses writes.
std::string RegistryStoreFault(RegHive hive);

// The DWord value `name` of the key `keyPath` (from the hive's root), opened read-only; `def`
// when the key or value is missing, the value has another type or the store is unreadable.
int32_t ReadRegDWord(RegHive hive, std::string_view keyPath, std::string_view name,
                     int32_t def) noexcept;

// The String (REG_SZ) value `name` of the key `keyPath`, opened read-only; `def` in every other
// case (an ExpandString value included).
std::string ReadRegSz(RegHive hive, std::string_view keyPath, std::string_view name,
                      std::string_view def);

// An integer as the registry seen as an INI file reads one from its text: decimal only (the
// hexadecimal forms of the number reader are not taken); nothing for any other text.
std::optional<int32_t> RegIntegerText(std::string_view text);

// A handle on one key of a store, in the manner of the platform's registry class: it starts
// at the hive's root with no key open; OpenKey moves it. Paths are relative to the open key,
// or to the hive's root when they start with "\". Opened read-only, every write raises.
// A handle is meant for one thread at a time; the stores behind it are shared and locked.
class Registry {
public:
  explicit Registry(RegHive hive = RegHive::CurrentUser, bool readOnly = false);
  virtual ~Registry();
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  RegHive RootKey() const noexcept { return FHive; }
  bool ReadOnly() const noexcept { return FReadOnly; }
  // The open key's path from the root, without a leading "\" (empty at the root).
  const std::string& CurrentPath() const noexcept { return FCurrentPath; }
  // True while a key is open (after a successful OpenKey, until CloseKey).
  bool HasCurrentKey() const noexcept { return FHasKey; }

  // Makes `path` the open key. A missing key is created when `canCreate` and the handle may
  // write; false when it is missing, cannot be created, or the handle may write but the store
  // cannot be written (no rights). Raises ERegistryException when the store is unreadable.
  bool OpenKey(std::string_view path, bool canCreate);
  // Opens an existing key for reading only, whatever the handle's access; false when missing.
  bool OpenKeyReadOnly(std::string_view path);
  // Returns to the hive's root.
  void CloseKey();

  bool KeyExists(std::string_view path);
  // Creates the key and its missing parents; false when the store cannot be written.
  bool CreateKey(std::string_view path);
  // Deletes the key with all its sub-keys and values; false when it does not exist.
  bool DeleteKey(std::string_view path);
  // The names of the open key's sub-keys, sorted ignoring case.
  std::vector<std::string> GetKeyNames();
  // The names of the open key's values, in the order they were first written.
  std::vector<std::string> GetValueNames();

  bool ValueExists(std::string_view name);
  // The type of a value; None when it does not exist.
  RegDataType GetDataType(std::string_view name);
  // A text value (String or ExpandString); empty when missing; raises ERegistryException
  // "Invalid data type for 'name'" for any other type.
  std::string ReadString(std::string_view name);
  // A DWord value; raises ERegistryException when it is missing or of another type.
  int32_t ReadInteger(std::string_view name);
  // A Binary value's bytes; raises when it is missing or of another type.
  std::string ReadBinaryData(std::string_view name);

  // Writers create or replace the value in the open key. They raise ERegistryException
  // "Failed to set data for 'name'" when the handle is read-only, ERegistryStoreReadOnly
  // naming the store file and the system's reason when the store cannot be saved, and
  // ERegistryStoreUnreadable when the store file cannot be read or does not parse.
  void WriteString(std::string_view name, std::string_view value);
  void WriteExpandString(std::string_view name, std::string_view value);
  void WriteInteger(std::string_view name, int32_t value);
  void WriteBinaryData(std::string_view name, std::string_view bytes);
  // Deletes a value; false when it did not exist.
  bool DeleteValue(std::string_view name);

protected:
  // `relative` resolved against the open key (or the root when it starts with "\").
  std::string FullPath(std::string_view relative) const;
  RegistryStore& Store() const { return *FStore; }
  // Points the handle at a key without checking that it exists.
  void SetCurrentPath(std::string_view path);
  void WriteValue(const std::string& keyPath, std::string_view name, RegDataType type,
                  std::string_view data);

private:
  RegHive FHive;
  bool FReadOnly;
  std::shared_ptr<RegistryStore> FStore;
  bool FHasKey = false;
  std::string FCurrentPath;
};

// The registry seen as an INI file: a section is a sub-key of the open key (the key itself
// for an empty section), a key is a value name; integers and booleans are stored as text.
// FileName() is the key path given at construction.
class RegIniFile : public Registry, public CustomIniFile {
public:
  // Opens `keyPath` below the hive's root, creating it when missing (when that fails, the
  // handle still reads: every value then gives its default).
  explicit RegIniFile(std::string_view keyPath, RegHive hive = RegHive::CurrentUser);

  // The text value, or `def` when the section or value is missing; raises
  // ERegistryException when the value exists with a type other than text.
  std::string ReadString(std::string_view section, std::string_view ident, std::string_view def) override;
  // Creates the section when missing and writes a text value; raises on failure.
  void WriteString(std::string_view section, std::string_view ident, std::string_view value) override;
  // The text value read as a decimal integer; `def` when missing or not a number; raises as
  // ReadString for a value that is not text.
  int32_t ReadInteger(std::string_view section, std::string_view ident, int32_t def) override;
  // As the INI view reads it, and a DWord value too: any value but 0 is true.
  bool ReadBool(std::string_view section, std::string_view ident, bool def) override;
  // The value names of a section, in the order they were first written; empty when missing.
  void ReadSection(std::string_view section, std::vector<std::string>& names) override;
  // The sub-key names of the open key.
  void ReadSections(std::vector<std::string>& names) override;
  // One line "name=value" per value of the section (text values as they are, DWords in
  // decimal, binary data in hexadecimal).
  void ReadSectionValues(std::string_view section, std::vector<std::string>& lines) override;
  // Deletes the section's sub-key with everything below it.
  void EraseSection(std::string_view section) override;
  // Deletes one value of a section.
  void DeleteKey(std::string_view section, std::string_view ident) override;
  bool SectionExists(std::string_view section) override;
  bool ValueExists(std::string_view section, std::string_view ident) override;

  using CustomIniFile::WriteBool;
  using CustomIniFile::WriteInteger;
  using Registry::DeleteKey;
  using Registry::ReadInteger;
  using Registry::ReadString;
  using Registry::ValueExists;
  using Registry::WriteInteger;
  using Registry::WriteString;
};

}  // namespace platform
