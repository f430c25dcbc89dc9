// The program's settings: TSysIni over the program's INI file and TRegSysIni over the
// program's key of the current user's registry offer the same operations; a section is an INI
// section or a sub-key. Both store every value as text (integers in decimal, booleans as 1 or
// 0, reals in the general form with 15 digits). One shared instance of each serves the whole
// process; every operation runs under the instance's own re-entrant lock, so any thread may
// use them. The machine-wide functions read and write HKEY_LOCAL_MACHINE values, integers as
// DWords.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/settings/IniFile.h"
#include "platform/settings/Registry.h"

// Where the stores report a value they could not read as text (a registry value of another
// type, written by another program or by hand); the reader then answers the caller's default,
// so one damaged value never stops the program. By default the report goes to standard error;
// InitLogServer binds the program's log.
struct BSettingsFaultLog {
  using Type = std::function<void(std::string_view message)>;
  static constexpr std::string_view Name = "SettingsFaultLog";
  static Type Default();
};
// Reports, through BSettingsFaultLog, that `section`\`key` of `store` could not be read.
void ReportUnreadableSetting(std::string_view store, std::string_view section, std::string_view key,
                             std::string_view reason);
// Reports, through BSettingsFaultLog and once per process, that settings could not be saved
// (for writers that must not raise: destructors, closing windows).
void ReportUnsavedSettings(std::string_view reason);
// Where the user is told, once per store file, that a store cannot be written and the program
// goes on without saving its settings. By default nobody (the fault log has it); the Qt UI
// services bind a message box.
struct BSettingsUnsavedNotice {
  using Type = std::function<void(const std::string& text)>;
  static constexpr std::string_view Name = "SettingsUnsavedNotice";
  static Type Default() { return {}; }
};
// Reports, once per store file and process, that `file` cannot be written for `reason` (or,
// `unreadable`, cannot be read or does not parse, so that it is not saved over until corrected):
// to the fault log and through BSettingsUnsavedNotice. Later writes to it fail silently. A file
// that cannot be written for the reason another of its folder could not is not told again: the
// folder is.
void ReportUnwritableStore(const std::string& file, const std::string& reason, bool unreadable = false);
// Reports, as ReportUnwritableStore does, each settings store of the registry (the user's, the
// machine's) whose file cannot be read or does not parse; the program then goes on with the
// defaults and leaves the file as it is.
void ReportUnreadableSettingsStores();
// Runs `write`, a change of a settings store. A store the file system does not let the program
// write (no permission, no space) is reported through ReportUnwritableStore and the change is
// not saved; any other failure is raised.
template <class F>
void WriteSetting(F&& write) {
  try {
    write();
  } catch (const TUnwritableStore& e) {
    ReportUnwritableStore(e.File(), e.Reason(), e.Unreadable());
  }
}
// Runs `write`; a failure is reported through ReportUnsavedSettings (an unwritable store through
// ReportUnwritableStore) instead of raised.
template <class F>
void SaveSettingsQuietly(F&& write) noexcept {
  try {
    write();
  } catch (const TUnwritableStore& e) {
    ReportUnwritableStore(e.File(), e.Reason(), e.Unreadable());
  } catch (const std::exception& e) {
    ReportUnsavedSettings(e.what());
  } catch (...) {
    ReportUnsavedSettings("unknown error");
  }
}

// How a window was shown. Stored in section "WINSTATUS" as 0 normal, 1 maximised, 2 minimised.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// The operations both stores share, over an accessor of the store (an INI file, or the registry
// seen as one). Each operation uses the accessor the calling thread opened with Open or
// OpenFile; without one it opens the store named by IniFileName for that operation alone. An
// accessor opened by one thread is not seen by the others, so redirecting a shared store with
// OpenFile never leaks into the operations of other threads.
class TSettingsStore {
public:
  virtual ~TSettingsStore() = default;
  TSettingsStore(const TSettingsStore&) = delete;
  TSettingsStore& operator=(const TSettingsStore&) = delete;

  // The file (TSysIni) or key path below HKEY_CURRENT_USER (TRegSysIni) of the store. Assign
  // it before the first operation of a private instance.
  std::string IniFileName;

  // Opens the store named by IniFileName for the calling thread, replacing an accessor it had
  // open; returns it (owned by the store, valid until Close).
  platform::CustomIniFile& Open() { return OpenFile(IniFileName); }
  // As Open, over another file or key; IniFileName is not changed.
  platform::CustomIniFile& OpenFile(const std::string& fileName);
  // Frees the calling thread's accessor.
  void Close();

  // Writers: a store the file system does not let the program write (no permission, no space)
  // is reported once (ReportUnwritableStore) and the value is not saved; the program goes on
  // with what it read.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  // The value, or `def` when it is missing or of another type than text (reported).
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def);
  // Store and read the text exactly as WriteString and ReadString do (no transformation: stored
  // files of the system hold these values as plain text).
  void WriteEnString(std::string_view section, std::string_view key, std::string_view value) {
    WriteString(section, key, value);
  }
  std::string ReadEnString(std::string_view section, std::string_view key, std::string_view def) {
    return ReadString(section, key, def);
  }
  // Writes the decimal text.
  void WriteInteger(std::string_view section, std::string_view key, int32_t value);
  // The decimal text as an integer; `def` when missing, not a number (the INI store also
  // takes "0x" hexadecimal) or of another type than text (reported).
  int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def);
  void WriteBoolean(std::string_view section, std::string_view key, bool value) {
    WriteInteger(section, key, value ? 1 : 0);
  }
  // A switch: a number other than 0 is true (the registry store also takes a 32-bit integer).
  bool ReadBoolean(std::string_view section, std::string_view key, bool def);
  // The real in the general form with 15 significant digits.
  void WriteReal(std::string_view section, std::string_view key, double value);
  // The stored text as a real, `def` when missing; raises EConvertError when the text is not
  // a number.
  double ReadReal(std::string_view section, std::string_view key, double def);
  // Deletes the section (INI section, or sub-key with everything below it).
  void EraseSection(std::string_view section);
  // The key (value) names of the section.
  void ReadSection(std::string_view section, std::vector<std::string>& list);
  // The key names as ReadSection, each line then replaced by key + "=" + its value.
  void ReadSectionValues(std::string_view section, std::vector<std::string>& list);
  // The section names (INI sections, or the sub-keys of the store's key).
  void ReadSections(std::vector<std::string>& list);
  // The state stored under the window's name in section "WINSTATUS" (default normal).
  TWindowState ReadWindowState(std::string_view windowName);
  void WriteWindowState(std::string_view windowName, TWindowState state);

  // The store's re-entrant lock; every operation holds it.
  std::recursive_mutex& Lock() { return FLock; }

protected:
  explicit TSettingsStore(std::string fileName) : IniFileName(std::move(fileName)) {}
  // A new accessor over a file or key.
  virtual std::unique_ptr<platform::CustomIniFile> NewAccessor(const std::string& fileName) = 0;

private:
  // Runs `body` on the calling thread's open accessor, or on one opened for this call alone.
  template <class F>
  auto Access(F&& body);
  template <class F>
  void Write(F&& body);
  // The accessor's text, or `def` (reported) for a value of another type.
  std::string TextOf(platform::CustomIniFile& a, std::string_view section, std::string_view key, std::string_view def);
  std::unique_ptr<platform::CustomIniFile>& Slot();

  std::recursive_mutex FLock;
  std::vector<std::pair<std::thread::id, std::unique_ptr<platform::CustomIniFile>>> FOpen;
};

// The settings in an INI file; by default the program's own INI file.
class TSysIni : public TSettingsStore {
public:
  // IniFileName = program folder + program name + ".INI". For an installed program, and when
  // the program folder cannot be written, the user's copy in $XDG_DATA_HOME/Velmoran/<program>/
  // is used instead; it starts as a copy of the installed file when one exists, and its folder
  // is made when it is first written.
  TSysIni();
  // A new accessor over the store named by IniFileName, owned by the caller and used by no
  // operation of the store (an interpreter's own INI file).
  std::unique_ptr<platform::IniFile> NewOwnAccessor();

protected:
  std::unique_ptr<platform::CustomIniFile> NewAccessor(const std::string& fileName) final { return NewIniFile(fileName); }

private:
  std::unique_ptr<platform::IniFile> NewIniFile(const std::string& fileName);

  std::string FInstalledFile;  // the file the user's copy starts from; empty when not in use
  uint64_t FUserCopyIn = 0;    // the SettingsLookOnce the user's copy was last seen in
};

// The settings under a registry key of the current user; by default
// "\Software\Velmoran\" + program name. A value of another type than text reads as the
// caller's default and is reported (BSettingsFaultLog).
class TRegSysIni : public TSettingsStore {
public:
  TRegSysIni();
  // TSettingsStore::OpenFile, with the registry's own calls (value types, binary data).
  platform::RegIniFile& OpenFile(const std::string& keyPath) {
    return static_cast<platform::RegIniFile&>(TSettingsStore::OpenFile(keyPath));
  }

protected:
  std::unique_ptr<platform::CustomIniFile> NewAccessor(const std::string& fileName) final;
};

// The process's shared stores, created at first use and freed at the end of the process.
TSysIni& SysIni();
TRegSysIni& RegSysIni();

// "Software\Velmoran\" + the module's file name without folder and extension + "\" + section.
std::string VelmoranModuleKey(std::string_view moduleFile, std::string_view section);

// Machine-wide values under HKEY_LOCAL_MACHINE, key VelmoranModuleKey(moduleFile, section).
// Readers open the key read-only and give `def` when the key or value is missing or the value
// has another type (a DWord for the integer reader, a String for the text reader). Writers
// create the key when missing and write a String or DWord; when the key cannot be opened for
// writing (no rights), nothing is written and nothing is reported.
int32_t ReadHKLMInteger(std::string_view moduleFile, std::string_view section,
                        std::string_view name, int32_t def);
std::string ReadHKLMString(std::string_view moduleFile, std::string_view section,
                           std::string_view name, std::string_view def);
void WriteHKLMString(std::string_view moduleFile, std::string_view section, std::string_view name,
                     std::string_view value);
void WriteHKLMInteger(std::string_view moduleFile, std::string_view section,
                      std::string_view name, int32_t value);
// The four above with the running program as module.
int32_t ReadAppHKLMInteger(std::string_view section, std::string_view name, int32_t def);
std::string ReadAppHKLMString(std::string_view section, std::string_view name,
                              std::string_view def);
void WriteAppHKLMString(std::string_view section, std::string_view name, std::string_view value);
void WriteAppHKLMInteger(std::string_view section, std::string_view name, int32_t value);
