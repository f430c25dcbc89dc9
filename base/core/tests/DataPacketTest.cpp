#include "base/core/records/DataPacket.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "testsupport/AllocationProbe.h"
#include "platform/text/CodePage.h"
#include "base/core/records/MemoManagerBuffer.h"
#include "platform/text/NumberText.h"
#include "base/core/streams/MemoryStreams.h"
#include "TestRecords.h"
#include "TestStreams.h"
#include "base/core/streams/ZStreams.h"

namespace fs = std::filesystem;

namespace {

std::string Hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string BinaryOf(TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

const TGUID kGuid = *platform::StringToGuid("{00112233-4455-6677-8899-AABBCCDDEEFF}");

class TempDir {
public:
  TempDir() : FPath(fs::temp_directory_path() / ("lumtrex_records_" + std::to_string(::getpid()))) {
    fs::create_directories(FPath);
  }
  ~TempDir() { fs::remove_all(FPath); }
  std::string File(const std::string& name) const { return (FPath / name).string(); }

private:
  fs::path FPath;
};

// Flips a switch while it reads and then fails, as an old-data loader may.
class TSwitchFlipper : public TDataPacket {
  LUMTREX_CLASS(TSwitchFlipper, TDataPacket)
public:
  void LoadFromStream(TStream& s) override {
    PacketSwitches.PacketVersionInStream = false;
    PacketSwitches.XmlNoDefault = true;
    TDataPacket::LoadFromStream(s);
    uint8_t more[20];
    s.ReadBuffer(more, sizeof more);
  }
  void XMLDecode(XmlNode e) override {
    PacketSwitches.XmlNoDefault = true;
    TDataPacket::XMLDecode(e);
    TDateTime d = 0;
    XmlReadDateTime(e, "When", d);
  }
};

}  // namespace

// -- Binary form ------------------------------------------------------------------------------

TEST(TDataPacket, NewPacketHeaderIs14Bytes) {
  TDataPacket p;
  EXPECT_EQ(p.Version(), 1000);
  EXPECT_EQ(Hex(BinaryOf(p)), "E8 03 00 00 00 00 00 00 00 00 00 00 00 00");
}

TEST(TDataPacket, HeaderWithGuidIs30BytesInMemoryLayout) {
  TDataPacket p;
  p.SetID(7);
  p.SetDataStatus(0x12);
  p.SetUniqID(kGuid);
  EXPECT_EQ(Hex(BinaryOf(p)),
            "E8 03 00 00 07 00 00 00 12 00 00 00 01 00 "
            "33 22 11 00 55 44 77 66 88 99 AA BB CC DD EE FF");
  TDataPacket back;
  std::string bytes = BinaryOf(p);
  TReadOnlyMemoryStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(back.LoadVersion(), 1000);
  EXPECT_EQ(back.ID(), 7);
  EXPECT_EQ(back.DataStatus(), 0x12);
  ASSERT_NE(back.PUniqID(), nullptr);
  EXPECT_EQ(*back.PUniqID(), kGuid);
}

TEST(TDataPacket, PackedVersionsGiveSignedIDAndStatus) {
  // Version 500; packed int32 with high byte 18 and bit 23 set.
  TReadOnlyMemoryStream s("\xF4\x01\x00\x00" "\xFE\xFF\x80\x12");
  TDataPacket p;
  p.SetUniqID(kGuid);
  p.LoadFromStream(s);
  EXPECT_EQ(p.LoadVersion(), 500);
  EXPECT_EQ(p.ID(), static_cast<int32_t>(0xFF80FFFEu));
  EXPECT_LT(p.ID(), 0);
  EXPECT_EQ(p.DataStatus(), 18);
  EXPECT_EQ(p.PUniqID(), nullptr);
  EXPECT_EQ(s.Position(), 8);

  TReadOnlyMemoryStream ten("\x0A\x00\x00\x00" "\x05\x00\x00\x03");
  p.LoadFromStream(ten);
  EXPECT_EQ(p.ID(), 5);
  EXPECT_EQ(p.DataStatus(), 3);
}

TEST(TDataPacket, OldVersionsReadOnlyTheVersion) {
  for (int32_t version : {0, 9, 11, 150, 199}) {
    SCOPED_TRACE(version);
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &version, 4);
    bytes += "\x63\x00\x00\x00";  // would be an ID if it were read
    TReadOnlyMemoryStream s(bytes);
    TDataPacket p;
    p.SetID(42);
    p.SetDataStatus(9);
    p.SetUniqID(kGuid);
    p.LoadFromStream(s);
    EXPECT_EQ(s.Position(), 4);
    EXPECT_EQ(p.ID(), 42);
    EXPECT_EQ(p.DataStatus(), 9);
    EXPECT_EQ(p.PUniqID(), nullptr);
  }
}

TEST(TDataPacket, WithoutVersionSwitchTheReaderReadsNoHeader) {
  TPacketSwitchGuard guard;
  PacketSwitches.PacketVersionInStream = false;
  TDataPacket p;
  p.SetID(3);
  EXPECT_EQ(Hex(BinaryOf(p)), "03 00 00 00 00 00 00 00 00 00");
  TReadOnlyMemoryStream s("\x03\x00\x00\x00");
  TDataPacket q;
  q.SetID(8);
  q.LoadFromStream(s);
  EXPECT_EQ(s.Position(), 0);
  EXPECT_EQ(q.ID(), 8);
  EXPECT_EQ(q.LoadVersion(), 0);
}

TEST(TDataPacket, SubclassReadsNewerFieldsByVersion) {
  TTestItem item(1, "abc", 2.5);
  std::string bytes = BinaryOf(item);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\xE9\x03\x00\x00", 4));  // 1001
  TTestItem back;
  TReadOnlyMemoryStream s(bytes);
  back.LoadFromStream(s);
  EXPECT_EQ(back.FName, "abc");
  EXPECT_EQ(back.FValue, 2.5);
  // The same record as version 1000 wrote it: no Value.
  std::string old = bytes.substr(0, bytes.size() - 8);
  old[0] = '\xE8';
  TTestItem older;
  older.FValue = 9;
  TReadOnlyMemoryStream os(old);
  older.LoadFromStream(os);
  EXPECT_EQ(older.FName, "abc");
  EXPECT_EQ(older.FValue, 9);
}

TEST(TDataPacket, EveryTruncationRaisesAndLeavesTheHeaderUnchanged) {
  TDataPacket source;
  source.SetID(-5);
  source.SetDataStatus(77);
  source.SetUniqID(kGuid);
  std::string bytes = BinaryOf(source);
  for (size_t n = 0; n < bytes.size(); ++n) {
    SCOPED_TRACE(n);
    TDataPacket p;
    p.SetID(1);
    TReadOnlyMemoryStream s(std::string_view(bytes).substr(0, n));
    EXPECT_THROW(p.LoadFromStream(s), EReadError);
    EXPECT_EQ(p.ID(), 1);
    EXPECT_EQ(p.DataStatus(), 0);
    EXPECT_EQ(p.PUniqID(), nullptr);
    EXPECT_EQ(p.LoadVersion(), 0);
  }
  TChunkedStream chunked(bytes, 3);
  TDataPacket p;
  p.LoadFromStream(chunked);
  EXPECT_EQ(p.ID(), -5);
}

// A header in memory at hand is taken in one piece, one from a stream piece by piece: the
// packets read must be the same, whatever the GUID flag says.
TEST(TDataPacket, HeaderReadsTheSameFromMemoryAndPieceByPiece) {
  const std::string headers[] = {
      std::string("\xE8\x03\x00\x00" "\x07\x00\x00\x00" "\x12\x00\x00\x00" "\x00\x00" "\x63", 15),
      std::string("\xE9\x03\x00\x00" "\xFB\xFF\xFF\xFF" "\x00\x00\x00\x80" "\x02\x00" "\x63", 15),
      std::string("\xE8\x03\x00\x00" "\x07\x00\x00\x00" "\x12\x00\x00\x00" "\x01\x00", 14) +
          std::string("\x33\x22\x11\x00\x55\x44\x77\x66\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x63", 17),
      std::string("\xF4\x01\x00\x00" "\xFE\xFF\x80\x12" "\x63", 9),
  };
  for (const std::string& bytes : headers) {
    SCOPED_TRACE(Hex(bytes));
    TReadOnlyMemoryStream direct(bytes);
    TChunkedStream chunked(bytes, 1);
    TDataPacket a, b;
    for (TDataPacket* p : {&a, &b}) {
      p->SetID(42);
      p->SetUniqID(kGuid);
    }
    a.LoadFromStream(direct);
    b.LoadFromStream(chunked);
    EXPECT_EQ(a.LoadVersion(), b.LoadVersion());
    EXPECT_EQ(a.ID(), b.ID());
    EXPECT_EQ(a.DataStatus(), b.DataStatus());
    EXPECT_EQ(a.PUniqID() != nullptr, b.PUniqID() != nullptr);
    if (a.PUniqID() && b.PUniqID()) {
      EXPECT_EQ(*a.PUniqID(), *b.PUniqID());
    }
    EXPECT_EQ(direct.Position(), static_cast<int64_t>(bytes.size()) - 1);
    EXPECT_EQ(chunked.Position(), direct.Position());
    uint8_t next = 0;
    StreamReadByte(direct, next);
    EXPECT_EQ(next, 0x63);
  }
  // A flag other than 1 carries no GUID, and one held before is dropped.
  TReadOnlyMemoryStream s(headers[1]);
  TDataPacket p;
  p.SetUniqID(kGuid);
  p.LoadFromStream(s);
  EXPECT_EQ(p.LoadVersion(), 1001);
  EXPECT_EQ(p.ID(), -5);
  EXPECT_EQ(p.DataStatus(), INT32_MIN);
  EXPECT_EQ(p.PUniqID(), nullptr);
}

TEST(TDataPacket, WriterFailureRaises) {
  TDataPacket p;
  p.SetUniqID(kGuid);
  for (size_t limit : {0u, 5u, 13u, 29u}) {
    TFailingSink sink(limit);
    EXPECT_THROW(p.SaveToStream(sink), EWriteError);
  }
}

// -- Fields and copies --------------------------------------------------------------------------

TEST(TDataPacket, StatusFlagsAndVersions) {
  TDataPacket p;
  p.SetStatusFlag(33, true);
  EXPECT_EQ(p.DataStatus(), 2);
  EXPECT_TRUE(p.GetStatusFlag(1));
  p.SetStatusFlag(31, true);
  EXPECT_LT(p.DataStatus(), 0);
  EXPECT_FALSE(p.GetStatusFlag(31));
  p.SetStatusFlag(1, false);
  EXPECT_FALSE(p.GetStatusFlag(1));
  p.SetMinVersion(900);
  EXPECT_EQ(p.Version(), 1000);
  p.SetMinVersion(1005);
  EXPECT_EQ(p.Version(), 1005);
  p.SetRID(4);
  EXPECT_EQ(p.ID(), 4);
}

TEST(TDataPacket, UniqIDTextIsMadeOnceAndParsedStrictly) {
  TDataPacket p;
  std::string first = p.UniqIDStr();
  EXPECT_EQ(first.size(), 38u);
  EXPECT_EQ(p.UniqIDStr(), first);
  p.SetUniqIDStr("00112233-4455-6677-8899-aabbccddeeff");
  EXPECT_EQ(p.UniqIDStr(), "{00112233-4455-6677-8899-AABBCCDDEEFF}");
  EXPECT_THROW(p.SetUniqIDStr("{0011}"), EConvertError);
  EXPECT_THROW(p.SetUniqIDStr("{00112233-4455-6677-8899-AABBCCDDEEFF"), EConvertError);
  EXPECT_EQ(*p.PUniqID(), kGuid);
  p.SetUniqIDStr("");
  EXPECT_EQ(p.PUniqID(), nullptr);
  p.SetPUniqID(&kGuid);
  p.Clear();
  EXPECT_EQ(p.PUniqID(), nullptr);
}

TEST(TDataPacket, AssignCopiesNoGuidWhileCloneDoes) {
  TTestItem source(5, "name", 1.5);
  source.SetDataStatus(3);
  source.SetUniqID(kGuid);

  TTestItem assigned;
  assigned.AssignFrom(&source);
  EXPECT_EQ(assigned.ID(), 5);
  EXPECT_EQ(assigned.DataStatus(), 3);
  EXPECT_EQ(assigned.FName, "name");
  EXPECT_EQ(assigned.PUniqID(), nullptr);
  assigned.AssignFrom(nullptr);
  EXPECT_EQ(assigned.ID(), 5);

  auto copy = source.NewCopy();
  EXPECT_EQ(&copy->ClassType(), &TTestItem::StaticClass());
  EXPECT_EQ(copy->PUniqID(), nullptr);

  auto clone = source.Clone();
  EXPECT_EQ(&clone->ClassType(), &TTestItem::StaticClass());
  EXPECT_EQ(static_cast<TTestItem*>(clone.get())->FName, "name");
  ASSERT_NE(clone->PUniqID(), nullptr);
  EXPECT_EQ(*clone->PUniqID(), kGuid);
  EXPECT_EQ(PacketSwitches.CloneDepth, 0);
}

namespace {
class TThrowingAssign : public TDataPacket {
  LUMTREX_CLASS(TThrowingAssign, TDataPacket)
public:
  void AssignFrom(const TDataPacket* source) override {
    TDataPacket::AssignFrom(source);
    seenDepth = PacketSwitches.CloneDepth;
    throw Exception("copy failed");
  }
  int seenDepth = 0;
};

class TFakeMemoBuffer : public TInterfacedObject, public IMemoManagerBuffer {
  LUMTREX_CLASS(TFakeMemoBuffer, TInterfacedObject, IMemoManagerBuffer)
public:
  void SaveOwner(const TGUID& owner, TStream& s) override {
    saved = owner;
    s.WriteBuffer("memo", 4);
  }
  void LoadOwner(const TGUID& owner, TStream& s) override {
    loadedFor = owner;
    loaded.resize(static_cast<size_t>(s.Remaining()));
    s.ReadBuffer(loaded.data(), loaded.size());
  }
  void SaveAll(TStream&) override {}
  void LoadAll(TStream&) override {}
  TGUID saved{}, loadedFor{};
  std::string loaded;
};
}  // namespace

TEST(TDataPacket, CloneDepthIsLoweredAfterAFailedCopy) {
  TThrowingAssign a, b;
  EXPECT_THROW(a.CloneFrom(&b), Exception);
  EXPECT_EQ(a.seenDepth, 1);
  EXPECT_EQ(PacketSwitches.CloneDepth, 0);
}

TEST(TDataPacket, CopyMemoBufferMovesTheOwnersMemo) {
  TFakeMemoBuffer from, to;
  TDataPacket p;
  EXPECT_EQ(p.CopyMemoBuffer(&to, &from, false), -1);
  EXPECT_TRUE(to.loaded.empty());
  p.SetUniqID(kGuid);
  EXPECT_EQ(p.CopyMemoBuffer(nullptr, &from, false), -1);
  EXPECT_EQ(p.CopyMemoBuffer(&to, &from, false), 0);
  EXPECT_EQ(from.saved, kGuid);
  EXPECT_EQ(to.loadedFor, kGuid);
  EXPECT_EQ(to.loaded, "memo");
  EXPECT_EQ(p.CopyMemoBuffer(&to, &from, true), 0);
  EXPECT_NE(*p.PUniqID(), kGuid);
  EXPECT_EQ(to.loadedFor, *p.PUniqID());
}

// -- Files, byte arrays and the switch guard ----------------------------------------------------

TEST(TDataPacket, FilesAndByteArraysRoundTrip) {
  TempDir dir;
  TTestItem item(9, "造价", 3.25);
  item.SaveToFile(dir.File("item.bin"));
  TTestItem back;
  back.LoadFromFile(dir.File("item.bin"));
  EXPECT_EQ(back.ID(), 9);
  EXPECT_EQ(back.FName, "造价");
  EXPECT_THROW(back.LoadFromFile(dir.File("missing.bin")), EFOpenError);

  Variant array;
  item.SaveToSafeArray(array);
  EXPECT_EQ(array.ArrayLowBound(), 0);
  EXPECT_EQ(array.ArrayHighBound(), static_cast<int32_t>(BinaryOf(item).size()) - 1);
  TTestItem fromArray;
  fromArray.LoadFromSafeArray(array);
  EXPECT_EQ(fromArray.FValue, 3.25);
  EXPECT_THROW(fromArray.LoadFromSafeArray(Variant(5)), Exception);
}

TEST(TDataPacket, SwitchesAreRestoredAfterAFailedTopLevelLoad) {
  TempDir dir;
  TDataPacket plain;
  plain.SaveToFile(dir.File("short.bin"));  // 14 bytes: the flipper wants more
  TSwitchFlipper flipper;
  EXPECT_THROW(flipper.LoadFromFile(dir.File("short.bin")), EReadError);
  EXPECT_TRUE(PacketSwitches.PacketVersionInStream);
  EXPECT_FALSE(PacketSwitches.XmlNoDefault);

  EXPECT_THROW(flipper.SetXMLText("<VqDataPacket><ID>4</ID><When>not a date</When></VqDataPacket>"),
               EConvertError);
  EXPECT_FALSE(PacketSwitches.XmlNoDefault);
  EXPECT_EQ(flipper.ID(), 0);  // cleared, as a failed XML text leaves a packet
  // And a later write is readable again.
  EXPECT_EQ(BinaryOf(plain).size(), 14u);
}

// -- XML text -----------------------------------------------------------------------------------

TEST(TDataPacket, XmlTextOfTheBasePacket) {
  TDataPacket p;
  EXPECT_EQ(p.XMLText(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><!--Define by Velmoran--></VqDataPacket>");
  p.SetID(7);
  EXPECT_EQ(p.XMLText(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><!--Define by Velmoran--><ID>7</ID>"
            "</VqDataPacket>");
  p.SetDataStatus(2);
  p.SetUniqID(kGuid);
  EXPECT_EQ(p.XMLText(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><!--Define by Velmoran--><ID>7</ID>"
            "<DataStatus>2</DataStatus><UniqueID>{00112233-4455-6677-8899-AABBCCDDEEFF}</UniqueID>"
            "</VqDataPacket>");
  TDataPacket back;
  back.SetXMLText(p.XMLText());
  EXPECT_EQ(back.ID(), 7);
  EXPECT_EQ(back.DataStatus(), 2);
  EXPECT_EQ(*back.PUniqID(), kGuid);
}

TEST(TDataPacket, XmlTextThatDoesNotFitLeavesThePacketCleared) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"root in other case", "<vqdatapacket><ID>5</ID></vqdatapacket>"},
      {"other root", "<Other><ID>5</ID></Other>"},
      {"not well-formed", "<VqDataPacket><ID>5</ID>"},
      {"empty", ""},
      {"garbage", "\x01\x02<<>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestItem item(3, "x", 1);
    item.SetUniqID(kGuid);
    item.SetXMLText(c.text);
    EXPECT_EQ(item.ID(), 0);
    EXPECT_EQ(item.FName, "");
    EXPECT_EQ(item.PUniqID(), nullptr);
  }
  // Element names of the fields match in any letter case; the root does not.
  TTestItem item;
  item.SetXMLText("<!--x--><VqDataPacket><id>5</id><NAME>n</NAME></VqDataPacket>");
  EXPECT_EQ(item.ID(), 5);
  EXPECT_EQ(item.FName, "n");
}

TEST(TDataPacket, StreamXmlFormRoundTripsAndRefusesBadLengths) {
  TTestItem item(2, "甲乙", 0.5);
  TMemoryStream s;
  item.SaveToStreamXML(s);
  std::string expected = platform::Utf8ToCp936(item.XMLText());
  int32_t length = 0;
  std::memcpy(&length, s.Memory(), 4);
  EXPECT_EQ(length, static_cast<int32_t>(expected.size()));
  EXPECT_EQ(s.View().substr(4), expected);
  s.SetPosition(0);
  TTestItem back;
  back.LoadFromStreamXML(s);
  EXPECT_EQ(back.FName, "甲乙");

  for (std::string_view bad : {std::string_view("\xFF\xFF\xFF\xFF"), std::string_view("\xFF\xFF\xFF\x7F" "abc")}) {
    TReadOnlyMemoryStream b(bad);
    TAllocationProbe probe;
    EXPECT_THROW(back.LoadFromStreamXML(b), EReadError);
    EXPECT_LT(probe.Largest(), 1u << 20);
  }
  EXPECT_EQ(back.FName, "甲乙");
}

// A forward-only stream (here a decompressor) knows only the bytes it has buffered: an XML
// form longer than that must still be read whole.
TEST(TDataPacket, StreamXmlFormReadsThroughAForwardOnlyStream) {
  TTestItem item(3, std::string(200000, 'x'), 1.5);
  TMemoryStream packed;
  {
    TZCompressionStream zip(packed, zcFastest);
    item.SaveToStreamXML(zip);
    zip.Finish();
  }
  packed.SetPosition(0);
  TZDecompressionStream unzip(packed);
  TTestItem back;
  back.LoadFromStreamXML(unzip);
  EXPECT_EQ(back.ID(), 3);
  EXPECT_EQ(back.FName.size(), 200000u);
  EXPECT_EQ(back.FValue, 1.5);

  // A length beyond what the forward-only stream can give is still a read error.
  TMemoryStream shortForm;
  StreamWriteInt(shortForm, 1 << 30);
  shortForm.WriteBuffer("<VqDataPacket/>", 15);
  shortForm.SetPosition(0);
  TForwardReadStream forward(shortForm);
  TAllocationProbe probe;
  EXPECT_THROW(back.LoadFromStreamXML(forward), EReadError);
  EXPECT_LT(probe.Largest(), 4u << 20);
  EXPECT_EQ(back.ID(), 3);
}

TEST(TDataPacket, XmlFilesRoundTripChineseInEveryEncoding) {
  TempDir dir;
  TTestItem item(1, "工程造价\r\n第二行", 12.5);
  struct Case {
    const char* encoding;
    const char* declared;
    bool bom;
  } cases[] = {{"utf-8", "utf-8", true}, {"UTF-8", "UTF-8", true}, {"gb2312", "gb2312", false},
               {"GB2312", "GB2312", false}, {"gbk", "gbk", false}, {"", "gb2312", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    for (bool indent : {false, true}) {
      std::string file = dir.File("item.xml");
      item.SaveToXmlFileEx(file, indent, c.encoding);
      TMemoryStream raw;
      raw.LoadFromFile(file);
      std::string bytes(raw.View());
      std::string head = std::string(c.bom ? "\xEF\xBB\xBF" : "") + "<?xml version=\"1.0\" encoding=\"" +
                         c.declared + "\"?>" + (indent ? "\r\n" : "") + "<VqDataPacket>";
      EXPECT_EQ(bytes.substr(0, head.size()), head);
      std::string name = c.bom ? "工程造价" : platform::Utf8ToCp936("工程造价");
      EXPECT_NE(bytes.find(name), std::string::npos);
      TTestItem back;
      back.LoadFromXMLFile(file);
      EXPECT_EQ(back.FName, item.FName);
      EXPECT_EQ(back.FValue, 12.5);
    }
  }
  EXPECT_THROW(item.SaveToXmlFileEx(dir.File("bad.xml"), false, "latin1"), Exception);
  EXPECT_FALSE(fs::exists(dir.File("bad.xml")));
  try {
    item.SaveToXmlFileEx(dir.File("bad.xml"), false, "latin1");
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "不支持的格式: latin1");
  }

  item.SaveToXMLFile(dir.File("plain.xml"));
  TMemoryStream raw;
  raw.LoadFromFile(dir.File("plain.xml"));
  EXPECT_EQ(raw.View().substr(raw.View().size() - 2), "\r\n");
  EXPECT_NE(raw.View().find(platform::Utf8ToCp936("工程造价\r\n第二行")), std::string::npos);
  TTestItem back;
  back.LoadFromXMLFile(dir.File("plain.xml"));
  EXPECT_EQ(back.FName, item.FName);
  raw.SetPosition(5);
  TTestItem fromStream;
  fromStream.LoadFromXMLFile(raw);
  EXPECT_EQ(fromStream.FName, item.FName);
  // A forward-only stream at its start is read to its end too, not only what it has buffered.
  raw.SetPosition(0);
  TForwardReadStream forward(raw);
  TTestItem fromForward;
  fromForward.LoadFromXMLFile(forward);
  EXPECT_EQ(fromForward.ID(), item.ID());
  EXPECT_EQ(fromForward.FName, item.FName);
}

TEST(TDataPacket, IndentedFileLayout) {
  TempDir dir;
  TTestItem item(4, "a");
  item.SaveToXmlFileEx(dir.File("i.xml"), true, "utf-8");
  TMemoryStream raw;
  raw.LoadFromFile(dir.File("i.xml"));
  EXPECT_EQ(raw.View(),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<VqDataPacket><!--Define by Velmoran-->"
            "\r\n\t<ID>4</ID>\r\n\t<Name>a</Name>\r\n</VqDataPacket>");
}

// -- Every value kind -------------------------------------------------------------------------

namespace {

void Fill(TEveryKind& r) {
  r.SetID(11);
  r.SetDataStatus(5);
  r.SetUniqID(kGuid);
  r.FText = "造价 <&> \"q\"\r\nline2\ttab";
  r.FInt = -123456;
  r.FByte = 200;
  r.FWord = 65535;
  r.FCardinal = 4000000000u;
  r.FInt64 = -9007199254740993LL;
  r.FFloat = 0.1 + 0.2;
  r.FDate = *platform::TryStrToDateTime("2024-3-5 08:07:09");
  r.FBool = true;
  r.FLines = {"first", "", "第三"};
  r.FBytes = {0, 1, 2, 255, 254};
  r.FInts = {3, -1, 0, 7};
  r.FTexts = {"a", "", "乙"};
  r.FVariant = Variant(int64_t{1} << 40);
  r.FVariants = Variant::CreateArray(0, 2, varVariant);
  r.FVariants.SetElement(0, Variant(int32_t{1}));
  r.FVariants.SetElement(1, Variant("two"));
  r.FVariants.SetElement(2, Variant(true));
  TTestItem nested(6, "nested", 2.75);
  r.FNested.AssignFrom(&nested);
  r.FList.Add(std::make_unique<TTestItem>(1, "x", 1));
  r.FList.Add(std::make_unique<TTestItem>(2, "y", 2));
  r.FList.SetMaxID(2);
  r.FAttrText = "属性\r\n\"x\"";
  r.FAttrInt = -9;
  r.FAttrBool = true;
  r.FAttrDate = *platform::TryStrToDateTime("2023-12-31");
  r.FAttrBytes.assign(100, 0x5A);
}

void ExpectSame(const TEveryKind& a, const TEveryKind& b) {
  EXPECT_EQ(a.ID(), b.ID());
  EXPECT_EQ(a.DataStatus(), b.DataStatus());
  ASSERT_NE(b.PUniqID(), nullptr);
  EXPECT_EQ(*a.PUniqID(), *b.PUniqID());
  EXPECT_EQ(a.FText, b.FText);
  EXPECT_EQ(a.FInt, b.FInt);
  EXPECT_EQ(a.FByte, b.FByte);
  EXPECT_EQ(a.FWord, b.FWord);
  EXPECT_EQ(a.FCardinal, b.FCardinal);
  EXPECT_EQ(a.FInt64, b.FInt64);
  EXPECT_EQ(platform::FloatToStr(a.FFloat), platform::FloatToStr(b.FFloat));
  EXPECT_DOUBLE_EQ(a.FDate, b.FDate);
  EXPECT_EQ(a.FBool, b.FBool);
  EXPECT_EQ(a.FLines, b.FLines);
  EXPECT_EQ(a.FBytes, b.FBytes);
  EXPECT_EQ(a.FInts, b.FInts);
  EXPECT_EQ(a.FTexts, b.FTexts);
  EXPECT_EQ(a.FVariant.VarType(), b.FVariant.VarType());
  EXPECT_EQ(a.FVariant.AsString(), b.FVariant.AsString());
  ASSERT_EQ(a.FVariants.ArrayHighBound(), b.FVariants.ArrayHighBound());
  for (int32_t i = 0; i <= a.FVariants.ArrayHighBound(); ++i) {
    EXPECT_EQ(a.FVariants.GetElement(i).AsString(), b.FVariants.GetElement(i).AsString());
    EXPECT_EQ(a.FVariants.GetElement(i).VarType(), b.FVariants.GetElement(i).VarType());
  }
  EXPECT_EQ(a.FNested.ID(), b.FNested.ID());
  EXPECT_EQ(a.FNested.FName, b.FNested.FName);
  EXPECT_EQ(a.FNested.FValue, b.FNested.FValue);
  ASSERT_EQ(a.FList.Count(), b.FList.Count());
  EXPECT_EQ(a.FList.MaxID(), b.FList.MaxID());
  for (int32_t i = 0; i < a.FList.Count(); ++i) {
    EXPECT_EQ(a.FList.Item(i)->ID(), b.FList.Item(i)->ID());
    EXPECT_EQ(a.FList.Item(i)->FName, b.FList.Item(i)->FName);
  }
  EXPECT_EQ(a.FAttrText, b.FAttrText);
  EXPECT_EQ(a.FAttrInt, b.FAttrInt);
  EXPECT_EQ(a.FAttrBool, b.FAttrBool);
  EXPECT_DOUBLE_EQ(a.FAttrDate, b.FAttrDate);
  EXPECT_EQ(a.FAttrBytes, b.FAttrBytes);
}

}  // namespace

TEST(TDataPacket, EveryValueKindSurvivesBinaryThenXml) {
  TEveryKind original;
  Fill(original);
  TMemoryStream s;
  original.SaveToStream(s);
  s.SetPosition(0);
  TEveryKind fromBinary;
  fromBinary.LoadFromStream(s);
  EXPECT_EQ(s.Position(), s.Size());
  ExpectSame(original, fromBinary);

  std::string xml = fromBinary.XMLText();
  EXPECT_EQ(xml.find("\r\n", xml.find("AttrBytes")), xml.find("\r\n", xml.find("AttrBytes")));
  TEveryKind fromXml;
  fromXml.SetXMLText(xml);
  ExpectSame(original, fromXml);
  EXPECT_EQ(fromXml.XMLText(), xml);
}
