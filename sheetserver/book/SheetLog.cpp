#include "sheetserver/book/SheetLog.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/files/AppPaths.h"
#include "platform/text/DateTime.h"

namespace sheetserver {

std::string LogFolder() { return platform::XdgStateHome() + "/Velmoran/Tabulex/logs"; }

void LogWarning(std::string_view action, std::string_view message) {
  static std::mutex lock;
  try {
    // The time is written also at midnight, so the two halves are formatted apart.
    const TDateTime now = platform::Now();
    const std::string day = platform::DateToStr(now);
    std::string folder = LogFolder();
    std::string line = day + " " + platform::TimeToStr(now) + ", " + std::to_string(::getuid()) + ", " +
                       std::string(action) + ", " + std::string(message) + "\n";
    std::lock_guard<std::mutex> guard(lock);
    if (!platform::ForceDirectories(folder)) return;
    std::string path = folder + "/Tabulex" + day + ".log";
    if (std::FILE* f = std::fopen(path.c_str(), "a")) {
      std::fwrite(line.data(), 1, line.size(), f);
      std::fclose(f);
    }
  } catch (...) {
    // A log line is never worth a failed call.
  }
}

void TReadNotes::Log(std::string_view fileName) const {
  if (FCounts.empty()) return;
  std::string line = "\"" + std::string(fileName) + "\": left out on reading: ";
  bool first = true;
  for (const auto& [what, count] : FCounts) {
    if (!first) line += ", ";
    first = false;
    line += what + " (" + std::to_string(count) + ")";
  }
  LogWarning("Open", line);
}

}  // namespace sheetserver
