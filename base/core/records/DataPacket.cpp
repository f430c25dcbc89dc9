#include "base/core/records/DataPacket.h"

#include "platform/CodePage.h"
#include "base/core/streams/FileStream.h"
#include "platform/FileLookup.h"
#include "base/core/records/MemoManagerBuffer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/crypto/PacketCipher.h"
#include "base/core/text/TextHelpers.h"
#include "base/core/text/ValueText.h"
#include "platform/Variant.h"
#include "base/core/records/XmlValues.h"

namespace {

constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\" encoding=\"gb2312\"?>";

// Versions whose header packs ID (low 24 bits, signed) and DataStatus (high 8 bits) in one int32.
bool IsPackedVersion(int32_t v) { return v == 10 || (v >= 200 && v <= 999); }

int32_t PackedID(int32_t packed) {
  auto low = static_cast<uint32_t>(packed) & 0x00FFFFFFu;
  if (low & 0x00800000u) low |= 0xFF000000u;
  return static_cast<int32_t>(low);
}

int32_t PackedStatus(int32_t packed) { return static_cast<int32_t>(static_cast<uint32_t>(packed) >> 24); }

// A text file's bytes as UTF-8: a byte-order mark selects UTF-8 or UTF-16 (either order),
// anything else is code page 936.
std::string DecodeTextFile(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return platform::Utf16BytesToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return platform::Utf16BytesToUtf8(bytes.substr(2), true);
  return platform::Cp936ToUtf8(bytes);
}

}  // namespace

TDataPacket::~TDataPacket() = default;

// -- Binary form ----------------------------------------------------------------------------

void TDataPacket::SaveToStream(TStream& stream) const {
  if (PacketSwitches.PacketVersionInStream) StreamWriteInt(stream, FVersion);
  StreamWriteInt(stream, FID);
  StreamWriteInt(stream, FStatus);
  if (FPUniqID) {
    StreamWriteWord(stream, 1);
    auto bytes = platform::GuidToBytes(*FPUniqID);
    stream.WriteBuffer(bytes.data(), bytes.size());
  } else {
    StreamWriteWord(stream, 0);
  }
}

// Reads into locals and stores them only when the whole header was read, so a short stream
// leaves the packet as it was.
void TDataPacket::LoadFromStream(TStream& stream) {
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

// -- XML form ---------------------------------------------------------------------------------

void TDataPacket::XMLDecode(platform::XmlNode element) {
  XmlReadInt(element, "ID", FID);
  XmlReadInt(element, "DataStatus", FStatus);
  std::string guid;
  XmlReadStr(element, "UniqueID", guid);
  SetUniqIDStr(guid);
}

void TDataPacket::XMLEnCode(platform::XmlNode element) const {
  XmlWriteInt(element, "ID", FID);
  XmlWriteInt(element, "DataStatus", FStatus);
  if (FPUniqID) XmlWriteStr(element, "UniqueID", platform::GuidToString(*FPUniqID));
}

std::string TDataPacket::GetXMLRootName() const { return std::string(kPacketXmlRoot); }

std::string TDataPacket::BuildXmlBody(std::string_view rootName, bool indent) const {
  XmlDocument doc;
  XmlNode root = doc.Node().AppendElement(rootName);
  root.AppendChild(platform::XmlNodeType::Comment, kPacketXmlComment);
  XMLEnCode(root);
  if (indent) XmlFormat(root);
  return doc.Text();
}

std::string TDataPacket::GetXMLText() const { return kXmlDeclaration + BuildXmlBody(GetXMLRootName(), false); }

void TDataPacket::SetXMLText(std::string_view text) {
  TPacketSwitchGuard switches;
  XmlDocument doc;
  bool parsed = doc.TryLoadText(text);
  Clear();
  if (!parsed) return;
  std::string rootName = GetXMLRootName();
  for (XmlNode top = doc.Node().FirstChild(); top; top = top.NextSibling()) {
    if (!top.IsElement() || top.Name() != rootName) continue;
    try {
      XMLDecode(top);
    } catch (...) {
      Clear();
      throw;
    }
    return;
  }
}

void TDataPacket::SaveToStreamXML(TStream& stream) const {
  std::string bytes = platform::Utf8ToCp936(GetXMLText());
  StreamWriteInt(stream, static_cast<int32_t>(bytes.size()));
  stream.WriteBuffer(bytes.data(), bytes.size());
}

// The bytes are taken as they arrive (a forward-only stream cannot tell how many remain), so
// a bogus length ends in a read error without being allocated.
void TDataPacket::LoadFromStreamXML(TStream& stream) {
  int32_t length = 0;
  StreamReadInt(stream, length);
  TMemoryStream bytes;
  ReadStreamBytes(stream, bytes, length);
  SetXMLText(platform::Cp936ToUtf8(bytes.View()));
}

// Read until the stream gives no more: a forward-only stream knows its size only up to what it
// has buffered.
void TDataPacket::LoadFromXMLFile(TStream& stream) {
  stream.SetPosition(0);
  TMemoryStream memory;
  char buffer[16384];
  while (size_t n = stream.Read(buffer, sizeof buffer)) memory.WriteBuffer(buffer, n);
  SetXMLText(platform::Cp936ToUtf8(memory.View()));
}

void TDataPacket::LoadFromXMLFile(const std::string& fileName) {
  TMemoryStream memory;
  memory.LoadFromFile(fileName);
  SetXMLText(DecodeTextFile(memory.View()));
}

void TDataPacket::SaveToXMLFile(const std::string& fileName) const {
  std::string text = value_text::JoinLines(SplitLines(GetXMLText()));
  SaveFileAside(fileName, platform::Utf8ToCp936(text));
}

void TDataPacket::SaveToXmlFileEx(const std::string& fileName, bool indent, std::string_view encoding) const {
  bool utf8 = platform::SameTextAscii(encoding, "utf-8");
  if (!utf8 && !encoding.empty() && !platform::SameTextAscii(encoding, "gbk") &&
      !platform::SameTextAscii(encoding, "gb2312"))
    throw Exception("不支持的格式: " + std::string(encoding));
  std::string text = "<?xml version=\"1.0\" encoding=\"" +
                     std::string(encoding.empty() ? std::string_view("gb2312") : encoding) + "\"?>";
  if (indent) text += "\r\n";
  text += BuildXmlBody(kPacketXmlRoot, indent);
  SaveFileAside(fileName, utf8 ? "\xEF\xBB\xBF" + text : platform::Utf8ToCp936(text));
}

std::unique_ptr<TDataPacket> CreatePacket(TDataPacketClass cls) {
  if (!cls) throw Exception("No record class given");
  return cls->CreateAs<TDataPacket>();
}
