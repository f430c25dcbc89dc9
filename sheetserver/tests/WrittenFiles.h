// What a writer test looks at besides the file's content: the file's bytes, the server's log,
// and which files a folder holds.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sheetserver/book/SheetLog.h"

namespace sheetserver_test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every line the server logged (in the log folder the environment names).
inline std::string LogText() {
  std::string all;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(sheetserver::LogFolder(), ec))
    all += ReadFile(e.path().string());
  return all;
}

// Every file name in `folder`, sorted.
inline std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace sheetserver_test
