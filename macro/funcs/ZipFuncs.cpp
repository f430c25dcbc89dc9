// Zip archives: packing lists of files and unpacking whole archives, through the one zip
// wrapper of the platform layer.
#include <filesystem>

#include "base/core/files/FileHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "macro/funcs/SupperFuncs_p.h"
#include "platform/files/FileLookup.h"
#include "platform/files/ZipArchive.h"

namespace {

namespace fs = std::filesystem;

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// The entry name of a file: its name alone, or with `storePaths` its path relative to `root`
// when it lies below it, else its full path without the leading "/".
std::string EntryName(const std::string& file, bool storePaths, const std::string& root) {
  fs::path full = fs::absolute(file).lexically_normal();
  if (!storePaths) return full.filename().string();
  std::string text = full.string();
  if (!root.empty() && text.compare(0, root.size(), root) == 0) return text.substr(root.size());
  size_t start = text.find_first_not_of('/');
  return start == std::string::npos ? text : text.substr(start);
}

// The files one item of the list stands for: a name (resolved against the root folder when
// relative and one is given) or a wildcard mask.
std::vector<std::string> FilesOf(const std::string& item, const std::string& root) {
  std::string path = platform::ToLocalPath(item);
  if (!root.empty() && !path.empty() && path.front() != '/') path = root + path;
  std::vector<std::string> files;
  if (HasWildcard(fs::path(path).filename().string())) {
    ListFilesByMask(path, files, false, false, false);
    return files;
  }
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) throw Exception("文件不存在: " + item);
  files.push_back(path);
  return files;
}

void ZipFileArgs(TSupperMacro&, const std::vector<std::string>& files, TVarList& args, Variant& result) {
  std::string root = args.size() > 3 ? args[3].AsString() : std::string();
  result = Variant(ZipFileList(args[0].AsString(), files, args[2].AsBoolean(), root));
}

void ZipFile(TSupperMacro& m, TVarList& args, Variant& result) {
  std::vector<std::string> files = SplitLines(ReplaceAllStr(args[1].AsString(), ",", "\r\n"));
  ZipFileArgs(m, files, args, result);
}

void ZipFileAry(TSupperMacro& m, TVarList& args, Variant& result) {
  std::vector<std::string> files;
  m.GetArrayList(args[1].AsString(), files);
  ZipFileArgs(m, files, args, result);
}

void UnZipFile(TSupperMacro&, TVarList& args, Variant& result) {
  result = Variant(UnZipAllFiles(args[0].AsString(), args[1].AsString()));
}

const TSupperFunc kZipFuncs[] = {
    {"ZIPFILE", 3, 4, ZipFile},
    {"ZIPFILEARY", 3, 4, ZipFileAry},
    {"UNZIPFILE", 2, 2, UnZipFile},
};

}  // namespace

bool ZipFileList(const std::string& zipFile, const std::vector<std::string>& files, bool storePaths,
                 const std::string& rootDir) {
  std::string root = rootDir.empty() ? std::string() : ExpandDirName(platform::ToLocalPath(rootDir));
  std::string zipPath = fs::absolute(platform::ToLocalPath(zipFile)).lexically_normal().string();
  platform::ZipArchive zip(zipPath, platform::ZipOpenMode::Create);
  for (const std::string& line : files) {
    std::string item = TrimStr(line);
    if (item.empty()) continue;
    for (const std::string& file : FilesOf(item, root)) {
      if (fs::absolute(file).lexically_normal().string() == zipPath) continue;  // not into itself
      zip.AddFile(EntryName(file, storePaths, root), file);
    }
  }
  zip.Commit();
  return true;
}

bool UnZipAllFiles(const std::string& zipFile, const std::string& folder) {
  platform::ZipArchive zip(platform::ToLocalPath(zipFile), platform::ZipOpenMode::ReadOnly);
  zip.ExtractAll(ExpandDirName(platform::ToLocalPath(folder)));
  return true;
}

std::span<const TSupperFunc> ZipFuncs() { return kZipFuncs; }
