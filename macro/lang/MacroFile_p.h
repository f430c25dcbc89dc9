// What the compiler and the stored form of compiled macros share.
#pragma once

#include <string>
#include <string_view>

// The file's name without folder and extension; "\" and "/" both separate folders.
inline std::string BareName(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  size_t dot = path.rfind('.');
  if (dot != std::string_view::npos) path = path.substr(0, dot);
  return std::string(path);
}
