#include "biddata/load/BidArchive.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "doc/storage/ZipStorage.h"
#include "platform/Exception.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/ZipArchive.h"
#include "platform/text/AsciiCase.h"

namespace fs = std::filesystem;

namespace {
std::string& OpenedBidFileSlot() {
  static std::string file;
  return file;
}
}  // namespace

const std::string& OpenedBidFile() { return OpenedBidFileSlot(); }
void SetOpenedBidFile(std::string file) { OpenedBidFileSlot() = std::move(file); }

bool VerifyBidEntries(const platform::ZipArchive& archive, const std::atomic<bool>* cancel) {
  struct TVerifyCancelled {};
  archive.CheckEntries();
  try {
    for (size_t i = 0; i < archive.Count(); ++i) {
      const std::string& name = archive.Name(i);
      if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;  // a folder
      archive.Read(i, [cancel](const char*, size_t) {
        if (cancel && cancel->load(std::memory_order_relaxed)) throw TVerifyCancelled{};
      });
    }
  } catch (const TVerifyCancelled&) {
    return false;
  }
  return true;
}

void RemoveUnpackedCopy(const std::string& loaded, const std::string& opened) {
  if (loaded.empty() || loaded == opened) return;
  std::error_code ec;
  fs::remove_all(fs::path(loaded).parent_path(), ec);  // never follows links
}

std::string NamedAsOpened(std::string text, const std::string& loaded, const std::string& opened) {
  if (loaded.empty() || loaded == opened) return text;
  const std::string named = opened + " 中的 " + kZwqxEntry;
  for (size_t at = text.find(loaded); at != std::string::npos; at = text.find(loaded, at + named.size()))
    text.replace(at, loaded.size(), named);
  return text;
}

std::string UnpackBidArchive(const std::string& file, const std::string& tempRoot) {
  if (platform::UpperCaseAscii(fs::path(file).extension().string()) != ".ZWQX") return file;
  TZipFile zip;
  zip.Open(file, true);
  if (!zip.ElementExists(kZwqxEntry)) return file;
  std::unique_ptr<TElementStream> entry = zip.OpenStream(kZwqxEntry, 0);
  // Every open gets a folder of its own, named after the archive.
  std::string base = tempRoot + "tmp/" + fs::path(file).stem().string();
  std::string folder = base;
  std::error_code looked;
  for (int i = 1; fs::exists(folder, looked); ++i) folder = base + "." + std::to_string(i);
  if (const int error = platform::MakeFolder(folder))
    throw Exception(WithSystemReason("无法创建目录 " + folder, error));
  std::string target = folder + "/" + kZwqxEntry;
  if (!platform::WriteFileAtomic(target, entry->View()))
    throw Exception("不能写入文件: " + target + ": " + SystemReason(errno));
  return target;
}
