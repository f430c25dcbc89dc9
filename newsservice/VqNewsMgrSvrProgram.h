// The program body of the daemon VqNewsMgrSvr:
//   VqNewsMgrSvr                      runs the service until SIGTERM or SIGINT
//   VqNewsMgrSvr --install [folder]   writes its systemd unit (default /etc/systemd/system)
//   VqNewsMgrSvr --uninstall [folder] removes it
//   VqNewsMgrSvr --unit-text [program] prints the unit that starts `program` (default: itself),
//                                      as `cmake --install` writes it
// Running, it prints "VqNewsMgrSvr listening on <address>:<port>" once the server listens.
// Exit codes: 0 done, 1 failure (the reason on standard error), 2 bad command line.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "startup/Startup.h"

struct TVqNewsCommandLine {
  enum TAction { caRun, caInstall, caUninstall, caUnitText, caHelp, caError };
  TAction Action = caRun;
  std::string UnitFolder;   // for install and uninstall
  std::string UnitProgram;  // for the unit text; empty: this program
  std::string Error;       // for caError
};

// Reads the arguments after the program name.
TVqNewsCommandLine ParseVqNewsCommandLine(const std::vector<std::string>& args);

// The daemon's start-up list: its log, its service class in the service container and its main
// loop (the dispatcher the program body runs).
std::span<const TStartupStep> VqNewsStartup();

// The program: parses the command line and installs, uninstalls or runs the service.
int RunVqNewsMgrSvr(int argc, char** argv);
