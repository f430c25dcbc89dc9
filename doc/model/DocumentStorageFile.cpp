#include "doc/model/DocumentStorageFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "base/core/services/LogServer.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysIni.h"
#include "doc/model/Doc.h"
#include "doc/model/PathText_p.h"
#include "doc/model/Project.h"
#include "doc/model/StorageManager.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"

namespace {

using doc_paths::ExtOf;
using doc_paths::FolderOf;
using doc_paths::NameOf;
std::string WithoutExt(const std::string& name) { return doc_paths::BaseNameOf(name); }

std::time_t Now() { return Bindings().Get<BBackupClock>()(); }

// The failure of one file step, carrying the system's text for errno.
std::string SystemText(int error) { return SystemReason(error); }

bool PathExists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Copies `source` into the open descriptor `fd`; errno tells why it failed.
bool CopyInto(const std::string& source, int fd) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  char buffer[1 << 16];
  bool ok = true;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(fd, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  int saved = errno;
  ::close(in);
  errno = saved;
  return ok;
}

// Copies `source` to `target` as a new file: an existing target (even a link) is removed
// first, and the new one is created with O_EXCL so no link is followed.
bool CopyToNewFile(const std::string& source, const std::string& target) {
  if (::unlink(target.c_str()) != 0 && errno != ENOENT) return false;
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (out < 0) return false;
  bool ok = CopyInto(source, out) && ::fsync(out) == 0;
  int saved = errno;
  ::close(out);
  if (!ok) ::unlink(target.c_str());
  errno = saved;
  return ok;
}

// Puts a copy of `source` at `target` (which must not exist): a hard link, or a copy when the
// two lie on different file systems or links are not supported there.
bool LinkOrCopy(const std::string& source, const std::string& target) {
  if (::link(source.c_str(), target.c_str()) == 0) return true;
  if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP) return false;
  return CopyToNewFile(source, target);
}

// Moves one file inside a folder; rename never follows a link at either name.
bool MoveFile(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

// The backup folder could not be made.
struct TMissingFolder {
  std::string Folder;
};
// A file step of the backup failed (errno is kept).
struct TBackupFailed {
  int Error;
};

// Rotates the backups in the backup folder and puts a copy of P at base.BAK.
void BackupIntoFolder(const std::string& project, int32_t count) {
  std::string folder = BackupFolder();
  if (!platform::ForceDirectories(folder)) throw TMissingFolder{folder};
  std::string base = folder + WithoutExt(NameOf(project));
  std::string newest = base + ".BAK";
  struct stat st;
  if (::lstat(newest.c_str(), &st) == 0) {
    std::tm then{}, today{};
    std::time_t now = Now();
    localtime_r(&st.st_mtime, &then);
    localtime_r(&now, &today);
    if (then.tm_year != today.tm_year || then.tm_yday != today.tm_yday) {
      std::string dated = base + "$" + std::to_string(then.tm_year + 1900) + "-" +
                          std::to_string(then.tm_mon + 1) + "-" + std::to_string(then.tm_mday) +
                          ".BAK";
      if (!CopyToNewFile(newest, dated)) throw TBackupFailed{errno};
    }
  }
  for (int32_t k = count - 2; k >= 0; --k) {
    std::string target = base + "$" + std::to_string(k + 1) + ".BAK";
    std::string source = k == 0 ? newest : base + "$" + std::to_string(k) + ".BAK";
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) throw TBackupFailed{errno};
    if (PathExists(source) && !MoveFile(source, target)) throw TBackupFailed{errno};
  }
  ::unlink(newest.c_str());
  // P stays in place: the new file replaces it in one rename afterwards.
  if (PathExists(project) && !LinkOrCopy(project, newest)) throw TBackupFailed{errno};
}

// The backups beside the project (P.BAK1 to P.BAKn), used when the backup folder is missing.
void BackupBeside(const std::string& project) {
  int32_t count = RegSysIni().ReadInteger("System", "MaxbackupFileCnt", 3);
  std::string stem = FolderOf(project) + WithoutExt(project);
  auto bak = [&](int32_t k) { return stem + ".BAK" + std::to_string(k); };
  try {
    if (::unlink(bak(count).c_str()) != 0 && errno != ENOENT)
      throw Exception(SystemText(errno) + " " + bak(count));
    for (int32_t k = count - 1; k >= 1; --k)
      if (PathExists(bak(k)) && !MoveFile(bak(k), bak(k + 1)))
        throw Exception(SystemText(errno) + " " + bak(k));
  } catch (const std::exception& e) {
    TLogUtils::Error("", "SaveClick", e.what());
  }
  ::unlink(bak(1).c_str());
  if (PathExists(project) && !LinkOrCopy(project, bak(1)))
    throw Exception(kMsgCreateBackup + SystemText(errno) + "\r\n" + project);
}

void ReadHeader(TStream& stream, std::string& name, int32_t& classId, bool& found) {
  found = false;
  int64_t start = stream.Position();
  uint16_t length = 0;
  if (stream.Size() - start >= 2) {
    StreamReadWord(stream, length);
    if (length == 7) {
      stream.SetPosition(start);
      std::string tag;
      try {
        StreamReadAnsiStr(stream, tag);
      } catch (const std::exception&) {
        tag.clear();
      }
      found = tag == kProjectHeaderTag;
    }
  }
  if (!found) {
    stream.SetPosition(start);
    return;
  }
  StreamReadStr(stream, name);
  StreamReadInt(stream, classId);
}

// The mark beside a working copy that names the process editing it: "<copy>.~<pid>".
std::string OwnerMark(const std::string& copy) { return copy + ".~" + std::to_string(::getpid()); }

// Removes the working copies, with their marks, that editing sessions killed half-way left in
// `folder`: those whose marking process is gone. A copy without a mark is left alone.
void RemoveStaleWorkingCopies(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* entry = ::readdir(dir))
      if (std::string_view(entry->d_name).rfind("$$Temp$$", 0) == 0) files.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  for (const std::string& mark : files) {
    const size_t at = mark.rfind(".~");
    if (at == std::string::npos || !platform::ProcessOfNameGone(std::string_view(mark).substr(at + 2))) continue;
    // With the copy go the container's own temporary files of it ("<copy>.XXXXXX").
    const std::string copy = mark.substr(0, at);
    for (const std::string& name : files) {
      const bool containerTemp = name.size() == copy.size() + 7 && name.compare(0, copy.size() + 1, copy + ".") == 0;
      if (name != copy && !containerTemp) continue;
      struct stat st {};
      const std::string path = folder + name;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::unlink((folder + mark).c_str());
  }
}

}  // namespace

std::string WorkingCopyFolder() {
  return platform::XdgCacheHome() + "/Velmoran/" + platform::ProgramName() + "/";
}

std::string BackupFolder() {
  std::string value = platform::ToLocalPath(RegSysIni().ReadString("SYSTEM", "BACKUPDIR", ""));
  std::string data = platform::XdgDataHome() + "/Velmoran/" + platform::ProgramName() + "/";
  std::string folder = value.empty() ? data + "backup" : value.front() == '/' ? value : data + value;
  if (folder.back() != '/') folder += '/';
  return folder;
}

// -- TDocumentStorageFileBase ----------------------------------------------------------------

TDocumentStorageFileBase::~TDocumentStorageFileBase() {
  try {
    TDocumentStorageFileBase::Close();
  } catch (const std::exception& e) {
    LogStorageFailure("DocumentStorage Close", e.what());
  }
}

std::string TDocumentStorageFileBase::IdToFileName(int32_t id) {
  return MainDocElementName(static_cast<uint32_t>(id));
}

IStorageFile& TDocumentStorageFileBase::Inner() {
  if (!FStorageFile) throw Exception(kMsgClosedFile);
  return *FStorageFile;
}

std::string TDocumentStorageFileBase::GetWorkFileName(const std::string& path, int32_t) { return path; }

bool TDocumentStorageFileBase::Open(const std::string& path, int32_t mode) {
  Close();
  FStorageFile = nullptr;
  FFileName = path;
  FReadOnly = mode == kOpenRead;
  std::string work = GetWorkFileName(path, mode);
  ComPtr<IStorageFile> container;
  OpenStorageFile(work, mode, container, {}, 0);
  FStorageFile = container;
  return true;
}

bool TDocumentStorageFileBase::Close() {
  FStorageFile = nullptr;
  FFileName.clear();
  FReadOnly = false;
  return true;
}

std::unique_ptr<TElementStream> TDocumentStorageFileBase::OpenStream(const std::string& name, int32_t mode) {
  return Inner().OpenStream(name, mode);
}
std::unique_ptr<TElementStream> TDocumentStorageFileBase::CreateStream(const std::string& name) {
  return Inner().CreateStream(name);
}
bool TDocumentStorageFileBase::DeleteElement(const std::string& name) { return Inner().DeleteElement(name); }
bool TDocumentStorageFileBase::ElementExists(const std::string& name) { return Inner().ElementExists(name); }
bool TDocumentStorageFileBase::GetFileInfo(const std::string& name, TFileInformation& info) {
  return Inner().GetFileInfo(name, info);
}
void TDocumentStorageFileBase::RenameElement(const std::string& oldName, const std::string& newName) {
  Inner().RenameElement(oldName, newName);
}
void TDocumentStorageFileBase::EnumElements(std::vector<std::string>& list) { Inner().EnumElements(list); }
void TDocumentStorageFileBase::CopyTo(IStorageFile* dest) { Inner().CopyTo(dest); }
void TDocumentStorageFileBase::CopyToFile(const std::string& path) { Inner().CopyToFile(path); }
int32_t TDocumentStorageFileBase::Lock(const std::string& name) { return Inner().Lock(name); }
int32_t TDocumentStorageFileBase::UnLock(const std::string& name) { return Inner().UnLock(name); }
void TDocumentStorageFileBase::Commit() { Inner().Commit(); }
void TDocumentStorageFileBase::SetSummaryInfo(const TSummerInfo& info) { Inner().SetSummaryInfo(info); }
void TDocumentStorageFileBase::GetSummaryInfo(TSummerInfo& info) { Inner().GetSummaryInfo(info); }

bool TDocumentStorageFileBase::AttachStorage(ComPtr<IStorageFile> container) {
  Close();
  FStorageFile = std::move(container);
  FFileName = FStorageFile ? FStorageFile->GetUri() : std::string();
  FReadOnly = false;
  return true;
}

void TDocumentStorageFileBase::LoadDoc(TDoc& doc) {
  auto stream = Inner().OpenStream(IdToFileName(doc.ID()), kOpenRead);
  int32_t type = 0;
  StreamReadInt(*stream, type);
  if (type != doc.DocType()) throw Exception(kMsgDocTypeWrong);
  doc.LoadFromStream(*stream);
}

void TDocumentStorageFileBase::SaveDoc(TDoc& doc) {
  auto stream = Inner().CreateStream(IdToFileName(doc.ID()));
  StreamWriteInt(*stream, doc.DocType());
  doc.SaveToStream(*stream);
  stream->Commit();
}

bool TDocumentStorageFileBase::DeleteDoc(TDoc& doc) {
  if (!GetActive()) return false;
  return FStorageFile->DeleteElement(IdToFileName(doc.ID()));
}

void TDocumentStorageFileBase::LoadAllDoc(TAllDoc& project) {
  std::string name;
  LoadAllDoc(project, name);
}

void TDocumentStorageFileBase::LoadAllDoc(TAllDoc& project, std::string& name) {
  auto stream = Inner().OpenStream(kDefaultDocumentElement, kOpenRead);
  name.clear();
  int32_t classId = 0;
  bool header = false;
  ReadHeader(*stream, name, classId, header);
  if (header) {
    if (classId == 12000) classId = 10000;
    if (classId == 12001) classId = 10001;
    if (classId != project.TypeID()) throw Exception(kMsgAllDocTypeWrong);
  }
  project.LoadFromStream(*stream);
}

void TDocumentStorageFileBase::SaveAllDoc(TAllDoc& project) {
  auto stream = Inner().CreateStream(kDefaultDocumentElement);
  project.SaveToStream(*stream);
  stream->Commit();
}

void TDocumentStorageFileBase::SaveAllDoc(TAllDoc& project, const std::string& name) {
  auto stream = Inner().CreateStream(kDefaultDocumentElement);
  StreamWriteAnsiStr(*stream, kProjectHeaderTag);
  StreamWriteStr(*stream, name);
  StreamWriteInt(*stream, project.TypeID());
  project.SaveToStream(*stream);
  stream->Commit();
}

bool TDocumentStorageFileBase::LockDoc(TDoc& doc) { return Inner().Lock(IdToFileName(doc.ID())) == 0; }
bool TDocumentStorageFileBase::UnLockDoc(TDoc& doc) { return Inner().UnLock(IdToFileName(doc.ID())) == 0; }

void TDocumentStorageFileBase::SetFileName(const std::string& path) {
  if (FReadOnly) throw Exception(kMsgReadOnlyUri);
  FFileName = path;
}

int32_t TDocumentStorageFileBase::SaveFile(std::string& message, const TStorageCheckCallback& check) {
  try {
    message.clear();
    Inner().Commit();
    if (!check) return 0;
    return check(this, message);
  } catch (const std::exception& e) {
    TLogUtils::Error("", kSaveAction, e.what());
    message = e.what();
    return -1;
  }
}

int32_t TDocumentStorageFileBase::SaveAsFile(const std::string& path, std::string& message,
                                             const TStorageCheckCallback& check) {
  std::string old = FFileName;
  SetFileName(path);
  auto restore = platform::ScopeFail([&] { FFileName = std::move(old); });
  const int32_t result = SaveFile(message, check);
  if (result != 0) FFileName = old;
  return result;
}

// -- TDocumentStorageFile --------------------------------------------------------------------

TDocumentStorageFile::~TDocumentStorageFile() {
  try {
    TDocumentStorageFile::Close();
  } catch (const std::exception& e) {
    LogStorageFailure("DocumentStorage Close", e.what());
  }
}

std::string TDocumentStorageFile::GetWorkFileName(const std::string& path, int32_t mode) {
  std::string local = platform::ToLocalPath(path);
  if (mode == kOpenRead) {
    if (!PathExists(local)) {
      char text[1024];
      std::snprintf(text, sizeof text, kMsgFileMissing, path.c_str());
      throw Exception(text);
    }
    return local;
  }
  std::string folder = WorkingCopyFolder();
  platform::ForceDirectories(folder);
  ::chmod(folder.c_str(), 0700);
  RemoveStaleWorkingCopies(folder);
  std::string base = WithoutExt(NameOf(local));
  std::mt19937 random(static_cast<uint32_t>(std::random_device{}() ^ static_cast<uint32_t>(std::time(nullptr))));
  std::uniform_int_distribution<int> number(0, 99999);
  for (int attempt = 0; attempt < 9998; ++attempt) {
    std::string name = folder + "$$Temp$$" + base + std::to_string(number(random));
    // The mark naming this process comes first, so that whenever this session is killed a later
    // one finds the copy marked and removes it.
    const std::string mark = OwnerMark(name);
    int markFd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (markFd >= 0) ::close(markFd);
    // Created here and now, so nobody else's file or link is ever taken for the copy.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int error = errno;
      if (markFd >= 0) ::unlink(mark.c_str());
      if (error == EEXIST) continue;
      throw Exception(std::string(kMsgNoTempName) + ": " + folder + ": " + SystemText(error));
    }
    bool ok = true;
    int error = 0;
    if (mode != kOpenCreate && PathExists(local)) {
      ok = CopyInto(local, fd);
      error = errno;
    }
    ::close(fd);
    if (!ok) {
      ::unlink(name.c_str());
      ::unlink(mark.c_str());
      throw Exception("复制 " + path + " 失败: " + SystemText(error));
    }
    // An empty new working copy is no container yet: the container starts it.
    if (mode == kOpenCreate || !PathExists(local)) ::unlink(name.c_str());
    FTmpFileName = name;
    return name;
  }
  throw Exception(std::string(kMsgNoTempName) + ": " + folder);
}

bool TDocumentStorageFile::Close() {
  TDocumentStorageFileBase::Close();
  if (!FTmpFileName.empty()) {
    ::unlink(FTmpFileName.c_str());
    ::unlink(OwnerMark(FTmpFileName).c_str());
    FTmpFileName.clear();
  }
  return true;
}

int32_t TDocumentStorageFile::SaveFile(std::string& message, const TStorageCheckCallback& check) {
  std::string aside;
  try {
    message.clear();
    Inner().Commit();
    const std::string project = platform::ToLocalPath(FFileName);
    aside = FolderOf(project) + NameOf(project) + "~tmp~" + ExtOf(project);
    ::unlink(aside.c_str());
    Inner().CopyToFile(aside);
    const auto probe = Bindings().Get<BSaveStepProbe>();
    auto stepDone = [&probe](std::string_view step) {
      if (probe) probe(step);
    };
    stepDone("copy");
    int32_t result = 0;
    if (check) {
      ComPtr<IDocumentStorage> written;
      OpenDocumentStorage(aside, kOpenRead, 0, written);
      result = check(written.Get(), message);
      written->Close();
    }
    if (result == 0) {
      int32_t count = RegSysIni().ReadInteger("System", "MaxbackupFileCnt", 3);
      auto putInPlace = [&] {
        if (!MoveFile(aside, project))
          throw Exception(kMsgSaveFile + SystemText(errno) + "\r\n" + project);
      };
      try {
        BackupIntoFolder(project, count);
        stepDone("backup");
      } catch (const TMissingFolder& missing) {
        BackupBeside(project);
        putInPlace();
        throw Exception("备份文件目录[" + missing.Folder + "]" + "不存在!" + "\r\n" +
                        "备份文件将与工程文件保存在同一目录！");
      } catch (const TBackupFailed& failed) {
        throw Exception(kMsgCreateBackup + SystemText(failed.Error) + "\r\n" + project);
      }
      putInPlace();
      stepDone("rename");
    }
    ::unlink(aside.c_str());
    return result;
  } catch (const std::exception& e) {
    // The project file is as it was and the working copy keeps the changes: nothing is left aside.
    if (!aside.empty()) ::unlink(aside.c_str());
    TLogUtils::Error("", kSaveAction, e.what());
    message = e.what();
    return -1;
  }
}

// -- TDocumentStorageNetFile -----------------------------------------------------------------

TDocumentStorageNetFile::TDocumentStorageNetFile() {
  if (auto factory = WindsorContainer().Resolve<IAutherFactory>()) factory->GetUserAuther(FAuther);
}

TDocumentStorageNetFile::TDocumentStorageNetFile(ComPtr<IUserAuther> identity) : FAuther(std::move(identity)) {}
