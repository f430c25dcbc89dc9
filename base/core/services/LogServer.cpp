#include "base/core/services/LogServer.h"

#include <cerrno>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include "platform/files/AppPaths.h"
#include "platform/files/FileLookup.h"
#include "platform/settings/Registry.h"
#include "base/core/settings/InstallPaths.h"
#include "base/core/settings/SysIni.h"

// -- TLogServerBase -----------------------------------------------------------------------------

int32_t TLogServerBase::Add(std::string_view, std::string_view, std::string_view) {
  return kLogNoOutput;
}

int32_t TLogServerBase::AddEntry(std::string_view UserID, std::string_view Action,
                                 std::string_view Msg) {
  return Add(UserID, Action, Msg);
}

void TLogServerBase::Log(int32_t Level, std::string_view UserID, std::string_view Action,
                         std::string_view Msg) {
  if (Level >= FLogLevel) Add(UserID, Action, Msg);
}

void TLogServerBase::All(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  Log(llAll, UserID, Action, Msg);
}
void TLogServerBase::Debug(std::string_view UserID, std::string_view Action,
                           std::string_view Msg) {
  Log(llDebug, UserID, Action, Msg);
}
void TLogServerBase::Info(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  Log(llInfo, UserID, Action, Msg);
}
void TLogServerBase::Warn(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  Log(llWarn, UserID, Action, Msg);
}
void TLogServerBase::Error(std::string_view UserID, std::string_view Action,
                           std::string_view Msg) {
  Log(llError, UserID, Action, Msg);
}
void TLogServerBase::Fatal(std::string_view UserID, std::string_view Action,
                           std::string_view Msg) {
  Log(llFatal, UserID, Action, Msg);
}

// -- TFileLogServer -----------------------------------------------------------------------------

namespace {

std::string FolderOf(const std::string& path) { return path.substr(0, path.find_last_of('/') + 1); }

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// "$XDG_STATE_HOME/Velmoran/<program>/logs/<file>".
std::string StateLogFile(const std::string& program, const std::string& file) {
  return platform::XdgStateHome() + "/Velmoran/" + program + "/logs/" + file;
}

// Opens the file for appending (creating it), writes the bytes and closes it; false when any
// step fails.
bool AppendToFile(const std::string& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (ok && !bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) bytes.remove_prefix(static_cast<size_t>(n));
  }
  return ::close(fd) == 0 && ok;
}

struct ModuleSearch {
  std::string Wanted;  // base name asked for, folded
  std::string Found;
};

std::string FoldAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// The base name of a shared library file: "libTabulex.so.1" gives "tabulex" (folded).
std::string LibraryBaseName(std::string_view path) {
  std::string name = FoldAscii(std::string(path.substr(path.find_last_of('/') + 1)));
  if (size_t so = name.find(".so"); so != std::string::npos) name.resize(so);
  if (name.rfind("lib", 0) == 0 && name.size() > 3) name.erase(0, 3);
  return name;
}

// The full path of the loaded shared library named `name`; empty when none is loaded.
std::string LoadedModulePath(std::string_view name) {
  ModuleSearch search{LibraryBaseName(platform::ModuleBaseName(name) + ".so"), {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<ModuleSearch*>(data);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        if (LibraryBaseName(info->dlpi_name) != s->Wanted) return 0;
        s->Found = info->dlpi_name;
        return 1;
      },
      &search);
  return search.Found;
}

}  // namespace

TFileLogServer::TFileLogServer(std::string_view LogFileName, int32_t Level)
    : TLogServerBase(Level),
      FFileName(platform::ToLocalPath(LogFileName)),
      FFallbackFileName(StateLogFile(platform::ProgramName(), FileNameOf(FFileName))) {}

ComPtr<TFileLogServer> TFileLogServer::CreateByModel(std::string_view ModelName, int32_t Level) {
  std::string module = ModelName.empty() ? std::string() : LoadedModulePath(ModelName);
  if (module.empty()) module = platform::ProgramFilePath();
  std::string name = platform::ModuleBaseName(module);
  std::string logs = FolderOf(module) + "logs/";
  ComPtr<TFileLogServer> server(new TFileLogServer(logs + name + ".log", Level));
  server->FFallbackFileName = StateLogFile(name, name + ".log");
  // An installed program (and what it loads) never writes below its installation.
  if (install_paths::IsInstalledProgram(platform::ProgramFolder()) || !platform::ForceDirectories(logs) ||
      !platform::IsFolderWritable(logs)) {
    server->FFileName = server->FFallbackFileName;
    platform::ForceDirectories(FolderOf(server->FFileName));
  }
  return server;
}

std::string TFileLogServer::FileName() {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  return FFileName;
}

void TFileLogServer::SetClock(TLogClock clock) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  FClock = std::move(clock);
}

std::string TFileLogServer::DayFileName(TDateTime when) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  size_t slash = FFileName.find_last_of('/');
  size_t dot = FFileName.find_last_of('.');
  size_t stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                    ? dot
                    : FFileName.size();
  return FFileName.substr(0, stem) + platform::DateToStr(when) + ".log";
}

int32_t TFileLogServer::Add(std::string_view UserID, std::string_view Action,
                            std::string_view Msg) {
  std::lock_guard<std::recursive_mutex> guard(FLock);
  TDateTime now = FClock ? FClock() : platform::Now();
  // The time is left out when hours, minutes and seconds are 0, whatever the milliseconds.
  platform::DateParts parts = platform::DecodeDateTime(now);
  std::string line = parts.hour == 0 && parts.minute == 0 && parts.second == 0
                         ? platform::DateToStr(now)
                         : platform::DateTimeToStr(now);
  line.append(", ").append(UserID).append(", ").append(Action).append(", ").append(Msg);
  line += "\r\n";
  // Written in UTF-8, as the system's own tools (less, grep) read text.
  if (AppendToFile(DayFileName(now), line)) return 0;
  // The folder may have become unwritable: go on in the state folder.
  if (FFallbackFileName == FFileName || !platform::ForceDirectories(FolderOf(FFallbackFileName)))
    return -1;
  FFileName = FFallbackFileName;
  return AppendToFile(DayFileName(now), line) ? 0 : -1;
}

// -- The bound logger ---------------------------------------------------------------------------

int32_t ReadHKCUInteger(std::string_view ModuleFile, std::string_view Section,
                        std::string_view ValueName, int32_t Default) {
  return platform::ReadRegDWord(platform::RegHive::CurrentUser,
                                VelmoranModuleKey(ModuleFile, Section), ValueName, Default);
}

void InitLogServer(std::string_view ModelName, int32_t Level, TBindings& bindings) {
  std::string model(ModelName);
  if (Level < 0) {
    if (model.empty()) model = platform::ProgramName();
    Level = ReadHKCUInteger(model, "System", "LogLevel", llWarn);
  } else {
    model.clear();
  }
  bindings.Bind<BLogServer>(TFileLogServer::CreateByModel(model, Level));
  // Settings that cannot be read as their kind are noted in the log from now on.
  bindings.Bind<BSettingsFaultLog>([](std::string_view message) { TLogUtils::Warn("", "读设置", message); });
}

ComPtr<ILogServer> GetLogServer() { return Bindings().Get<BLogServer>(); }

void TLogUtils::All(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  if (auto server = GetLogServer()) server->All(UserID, Action, Msg);
}
void TLogUtils::Debug(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  if (auto server = GetLogServer()) server->Debug(UserID, Action, Msg);
}
void TLogUtils::Info(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  if (auto server = GetLogServer()) server->Info(UserID, Action, Msg);
}
void TLogUtils::Warn(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  if (auto server = GetLogServer()) server->Warn(UserID, Action, Msg);
}
void TLogUtils::Error(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  if (auto server = GetLogServer()) server->Error(UserID, Action, Msg);
}
void TLogUtils::Fatal(std::string_view UserID, std::string_view Action, std::string_view Msg) {
  if (auto server = GetLogServer()) server->Fatal(UserID, Action, Msg);
}
