/*
 * Gives typed reads and writes over a settings store, which is either the program's INI file or
 * the current user's registry key, and separate functions for machine-wide registry values. A
 * store operation takes the store's lock and works on the accessor the calling thread opened with
 * OpenFile, or on a temporary one for IniFileName when it opened none. Integers, booleans and
 * texts stored with another type are reported and read as the default. Reports leave through
 * bindings, so their receiver can be replaced.
 */
#include "base/core/settings/SysIni.h"

#include <atomic>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <system_error>

#include "base/core/settings/InstallPaths.h"
#include "platform/files/AppPaths.h"
#include "platform/process/Bindings.h"
#include "platform/process/ProcessReads.h"
#include "platform/settings/SettingsLook.h"
#include "platform/text/NumberText.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kWinStatusSection = "WINSTATUS";

// What `read` gives, or `def` when the stored value has another type (reported once per read).
template <class T, class Read>
T ValueOrDefault(std::string_view store, std::string_view section, std::string_view key, T def, Read read) {
  // Only ERegistryException turns into the default; any other exception reaches the caller.
  try {
    return read();
  } catch (const platform::ERegistryException& e) {
    ReportUnreadableSetting(store, section, key, e.what());
    return def;
  }
}

}  // namespace

BSettingsFaultLog::Type BSettingsFaultLog::Default() {
  return [](std::string_view message) { std::cerr << message << '\n'; };
}

void ReportUnreadableSetting(std::string_view store, std::string_view section, std::string_view key,
                             std::string_view reason) {
  const auto& log = Bindings().Get<BSettingsFaultLog>();
  // An empty function bound here switches the report off, and the message is then not built.
  if (!log) return;
  std::string message = "设置值类型错误, 按默认值读取: ";
  message.append(store).append("\\").append(section).append("\\").append(key).append(" (");
  message.append(reason).append(")");
  log(message);
}

void ReportUnsavedSettings(std::string_view reason) {
  static std::atomic<bool> reported{false};
  // exchange sets the flag and returns its earlier value in one step, so of several threads
  // failing together only one reports. The flag is set even when no log is bound, and nothing
  // resets it.
  if (reported.exchange(true)) return;
  const auto& log = Bindings().Get<BSettingsFaultLog>();
  if (log) log("设置不能保存: " + std::string(reason));
}

void ReportUnwritableStore(const std::string& file, const std::string& reason, bool unreadable) {
  static std::mutex lock;
  static std::set<std::string> reported;
  {
    // A folder that cannot be written is told once, by the first of its files met: the others
    // there fail for the same reason (the registry and the class registration of the user's
    // settings folder).
    const std::string key = unreadable ? file : fs::path(file).parent_path().string() + "/\n" + reason;
    std::lock_guard<std::mutex> guard(lock);
    // insert tells whether the key is new. The lock ends with this block, so the log and the
    // notice run without it and may take their time or report again.
    if (!reported.insert(key).second) return;
  }
  // A reason that names the file ("<file> line 3: ...") says it once.
  const std::string why = reason.rfind(file + " ", 0) == 0 ? reason.substr(file.size() + 1) : reason;
  const std::string text = unreadable ? "设置文件 " + file + " 不能读取（" + why + "），在改正之前程序的设置不会保存"
                                      : "设置文件 " + file + " 不能写入（" + why + "），程序的设置不会保存";
  if (const auto& log = Bindings().Get<BSettingsFaultLog>()) log(text);
  if (const auto& notice = Bindings().Get<BSettingsUnsavedNotice>()) notice(text);
}

void ReportUnreadableSettingsStores() {
  // Both hives are checked independently; the `true` marks the fault as one of reading, which is
  // reported once per file rather than once per folder.
  for (platform::RegHive hive : {platform::RegHive::CurrentUser, platform::RegHive::LocalMachine})
    if (std::string reason = platform::RegistryStoreFault(hive); !reason.empty())
      ReportUnwritableStore(platform::RegistryStoreFile(hive), reason, true);
}

// -- TSettingsStore ------------------------------------------------------------------------------

template <class F>
auto TSettingsStore::Access(F&& body) {
  // Held until the body returns, so other threads wait for the whole operation. It is recursive so
  // that a nested call on the same thread does not block itself.
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // A file opened by one thread is unseen by the others: while thread A works on the file it
  // opened, thread B still reads IniFileName.
  for (auto& [thread, accessor] : FOpen)
    if (thread == std::this_thread::get_id()) return body(*accessor);
  // This accessor lives for one operation only, so the body must not keep a reference to it.
  auto accessor = NewAccessor(IniFileName);
  return body(*accessor);
}

template <class F>
void TSettingsStore::Write(F&& body) {
  WriteSetting([&] { Access(body); });
}

std::string TSettingsStore::TextOf(platform::CustomIniFile& a, std::string_view section, std::string_view key,
                                   std::string_view def) {
  return ValueOrDefault(IniFileName, section, key, std::string(def), [&] { return a.ReadString(section, key, def); });
}

std::unique_ptr<platform::CustomIniFile>& TSettingsStore::Slot() {
  // Finds the calling thread's entry or appends an empty one. FLock must be held, and the
  // reference used at once, since another thread may change the list after the lock is released.
  for (auto& [thread, accessor] : FOpen)
    if (thread == std::this_thread::get_id()) return accessor;
  return FOpen.emplace_back(std::this_thread::get_id(), nullptr).second;
}

platform::CustomIniFile& TSettingsStore::OpenFile(const std::string& fileName) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  // Made before the slot is touched, so a failure here keeps the accessor opened earlier. On
  // success the earlier one is destroyed, which ends references returned by this thread's previous
  // OpenFile.
  auto accessor = NewAccessor(fileName);
  platform::CustomIniFile& result = *accessor;
  Slot() = std::move(accessor);
  return result;
}

// Must run on the thread that called OpenFile, as it drops that thread's entry alone; without an
// entry it does nothing. A thread should close before it ends, because its id may be given to a
// later thread.
void TSettingsStore::Close() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  for (auto it = FOpen.begin(); it != FOpen.end(); ++it)
    if (it->first == std::this_thread::get_id()) {
      FOpen.erase(it);
      // Erasing invalidates the iterator, so the loop must stop here; Slot keeps at most one entry
      // per thread.
      return;
    }
}

void TSettingsStore::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Write([&](platform::CustomIniFile& a) { a.WriteString(section, key, value); });
}

std::string TSettingsStore::ReadString(std::string_view section, std::string_view key, std::string_view def) {
  return Access([&](platform::CustomIniFile& a) { return TextOf(a, section, key, def); });
}

void TSettingsStore::WriteInteger(std::string_view section, std::string_view key, int32_t value) {
  Write([&](platform::CustomIniFile& a) { a.WriteInteger(section, key, value); });
}

int32_t TSettingsStore::ReadInteger(std::string_view section, std::string_view key, int32_t def) {
  return Access([&](platform::CustomIniFile& a) {
    return ValueOrDefault(IniFileName, section, key, def, [&] { return a.ReadInteger(section, key, def); });
  });
}

bool TSettingsStore::ReadBoolean(std::string_view section, std::string_view key, bool def) {
  return Access([&](platform::CustomIniFile& a) {
    return ValueOrDefault(IniFileName, section, key, def, [&] { return a.ReadBool(section, key, def); });
  });
}

// Reals are kept as text in both stores, so ReadReal has to parse what FloatToStr wrote.
void TSettingsStore::WriteReal(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, platform::FloatToStr(value));
}

double TSettingsStore::ReadReal(std::string_view section, std::string_view key, double def) {
  // The default travels through text too, so it comes back as FloatToStr wrote it. Unlike the
  // integer and boolean reads, a text that is no number raises an error instead of giving the
  // default.
  std::string text = ReadString(section, key, platform::FloatToStr(def));
  auto value = platform::TryStrToFloat(text);
  if (!value) throw EConvertError("'" + text + "' is not a valid floating point value");
  return *value;
}

void TSettingsStore::EraseSection(std::string_view section) {
  Write([&](platform::CustomIniFile& a) { a.EraseSection(section); });
}

void TSettingsStore::ReadSection(std::string_view section, std::vector<std::string>& list) {
  Access([&](platform::CustomIniFile& a) { a.ReadSection(section, list); });
}

void TSettingsStore::ReadSectionValues(std::string_view section, std::vector<std::string>& list) {
  Access([&](platform::CustomIniFile& a) {
    // The list first holds the bare keys, then each line grows its value: key "A" with value "1"
    // becomes "A=1". One accessor under one lock serves all the reads, so no other thread's write
    // through this store falls between them.
    a.ReadSection(section, list);
    for (std::string& line : list) line += "=" + TextOf(a, section, line, "");
  });
}

void TSettingsStore::ReadSections(std::vector<std::string>& list) {
  Access([&](platform::CustomIniFile& a) { a.ReadSections(list); });
}

TWindowState TSettingsStore::ReadWindowState(std::string_view windowName) {
  // The numbers must match those WriteWindowState stores. A missing value or an unknown one such
  // as 7 gives the normal state.
  switch (ReadInteger(kWinStatusSection, windowName, 0)) {
    case 1: return TWindowState::wsMaximized;
    case 2: return TWindowState::wsMinimized;
    default: return TWindowState::wsNormal;
  }
}

void TSettingsStore::WriteWindowState(std::string_view windowName, TWindowState state) {
  int32_t stored = state == TWindowState::wsMinimized   ? 2
                   : state == TWindowState::wsMaximized ? 1
                                                        : 0;
  WriteInteger(kWinStatusSection, windowName, stored);
}

// -- TSysIni ------------------------------------------------------------------------------------

TSysIni::TSysIni() : TSettingsStore(platform::ProgramFolder() + platform::ProgramName() + ".INI") {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  // A program that may write beside itself keeps the INI file there. FInstalledFile then stays
  // empty, which turns off the copying in NewIniFile.
  if (!install_paths::IsInstalledProgram(platform::ProgramFolder()) && platform::IsFolderWritable(platform::ProgramFolder()))
    return;
  // The path beside the program is kept before IniFileName moves to the user's folder, as the
  // source of the first copy.
  FInstalledFile = IniFileName;
  IniFileName = platform::XdgDataHome() + "/Velmoran/" + platform::ProgramName() + "/" +
                platform::ProgramName() + ".INI";
}

// Opens IniFileName even when the calling thread has another file open through OpenFile. The lock
// is taken because NewIniFile reads and changes FUserCopyIn.
std::unique_ptr<platform::IniFile> TSysIni::NewOwnAccessor() {
  std::lock_guard<std::recursive_mutex> guard(Lock());
  return NewIniFile(IniFileName);
}

std::unique_ptr<platform::IniFile> TSysIni::NewIniFile(const std::string& fileName) {
  // The user's copy of an installed INI file starts as a copy of it; one seen there is not
  // looked for again within a SettingsLookOnce.
  std::error_code ec;
  const uint64_t scope = platform::SettingsLookOnce::Current();
  // Scope 0 means no SettingsLookOnce is active, so the disk is asked each time. In scope 5 the
  // first look that finds the file stores 5 and later ones skip the test; scope 6 looks again.
  if (!FInstalledFile.empty() && fileName == IniFileName && (scope == 0 || FUserCopyIn != scope)) {
    bool there = fs::exists(fileName, ec);
    if (!there && fs::exists(FInstalledFile, ec)) {
      fs::create_directories(fs::path(fileName).parent_path(), ec);
      // With skip_existing a copy that another process made since the test is left as it is and is
      // no error, so it counts as present.
      fs::copy_file(FInstalledFile, fileName, fs::copy_options::skip_existing, ec);
      there = !ec;
    }
    // Only a file that is there is remembered; after a miss or a failed copy the 0 makes the next
    // call try again.
    FUserCopyIn = there ? scope : 0;
  }
  // The program's INI file is its own: its folder is made when first written.
  return std::make_unique<platform::IniFile>(fileName, fileName == IniFileName
                                                           ? platform::IniFile::FolderOnWrite::Made
                                                           : platform::IniFile::FolderOnWrite::MustExist);
}

// -- TRegSysIni ---------------------------------------------------------------------------------

TRegSysIni::TRegSysIni() : TSettingsStore("\\Software\\Velmoran\\" + platform::ProgramName()) {}

// Here `fileName` is a registry key path, as IniFileName is for this store, not a file on disk.
std::unique_ptr<platform::CustomIniFile> TRegSysIni::NewAccessor(const std::string& fileName) {
  return std::make_unique<platform::RegIniFile>(fileName, platform::RegHive::CurrentUser);
}

// -- Shared instances ---------------------------------------------------------------------------

TSysIni& SysIni() {
  // The note is made on every call, while the store below is built once, even when several threads
  // arrive together.
  platform::NoteProcessRead("the settings store");
  static TSysIni instance;
  return instance;
}

TRegSysIni& RegSysIni() {
  platform::NoteProcessRead("the settings store");
  static TRegSysIni instance;
  return instance;
}

// -- Machine-wide values ------------------------------------------------------------------------

std::string VelmoranModuleKey(std::string_view moduleFile, std::string_view section) {
  // The key has no leading backslash; OpenHKLMForWrite adds the one it needs. Section "SYSTEM"
  // gives "Software\Velmoran\<module>\SYSTEM".
  return "Software\\Velmoran\\" + platform::ModuleBaseName(moduleFile) + "\\" +
         std::string(section);
}

int32_t ReadHKLMInteger(std::string_view moduleFile, std::string_view section,
                        std::string_view name, int32_t def) {
  // Machine-wide reads go straight to the registry, outside the shared stores, so neither their
  // lock nor a file opened with OpenFile affects them.
  return platform::ReadRegDWord(platform::RegHive::LocalMachine,
                                VelmoranModuleKey(moduleFile, section), name, def);
}

std::string ReadHKLMString(std::string_view moduleFile, std::string_view section,
                           std::string_view name, std::string_view def) {
  return platform::ReadRegSz(platform::RegHive::LocalMachine,
                             VelmoranModuleKey(moduleFile, section), name, def);
}

namespace {

// Opens the machine-wide key for writing, creating it; false when that is not allowed.
bool OpenHKLMForWrite(platform::Registry& reg, std::string_view moduleFile,
                      std::string_view section) {
  // A refusal may come as a false result or as an exception; both end as false, so the writers
  // have one case to handle.
  try {
    return reg.OpenKey("\\" + VelmoranModuleKey(moduleFile, section), true);
  } catch (const platform::ERegistryException&) {
    return false;
  }
}

}  // namespace

void WriteHKLMString(std::string_view moduleFile, std::string_view section, std::string_view name,
                     std::string_view value) {
  platform::Registry reg(platform::RegHive::LocalMachine);
  // When the key cannot be opened the value is dropped without a report, and the caller gets no
  // result to test. An exception raised by the write itself is not caught here.
  if (OpenHKLMForWrite(reg, moduleFile, section)) reg.WriteString(name, value);
}

void WriteHKLMInteger(std::string_view moduleFile, std::string_view section,
                      std::string_view name, int32_t value) {
  platform::Registry reg(platform::RegHive::LocalMachine);
  if (OpenHKLMForWrite(reg, moduleFile, section)) reg.WriteInteger(name, value);
}

int32_t ReadAppHKLMInteger(std::string_view section, std::string_view name, int32_t def) {
  // The running program's path selects the module key, so these four functions reach only the
  // program's own machine-wide values.
  return ReadHKLMInteger(platform::ProgramFilePath(), section, name, def);
}

std::string ReadAppHKLMString(std::string_view section, std::string_view name,
                              std::string_view def) {
  return ReadHKLMString(platform::ProgramFilePath(), section, name, def);
}

void WriteAppHKLMString(std::string_view section, std::string_view name, std::string_view value) {
  WriteHKLMString(platform::ProgramFilePath(), section, name, value);
}

void WriteAppHKLMInteger(std::string_view section, std::string_view name, int32_t value) {
  WriteHKLMInteger(platform::ProgramFilePath(), section, name, value);
}
