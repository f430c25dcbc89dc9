// What the cell report benchmarks share: the line texts of a three-column report and a page
// setup and system folder in a temporary folder for the benchmark's lifetime.
#pragma once

#include <fstream>
#include <string>

#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "platform/text/CodePage.h"
#include "testsupport/TestFolders.h"

namespace print_bench {

inline constexpr int kReportLines = 10000;

// Line i: code, name and amount separated by "|".
inline std::string LineText(int i) {
  static const char* const kNames[] = {"挖一般土方", "现浇混凝土矩形柱", "砖基础", "现浇构件钢筋",
                                       "有梁板", "块料楼地面", "墙面一般抹灰", "木质门安装"};
  return "0101" + std::to_string(100000 + i) + "|" + kNames[i % 8] + "(第" + std::to_string(i % 97) + "段)|" +
         std::to_string((i * 37) % 100000) + ".25";
}

class TBenchSetup {
public:
  TBenchSetup() : FOldIni(SysIni().IniFileName), FOldSystem(SysDir().System()) {
    SysIni().IniFileName = User.Root / "X.INI";
    SysDir().SetSystem(User.Root.Path() + "/");
    const std::string text =
        "[PRINTER0]\r\nTOP=1.5\r\nBOTTOM=1.5\r\nLEFT=1.5\r\nRIGHT=1.5\r\nRATE=100\r\nPFootMid=第%页%页\r\n";
    std::ofstream(User.Root / "X_PD.ini", std::ios::binary) << platform::Utf8ToCp936(text);
  }
  ~TBenchSetup() {
    SysIni().IniFileName = FOldIni;
    SysDir().SetSystem(FOldSystem);
  }
  TBenchSetup(const TBenchSetup&) = delete;
  TBenchSetup& operator=(const TBenchSetup&) = delete;

  testing_support::TempUserFolders User;

private:
  std::string FOldIni, FOldSystem;
};

}  // namespace print_bench
