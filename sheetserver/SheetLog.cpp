#include "sheetserver/SheetLog.h"

#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <unistd.h>

#include "platform/AppPaths.h"

namespace sheetserver {

std::string LogFolder() { return platform::XdgStateHome() + "/Velmoran/Tabulex/logs"; }

void LogWarning(std::string_view action, std::string_view message) {
  static std::mutex lock;
  try {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char day[48], stamp[96];
    std::snprintf(day, sizeof day, "%d-%d-%d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    std::snprintf(stamp, sizeof stamp, "%s %02d:%02d:%02d", day, t.tm_hour, t.tm_min, t.tm_sec);
    std::string folder = LogFolder();
    std::string line = std::string(stamp) + ", " + std::to_string(::getuid()) + ", " +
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

}  // namespace sheetserver
