#include "tables/InfoSet.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "doc/model/ObjManager.h"
#include "platform/text/DateTime.h"
#include "tables/TablesModule.h"
#include "testsupport/ExceptionText.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;
using testing_support::TempUserFolders;

// A .SYS stream of an old version: the page header without count, macro list or unique ID,
// then `values` strings and the fixed settings.
std::vector<std::string> OldValues() {
  std::vector<std::string> v;
  for (int i = 0; i < TInfoSet::kOldValueCount; ++i) v.push_back("v" + std::to_string(i));
  return v;
}

void WriteOldSysStream(TStream& s, int32_t version, const std::vector<std::string>& values) {
  StreamWriteStr(s, "SYSDOC");
  StreamWriteInt(s, version);
  StreamWriteStr(s, "配置表");
  StreamWriteInt(s, 0);
  StreamWriteStr(s, "SYSDOC");
  for (int32_t v : {0, 7, 7}) StreamWriteInt(s, v);
  StreamWriteStr(s, "");
  StreamWriteInt(s, 0);
  for (const std::string& v : values) StreamWriteStr(s, v);
  for (const char* t : {"老用户", "MB1"}) StreamWriteStr(s, t);
  StreamWriteInt(s, 15);
  for (const char* t : {"a", "b", "c", "d"}) StreamWriteStr(s, t);
  for (int32_t v : {1, 2, 3, 4}) StreamWriteInt(s, v);
  for (double v : {0.5, 1.5, 2.5, 3.5}) StreamWriteDouble(s, v);
  for (bool v : {true, false, true, false}) StreamWriteBool(s, v);
}

class InfoSetTest : public ::testing::Test {
protected:
  TempUserFolders FUser;
  TempFolder FDir;
};

TEST_F(InfoSetTest, NewSetAndOutOfRangeIndexesAreSafe) {
  TInfoSet set(nullptr);
  ASSERT_EQ(set.ValueCount(), 121);
  struct Case {
    const char* func;
    int32_t index;
    Variant expected;
  } cases[] = {
      {"TYPE", 120, Variant(int32_t{0})},  {"STRING", 120, Variant("")},
      {"STRING", -1, Variant("")},         {"STRING", 121, Variant("")},
      {"VALUE", INT_MAX, Variant(0.0)},    {"DATE", -5, Variant(0.0)},
      {"TYPE", 121, Variant(int32_t{0})},  {"VALUE", 120, Variant(0.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.func) + " " + std::to_string(c.index));
    TVarList p{Variant(c.index)};
    Variant v;
    ASSERT_TRUE(set.ExpGetFunc(c.func, p, v));
    EXPECT_EQ(v.AsString(), c.expected.AsString());
  }
  for (int32_t index : {-1, 121, INT_MIN}) {
    TVarList p{Variant(index), Variant("x")};
    Variant v;
    ASSERT_TRUE(set.ExpGetFunc("SET", p, v));
    EXPECT_EQ(v.AsInteger(), 0);
  }
  EXPECT_FALSE(set.Changed()) << "a write outside the values changes nothing";
  set.AddName(121, tvtInteger, "OUT");  // ignored
  EXPECT_TRUE(set.Names().empty());
  // Names are compared exactly and only with their own argument counts.
  TVarList two{Variant(1), Variant(2)};
  Variant v;
  EXPECT_FALSE(set.ExpGetFunc("string", two, v));
}

TEST_F(InfoSetTest, TypedVariablesAndFunctions) {
  TInfoSet set(nullptr);
  struct Case {
    TValueType type;
    const char* text;
    const char* expected;  // as text
  } cases[] = {
      {tvtInteger, "2.5", "2"},  {tvtInteger, "3.5", "4"},  {tvtInteger, "-2.5", "-2"},
      {tvtInteger, "1+1.6", "3"}, {tvtDouble, "1+2*3", "7"}, {tvtDouble, "\"abc\"", "0"},
      {tvtDouble, "1+", "0"},    {tvtString, "1+2", "1+2"}, {tvtInteger, "\"abc\"", "0"},
  };
  int32_t index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string name = "Var" + std::to_string(index);
    set.SetStrValue(index, c.text);
    set.AddName(index, c.type, name);
    Variant v;
    ASSERT_TRUE(set.ExpGetValue("var" + std::to_string(index), v)) << "names ignore case";
    EXPECT_EQ(v.AsString(), c.expected);
    EXPECT_EQ(set.GetValue(name).AsString(), c.expected);
    TVarList p{Variant(index)};
    ASSERT_TRUE(set.ExpGetFunc("TYPE", p, v));
    EXPECT_EQ(v.AsInteger(), int32_t{c.type});
    ++index;
  }
  // The first registration of a name wins; unknown names read as an empty text.
  set.SetStrValue(50, "first");
  set.SetStrValue(51, "second");
  set.AddName(50, tvtString, "dup");
  set.AddName(51, tvtString, "DUP");
  EXPECT_EQ(set.GetValue("Dup").AsString(), "first");
  EXPECT_EQ(set.GetValue("NOSUCH").VarType(), varOleStr);
  EXPECT_EQ(set.GetValue("NOSUCH").AsString(), "");
  set.ClearNames();
  EXPECT_EQ(set.GetValue("DUP").AsString(), "");
  EXPECT_EQ(set.GetValueType(51), tvtString);
  EXPECT_EQ(set.GetValueType(0), tvtInteger) << "types stay when names are cleared";

  // DATE reads "yyyy-M-d" whatever the locale; other texts give 0.
  struct DateCase {
    const char* text;
    double expected;
  } dates[] = {{"2024-1-2", *platform::TryEncodeDate(2024, 1, 2)},
               {"2024/03/05", *platform::TryEncodeDate(2024, 3, 5)},
               {"abc", 0},
               {"2024-13-40", 0}};
  for (const DateCase& d : dates) {
    SCOPED_TRACE(d.text);
    set.SetStrValue(60, d.text);
    TVarList p{Variant(60)};
    Variant v;
    ASSERT_TRUE(set.ExpGetFunc("DATE", p, v));
    EXPECT_DOUBLE_EQ(v.AsDouble(), d.expected);
  }
}

TEST_F(InfoSetTest, ChangesAreSignalledOnceAndTheGuardIsCleared) {
  TInfoSet set(nullptr);
  std::vector<int32_t> fired;
  set.OnValueChange = [&](TInfoSet* sender, int32_t num) {
    fired.push_back(num);
    TVarList p{Variant(num + 1), Variant("inner")};
    Variant v;
    sender->ExpGetFunc("SET", p, v);  // stored, not signalled again
  };
  TVarList p{Variant(3), Variant("outer")};
  Variant v;
  ASSERT_TRUE(set.ExpGetFunc("SET", p, v));
  EXPECT_EQ(fired, std::vector<int32_t>{3});
  EXPECT_TRUE(set.Changed());
  EXPECT_EQ(set.GetStrValue(3), "outer");
  EXPECT_EQ(set.GetStrValue(4), "inner");

  // A failing handler leaves the guard cleared: the next change is signalled.
  set.OnValueChange = [&](TInfoSet*, int32_t num) {
    fired.push_back(num);
    throw Exception("失败");
  };
  EXPECT_THROW(set.SetStrValue(7, "x"), Exception);
  EXPECT_THROW(set.SetStrValue(8, "y"), Exception);
  EXPECT_EQ(fired, (std::vector<int32_t>{3, 7, 8}));
  set.FreeViewEnvent();
  EXPECT_FALSE(set.OnValueChange);
}

void Fill(TSysDoc& doc) {
  doc.SetValueCount(130);
  for (int32_t i = 0; i < doc.ValueCount(); ++i) doc.SetStrValue(i, "值" + std::to_string(i));
  doc.yhname = "张三";
  doc.defaultMB = "默认.MBT";
  doc.AutoSaveTime = 10;
  doc.MtfCLDM = "CL";
  doc.TxfyName = "TX";
  doc.RMS3 = "r3";
  doc.RMS4 = "r4";
  doc.RMI1 = 1, doc.RMI2 = -2, doc.RMI3 = 3, doc.RMI4 = INT_MAX;
  doc.RMR1 = 0.1, doc.RMR2 = -2.5, doc.RMR3 = 1e300, doc.RMR4 = 4;
  doc.Lock1 = true, doc.Lock3 = true;
}

void ExpectSameSettings(const TSysDoc& a, const TSysDoc& b) {
  EXPECT_EQ(a.yhname, b.yhname);
  EXPECT_EQ(a.defaultMB, b.defaultMB);
  EXPECT_EQ(a.AutoSaveTime, b.AutoSaveTime);
  EXPECT_EQ(a.MtfCLDM, b.MtfCLDM);
  EXPECT_EQ(a.TxfyName, b.TxfyName);
  EXPECT_EQ(a.RMS3, b.RMS3);
  EXPECT_EQ(a.RMS4, b.RMS4);
  EXPECT_EQ(std::vector<int32_t>({a.RMI1, a.RMI2, a.RMI3, a.RMI4}),
            std::vector<int32_t>({b.RMI1, b.RMI2, b.RMI3, b.RMI4}));
  EXPECT_EQ(std::vector<double>({a.RMR1, a.RMR2, a.RMR3, a.RMR4}),
            std::vector<double>({b.RMR1, b.RMR2, b.RMR3, b.RMR4}));
  EXPECT_EQ(std::vector<bool>({a.Lock1, a.Lock2, a.Lock3, a.Lock4}),
            std::vector<bool>({b.Lock1, b.Lock2, b.Lock3, b.Lock4}));
}

TEST_F(InfoSetTest, SysFileRoundTrip) {
  TSysDoc doc(nullptr);
  Fill(doc);
  const std::string file = FDir / "SYSTEM.SYS";
  ASSERT_TRUE(doc.SaveToAloneFile(file));
  TSysDoc back(nullptr);
  ASSERT_TRUE(back.LoadFromAloneFile(file));
  EXPECT_EQ(back.ValueCount(), 130);
  for (int32_t i = 0; i < 130; ++i) ASSERT_EQ(back.GetStrValue(i), "值" + std::to_string(i));
  ExpectSameSettings(doc, back);
  EXPECT_EQ(back.Head.Name, "配置表");
  EXPECT_EQ(back.TableName, "SYSDOC");
  EXPECT_GE(back.LoadingVer(), 2000);
  Variant v;
  ASSERT_TRUE(back.ExpGetValue("username", v));
  EXPECT_EQ(v.AsString(), "张三");

  // The four flags close the stream, one byte each.
  TMemoryStream s;
  doc.SaveToStream(s);
  s.SetPosition(s.Size() - 4);
  uint8_t locks[4];
  for (uint8_t& b : locks) StreamReadByte(s, b);
  EXPECT_EQ(std::vector<uint8_t>(locks, locks + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
}

TEST_F(InfoSetTest, StoredValueCountGrowsButNeverShrinks) {
  struct Case {
    int32_t stored;
    int32_t expectedCount;
  } cases[] = {{150, 150}, {10, 121}, {121, 121}, {0, 121}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    TSysDoc src(nullptr);
    src.SetValueCount(c.stored);
    for (int32_t i = 0; i < c.stored; ++i) src.SetStrValue(i, "s" + std::to_string(i));
    TMemoryStream s;
    src.SaveToStream(s);
    s.SetPosition(0);
    TSysDoc dst(nullptr);
    for (int32_t i = 0; i < dst.ValueCount(); ++i) dst.SetStrValue(i, "old" + std::to_string(i));
    dst.LoadFromStream(s);
    EXPECT_EQ(s.Remaining(), 0);
    ASSERT_EQ(dst.ValueCount(), c.expectedCount);
    for (int32_t i = 0; i < dst.ValueCount(); ++i)
      ASSERT_EQ(dst.GetStrValue(i), i < c.stored ? "s" + std::to_string(i) : "old" + std::to_string(i));
  }
}

TEST_F(InfoSetTest, OldVersionHoldsFortyOneValuesWithoutCount) {
  TMemoryStream s;
  WriteOldSysStream(s, 150, OldValues());
  s.SetPosition(0);
  TSysDoc doc(nullptr);
  doc.SetStrValue(41, "kept");
  doc.LoadFromStream(s);
  EXPECT_EQ(s.Remaining(), 0);
  EXPECT_EQ(doc.ValueCount(), 121);
  EXPECT_EQ(doc.GetStrValue(0), "v0");
  EXPECT_EQ(doc.GetStrValue(40), "v40");
  EXPECT_EQ(doc.GetStrValue(41), "kept");
  EXPECT_EQ(doc.yhname, "老用户");
  EXPECT_EQ(doc.AutoSaveTime, 15);
  EXPECT_EQ(doc.RMI4, 4);
  EXPECT_DOUBLE_EQ(doc.RMR3, 2.5);
  EXPECT_TRUE(doc.Lock1);
  EXPECT_FALSE(doc.Lock4);
}

TEST_F(InfoSetTest, EmptyUserNameComesFromTheRegistry) {
  RegSysIni().WriteString("User", "Name", "注册用户");
  TSysDoc doc(nullptr);
  Fill(doc);
  doc.yhname.clear();
  TMemoryStream s;
  doc.SaveToStream(s);
  s.SetPosition(0);
  TSysDoc back(nullptr);
  back.LoadFromStream(s);
  EXPECT_EQ(back.yhname, "注册用户");

  // A stored name is kept; without a registry value the name stays empty.
  s.Clear();
  doc.yhname = "自己";
  doc.SaveToStream(s);
  s.SetPosition(0);
  back.LoadFromStream(s);
  EXPECT_EQ(back.yhname, "自己");

  RegSysIni().EraseSection("User");
  s.Clear();
  doc.yhname.clear();
  doc.SaveToStream(s);
  s.SetPosition(0);
  TSysDoc none(nullptr);
  none.LoadFromStream(s);
  EXPECT_EQ(none.yhname, "");
}

TEST_F(InfoSetTest, BadStreamsAreRefusedAndKeepTheValues) {
  TSysDoc doc(nullptr);
  Fill(doc);
  TMemoryStream good;
  doc.SaveToStream(good);
  const std::string bytes(reinterpret_cast<const char*>(good.Memory()), size_t(good.Size()));
  // The count sits right after the header: find it from the value part's length.
  TMemoryStream header;
  static_cast<const TBaseTable&>(doc).TBaseTable::SaveToStream(header);
  const size_t countAt = size_t(header.Size());

  struct Case {
    const char* what;
    int32_t count;
  } cases[] = {{"negative", -1}, {"huge", INT_MAX}, {"past the end", 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bad = bytes;
    std::memcpy(bad.data() + countAt, &c.count, 4);
    TMemoryStream s;
    s.WriteBuffer(bad.data(), bad.size());
    s.SetPosition(0);
    TSysDoc target(nullptr);
    target.SetStrValue(0, "keep");
    EXPECT_EQ(MessageOf([&] { target.LoadFromStream(s); }), "错误的文件类型");
    EXPECT_EQ(target.ValueCount(), 121);
    EXPECT_EQ(target.GetStrValue(0), "keep");
  }

  // A truncated stream raises, never reads past the end.
  TMemoryStream cut;
  cut.WriteBuffer(bytes.data(), countAt + 4 + 10);
  cut.SetPosition(0);
  TSysDoc target(nullptr);
  EXPECT_THROW(target.LoadFromStream(cut), Exception);
  EXPECT_EQ(target.GetStrValue(0), "");

  // Another page's stream is not a system document.
  TInfoSet other(nullptr);
  TMemoryStream s;
  other.SaveToStream(s);
  s.SetPosition(0);
  EXPECT_EQ(MessageOf([&] { target.LoadFromStream(s); }), "错误的文件类型");
}

TEST_F(InfoSetTest, AssignCopiesValuesTypesNamesAndSettings) {
  TSysDoc src(nullptr);
  Fill(src);
  src.AddName(5, tvtInteger, "five");
  src.SetStrValue(5, "2.5");
  TSysDoc dst(nullptr);
  dst.AssignFrom(&src);
  EXPECT_EQ(dst.ValueCount(), 130);
  EXPECT_EQ(dst.GetStrValue(129), "值129");
  EXPECT_EQ(dst.GetValue("FIVE").AsInteger(), 2);
  ExpectSameSettings(src, dst);
  // A plain set takes the values only.
  TInfoSet plain(nullptr);
  plain.AssignFrom(&src);
  EXPECT_EQ(plain.ValueCount(), 130);
  EXPECT_EQ(plain.GetValueType(5), tvtInteger);
}

TEST_F(InfoSetTest, RegistrationCreatesTheSystemDocument) {
  TObjManager registry;
  RegisterTablePages(registry);
  auto obj = registry.CreateObject(7, nullptr);
  auto* doc = ObjectAs<TSysDoc>(obj.get());
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->TableType(), 7);
  EXPECT_EQ(doc->Head.FileID, "SYSDOC");
  EXPECT_EQ(doc->Filter, "系统配置文件[*.SYS]|*.SYS");
  EXPECT_EQ(doc->DefaultExt, ".SYS");
  EXPECT_FALSE(doc->RunSetDialog());
}

}  // namespace
