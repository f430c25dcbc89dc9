#include "PrintMan/service/PrintManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/core/files/FileHelpers.h"
#include "platform/files/FileLookup.h"
#include "platform/objects/Guid.h"
#include "platform/text/AsciiCase.h"

namespace fs = std::filesystem;
using platform::SameTextAscii;

namespace {

// Owners of saved resources: the system (files of the product) and the user.
constexpr int32_t kOwnerSys = 1;
constexpr int32_t kOwnerUser = 2;
constexpr const char* kReportFolder = "报表/";
constexpr const char* kSystemListFile = "PrintReportsDef.Ini";
constexpr const char* kOwnerNameSystem = "SYSTEM";
constexpr const char* kOwnerNamePrivate = "PRIVATE";

std::string WithSlash(const std::string& folder) { return IncludeBackslash(platform::ToLocalPath(folder)); }

std::string GuidTextOf(const TLclFileRec& rec) { return rec.PUniqID() ? rec.UniqIDStr() : std::string(); }

// The extension of a file name without its dot ("" without one).
std::string ExtOf(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  return dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
}

// An extension as callers give it, with or without the dot.
std::string_view ExtNoDot(std::string_view ext) { return !ext.empty() && ext.front() == '.' ? ext.substr(1) : ext; }

// Whether two folder texts name the same folder ignoring letter case and the separator kind.
bool SameFolder(const std::string& a, const std::string& b) { return SameTextAscii(WithSlash(a), WithSlash(b)); }

}  // namespace

std::string PathFileName(std::string_view path) {
  const size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

TPrintManager::TPrintManager(TPrintManagerFoldersSource folders) : FFolders(std::move(folders)) {}
TPrintManager::~TPrintManager() = default;

std::string TPrintManager::PrivateReportFolder() const { return Folders().PersonalWork + kReportFolder; }

// Only names without extension are mapped: the register's FileName carries none, so a name
// given with its extension never matches and stays as it is.
int32_t TPrintManager::GetMacRealPath(const std::string& fileName, std::string& realPath) {
  realPath = fileName;
  try {
    const std::string bare = PathFileName(fileName);
    const std::string privateFolder = PrivateReportFolder();
    for (const auto& rec : FFileResRecs) {
      if (SameFolder(rec->LocalPath, privateFolder) && SameTextAscii(rec->FileName, bare)) {
        realPath = WithSlash(rec->LocalPath) + rec->FileNameExt;
        break;
      }
    }
    return 0;
  } catch (...) {
    realPath.clear();
    return -1;
  }
}

std::string TPrintManager::GetCmdCfgDirectory(int32_t ownerType) {
  if (ownerType == kOwnerSys) return Folders().SystemDir;
  if (ownerType == kOwnerUser) return PrivateReportFolder();
  return {};
}

TLclFileRec* TPrintManager::FindByGuid(const std::string& guidText) {
  for (const auto& rec : FFileResRecs)
    if (SameTextAscii(GuidTextOf(*rec), guidText)) return rec.get();
  return nullptr;
}

int32_t TPrintManager::DeleteFileRes(const std::string& resGuid) {
  auto it = std::find_if(FFileResRecs.begin(), FFileResRecs.end(),
                         [&](const auto& rec) { return SameTextAscii(GuidTextOf(*rec), resGuid); });
  if (it == FFileResRecs.end()) return -1;
  const std::string file = WithSlash((*it)->LocalPath) + (*it)->FileNameExt;
  FFileResRecs.erase(it);
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) fs::remove(file, ec);
  return 0;
}

int32_t TPrintManager::UpdateFileRes(const TLclFileRec& fileRec) {
  try {
    TLclFileRec* target = nullptr;
    for (const auto& rec : FFileResRecs) {
      if (SameTextAscii(rec->FileName, fileRec.FileName) && SameFolder(rec->LocalPath, fileRec.LocalPath)) {
        target = rec.get();
        break;
      }
    }
    if (!target) target = FFileResRecs.emplace_back(std::make_unique<TLclFileRec>()).get();
    target->CloneFrom(&fileRec);
    return 0;
  } catch (...) {
    return -1;
  }
}

int32_t TPrintManager::ReUpdownFileRes(const std::string& resGuid) {
  try {
    TLclFileRec* rec = FindByGuid(resGuid);
    if (!rec) return -1;
    if (!rec->RefData) return 0;
    const std::string folder = WithSlash(rec->LocalPath);
    fs::create_directories(folder);
    rec->RefData->SaveToFile(folder + rec->FileNameExt);
    return 0;
  } catch (...) {
    return -1;
  }
}

void TPrintManager::PrepareFiles(const std::string& softWorkDir, const std::string& softId) {
  if (softWorkDir == FSoftIDWork && softId == FSoftID) return;
  FSoftIDWork = softWorkDir;
  FSoftID = softId;
  FFileResRecs.clear();
  ListOwnerFiles(FSoftIDWork, kSystemListFile, kOwnerSys, kOwnerNameSystem);
  ListOwnerFiles(PrivateReportFolder(), "*.*", kOwnerUser, kOwnerNamePrivate);
}

// Names keep their real case: they are used as paths, and every comparison ignores case.
void TPrintManager::ListOwnerFiles(const std::string& folder, const std::string& mask, int32_t ownerType,
                                   const std::string& ownerName) {
  FTmpFileRecs.clear();
  auto add = [&](const fs::path& file) {
    auto rec = std::make_unique<TLclFileRec>();
    rec->SetUniqID(platform::NewGuid());
    rec->FileNameExt = file.filename().string();
    rec->FileName = file.stem().string();
    rec->LocalPath = folder;
    rec->OwnerType = ownerType;
    rec->OwnerName = ownerName;
    FTmpFileRecs.push_back(std::move(rec));
  };
  try {
    std::error_code ec;
    if (!folder.empty() && fs::is_directory(folder, ec)) {
      if (mask == "*.*") {
        for (const auto& entry : fs::directory_iterator(folder, ec))
          if (entry.is_regular_file(ec)) add(entry.path());
      } else if (auto found = platform::FindFileNoCase(folder, mask); found && fs::is_regular_file(*found, ec)) {
        add(*found);
      }
    }
  } catch (...) {
    // A folder that cannot be listed keeps what was listed.
  }
  for (auto& rec : FTmpFileRecs) {
    const std::string guid = GuidTextOf(*rec);
    if (FindByGuid(guid)) continue;
    auto copy = std::make_unique<TLclFileRec>();
    copy->CloneFrom(rec.get());
    FFileResRecs.push_back(std::move(copy));
  }
  FTmpFileRecs.clear();
}

int32_t TPrintManager::GetFileLists(const std::string& ext, int32_t ownerType, TObjList& files) {
  try {
    files.Clear();
    for (const auto& rec : FFileResRecs) {
      if (!SameTextAscii(ExtOf(rec->FileNameExt), ExtNoDot(ext))) continue;
      if (ownerType != 0 && rec->OwnerType != ownerType) continue;
      auto copy = std::make_unique<TLclFileRec>();
      copy->CloneFrom(rec.get());
      files.Add(std::move(copy));
    }
    return 0;
  } catch (...) {
    return -1;
  }
}

std::string TPrintManager::GetFileResPath(const std::string&, int32_t ownerType) {
  if (ownerType == kOwnerSys) return FSoftIDWork + "Sys";
  return PrivateReportFolder();
}

std::string TPrintManager::GetFullFileName(const std::string& fileName, int32_t ownerType) {
  std::string result;
  for (const auto& rec : FFileResRecs)
    if (rec->OwnerType == ownerType && SameTextAscii(rec->FileNameExt, fileName))
      result = WithSlash(rec->LocalPath) + rec->FileNameExt;
  return result;
}

std::string TPrintManager::GetPriFileResPath() { return PrivateReportFolder(); }

std::string TPrintManager::GetResPath() { return std::string(kReportFolder) + FSoftID + "/"; }
