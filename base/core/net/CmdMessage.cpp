#include "base/core/net/CmdMessage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/core/crypto/Blowfish.h"
#include "platform/text/CodePage.h"
#include "base/core/crypto/MimeEx.h"
#include "base/core/crypto/PacketCipher.h"
#include "base/core/streams/ZStreams.h"

TCmdMessage::TCmdMessage() : FCipher(std::make_unique<TPacketCipher>()) { Empty(); }

TCmdMessage::~TCmdMessage() = default;

// -- Record protocol ----------------------------------------------------------------------------

void TCmdMessage::AssignFrom(const TDataPacket* source) {
  FChanged = true;
  if (const auto* other = ObjectAs<TCmdMessage>(source)) {
    FHead = other->FHead;
  }
  TFieldRecord::AssignFrom(source);
}

// Not the field list's clear: CRC32 is carried as it is.
void TCmdMessage::Clear() {
  TDataPacket::Clear();
  Empty();
}

void TCmdMessage::Empty() {
  std::memset(&FHead, 0, sizeof FHead);
  FCmd = 0;
  FResCode = 0;
  EmptyPara();
}

void TCmdMessage::EmptyPara() {
  FP.fill(0);
  for (std::string& sp : FSp) sp.clear();
  FChanged = true;
}

// -- Ciphers ------------------------------------------------------------------------------------

const TClassInfo* TCmdMessage::CliperClassOf(uint16_t encodeType) const {
  return encodeType == 1 ? &TBlowfish::StaticClass() : nullptr;
}

void TCmdMessage::DeCodeBuf(void* buffer, size_t length) {
  FCipher->Apply(buffer, length, CliperClassOf(FHead.EnCodeType), false);
}

void TCmdMessage::EnCodeBuf(void* buffer, size_t length) {
  FCipher->Apply(buffer, length, CliperClassOf(FHead.EnCodeType), true);
}

const std::string& TCmdMessage::DesKey() const { return FCipher->Key(); }

void TCmdMessage::SetDesKey(std::string_view key) {
  if (key == FCipher->Key()) return;
  FCipher->SetKey(key, false);
  FChanged = true;
}

bool TCmdMessage::EnCoded() const { return !FCipher->Key().empty() && FHead.EnCodeType != 0; }

TEncryptBase* TCmdMessage::Cliper() const { return FCipher->Cliper(); }

void TCmdMessage::SetCliper(TEncryptBase* cipher) { FCipher->SetCliper(cipher); }

// The head now says 1 and the cipher may differ, so a body built before is stale.
void TCmdMessage::CreateDefaultCliper(const TClassInfo* cipherClass) {
  FHead.EnCodeType = 1;
  FCipher->CreateDefault(cipherClass ? cipherClass : CliperClassOf(1));
  FChanged = true;
}

// -- Fields -------------------------------------------------------------------------------------

std::string TCmdMessage::UTag() const {
  size_t n = 0;
  while (n < sizeof FHead.UID && FHead.UID[n] != '\0') ++n;
  return platform::Cp936ToUtf8(std::string_view(FHead.UID, n));
}

void TCmdMessage::SetUTag(std::string_view tag) {
  std::string ansi = platform::Utf8ToCp936(tag);
  size_t n = std::min(ansi.size(), sizeof FHead.UID - 1);
  std::memcpy(FHead.UID, ansi.data(), n);
  FHead.UID[n] = '\0';
}

void TCmdMessage::SetEnCodeType(uint16_t type) {
  if (type == FHead.EnCodeType) return;
  FHead.EnCodeType = type;
  FChanged = true;
}

void TCmdMessage::SetCompressType(uint16_t type) {
  if (type == FHead.CompressType) return;
  FHead.CompressType = type;
  FChanged = true;
}

void TCmdMessage::SetCmd(uint16_t cmd) {
  if (cmd == FCmd) return;
  FCmd = cmd;
  FChanged = true;
}

// A cached body must never carry an older result code, so this marks it stale too.
void TCmdMessage::SetResCode(int32_t code) {
  FResCode = code;
  FChanged = true;
}

void TCmdMessage::SetP(int i, int32_t value) {
  FP.at(static_cast<size_t>(i - 1)) = value;
  FChanged = true;
}

void TCmdMessage::SetSp(int i, std::string_view value) {
  FSp.at(static_cast<size_t>(i - 1)) = value;
  FChanged = true;
}

// -- Body ---------------------------------------------------------------------------------------

TMemoryStream& TCmdMessage::EnCodeStream() {
  if (!FStream) FStream = std::make_unique<TMemoryStream>();
  TMemoryStream& body = *FStream;
  if (FChanged) {
    body.SetSize(0);
    WritePacketBody(*this, body, FHead.CompressType == 1);
    if (body.Size() > std::numeric_limits<int32_t>::max()) throw EWriteError();
    if (EnCoded()) EnCodeBuf(body.Memory(), static_cast<size_t>(body.Size()));
    FHead.MsgLen = static_cast<int32_t>(body.Size());
    FChanged = false;
  }
  body.SetPosition(0);
  return body;
}

void TCmdMessage::SetEnCodeStream(TStream& stream) {
  FChanged = true;
  TStream* body = &stream;
  if (EnCoded()) {
    if (!FStream) FStream = std::make_unique<TMemoryStream>();
    if (&stream != FStream.get()) FStream->LoadFromStream(stream);
    DeCodeBuf(FStream->Memory(), static_cast<size_t>(FStream->Size()));
    body = FStream.get();
  }
  body->SetPosition(0);
  if (FHead.CompressType == 1) {
    // Inflated whole first, within the reader's cap: the readers then see the true size left.
    TMemoryStream plain;
    ZDecompressStream(*body, plain, FMaxLen);
    plain.SetPosition(0);
    LoadFromStream(plain);
  } else {
    LoadFromStream(*body);
  }
}

void TCmdMessage::SaveResToStream(TStream& stream) {
  TMemoryStream& body = EnCodeStream();
  stream.WriteBuffer(&FHead, sizeof FHead);
  stream.WriteBuffer(body.Memory(), static_cast<size_t>(body.Size()));
}

// The body is read into the message's own stream, which then no longer matches the fields:
// it is marked stale before the first byte arrives.
void TCmdMessage::LoadResFromStream(TStream& stream) {
  TcpHead head;
  stream.ReadBuffer(&head, sizeof head);
  if (head.MsgLen < 1 || head.MsgLen > FMaxLen)
    throw ECmdMessageError("Command message length out of range: " + std::to_string(head.MsgLen) +
                           " (1 to " + std::to_string(FMaxLen) + ")");
  FChanged = true;
  if (!FStream) FStream = std::make_unique<TMemoryStream>();
  ReadStreamBytes(stream, *FStream, head.MsgLen);
  FHead = head;
  SetEnCodeStream(*FStream);
}

std::string TCmdMessage::EnCodeStr() { return EncodeMimeEx(EnCodeStream()); }

void TCmdMessage::SetEnCodeStr(std::string_view text) {
  TMemoryStream bytes;
  DecodeMimeEx(text, bytes);
  SetEnCodeStream(bytes);
}
