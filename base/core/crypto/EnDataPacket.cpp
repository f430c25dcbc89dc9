#include "base/core/crypto/EnDataPacket.h"

#include <cstring>
#include <limits>

#include "platform/text/CodePage.h"
#include "base/core/crypto/MimeEx.h"
#include "base/core/crypto/PacketCipher.h"
#include "base/core/records/XmlValues.h"
#include "base/core/streams/ZStreams.h"

namespace {

constexpr int64_t kEnPacketHeadSize = sizeof(TPacketHead);

void WriteHead(TStream& s, const TPacketHead& head) {
  StreamWriteWord(s, head.EnCodeType);
  StreamWriteWord(s, head.CompressType);
  StreamWriteInt(s, head.DataSize);
}

TPacketHead ReadHead(TStream& s) {
  TPacketHead head;
  StreamReadWord(s, head.EnCodeType);
  StreamReadWord(s, head.CompressType);
  StreamReadInt(s, head.DataSize);
  return head;
}

}  // namespace

// -- TEnDataPacketBase --------------------------------------------------------------------------

TEnDataPacketBase::TEnDataPacketBase() : FCipher(std::make_unique<TPacketCipher>()) { ClearAll(); }

TEnDataPacketBase::~TEnDataPacketBase() = default;

void TEnDataPacketBase::Clear() {
  TDataPacket::Clear();
  FStream.reset();
}

void TEnDataPacketBase::ClearAll() {
  Clear();
  FUTag.clear();
  FCipher->SetKey({}, false);
  FHead = TPacketHead{};
}

void TEnDataPacketBase::AssignFrom(const TDataPacket* source) {
  if (const auto* other = ObjectAs<TEnDataPacketBase>(source)) {
    FUTag = other->FUTag;
    SetEnCodeKey(other->EnCodeKey());
    FHead = other->FHead;
  }
  TDataPacket::AssignFrom(source);
}

const std::string& TEnDataPacketBase::EnCodeKey() const { return FCipher->Key(); }

void TEnDataPacketBase::SetEnCodeKey(std::string_view key) { FCipher->SetKey(key, true); }

TEncryptBase* TEnDataPacketBase::Cliper() const { return FCipher->Cliper(); }

void TEnDataPacketBase::SetCliper(TEncryptBase* cipher) { FCipher->SetCliper(cipher); }

bool TEnDataPacketBase::EnCoded() const {
  return !FCipher->Key().empty() && FHead.EnCodeType != 0;
}

const TClassInfo* TEnDataPacketBase::CliperClassOf(uint16_t encodeType) const {
  return encodeType == 1 ? EnDataCipherClass : nullptr;
}

void TEnDataPacketBase::DeCodeBuf(void* buffer, size_t length) {
  FCipher->Apply(buffer, length, CliperClassOf(FHead.EnCodeType), false);
}

void TEnDataPacketBase::EnCodeBuf(void* buffer, size_t length) {
  FCipher->Apply(buffer, length, CliperClassOf(FHead.EnCodeType), true);
}

void TEnDataPacketBase::CreateDefaultCliper(const TClassInfo* cipherClass) {
  FHead.EnCodeType = 1;
  FCipher->CreateDefault(cipherClass ? cipherClass : CliperClassOf(1));
}

// The body is enciphered and its length written into the head after it was written, so both
// need the bytes in memory: a target that is no memory stream gets them through one.
void TEnDataPacketBase::SaveToStreamEnCode(TStream& stream, bool xml) {
  const bool patch = EnCoded() || FHead.CompressType != 0;
  auto* memory = dynamic_cast<TMemoryStream*>(&stream);
  if (patch && !memory) {
    TMemoryStream temp;
    SaveToStreamEnCode(temp, xml);
    temp.SaveToStream(stream);
    return;
  }
  const int64_t start = stream.Position();
  WriteHead(stream, FHead);
  WritePacketBody(*this, stream, FHead.CompressType == 1, xml);
  const int64_t size = stream.Position() - start - kEnPacketHeadSize;
  if (size > std::numeric_limits<int32_t>::max()) throw EWriteError();
  FHead.DataSize = static_cast<int32_t>(size);
  if (patch) {
    uint8_t* head = memory->Memory() + start;
    if (EnCoded()) EnCodeBuf(head + kEnPacketHeadSize, static_cast<size_t>(size));
    std::memcpy(head + offsetof(TPacketHead, DataSize), &FHead.DataSize, sizeof FHead.DataSize);
  }
}

void TEnDataPacketBase::LoadFromStreamEnCode(TStream& stream, bool xml) {
  FHead = ReadHead(stream);
  const int64_t length = FHead.DataSize;
  if (!EnCoded()) {
    ReadBody(stream, xml, length);
    return;
  }
  if (length < 0) throw Exception(kDecompressSizeError);
  TMemoryStream body;
  ReadStreamBytes(stream, body, length);
  DeCodeBuf(body.Memory(), static_cast<size_t>(length));
  ReadBody(body, xml, length);
}

// `length` < 0: the length is not known (the built form leaves DataSize stale), so the
// compressed size is not checked.
void TEnDataPacketBase::ReadBody(TStream& body, bool xml, int64_t length) {
  auto readForm = [&](TStream& s) {
    if (xml) LoadFromStreamXML(s);
    else LoadFromStream(s);
  };
  if (FHead.CompressType != 1) {
    readForm(body);
    return;
  }
  // Inflated whole first: the readers then see the true size of what is left.
  const int64_t start = body.Position();
  TMemoryStream plain;
  ZDecompressStream(body, plain, kDefaultInflateLimit);
  if (length >= 0 && body.Position() - start != length) throw Exception(kDecompressSizeError);
  plain.SetPosition(0);
  readForm(plain);
}

TMemoryStream& TEnDataPacketBase::EnCodeStream() {
  if (!FStream) FStream = std::make_unique<TMemoryStream>();
  TMemoryStream& s = *FStream;
  s.SetSize(0);
  WriteHead(s, FHead);
  WritePacketBody(*this, s, FHead.CompressType == 1);
  if (EnCoded()) EnCodeBuf(s.Memory() + kEnPacketHeadSize, static_cast<size_t>(s.Size() - kEnPacketHeadSize));
  s.SetPosition(0);
  return s;
}

void TEnDataPacketBase::SetEnCodeStream(TStream& stream) {
  stream.SetPosition(0);
  FHead = ReadHead(stream);
  if (!EnCoded()) {
    ReadBody(stream, false, -1);
    return;
  }
  if (!FStream) FStream = std::make_unique<TMemoryStream>();
  TMemoryStream& own = *FStream;
  if (&stream != &own) own.LoadFromStream(stream);
  DeCodeBuf(own.Memory() + kEnPacketHeadSize, static_cast<size_t>(own.Size() - kEnPacketHeadSize));
  own.SetPosition(kEnPacketHeadSize);
  ReadBody(own, false, -1);
}

std::string TEnDataPacketBase::EnCodeStr() { return EncodeMimeEx(EnCodeStream()); }

void TEnDataPacketBase::SetEnCodeStr(std::string_view text) {
  TMemoryStream bytes;
  DecodeMimeEx(text, bytes);
  SetEnCodeStream(bytes);
}

std::string TEnDataPacketBase::EnCodeStrXML() {
  TMemoryStream bytes;
  SaveToStreamEnCode(bytes, true);
  bytes.SetPosition(0);
  return EncodeMimeEx(bytes);
}

void TEnDataPacketBase::SetEnCodeStrXML(std::string_view text) {
  TMemoryStream bytes;
  DecodeMimeEx(text, bytes);
  bytes.SetPosition(0);
  LoadFromStreamEnCode(bytes, true);
}

// -- TEnDataContainer ---------------------------------------------------------------------------

TEnDataContainer::TEnDataContainer() { SetDataClass(NewDataClass()); }

TEnDataContainer::~TEnDataContainer() = default;

TDataPacketClass TEnDataContainer::NewDataClass() const { return nullptr; }

void TEnDataContainer::SetDataClass(TDataPacketClass cls) {
  FDataClass = cls;
  FMyDataRec.reset();
  if (cls) FMyDataRec = CreatePacket(cls);
  FDataRec = FMyDataRec.get();
}

void TEnDataContainer::SaveToStream(TStream& stream) const {
  if (FDataRec) FDataRec->SaveToStream(stream);
  else StreamWriteAnsiStr(stream, FDataStr);
}

void TEnDataContainer::LoadFromStream(TStream& stream) {
  if (FDataRec) FDataRec->LoadFromStream(stream);
  else StreamReadAnsiStr(stream, FDataStr);
}

void TEnDataContainer::XMLEnCode(platform::XmlNode element) const {
  if (FDataRec) FDataRec->XMLEnCode(element);
  else XmlWriteStr(element, "DataStr", platform::Cp936ToUtf8(FDataStr));
}

void TEnDataContainer::XMLDecode(platform::XmlNode element) {
  if (FDataRec) {
    FDataRec->XMLDecode(element);
    return;
  }
  std::string text;
  XmlReadStr(element, "DataStr", text);
  FDataStr = platform::Utf8ToCp936(text);
}

void TEnDataContainer::AssignFrom(const TDataPacket* source) {
  TEnDataPacketBase::AssignFrom(source);
  const auto* other = ObjectAs<TEnDataContainer>(source);
  if (FDataRec) FDataRec->AssignFrom(other ? other->FDataRec : source);
  else if (other) FDataStr = other->FDataStr;
}

void TEnDataContainer::Clear() {
  TEnDataPacketBase::Clear();
  if (FDataRec) FDataRec->Clear();
}

// -- Data strings -------------------------------------------------------------------------------

std::string EnCodeDataStr(std::string_view key, std::string_view data, bool compress) {
  if (data.empty()) return {};
  TEnDataContainer container;
  container.SetCompressType(compress && data.size() > kDataStrCompressThreshold ? 1 : 0);
  container.SetEnCodeType(key.empty() ? 0 : 1);
  container.SetEnCodeKey(key);
  container.SetDataStr(data);
  return container.EnCodeStr();
}

std::string DeCodeDataStr(std::string_view key, std::string_view text) {
  if (text.empty()) return {};
  TEnDataContainer container;
  container.SetEnCodeKey(key);
  container.SetEnCodeStr(text);
  return container.DataStr();
}
