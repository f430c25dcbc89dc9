#include "base/core/crypto/Packet.h"

#include <filesystem>
#include <limits>

#include "platform/files/FileLookup.h"
#include "base/core/streams/FileStream.h"
#include "base/core/streams/ForwardReadStream.h"

namespace {

constexpr const char* kClosedPacket = "不能在关闭的Packet上执行该操作";
constexpr const char* kActivePacket = "不能在活动的Packet上执行该操作";
constexpr const char* kCannotOpen = "不能打开文件";
constexpr const char* kCannotRead = "不能读入文件";

// The smallest entry: an empty name (u16 0), Pos and Len.
constexpr int64_t kMinEntrySize = 2 + 4 + 4;
// StorePath, EnCode and the count.
constexpr int64_t kPacketHeadSize = 1 + 1 + 4;

// The name without its folder; both "\" and "/" end a folder.
std::string_view WithoutFolder(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

struct TPacketHeader {
  bool StorePath = false;
  bool EnCode = false;
  std::vector<TPacketRec> Entries;
};

// Reads the member list. The count is checked against the bytes the file can hold, so a
// damaged count fails on reading, not on allocating.
TPacketHeader ReadHeader(TStream& s, int64_t fileSize) {
  TPacketHeader h;
  int32_t count = 0;
  StreamReadBool(s, h.StorePath);
  StreamReadBool(s, h.EnCode);
  StreamReadInt(s, count);
  if (count < 0 || count > (fileSize - kPacketHeadSize) / kMinEntrySize) throw EReadError();
  for (int32_t i = 0; i < count; ++i) {
    TPacketRec rec;
    StreamReadStr(s, rec.FileName);
    StreamReadInt(s, rec.Pos);
    StreamReadInt(s, rec.Len);
    h.Entries.push_back(std::move(rec));
  }
  return h;
}

}  // namespace

TPacket::TPacket() = default;

TPacket::~TPacket() = default;

void TPacket::Scramble(uint8_t* data, size_t length, uint16_t seed) {
  uint16_t k = static_cast<uint16_t>(seed ^ (length & 0xFFFF));
  for (size_t i = 0; i < length; ++i) {
    data[i] ^= static_cast<uint8_t>(k & 0xFF);
    k = static_cast<uint16_t>((k >> 1) | (k << 15));
  }
}

// Opens for reading only, so a packet in a read-only system folder opens; a shared lock lets
// several programs read while a program holding the file exclusively keeps them out.
std::unique_ptr<TFileStream> TPacket::OpenForReading(const std::string& path) const {
  std::string local = path;
  std::error_code ec;
  if (!std::filesystem::exists(platform::ToLocalPath(path), ec))
    local = platform::ResolvePathNoCase(path).string();
  std::unique_ptr<TFileStream> file;
  try {
    file = std::make_unique<TFileStream>(local, fmOpenRead | fmShareDenyWrite);
  } catch (const EFOpenError&) {
    throw EFOpenError(kCannotOpen + path);
  }
  if (!file->TryLock(false)) throw EFOpenError(kCannotOpen + path);
  return file;
}

void TPacket::SetActive(bool value) {
  if (!value) {
    FFile.reset();
    return;
  }
  if (FFile) return;
  auto file = OpenForReading(FPacketFile);
  int64_t size = file->Size();
  TPacketHeader header;
  {
    TForwardReadStream reader(*file);
    header = ReadHeader(reader, size);
  }
  FStorePath = header.StorePath;
  FEnCode = header.EnCode;
  FEntries = std::move(header.Entries);
  FFile = std::move(file);
}

void TPacket::CheckActive() const {
  if (!FFile) throw Exception(kClosedPacket);
}

std::string TPacket::MemberName(std::string_view fileName) const {
  return std::string(FStorePath ? fileName : WithoutFolder(fileName));
}

const TPacketRec* TPacket::FindEntry(std::string_view fn) const {
  CheckActive();
  std::string key = MemberName(fn);
  for (const TPacketRec& rec : FEntries)
    if (platform::SameTextAscii(MemberName(rec.FileName), key)) return &rec;
  return nullptr;
}

bool TPacket::FileExists(std::string_view fn) const { return FindEntry(fn) != nullptr; }

TMemoryStream* TPacket::GetFileStream(std::string_view fn) {
  const TPacketRec* rec = FindEntry(fn);
  if (!rec) return nullptr;
  if (rec->Pos < 0 || rec->Len < 0 || int64_t{rec->Pos} + rec->Len > FFile->Size())
    throw EReadError();
  FContent.SetSize(rec->Len);
  FContent.SetPosition(0);
  FFile->SetPosition(rec->Pos);
  FFile->ReadBuffer(FContent.Memory(), static_cast<size_t>(rec->Len));
  if (FEnCode) Scramble(FContent.Memory(), static_cast<size_t>(rec->Len), FEnCodeSeed);
  return &FContent;
}

std::vector<std::string> TPacket::CreatePacket(const std::vector<std::string>& fileList) {
  if (FFile) throw Exception(kActivePacket);
  for (const std::string& fn : fileList) FEntries.push_back(TPacketRec{fn, 0, 0});

  // The header has the same size before and after Pos and Len are known.
  auto writeHeader = [this](TStream& out) {
    TMemoryStream head;
    StreamWriteBool(head, FStorePath);
    StreamWriteBool(head, FEnCode);
    StreamWriteInt(head, static_cast<int32_t>(FEntries.size()));
    for (const TPacketRec& rec : FEntries) {
      StreamWriteStr(head, MemberName(rec.FileName));
      StreamWriteInt(head, rec.Pos);
      StreamWriteInt(head, rec.Len);
    }
    out.WriteBuffer(head.Memory(), static_cast<size_t>(head.Size()));
  };

  TMemoryStream out;
  writeHeader(out);
  TMemoryStream member;
  std::vector<std::string> unread;
  for (TPacketRec& rec : FEntries) {
    rec.Pos = static_cast<int32_t>(out.Position());
    try {
      member.LoadFromFile(rec.FileName);
      if (member.Size() > std::numeric_limits<int32_t>::max() - out.Position()) throw EReadError();
    } catch (const EStreamError&) {
      member.Clear();
      unread.push_back(kCannotRead + rec.FileName);
    }
    rec.Len = static_cast<int32_t>(member.Size());
    if (FEnCode) Scramble(member.Memory(), static_cast<size_t>(rec.Len), FEnCodeSeed);
    out.WriteBuffer(member.Memory(), static_cast<size_t>(rec.Len));
  }
  out.SetPosition(0);
  writeHeader(out);
  out.SaveToFile(FPacketFile);
  FFile = OpenForReading(FPacketFile);
  return unread;
}
