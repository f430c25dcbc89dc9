#include "doc/storage/StorageFile.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "base/core/services/LogServer.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/streams/FileStream.h"
#include "base/core/services/MainThreadDispatcher.h"
#include "doc/storage/StructStorage.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"
#include "platform/files/ZipArchive.h"

namespace {

constexpr int32_t kSummerVersion = 1;
constexpr int kHttpOpenTries = 50;
constexpr auto kHttpOpenPause = std::chrono::milliseconds(100);

std::string HexName(std::string_view prefix, uint32_t id) {
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08X", id);
  return "\x05" + std::string(prefix) + digits;
}

}  // namespace

std::string MainDocElementName(uint32_t docId) { return HexName("MainDoc", docId); }
std::string IndexedElementName(uint32_t id) { return HexName("File", id); }

void LogStorageFailure(std::string_view action, std::string_view message) noexcept {
  try {
    TLogUtils::Error("", action, message);
  } catch (...) {
  }
}

// -- Summary ----------------------------------------------------------------------------------

void SaveSummerInfo(TStream& s, const TSummerInfo& info) {
  static const uint8_t zeros[16] = {};
  StreamWriteInt(s, kSummerVersion);
  StreamWriteStr(s, info.UserName);
  StreamWriteStr(s, info.Auther);
  StreamWriteStr(s, "");  // SN
  StreamWriteStr(s, info.Summer);
  StreamWriteStr(s, info.Modifier);
  StreamWriteDouble(s, info.CreateDate);
  StreamWriteDouble(s, info.ModifyDate);
  StreamWriteStr(s, "");      // IDESN
  StreamWriteAnsiStr(s, "");  // EcSN
  StreamWriteAnsiStr(s, "");  // EcUName
  StreamWriteAnsiStr(s, "");  // EcIdeSN
  s.WriteBuffer(zeros, 6);    // Mac
  s.WriteBuffer(zeros, 16);   // CPU
  StreamWriteStr(s, info.SoftName);
  StreamWriteStr(s, info.SoftType);
  StreamWriteStr(s, info.SoftBuild);
  StreamWriteStr(s, info.DataVer);
  StreamWriteStr(s, info.TemplateId);
  StreamWriteStr(s, info.ModifyVer);
}

void LoadSummerInfo(TStream& s, TSummerInfo& info) {
  TSummerInfo read;
  int32_t version = 0;
  StreamReadInt(s, version);
  StreamReadStr(s, read.UserName);
  StreamReadStr(s, read.Auther);
  StreamReadStr(s, read.SN);
  StreamReadStr(s, read.Summer);
  StreamReadStr(s, read.Modifier);
  StreamReadDouble(s, read.CreateDate);
  StreamReadDouble(s, read.ModifyDate);
  StreamReadStr(s, read.IDESN);
  StreamReadAnsiStr(s, read.EcSN);
  StreamReadAnsiStr(s, read.EcUName);
  StreamReadAnsiStr(s, read.EcIdeSN);
  s.ReadBuffer(read.Mac, sizeof read.Mac);
  s.ReadBuffer(read.CPU, sizeof read.CPU);
  try {
    StreamReadStr(s, read.SoftName);
    StreamReadStr(s, read.SoftType);
    StreamReadStr(s, read.SoftBuild);
    StreamReadStr(s, read.DataVer);
  } catch (const Exception&) {
    read.SoftName.clear();
    read.SoftType.clear();
    read.SoftBuild.clear();
    read.DataVer.clear();
    info = std::move(read);
    return;
  }
  if (s.Remaining() > 0) {
    try {
      StreamReadStr(s, read.TemplateId);
      StreamReadStr(s, read.ModifyVer);
    } catch (const Exception&) {
      read.TemplateId.clear();
      read.ModifyVer.clear();
    }
  }
  info = std::move(read);
}

void TIndexRec::SaveToStream(TStream& s) const {
  s.WriteBuffer(&FID, sizeof FID);
  StreamWriteStr(s, FName);
  StreamWriteStr(s, FMemo);
}

void TIndexRec::LoadFromStream(TStream& s) {
  uint32_t id = 0;
  std::string name, memo;
  s.ReadBuffer(&id, sizeof id);
  StreamReadStr(s, name);
  StreamReadStr(s, memo);
  FID = id;
  FName = std::move(name);
  FMemo = std::move(memo);
}

// -- TElementStream ---------------------------------------------------------------------------

TElementStream::TElementStream(std::string name, int32_t mode)
    : FChanged(mode == kOpenCreate),
      FReadOnly(mode != kOpenReadWrite && mode != kOpenCreate),
      FFileName(std::move(name)) {}

TElementStream::~TElementStream() = default;

size_t TElementStream::Write(const void* buffer, size_t count) {
  if (FReadOnly) throw EStreamError(kMsgReadOnlyWrite);
  size_t n = TMyMemoryStream::Write(buffer, count);
  // Every write must come through here to mark the stream changed, so the block is never
  // offered for direct writing.
  FDirectWritable = false;
  if (n > 0) FChanged = true;
  return n;
}

void TElementStream::AppendContent(const void* data, size_t size) {
  TMyMemoryStream::Write(data, size);
  FDirectWritable = false;
}

void TElementStream::SetSize(int64_t newSize) {
  if (FReadOnly) throw EStreamError(kMsgReadOnlyWrite);
  if (newSize != Size()) FChanged = true;
  TMyMemoryStream::SetSize(newSize);
  FDirectWritable = false;
}

void TElementStream::Commit() {
  if (FReadOnly || !FChanged) return;
  bool stored = false;
  {
    const int64_t position = Position();
    SetPosition(0);
    auto restore = platform::ScopeExit([this, position] { SetPosition(position); });
    stored = StoreElement();
  }
  if (stored) FChanged = false;
}

void TElementStream::CommitQuietly() noexcept {
  try {
    Commit();
  } catch (const std::exception& e) {
    LogStorageFailure("CommitElement", FFileName + ": " + e.what());
  }
}

// -- TStorageFileBase -------------------------------------------------------------------------

bool TStorageFileBase::ElementExists(const std::string& name) {
  std::vector<std::string> list;
  EnumElements(list);
  for (const auto& element : list)
    if (platform::SameTextAscii(element, name)) return true;
  return false;
}

bool TStorageFileBase::GetFileInfo(const std::string&, TFileInformation&) { return false; }

void TStorageFileBase::CopyTo(IStorageFile* dest) {
  if (!GetActive() || !dest || !dest->GetActive()) throw Exception(kMsgClosedFile);
  Commit();
  std::vector<std::string> names;
  EnumElements(names);
  for (const auto& name : names) {
    if (!CanCopyElement(name)) continue;
    auto source = OpenStream(name, kOpenRead);
    auto target = dest->CreateStream(name);
    if (source->Size() > 0) target->CopyFrom(*source, 0);
    target->Commit();
  }
  dest->Commit();
}

int32_t TStorageFileBase::Lock(const std::string&) { return 0; }
int32_t TStorageFileBase::UnLock(const std::string&) { return 0; }

void TStorageFileBase::SetSummaryInfo(const TSummerInfo& info) {
  RequireActive(kMsgClosedDocument);
  auto stream = CreateStream(kSummerInfoElement);
  SaveSummerInfo(*stream, info);
  stream->Commit();
}

void TStorageFileBase::GetSummaryInfo(TSummerInfo& info) {
  RequireActive(kMsgClosedDocument);
  auto stream = OpenStream(kSummerInfoElement, kOpenRead);
  LoadSummerInfo(*stream, info);
}

bool TStorageFileBase::CanCopyElement(const std::string&) { return true; }

void TStorageFileBase::RequireActive(const char* message) {
  if (!GetActive()) throw Exception(message);
}

void TStorageFileBase::CloseQuietly() noexcept {
  try {
    Close();
  } catch (const std::exception& e) {
    LogStorageFailure("CloseStorage", GetUri() + ": " + e.what());
  }
}

// -- Free functions ---------------------------------------------------------------------------

bool IsHttpUri(std::string_view path) {
  return platform::SameTextAscii(path.substr(0, 7), "http://") ||
         platform::SameTextAscii(path.substr(0, 8), "https://");
}

namespace {

ComPtr<IStorageFileManager> StorageFileManager() {
  auto manager = WindsorContainer().Resolve<IStorageFileManager>();
  if (!manager) throw Exception("存储服务未找到!");
  return manager;
}

}  // namespace

bool IsStorageFileUri(const std::string& path) { return StorageFileManager()->TypeOf(path) >= 0; }

void OpenStorageFile(const std::string& path, int32_t mode, ComPtr<IStorageFile>& container,
                     ComPtr<IUserAuther> identity, int32_t type) {
  auto manager = StorageFileManager();
  if (!identity) {
    if (auto factory = WindsorContainer().Resolve<IAutherFactory>()) factory->GetUserAuther(identity);
  }
  manager->Open(path, mode, container, identity, type);
}

void WriteSummaryInfo(IStorageFile& container, const TSummerInfo& info) {
  if (!container.GetActive()) throw Exception(kMsgClosedDocument);
  auto stream = container.CreateStream(kSummerInfoElement);
  SaveSummerInfo(*stream, info);
  stream->Commit();
}

bool ReadSummaryInfo(IStorageFile& container, TSummerInfo& info) {
  if (!container.GetActive()) throw Exception(kMsgClosedDocument);
  if (!container.ElementExists(kSummerInfoElement)) return false;
  auto stream = container.OpenStream(kSummerInfoElement, kOpenRead);
  LoadSummerInfo(*stream, info);
  return true;
}

bool ReadSummaryInfoFromFile(const std::string& path, TSummerInfo& info) {
  if (!IsStorageFileUri(path)) return false;
  ComPtr<IStorageFile> container;
  OpenStorageFile(path, kOpenRead, container, {}, 0);
  return ReadSummaryInfo(*container, info);
}

bool IsDocFilePath(const std::string& path) {
  return platform::ZipArchive::HasZipSignature(path) || TStructuredStorage::IsStorageFile(path) ||
         IsHttpUri(path);
}

std::unique_ptr<TStream> CreateDocFileStream(const std::string& path, uint16_t mode, bool inContainer) {
  if (inContainer) return std::make_unique<TStorageStream>(path, mode);
  return std::make_unique<TFileStream>(path, mode);
}

std::unique_ptr<TStream> OpenDocFileStream(const std::string& path, uint16_t mode) {
  return CreateDocFileStream(path, mode, IsDocFilePath(path));
}

// -- TStorageStream ---------------------------------------------------------------------------

TStorageStream::TStorageStream(const std::string& stgFileName, int32_t mode)
    : TStorageStream(stgFileName, mode, kDefaultDocumentElement) {}

TStorageStream::TStorageStream(const std::string& stgFileName, int32_t mode, const std::string& name)
    : FStgFileName(stgFileName), FName(name) {
  OpenStorageFile(stgFileName, mode != kOpenRead ? kOpenReadWrite : kOpenRead, FStorageFile, {}, 0);
  if (!FStorageFile || !FStorageFile->GetActive())
    throw EStreamError("Can't Open File " + stgFileName);
  if (IsHttpUri(stgFileName)) {
    // The service may be busy with the element: try for about five seconds, keeping the user
    // interface alive between tries.
    for (int attempt = 0; attempt < kHttpOpenTries && !FStream; ++attempt) {
      try {
        FStream = FStorageFile->OpenStream(name, mode);
      } catch (const std::exception&) {
        ProcessPendingEvents();
        std::this_thread::sleep_for(kHttpOpenPause);
      }
    }
  } else {
    FStream = FStorageFile->OpenStream(name, mode);
  }
  if (!FStream) throw EStreamError("Can't Open Stream File " + name);
}

TStorageStream::~TStorageStream() {
  FStream.reset();  // stores the element through the container
  FStorageFile.Reset();
}

size_t TStorageStream::Read(void* buffer, size_t count) { return FStream->Read(buffer, count); }
size_t TStorageStream::Write(const void* buffer, size_t count) { return FStream->Write(buffer, count); }
int64_t TStorageStream::Seek(int64_t offset, TSeekOrigin origin) { return FStream->Seek(offset, origin); }
