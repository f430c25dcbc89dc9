// Puts the process under a locale that writes "," as decimal separator, to show that number
// texts do not follow the locale. Builds "de_DE.UTF-8" with localedef into a temporary folder
// when the machine has no such locale.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class TCommaLocale {
public:
  TCommaLocale() {
    FOld = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
      std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                  ("lumtrex_locale_" + std::to_string(::getpid()));
      std::filesystem::create_directories(dir);
      std::string command = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() +
                            "' >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0 || std::filesystem::exists(dir / "de_DE.UTF-8")) {
        ::setenv("LOCPATH", dir.c_str(), 1);
        std::setlocale(LC_ALL, "de_DE.UTF-8");
      }
      FDir = dir;
    }
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    FActive = std::string(buffer) == "1,5";
  }
  ~TCommaLocale() {
    std::setlocale(LC_ALL, FOld.c_str());
    if (!FDir.empty()) {
      ::unsetenv("LOCPATH");
      std::error_code ec;
      std::filesystem::remove_all(FDir, ec);
    }
  }
  // True when printf really writes "," now.
  bool Active() const { return FActive; }

private:
  std::string FOld;
  std::filesystem::path FDir;
  bool FActive = false;
};
