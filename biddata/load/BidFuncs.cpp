#include "biddata/load/BidFuncs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/core/services/UiServices.h"
#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "platform/files/ZipArchive.h"

namespace {

// "\" separators become "/"; a trailing separator is dropped (but "/" stays "/").
std::string LocalFolder(std::string_view path) {
  std::string s(path);
  for (char& c : s)
    if (c == '\\') c = '/';
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes the tree below an open folder, never following links: a link is unlinked where it
// lies, a folder reached through a real directory entry is descended into.
bool DeleteTree(const std::string& folder, int depth) {
  if (depth > 256) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(dir);
  for (const std::string& name : names) {
    std::string path = folder + "/" + name;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      DeleteTree(path, depth + 1);
    else
      ::unlink(path.c_str());
  }
  return ::rmdir(folder.c_str()) == 0;
}

}  // namespace

std::string GetAttrText(platform::XmlNode element, std::string_view name) {
  if (name.empty() || !element) return {};
  return std::string(element.AttributeValue(name));
}

bool UnZipToDir(const std::string& ZipFile, const std::string& Folder,
                const std::string& Password, int32_t OverwriteMode, std::string* error,
                uint32_t RatioLimit) {
  if (!ForceDirPath(Folder)) {
    if (error) *error = kForceDirFailedText;
    return false;
  }
  try {
    if (!Password.empty()) throw platform::EZipError("不支持带密码的压缩文件: " + ZipFile);
    platform::ZipArchive zip(ZipFile, platform::ZipOpenMode::ReadOnly);
    zip.SetRatioLimit(RatioLimit);
    std::string folder = LocalFolder(Folder);
    if (OverwriteMode == kUnzipOverwriteAlways) {
      zip.ExtractAll(folder);
      return true;
    }
    // Check every entry before anything is written, as ExtractAll does.
    std::vector<std::string> targets(zip.Count());
    for (size_t i = 0; i < zip.Count(); ++i) {
      platform::ZipEntryInfo info = zip.Info(i);
      if (info.IsLink) throw platform::EZipError("拒绝解压链接: " + info.Name);
      targets[i] = platform::ZipArchive::SafeExtractPath(folder, info.Name);
    }
    for (size_t i = 0; i < zip.Count(); ++i) {
      std::error_code ec;
      if (std::filesystem::symlink_status(targets[i], ec).type() !=
          std::filesystem::file_type::not_found)
        continue;
      if (zip.Info(i).IsDirectory) {
        ForceDirPath(targets[i]);
        continue;
      }
      ForceDirPath(std::filesystem::path(targets[i]).parent_path().string());
      zip.ExtractToFile(i, targets[i]);
    }
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}

bool ZipHasEntry(const std::string& ZipFile, std::string_view EntryName, const std::string&,
                 const std::string&) {
  platform::ZipArchive zip(ZipFile, platform::ZipOpenMode::ReadOnly);
  return zip.Find(EntryName, true).has_value();
}

bool ForceDirPath(const std::string& Path) {
  std::string path = LocalFolder(Path);
  if (path.empty()) return false;
  if (IsFolder(path)) return true;
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1))
    ::mkdir(path.substr(0, pos).c_str(), 0777);
  ::mkdir(path.c_str(), 0777);
  return IsFolder(path);
}

bool DeleteDirTree(const std::string& Folder) {
  std::string folder = LocalFolder(Folder);
  if (folder.empty() || folder == "/") return false;
  struct stat st{};
  // A link given as the folder itself is not followed either: it is no folder to empty.
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return DeleteTree(folder, 0);
}

// Element starts: "<" not followed by "/" (an end tag), "?" or "!" (declarations, comments); a
// "<" that ends a piece is decided by the next piece's first byte.
void TDenseXmlCount::Add(std::string_view piece) {
  const char* p = piece.data();
  const char* end = p + piece.size();
  if (FOpen && p != end) {
    FOpen = false;
    if (*p != '/' && *p != '?' && *p != '!') ++FElements;
  }
  while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
    ++p;
    if (p == end) {
      FOpen = true;
      break;
    }
    if (*p != '/' && *p != '?' && *p != '!') ++FElements;
  }
  FSize += piece.size();
}

void TDenseXmlCount::Check() const {
  if (FElements > kBidDenseElementCount && FElements > FSize / kBidMinBytesPerElement)
    throw platform::EXmlParseError("不是造价数据：" + std::to_string(FSize) + "字节中有" + std::to_string(FElements) +
                                       "个元素，远多于造价数据",
                                   0);
}

void ReadBidXml(const platform::ZipArchive& archive, size_t index, platform::XmlDocument& doc,
                platform::XmlDocument* recycle, size_t partBytes, const std::atomic<bool>* stop) {
  // The size the directory claims is checked before the text's block is reserved for it.
  platform::XmlPieceReader reader(static_cast<size_t>(archive.CheckedSize(index)), recycle);
  TDenseXmlCount dense;
  archive.Read(index, [&](const char* data, size_t size) {
    if (stop && stop->load(std::memory_order_relaxed)) throw TBidReadStopped{};
    dense.Add({data, size});
    reader.Add({data, size});
  });
  dense.Check();
  reader.LoadInto(doc, partBytes);
}

void RefuseDenseXml(std::string_view xml) {
  TDenseXmlCount count;
  count.Add(xml);
  count.Check();
}
