// File logging: one plain-text file a day in the folder "logs" beside the program, one line per
// entry "yyyy-M-d hh:mm:ss, UserID, Action, Msg" in UTF-8 ending with CR LF. Levels run
// from All (0) to Fatal (5); an entry is written when its level is at or above the logger's.
// Code logs through the process-wide logger with TLogUtils, from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/objects/Interface.h"
#include "platform/process/Bindings.h"
#include "platform/text/DateTime.h"

// Levels of log entries.
enum TLogLevel : int32_t {
  llAll = 0,
  llDebug = 1,
  llInfo = 2,
  llWarn = 3,
  llError = 4,
  llFatal = 5,
};

// Result of TLogServerBase::Add: a logger without output.
inline constexpr int32_t kLogNoOutput = -25;

// A logger. Add writes whatever the level; Log and the level operations filter by level.
class ILogServer : public virtual IInterface {
public:
  LUMTREX_INTERFACE(ILogServer, IInterface, "{78EFF3B9-CD86-46B2-A8AC-1151CB50E3C1}")

  // Writes one entry; 0 when written, a negative code when not (never raises).
  virtual int32_t Add(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  // The same as Add.
  virtual int32_t AddEntry(std::string_view UserID, std::string_view Action,
                           std::string_view Msg) = 0;
  // Add when `Level` is at or above the logger's level.
  virtual void Log(int32_t Level, std::string_view UserID, std::string_view Action,
                   std::string_view Msg) = 0;
  virtual void All(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  virtual void Debug(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  virtual void Info(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  virtual void Warn(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  virtual void Error(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  virtual void Fatal(std::string_view UserID, std::string_view Action, std::string_view Msg) = 0;
  // True when entries of that level are written.
  virtual bool IsAllEnabled() = 0;
  virtual bool IsDebugEnabled() = 0;
  virtual bool IsInfoEnabled() = 0;
  virtual bool IsWarnEnabled() = 0;
  virtual bool IsErrorEnabled() = 0;
  virtual bool IsFatalEnabled() = 0;
};

// The base logger: filters by its level and writes nothing (Add returns kLogNoOutput).
class TLogServerBase : public TInterfacedObject, public ILogServer {
  LUMTREX_CLASS(TLogServerBase, TInterfacedObject, ILogServer)
public:
  explicit TLogServerBase(int32_t Level = llWarn) : FLogLevel(Level) {}

  int32_t Add(std::string_view UserID, std::string_view Action, std::string_view Msg) override;
  int32_t AddEntry(std::string_view UserID, std::string_view Action,
                   std::string_view Msg) override;
  void Log(int32_t Level, std::string_view UserID, std::string_view Action,
           std::string_view Msg) final;
  void All(std::string_view UserID, std::string_view Action, std::string_view Msg) final;
  void Debug(std::string_view UserID, std::string_view Action, std::string_view Msg) final;
  void Info(std::string_view UserID, std::string_view Action, std::string_view Msg) final;
  void Warn(std::string_view UserID, std::string_view Action, std::string_view Msg) final;
  void Error(std::string_view UserID, std::string_view Action, std::string_view Msg) final;
  void Fatal(std::string_view UserID, std::string_view Action, std::string_view Msg) final;
  bool IsAllEnabled() final { return FLogLevel <= llAll; }
  bool IsDebugEnabled() final { return FLogLevel <= llDebug; }
  bool IsInfoEnabled() final { return FLogLevel <= llInfo; }
  bool IsWarnEnabled() final { return FLogLevel <= llWarn; }
  bool IsErrorEnabled() final { return FLogLevel <= llError; }
  bool IsFatalEnabled() final { return FLogLevel <= llFatal; }

  int32_t LogLevel() const noexcept { return FLogLevel; }

protected:
  int32_t FLogLevel;
};

// The source of the current date and time of a file logger (replaceable for tests).
using TLogClock = std::function<TDateTime()>;

// The file logger: each Add opens the day's file for appending, writes one line and closes it,
// all under the logger's lock, so lines of several threads never mix and the file holds every
// line written before a crash.
class TFileLogServer : public TLogServerBase {
  LUMTREX_CLASS(TFileLogServer, TLogServerBase)
public:
  // Logs to files named after `LogFileName` (its ".log" replaced by the date and ".log").
  // When that folder cannot be written, the files go to the state folder of DESIGN's layout,
  // $XDG_STATE_HOME/Velmoran/<program>/logs/, under the same name.
  TFileLogServer(std::string_view LogFileName, int32_t Level);
  // Logs to <folder of the module>/logs/<module name>.log, creating the folder; the module is
  // the loaded shared library named `ModelName` (with or without folder, "lib" prefix or
  // extension), or the running program when it is empty or names no loaded library.
  static ComPtr<TFileLogServer> CreateByModel(std::string_view ModelName, int32_t Level);

  // Writes the entry to the day's file: 0, or -1 when no file could be written (then nothing
  // is raised and the program goes on).
  int32_t Add(std::string_view UserID, std::string_view Action, std::string_view Msg) override;

  // The base file name ("<folder>/logs/<name>.log"): the folder currently written to.
  std::string FileName();
  // The day file that an entry written at `when` goes to.
  std::string DayFileName(TDateTime when);
  // Replaces the clock (platform::Now by default).
  void SetClock(TLogClock clock);

private:
  std::recursive_mutex FLock;
  std::string FFileName;
  std::string FFallbackFileName;  // where lines go when FFileName's folder cannot be written
  TLogClock FClock;
};

// The DWord value `ValueName` of the current user's key "Software\Velmoran\" + module name +
// "\" + `Section`, opened read-only; `Default` when missing or of another type (a text value
// written by the settings stores is not accepted).
int32_t ReadHKCUInteger(std::string_view ModuleFile, std::string_view Section,
                        std::string_view ValueName, int32_t Default);

// Binds a TFileLogServer as the logger in `bindings` (the current set by default), replacing
// any earlier one. With a negative level the level is the DWord "LogLevel" of section "System"
// of the program's key (default 3, the model name or, when empty, the program's name naming
// the key) and the model is logged; with a level given the running program is logged. Settings
// that cannot be read as their kind are logged as warnings from then on (BSettingsFaultLog).
void InitLogServer(std::string_view ModelName = "", int32_t Level = -1, TBindings& bindings = Bindings());

// The logger slot: none until InitLogServer or a test binds one.
struct BLogServer {
  using Type = ComPtr<ILogServer>;
  static constexpr std::string_view Name = "LogServer";
  static Type Default() { return {}; }
};
// The bound logger (empty when none is bound); any thread.
ComPtr<ILogServer> GetLogServer();

// Static front of the bound logger: each call forwards to the same operation of the
// logger, and does nothing when none is set.
class TLogUtils {
public:
  static void All(std::string_view UserID, std::string_view Action, std::string_view Msg);
  static void Debug(std::string_view UserID, std::string_view Action, std::string_view Msg);
  static void Info(std::string_view UserID, std::string_view Action, std::string_view Msg);
  static void Warn(std::string_view UserID, std::string_view Action, std::string_view Msg);
  static void Error(std::string_view UserID, std::string_view Action, std::string_view Msg);
  static void Fatal(std::string_view UserID, std::string_view Action, std::string_view Msg);
};
