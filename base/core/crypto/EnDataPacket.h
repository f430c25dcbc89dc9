// Records that write themselves behind an 8-byte head with their body compressed by zlib and
// enciphered, the container that carries one record or a narrow text that way, and the data
// strings: any narrow text as a compressed, enciphered text form and back.
//
// Text form of a packet: the base64 variant (MimeEx.h) of the head and the body. Encode type 1
// enciphers with the class in EnDataCipherClass (EncryptBase.h); compression type 1 is zlib.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/DataPacket.h"
#include "base/core/crypto/EncryptBase.h"
#include "base/core/streams/MemoryStreams.h"

class TPacketCipher;

// The head before an enciphered packet's body.
struct TPacketHead {
  uint16_t EnCodeType = 0;    // 0 plain, 1 enciphered
  uint16_t CompressType = 0;  // 1 zlib, other values plain
  int32_t DataSize = 0;       // byte length of the body that follows
};
static_assert(sizeof(TPacketHead) == 8);

// The message of a compressed body whose length is not the head's DataSize.
inline constexpr const char* kDecompressSizeError = "Decompress Size Error";

class TEnDataPacketBase : public TDataPacket {
  LUMTREX_CLASS(TEnDataPacketBase, TDataPacket)

public:
  TEnDataPacketBase();
  ~TEnDataPacketBase() override;

  // The packet's Clear, and the built stream dropped.
  void Clear() override;
  // Clear, UTag and EnCodeKey empty, the head all zeros.
  void ClearAll();
  // From another enciphered packet copies UTag, EnCodeKey and the head; then the packet fields.
  void AssignFrom(const TDataPacket* source) override;

  // The cipher class of an encode type: EnDataCipherClass for 1, else none.
  virtual const TClassInfo* CliperClassOf(uint16_t encodeType) const;
  // Deciphers / enciphers in place: nothing without EnCodeKey; Cliper when set; else a cipher
  // of CliperClassOf(EnCodeType) keyed for this call; nothing when there is no such class.
  virtual void DeCodeBuf(void* buffer, size_t length);
  virtual void EnCodeBuf(void* buffer, size_t length);

  const std::string& UTag() const { return FUTag; }
  void SetUTag(std::string_view tag) { FUTag = tag; }
  // The cipher key (text; ciphers take it in code page 936).
  const std::string& EnCodeKey() const;
  // Keeps the key and re-keys Cliper when one is set.
  void SetEnCodeKey(std::string_view key);
  const TPacketHead& Head() const { return FHead; }
  void SetHead(const TPacketHead& head) { FHead = head; }
  uint16_t EnCodeType() const { return FHead.EnCodeType; }
  void SetEnCodeType(uint16_t type) { FHead.EnCodeType = type; }
  uint16_t CompressType() const { return FHead.CompressType; }
  void SetCompressType(uint16_t type) { FHead.CompressType = type; }
  // The cipher to use (not owned), or none.
  TEncryptBase* Cliper() const;
  void SetCliper(TEncryptBase* cipher);
  // True when EnCodeKey is not empty and EnCodeType is not 0.
  bool EnCoded() const;
  // Sets EnCodeType 1 and makes a cipher of `cipherClass` (none: CliperClassOf(1)) keyed by
  // EnCodeKey the Cliper, owned by the packet; an earlier default cipher is freed.
  void CreateDefaultCliper(const TClassInfo* cipherClass = nullptr);

  // Writes the head, then the body (binary form, or with `xml` the XML text form), compressed
  // when CompressType is 1 and enciphered when EnCoded; then the head's DataSize is the body's
  // length. In those two cases the head in the stream carries it too.
  void SaveToStreamEnCode(TStream& stream, bool xml);
  // Reads that form: the head replaces Head; the body is deciphered when EnCoded and read
  // through zlib when CompressType is 1. Raises Exception "Decompress Size Error" when the
  // compressed body's length is not DataSize (or DataSize cannot be right), the zlib errors of
  // damaged data and the stream errors of a body that does not read.
  void LoadFromStreamEnCode(TStream& stream, bool xml);

  // The built stream: the head as it stands (DataSize not refreshed), then the body
  // (compressed when CompressType is 1, enciphered when EnCoded), rewound. Owned by the packet,
  // rebuilt by every call.
  TMemoryStream& EnCodeStream();
  // Reads the built form from the start of `stream`: the head, then the body deciphered when
  // EnCoded (in place when it is the packet's own stream) and read through zlib when
  // CompressType is 1.
  void SetEnCodeStream(TStream& stream);
  // EnCodeStream in the base64 variant; writing decodes the text and reads it.
  std::string EnCodeStr();
  void SetEnCodeStr(std::string_view text);
  // The SaveToStreamEnCode form with the XML flag in the base64 variant; writing reads it.
  std::string EnCodeStrXML();
  void SetEnCodeStrXML(std::string_view text);

private:
  // Reads the binary or XML form of the body from `body` at its position (`length` bytes
  // there), through zlib when CompressType is 1.
  void ReadBody(TStream& body, bool xml, int64_t length);

  std::string FUTag;
  TPacketHead FHead;
  std::unique_ptr<TPacketCipher> FCipher;
  std::unique_ptr<TMemoryStream> FStream;
};

// An enciphered packet that carries either one inner record (Data) or a narrow text
// (DataStr). Its own forms hold only that: no packet header of its own.
class TEnDataContainer : public TEnDataPacketBase {
  LUMTREX_CLASS(TEnDataContainer, TEnDataPacketBase)

public:
  // DataClass from NewDataClass. A subclass that overrides NewDataClass sets DataClass from it
  // in its own constructor (a virtual call in a constructor does not reach the subclass).
  TEnDataContainer();
  ~TEnDataContainer() override;

  // The inner record's binary form when Data is set, else DataStr as a counted narrow string.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The inner record's XML when Data is set, else one element "DataStr".
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;
  // The base copy, then the inner record from the source's inner record (or from the source
  // itself when it is no container), or DataStr from a source container.
  void AssignFrom(const TDataPacket* source) override;
  // The base Clear and the inner record's Clear; DataStr is kept.
  void Clear() override;

  // The class the constructor creates: none in the base container.
  virtual TDataPacketClass NewDataClass() const;

  TDataPacketClass DataClass() const { return FDataClass; }
  // Frees the owned inner record and makes a new one of `cls` (none for no class) the Data.
  void SetDataClass(TDataPacketClass cls);
  // The inner record in use (not owned by the caller), or none.
  TDataPacket* Data() const { return FDataRec; }
  // Uses an outside record (not owned; it must outlive its use here), or none.
  void SetData(TDataPacket* data) { FDataRec = data; }
  // The narrow text (bytes as they are).
  const std::string& DataStr() const { return FDataStr; }
  void SetDataStr(std::string_view data) { FDataStr = data; }

private:
  TDataPacketClass FDataClass = nullptr;
  std::unique_ptr<TDataPacket> FMyDataRec;
  TDataPacket* FDataRec = nullptr;
  std::string FDataStr;
};

// Data longer than this many bytes is compressed when the caller asks for compression.
inline constexpr size_t kDataStrCompressThreshold = 1024;

// The text form of `data` (narrow bytes): empty for empty data; else a container's EnCodeStr
// with `data` as DataStr, enciphered with `key` when it is not empty (encode type 1) and
// compressed when `compress` and the data is longer than 1024 bytes.
std::string EnCodeDataStr(std::string_view key, std::string_view data, bool compress);
// The data of a text form read with `key`: empty for the empty text. A malformed text, or one
// enciphered with another key, raises the stream, string or zlib errors of the reader (or
// yields other bytes); never more than the inflate cap is allocated.
std::string DeCodeDataStr(std::string_view key, std::string_view text);
