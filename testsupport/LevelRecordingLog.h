// A logger for tests that keeps every entry with its level (any thread may log).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "base/core/services/LogServer.h"

class TLevelRecordingLog : public TInterfacedObject, public ILogServer {
  LUMTREX_CLASS(TLevelRecordingLog, TInterfacedObject, ILogServer)
public:
  struct TEntry {
    int32_t Level;
    std::string UserID;
    std::string Action;
    std::string Msg;
  };

  int32_t Add(std::string_view u, std::string_view a, std::string_view m) override {
    Log(-1, u, a, m);
    return 0;
  }
  int32_t AddEntry(std::string_view u, std::string_view a, std::string_view m) override {
    return Add(u, a, m);
  }
  void Log(int32_t level, std::string_view u, std::string_view a, std::string_view m) override {
    std::lock_guard<std::mutex> lock(FLock);
    FEntries.push_back({level, std::string(u), std::string(a), std::string(m)});
  }
  void All(std::string_view u, std::string_view a, std::string_view m) override { Log(llAll, u, a, m); }
  void Debug(std::string_view u, std::string_view a, std::string_view m) override { Log(llDebug, u, a, m); }
  void Info(std::string_view u, std::string_view a, std::string_view m) override { Log(llInfo, u, a, m); }
  void Warn(std::string_view u, std::string_view a, std::string_view m) override { Log(llWarn, u, a, m); }
  void Error(std::string_view u, std::string_view a, std::string_view m) override { Log(llError, u, a, m); }
  void Fatal(std::string_view u, std::string_view a, std::string_view m) override { Log(llFatal, u, a, m); }
  bool IsAllEnabled() override { return true; }
  bool IsDebugEnabled() override { return true; }
  bool IsInfoEnabled() override { return true; }
  bool IsWarnEnabled() override { return true; }
  bool IsErrorEnabled() override { return true; }
  bool IsFatalEnabled() override { return true; }

  // The entries so far, oldest first.
  std::vector<TEntry> Entries() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FEntries;
  }
  // "<level> <action> <msg>" of each entry, oldest first.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& e : Entries())
      lines.push_back(std::to_string(e.Level) + " " + e.Action + (e.Msg.empty() ? "" : " " + e.Msg));
    return lines;
  }

private:
  mutable std::mutex FLock;
  std::vector<TEntry> FEntries;
};
