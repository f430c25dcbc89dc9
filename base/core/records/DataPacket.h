// TDataPacket: the base of every persistent or transmitted record. It carries an ID, 32 status
// bits, an optional GUID and a stream version, and one protocol that every subclass extends
// the same way: Clear, SaveToStream, LoadFromStream, AssignFrom, XMLEnCode, XMLDecode. Each
// operation runs the inherited one first and then handles the class's own fields in a fixed
// order; a reader takes a newer field only when LoadVersion() is high enough.
//
// A record states its fields once, and TFieldRecord (RecordFields.h) derives the six
// operations from that list:
//
//   class TVqNewsRec : public TFieldRecord<TVqNewsRec> {       // or <TRec, TNorDataList>...
//     LUMTREX_CLASS(TVqNewsRec, TDataPacket)
//   public:
//     template <class V> static void Fields(V& v) {
//       v.Attr("NewsId", &Self::NewsId);                       // stream int32, XML attribute
//       v.Elem("Title", &Self::Title);                         // counted text, child element
//       v.AttrDate("DscrDate", &Self::DscrDate);
//       if (v.Version() >= 1001) v.Attr("Sort", &Self::Sort);  // in streams from 1001 on
//     }
//     int32_t NewsId = 0;
//     ...
//
// The class name given to LUMTREX_CLASS is the XML element name of the record's items in
// lists. Saving never changes the packet (the operations are const). Binary form:
// PacketSwitches.PacketVersionInStream (PacketSwitches.h) decides whether the version is
// written and read; XML form: XmlValues.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/core/records/InterfaceBase.h"
#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/Streams.h"
#include "platform/xml/XmlDom.h"

class IMemoManagerBuffer;
namespace record_fields {
template <class R>
class TSwapper;
}

// The version every packet writes unless a subclass raises it.
inline constexpr int32_t kPacketBaseVersion = 1000;
// The root element of a packet's XML text.
inline constexpr std::string_view kPacketXmlRoot = "VqDataPacket";
// The comment every packet XML text carries first.
inline constexpr std::string_view kPacketXmlComment = "Define by Velmoran";

class TDataPacket : public TInterfaceBase {
  LUMTREX_CLASS(TDataPacket, TInterfaceBase)
public:
  TDataPacket() = default;
  ~TDataPacket() override;

  // -- The protocol, in slot order ------------------------------------------------------------
  // Writes the packet header: [int32 version,] int32 ID, int32 DataStatus, u16 GUID flag
  // [, 16 GUID bytes].
  virtual void SaveToStream(TStream& stream) const;
  // Reads the header by the version rules; nothing is cleared first. Raises EReadError when
  // the stream ends early; the packet is then unchanged.
  virtual void LoadFromStream(TStream& stream);
  // Copies ID and DataStatus (and the GUID while CloneDepth > 0); nothing for none.
  virtual void AssignFrom(const TDataPacket* source);
  // ID 0 and no GUID; DataStatus is kept.
  virtual void Clear();
  // Reads "ID", "DataStatus" and "UniqueID" from the element's children.
  virtual void XMLDecode(platform::XmlNode element);
  // Writes "ID", "DataStatus" and, when a GUID is set, "UniqueID".
  virtual void XMLEnCode(platform::XmlNode element) const;
  // Order of two packets for sorting; 0 in the base.
  virtual int Compare(const TDataPacket* other) const;
  // Moves the memo data stored under this packet's GUID from `source` to `dest`, under a new
  // GUID when `newGuid` is set. -1 (nothing done) without a GUID or a buffer, else 0.
  virtual int CopyMemoBuffer(IMemoManagerBuffer* dest, IMemoManagerBuffer* source, bool newGuid);
  // A new packet of the same class filled by CloneFrom; the caller owns it.
  virtual std::unique_ptr<TDataPacket> Clone() const;
  // AssignFrom with CloneDepth raised for its duration (so GUIDs are copied too).
  virtual void CloneFrom(const TDataPacket* source);
  // The whole packet as XML text: the gb2312 declaration, the root element GetXMLRootName()
  // with the comment "Define by Velmoran" and the XMLEnCode output.
  virtual std::string GetXMLText() const;
  // The document GetXMLText is the text of (GetXMLRootName() as root), for readers that walk
  // the nodes: they need not print and parse the text again.
  platform::XmlDocument GetXMLDocument() const;
  // A document built as GetXMLDocument builds it, as text: the gb2312 declaration first.
  static std::string XmlTextOf(const platform::XmlDocument& document);
  // Clears the packet and decodes the first top-level element named GetXMLRootName()
  // (letter case significant). A text that does not parse or lacks that element leaves the
  // packet cleared without an error. Should XMLDecode raise, the packet is cleared and the
  // error passed on.
  virtual void SetXMLText(std::string_view text);
  // "VqDataPacket".
  virtual std::string GetXMLRootName() const;
  // The empty text in the base.
  virtual std::string ToString() const;

  // -- Fields ---------------------------------------------------------------------------------
  // Version read by the last LoadFromStream; 0 when the stream carried none.
  int32_t LoadVersion() const noexcept { return FLoadVersion; }
  // Version this class writes (1000 unless raised by SetMinVersion).
  int32_t Version() const noexcept { return FVersion; }
  // Raises the written version to `v` when it is lower.
  void SetMinVersion(int32_t v) noexcept;
  int32_t ID() const noexcept { return FID; }
  void SetID(int32_t id) noexcept { FID = id; }
  int32_t RID() const noexcept { return FID; }
  void SetRID(int32_t id) noexcept { FID = id; }
  int32_t DataStatus() const noexcept { return FStatus; }
  void SetDataStatus(int32_t status) noexcept { FStatus = status; }
  // Sets or clears status bit (bit mod 32).
  void SetStatusFlag(int bit, bool on) noexcept;
  // True when status bit `bit` (0..30) is set.
  bool GetStatusFlag(int bit) const noexcept;
  bool NeedUpdate() const noexcept { return FChanged; }
  void SetNeedUpdate(bool v) noexcept { FChanged = v; }

  // The GUID, or none (owned by the packet).
  const TGUID* PUniqID() const noexcept { return FPUniqID.get(); }
  // Copies the GUID pointed to; none drops the GUID.
  void SetPUniqID(const TGUID* guid);
  // The GUID; a new random one is made and kept first when none is set.
  const TGUID& UniqID() const;
  void SetUniqID(const TGUID& guid);
  // The GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (made first when none is set).
  std::string UniqIDStr() const;
  // The empty text drops the GUID; a text without a leading "{" is wrapped in braces first.
  // Raises EConvertError for a malformed text; the GUID is then unchanged.
  void SetUniqIDStr(std::string_view text);

  // -- Copies, files and other forms ----------------------------------------------------------
  // A new packet of the same class filled by AssignFrom (no GUID); the caller owns it.
  std::unique_ptr<TDataPacket> NewCopy() const;
  // The binary form into a file, built in memory first and put in place only when complete.
  // Raises EFOpenError / EWriteError.
  void SaveToFile(const std::string& fileName) const;
  // Reads the file whole and then LoadFromStream. Raises EFOpenError, or the read errors.
  void LoadFromFile(const std::string& fileName);
  // The binary form as a byte array variant with bounds 0..size-1.
  void SaveToSafeArray(Variant& array) const;
  // Reads the binary form from a byte array variant. Raises EVariantError for another value.
  void LoadFromSafeArray(const Variant& array);

  // Read of the XMLText property (GetXMLText); its write is SetXMLText.
  std::string XMLText() const { return GetXMLText(); }
  // int32 byte length of the XML text in code page 936, then those bytes.
  void SaveToStreamXML(TStream& stream) const;
  // Reads that form and sets the XML text. Raises EReadError for a negative length or one
  // past the end of the stream, without allocating what the length claims.
  void LoadFromStreamXML(TStream& stream);
  // The whole stream, from its start, taken as code page 936 text into SetXMLText.
  void LoadFromXMLFile(TStream& stream);
  // Reads a text file (a byte-order mark selects UTF-8 or UTF-16, else code page 936) into
  // SetXMLText. Raises EFOpenError when the file cannot be read.
  void LoadFromXMLFile(const std::string& fileName);
  // The XML text as a code page 936 file, lines ended by CR LF. Raises EFOpenError /
  // EWriteError; an existing file is replaced only by a complete one.
  void SaveToXMLFile(const std::string& fileName) const;
  // The XML form under the root "VqDataPacket", indented when `indent`, in UTF-8 with a
  // byte-order mark for "utf-8" (any case), in code page 936 for "gbk", "gb2312" or "".
  // Raises Exception "不支持的格式: <name>" for any other encoding (no file is written).
  void SaveToXmlFileEx(const std::string& fileName, bool indent, std::string_view encoding) const;

protected:
  // The XML document text of this packet under `rootName` (no declaration).
  std::string BuildXmlBody(std::string_view rootName, bool indent) const;
  // Swaps the content with `fresh`, a packet of the same class that a load has just filled:
  // reads that must leave the packet as it was on a failure read into a fresh one and take it
  // over only when complete. Each class that adds content swaps it after the inherited part.
  virtual void SwapContent(TDataPacket& fresh) noexcept;
  template <class R>
  friend class record_fields::TSwapper;

  int32_t FLoadVersion = 0;
  int32_t FVersion = kPacketBaseVersion;
  int32_t FID = 0;
  int32_t FStatus = 0;
  // Made on first use by UniqID, also on a const packet: a packet's identity exists from the
  // moment it is asked for.
  mutable std::unique_ptr<TGUID> FPUniqID;
  bool FChanged = false;
};

// A class of TDataPacket or a descendant (null: none).
using TDataPacketClass = const TClassInfo*;

// A new packet of `cls`; raises Exception when `cls` is none, abstract or no packet class.
std::unique_ptr<TDataPacket> CreatePacket(TDataPacketClass cls);
