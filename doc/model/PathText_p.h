// Path pieces for the document framework's files; "\" and "/" both separate folders.
#pragma once

#include <string>
#include <string_view>

namespace doc_paths {

inline size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

// The folder with its trailing separator; empty when the path has none.
inline std::string FolderOf(std::string_view path) {
  size_t slash = LastSeparator(path);
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

inline std::string NameOf(std::string_view path) {
  size_t slash = LastSeparator(path);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The extension of the file name with its dot; empty when none.
inline std::string ExtOf(std::string_view path) {
  std::string name = NameOf(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

// The file name without its extension.
inline std::string BaseNameOf(std::string_view path) {
  std::string name = NameOf(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The path with its extension replaced (or added).
inline std::string ChangeExt(std::string_view path, std::string_view ext) {
  return FolderOf(path) + BaseNameOf(path) + std::string(ext);
}

}  // namespace doc_paths
