// The service module of VqNewsMgrSvr: it owns the news cache, the refresh thread and the TCP
// server, and takes them through the service's life: created (cache loaded, thread running,
// server off) -> started (server listening) -> stopped (server off, thread still refreshing)
// -> destroyed (thread ended, cache saved).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "newsservice/NetServerBase.h"

class TVqNewsManager;

// Another service process works on the same cache folder.
class EServiceFolderLocked : public Exception {
public:
  using Exception::Exception;
};
class TVqNewsManagerThread;

class TVqNewsSvrfrmMain {
public:
  // The service's name, its display name, and whether it can be paused.
  static constexpr std::string_view Name = "VqNewsSvrfrmMain";
  static constexpr std::string_view DisplayName = "墨岚软件-新闻服务程序";
  static constexpr bool AllowPause = false;

  TVqNewsSvrfrmMain();
  // ServiceDestroy when it has not run; a failure is logged.
  ~TVqNewsSvrfrmMain();
  TVqNewsSvrfrmMain(const TVqNewsSvrfrmMain&) = delete;
  TVqNewsSvrfrmMain& operator=(const TVqNewsSvrfrmMain&) = delete;

  // The cache file; empty (the default) for the cache's own, in the work folder.
  std::string CacheFile;

  // Creates the cache file's folder when missing and takes it for this process (a lock no
  // other service may hold at the same time), removes the temporary files interrupted saves
  // left there, creates the cache and loads it from its file (a damaged or unreadable file is
  // logged at Error with action "LoadData" and moved aside as "<file>.bad" - or ".bad.<n>"
  // when taken - and the cache starts empty; one that cannot be moved stays as it is and the
  // cache is never saved over it), makes it the process's cache, creates
  // the refresh thread and resumes it, and creates the TCP server (off) for "VqNewsService"
  // with the port and limits of the settings. Raises EServiceFolderLocked when another
  // service holds the folder, EConvertError when a numeric setting is not a whole number.
  void ServiceCreate();
  // Switches the server on; true when it listens (else StartError tells why).
  bool ServiceStart();
  // Switches the server off.
  void ServiceStop();
  // Frees the refresh thread, saves the cache to its file (not when its file was kept, see
  // ServiceCreate) and frees it, then lets the folder go. Raises the save's EFOpenError / EWriteError (the cache is freed all the same).
  void ServiceDestroy();

  // The server (none before ServiceCreate and after ServiceDestroy).
  INetServerHost* Server() const { return FSvr.Get(); }
  // The address and port listened on while started.
  const std::string& ListenAddress() const { return FListenAddress; }
  int32_t ListenPort() const;
  // Why the last ServiceStart failed.
  std::string StartError() const;
  // The settings that could not be taken as stored (see ReadVqNewsServerOptions).
  const std::vector<std::string>& SettingsProblems() const { return FSettingsProblems; }
  // The cache and the refresh thread (none outside ServiceCreate..ServiceDestroy).
  TVqNewsManager* Cache() const { return FCache.get(); }
  TVqNewsManagerThread* Thread() const { return FVqNewsManagerThread.get(); }

private:
  class TFolderLock;
  std::unique_ptr<TFolderLock> FFolderLock;
  std::vector<std::string> FSettingsProblems;
  std::unique_ptr<TVqNewsManager> FCache;
  std::unique_ptr<TVqNewsManagerThread> FVqNewsManagerThread;
  ComPtr<TNetServerBase> FSvr;
  std::string FListenAddress;
};
