#include "base/core/records/DataPacket.h"

#include "platform/text/CodePage.h"
#include "base/core/streams/FileStream.h"
#include "platform/files/FileLookup.h"
#include "base/core/records/MemoManagerBuffer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "platform/objects/Variant.h"

namespace {

// The bytes of the header of a current version without GUID: version, ID, status, GUID flag.
constexpr size_t kPacketHeadBytes = 4 + 4 + 4 + 2;

// Versions whose header packs ID (low 24 bits, signed) and DataStatus (high 8 bits) in one int32.
bool IsPackedVersion(int32_t v) { return v == 10 || (v >= 200 && v <= 999); }

int32_t PackedID(int32_t packed) {
  auto low = static_cast<uint32_t>(packed) & 0x00FFFFFFu;
  if (low & 0x00800000u) low |= 0xFF000000u;
  return static_cast<int32_t>(low);
}

int32_t PackedStatus(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed) >> 24); }


}  // namespace

TDataPacket::~TDataPacket() = default;

// -- Binary form ----------------------------------------------------------------------------

// The header is put together first and written in one piece (a packet is written in many).
void TDataPacket::SaveToStream(TStream& stream) const {
  uint8_t head[kPacketHeadBytes];
  size_t size = 0;
  auto put = [&](const auto& v) {
    std::memcpy(head + size, &v, sizeof v);
    size += sizeof v;
  };
  if (PacketSwitches.PacketVersionInStream) put(FVersion);
  put(FID);
  put(FStatus);
  put(uint16_t{FPUniqID ? uint16_t{1} : uint16_t{0}});
  stream.WriteBuffer(head, size);
  if (FPUniqID) {
    auto bytes = platform::GuidToBytes(*FPUniqID);
    stream.WriteBuffer(bytes.data(), bytes.size());
  }
}

// Reads into locals and stores them only when the whole header was read, so a short stream
// leaves the packet as it was.
void TDataPacket::LoadFromStream(TStream& stream) {
  // The usual header (a current version, no GUID) read in one piece from memory at hand.
  if (PacketSwitches.PacketVersionInStream) {
    if (const uint8_t* p = stream.PeekDirect(kPacketHeadBytes)) {
      int32_t version = 0;
      uint16_t flag = 0;
      std::memcpy(&version, p, sizeof version);
      std::memcpy(&flag, p + 12, sizeof flag);
      if (version >= kPacketBaseVersion && flag != 1) {
        stream.TryReadDirect(kPacketHeadBytes);
        FLoadVersion = version;
        std::memcpy(&FID, p + 4, sizeof FID);
        std::memcpy(&FStatus, p + 8, sizeof FStatus);
        FPUniqID.reset();
        return;
      }
    }
  }
  int32_t version = 0;
  if (PacketSwitches.PacketVersionInStream) StreamReadInt(stream, version);
  int32_t id = FID, status = FStatus;
  std::unique_ptr<TGUID> guid;
  if (IsPackedVersion(version)) {
    int32_t packed = 0;
    StreamReadInt(stream, packed);
    id = PackedID(packed);
    status = PackedStatus(packed);
  } else if (version >= kPacketBaseVersion) {
    uint16_t flag = 0;
    StreamReadInt(stream, id);
    StreamReadInt(stream, status);
    StreamReadWord(stream, flag);
    if (flag == 1) {
      uint8_t bytes[16];
      stream.ReadBuffer(bytes, sizeof bytes);
      guid = std::make_unique<TGUID>(platform::GuidFromBytes(bytes));
    }
  }
  FLoadVersion = version;
  FID = id;
  FStatus = status;
  FPUniqID = std::move(guid);
}

// -- Copies -----------------------------------------------------------------------------------

void TDataPacket::AssignFrom(const TDataPacket* source) {
  if (!source || source == this) return;
  FID = source->FID;
  FStatus = source->FStatus;
  if (PacketSwitches.CloneDepth > 0) SetPUniqID(source->FPUniqID.get());
}

void TDataPacket::Clear() {
  FID = 0;
  FPUniqID.reset();
}

void TDataPacket::SwapContent(TDataPacket& fresh) noexcept {
  std::swap(FLoadVersion, fresh.FLoadVersion);
  std::swap(FID, fresh.FID);
  std::swap(FStatus, fresh.FStatus);
  FPUniqID.swap(fresh.FPUniqID);
}

int TDataPacket::Compare(const TDataPacket*) const { return 0; }

int TDataPacket::CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuid) {
  if (!FPUniqID || !dest || !source) return -1;
  TMemoryStream memo;
  source->SaveOwner(*FPUniqID, memo);
  if (newGuid) *FPUniqID = platform::NewGuid();
  memo.SetPosition(0);
  dest->LoadOwner(*FPUniqID, memo);
  return 0;
}

std::unique_ptr<TDataPacket> TDataPacket::Clone() const {
  std::unique_ptr<TDataPacket> copy = CreatePacket(&ClassType());
  copy->CloneFrom(this);
  return copy;
}

void TDataPacket::CloneFrom(const TDataPacket* source) {
  TCloneDepthScope depth;
  AssignFrom(source);
}

std::unique_ptr<TDataPacket> TDataPacket::NewCopy() const {
  std::unique_ptr<TDataPacket> copy = CreatePacket(&ClassType());
  copy->AssignFrom(this);
  return copy;
}

std::string TDataPacket::ToString() const { return {}; }

// -- Fields -----------------------------------------------------------------------------------

void TDataPacket::SetMinVersion(int32_t v) noexcept {
  if (FVersion < v) FVersion = v;
}

void TDataPacket::SetStatusFlag(int bit, bool on) noexcept {
  uint32_t mask = 1u << (static_cast<unsigned>(bit) & 31u);
  auto status = static_cast<uint32_t>(FStatus);
  FStatus = static_cast<int32_t>(on ? status | mask : status & ~mask);
}

bool TDataPacket::GetStatusFlag(int bit) const noexcept {
  if (bit < 0 || bit > 30) return false;
  return (FStatus >> bit) & 1;
}

void TDataPacket::SetPUniqID(const TGUID* guid) {
  if (!guid) {
    FPUniqID.reset();
  } else if (FPUniqID) {
    *FPUniqID = *guid;
  } else {
    FPUniqID = std::make_unique<TGUID>(*guid);
  }
}

const TGUID& TDataPacket::UniqID() const {
  if (!FPUniqID) FPUniqID = std::make_unique<TGUID>(platform::NewGuid());
  return *FPUniqID;
}

void TDataPacket::SetUniqID(const TGUID& guid) { SetPUniqID(&guid); }

std::string TDataPacket::UniqIDStr() const { return platform::GuidToString(UniqID()); }

void TDataPacket::SetUniqIDStr(std::string_view text) {
  if (text.empty()) {
    FPUniqID.reset();
    return;
  }
  std::string braced = text.front() == '{' ? std::string(text) : "{" + std::string(text) + "}";
  // Only the braced form is a GUID text, as on the platform.
  auto guid = braced.back() == '}' ? platform::StringToGuid(braced) : std::nullopt;
  if (!guid) throw EConvertError("'" + std::string(text) + "' is not a valid GUID value");
  SetUniqID(*guid);
}

// -- Files and byte arrays --------------------------------------------------------------------

void TDataPacket::SaveToFile(const std::string& fileName) const {
  TMemoryStream memory;
  SaveToStream(memory);
  SaveFileAside(fileName, memory.View());
}

void TDataPacket::LoadFromFile(const std::string& fileName) {
  TMemoryStream memory;
  memory.LoadFromFile(fileName);
  TPacketSwitchGuard switches;
  LoadFromStream(memory);
}

void TDataPacket::SaveToSafeArray(Variant& array) const {
  TMemoryStream memory;
  SaveToStream(memory);
  TBytes bytes(memory.Memory(), memory.Memory() + memory.Size());
  array = Variant::FromBytes(bytes);
}

void TDataPacket::LoadFromSafeArray(const Variant& array) {
  const TBytes& bytes = array.ArrayBytes();
  TReadOnlyMemoryStream memory(bytes.data(), bytes.size());
  TPacketSwitchGuard switches;
  LoadFromStream(memory);
}

std::unique_ptr<TDataPacket> CreatePacket(TDataPacketClass cls) {
  if (!cls) throw Exception("No record class given");
  return cls->CreateAs<TDataPacket>();
}
