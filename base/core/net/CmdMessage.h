// The one message of the TCP command protocol, for a command and for its answer alike: a
// 48-byte head (TcpHead) and a body, the record's binary form compressed by zlib when the
// head asks (CompressType 1) and then enciphered (EnCodeType 1, Blowfish, with DesKey). On
// receipt the body is deciphered first, then decompressed.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/RecordFields.h"
#include "base/core/crypto/EncryptBase.h"
#include "platform/objects/Interface.h"
#include "base/core/streams/MemoryStreams.h"

class TCmdMessage;
class TPacketCipher;

// The head on the wire, little-endian.
struct TcpHead {
  char UID[32];             // sender's tag, code page 936, at most 31 bytes and a zero byte
  uint16_t EnCodeType;      // 0 plain, 1 Blowfish; other values name no cipher
  uint16_t CompressType;    // 1 zlib, anything else plain
  int32_t MsgLen;           // body bytes after the head
  uint8_t OemApp;           // 0 in every message the system makes
  uint8_t Reserve[7];       // zero
};
static_assert(sizeof(TcpHead) == 48 && offsetof(TcpHead, EnCodeType) == 32 &&
              offsetof(TcpHead, CompressType) == 34 && offsetof(TcpHead, MsgLen) == 36 &&
              offsetof(TcpHead, OemApp) == 40);

// The largest body of the protocol, on the wire and after decompression: 64 MiB. A reader may
// take less (TCmdMessage::SetMaxLen).
inline constexpr int32_t kCmdMessageMaxLen = 64 << 20;

// A head that announces no body or one beyond the reader's limit.
class ECmdMessageError : public EReadError {
public:
  using EReadError::EReadError;
};

// The message as the server handles it.
class ICmdMessage : public virtual IInterface {
public:
  LUMTREX_INTERFACE(ICmdMessage, IInterface, "{CCC5DD21-6E90-4934-8E75-5D7467E85FF8}")
public:
  virtual void Clear() = 0;
  virtual void SaveResToStream(TStream& stream) = 0;
  virtual void LoadResFromStream(TStream& stream) = 0;
  virtual void SaveCmdToStream(TStream& stream) = 0;
  virtual void LoadCmdFromStream(TStream& stream) = 0;
  virtual int32_t GetResCode() = 0;
  virtual void SetResCode(int32_t code) = 0;
  virtual int32_t GetHeadSize() = 0;

protected:
  ~ICmdMessage() = default;
};

class ICmdMessageBin : public ICmdMessage {
public:
  LUMTREX_INTERFACE(ICmdMessageBin, ICmdMessage, "{E4A91FAD-543B-4056-95E6-6A3551C5295E}")
public:
  // The message object itself (not owned by the caller).
  virtual TCmdMessage* GetCmdMessage() = 0;

protected:
  ~ICmdMessageBin() = default;
};

class TCmdMessage : public TFieldRecord<TCmdMessage>, public ICmdMessageBin {
  LUMTREX_CLASS(TCmdMessage, TDataPacket, ICmdMessage, ICmdMessageBin)

public:
  static constexpr int32_t kHeadSize = sizeof(TcpHead);
  // The stored version from which P4 and P5 are in the stream form.
  static constexpr int32_t kVersionWithP4P5 = 210;

  // An empty message: zero head, no key, no cached body; it writes version 1000.
  TCmdMessage();
  ~TCmdMessage() override;

  // -- The record protocol --------------------------------------------------------------------
  // The stream form: packet header, u16 Cmd, int32 ResCode, P1..P5, Sp1..Sp5 (counted
  // strings, code page 936), int32 CRC32; a reader takes P4 and P5 only from stored version
  // 210 and clears nothing first. None of them is in the XML form.
  template <class V>
  static void Fields(V& v) {
    v.Bin(&Self::FCmd);
    v.Bin(&Self::FResCode);
    for (size_t i = 0; i < 5; ++i)
      if (i < 3 || v.Version() >= kVersionWithP4P5) v.Bin(At(&Self::FP, i));
    for (size_t i = 0; i < 5; ++i) v.Bin(At(&Self::FSp, i));
    v.Bin(&Self::FCRC32);
  }
  // Marks the body stale; from a TCmdMessage copies the head, Cmd, ResCode, parameters and
  // CRC32 (not DesKey nor the ciphers); then the packet fields.
  void AssignFrom(const TDataPacket* source) override;
  // The packet's Clear, then Empty.
  void Clear() override;

  // The cipher class of an encode type: TBlowfish for 1, else none.
  virtual const TClassInfo* CliperClassOf(uint16_t encodeType) const;
  // Deciphers / enciphers in place: nothing without DesKey; Cliper when set; else a cipher of
  // CliperClassOf(EnCodeType) keyed for this call; nothing when there is no such class. Blowfish
  // leaves the last (length mod 8) bytes plain.
  virtual void DeCodeBuf(void* buffer, size_t length);
  virtual void EnCodeBuf(void* buffer, size_t length);

  // -- ICmdMessage ----------------------------------------------------------------------------
  // Both write the head (MsgLen set to the body's size) and then the body.
  void SaveResToStream(TStream& stream) override;
  void SaveCmdToStream(TStream& stream) override { SaveResToStream(stream); }
  // Both read the 48-byte head and exactly MsgLen body bytes (never more than that; the memory
  // grows as the bytes arrive), then decode the body into the fields; the received head
  // replaces the message's. Raise ECmdMessageError for a MsgLen below 1 or above MaxLen
  // (before reading the body; the message is then unchanged), the stream's errors for a short
  // head or body (a connection's time-out or close), the zlib error of a body that inflates
  // beyond MaxLen, and the errors of a body that does not decode (another key: string,
  // stream or zlib errors).
  void LoadResFromStream(TStream& stream) override;
  void LoadCmdFromStream(TStream& stream) override { LoadResFromStream(stream); }
  int32_t GetResCode() override { return FResCode; }
  void SetResCode(int32_t code) override;
  int32_t GetHeadSize() override { return kHeadSize; }
  TCmdMessage* GetCmdMessage() override { return this; }

  // The largest body this message reads, on the wire and inflated (1 to kCmdMessageMaxLen;
  // kCmdMessageMaxLen unless set). A server sets its own request limit here, so that a small
  // compressed request cannot inflate beyond it.
  int32_t MaxLen() const { return FMaxLen; }
  void SetMaxLen(int32_t value) { FMaxLen = std::clamp(value, int32_t{1}, kCmdMessageMaxLen); }

  // -- Fields ---------------------------------------------------------------------------------
  // The head all zeros, Cmd and ResCode 0, then EmptyPara.
  void Empty();
  // P1..P5 0, Sp1..Sp5 empty; the body is stale.
  void EmptyPara();

  const TcpHead& Head() const { return FHead; }
  // The tag in the head's UID, up to its zero byte.
  std::string UTag() const;
  // Writes the tag into UID in code page 936, cut to 31 bytes, then a zero byte; the bytes
  // after it stay as they were. The body stays as it is.
  void SetUTag(std::string_view tag);
  uint16_t EnCodeType() const { return FHead.EnCodeType; }
  void SetEnCodeType(uint16_t type);
  uint16_t CompressType() const { return FHead.CompressType; }
  void SetCompressType(uint16_t type);
  int32_t MsgLen() const { return FHead.MsgLen; }

  uint16_t Cmd() const { return FCmd; }
  void SetCmd(uint16_t cmd);
  int32_t ResCode() const { return FResCode; }
  // Integer parameter i (1..5) and text parameter i (1..5); setters mark the body stale.
  int32_t P(int i) const { return FP.at(static_cast<size_t>(i - 1)); }
  void SetP(int i, int32_t value);
  const std::string& Sp(int i) const { return FSp.at(static_cast<size_t>(i - 1)); }
  void SetSp(int i, std::string_view value);
  int32_t P1() const { return FP[0]; }
  int32_t P2() const { return FP[1]; }
  int32_t P3() const { return FP[2]; }
  int32_t P4() const { return FP[3]; }
  int32_t P5() const { return FP[4]; }
  void SetP1(int32_t v) { SetP(1, v); }
  void SetP2(int32_t v) { SetP(2, v); }
  void SetP3(int32_t v) { SetP(3, v); }
  void SetP4(int32_t v) { SetP(4, v); }
  void SetP5(int32_t v) { SetP(5, v); }
  const std::string& Sp1() const { return FSp[0]; }
  const std::string& Sp2() const { return FSp[1]; }
  const std::string& Sp3() const { return FSp[2]; }
  const std::string& Sp4() const { return FSp[3]; }
  const std::string& Sp5() const { return FSp[4]; }
  void SetSp1(std::string_view v) { SetSp(1, v); }
  void SetSp2(std::string_view v) { SetSp(2, v); }
  void SetSp3(std::string_view v) { SetSp(3, v); }
  void SetSp4(std::string_view v) { SetSp(4, v); }
  void SetSp5(std::string_view v) { SetSp(5, v); }
  // Carried as it is; the system sends 0.
  int32_t CRC32() const { return FCRC32; }

  // The cipher key (text; ciphers take it in code page 936). A new key makes the body stale.
  const std::string& DesKey() const;
  void SetDesKey(std::string_view key);
  // True when DesKey is not empty and EnCodeType is not 0.
  bool EnCoded() const;
  // The cipher to use (not owned), or none.
  TEncryptBase* Cliper() const;
  void SetCliper(TEncryptBase* cipher);
  // Sets EnCodeType 1 and makes a cipher of `cipherClass` (none: CliperClassOf(1)) keyed by
  // DesKey the Cliper, owned by the message; an earlier default cipher is freed. The body is
  // stale afterwards.
  void CreateDefaultCliper(const TClassInfo* cipherClass = nullptr);

  // The body as sent: rebuilt when stale (compressed at the fastest level when CompressType
  // is 1, then enciphered when EnCoded), MsgLen set to its size; rewound. Owned by the
  // message.
  TMemoryStream& EnCodeStream();
  // Decodes a received body from the start of `stream` with the head as it stands: deciphered
  // when EnCoded (in the message's own stream), then read through zlib when CompressType is 1.
  // The body is stale afterwards.
  void SetEnCodeStream(TStream& stream);
  // EnCodeStream in the base64 variant of the text forms; writing decodes it as a body.
  std::string EnCodeStr();
  void SetEnCodeStr(std::string_view text);

private:
  TcpHead FHead;
  uint16_t FCmd = 0;
  int32_t FResCode = 0;
  std::array<int32_t, 5> FP{};
  std::array<std::string, 5> FSp;
  int32_t FCRC32 = 0;
  int32_t FMaxLen = kCmdMessageMaxLen;
  bool FChanged = true;  // the cached body is stale (hides the packet's NeedUpdate flag)
  std::unique_ptr<TPacketCipher> FCipher;
  std::unique_ptr<TMemoryStream> FStream;
};
