#include "OnlineUpGrade/VqNewsRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "base/core/net/CmdMessage.h"
#include "platform/text/DateTime.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/GoldenPacket.h"

namespace {

using PacketFactory = std::function<std::unique_ptr<TDataPacket>()>;

std::string StreamBytes(TDataPacket& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return std::string(s.View());
}

// Expected stream bytes, written by hand in the field order of each record.
struct TWire {
  std::string Bytes;
  TWire& Int(int32_t v) {
    Bytes.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  TWire& Word(uint16_t v) {
    Bytes.append(reinterpret_cast<const char*>(&v), 2);
    return *this;
  }
  // An ASCII text: u16 length, bytes, zero byte (the empty text is u16 0 alone).
  TWire& Str(std::string_view v) {
    Word(static_cast<uint16_t>(v.size()));
    if (!v.empty()) Bytes.append(v).push_back('\0');
    return *this;
  }
  TWire& Double(double v) {
    Bytes.append(reinterpret_cast<const char*>(&v), 8);
    return *this;
  }
  TWire& Bool(bool v) {
    Bytes.push_back(v ? '\1' : '\0');
    return *this;
  }
  // Packet header: version 1000, ID, DataStatus 0, no GUID.
  TWire& Header(int32_t id = 0) { return Int(1000).Int(id).Int(0).Word(0); }
  // An empty list: header, MaxID 0, count 0.
  TWire& EmptyList() { return Header().Int(0).Int(0); }
};

TDateTime Date(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0) {
  return platform::EncodeDateTime({y, m, d, hh, mm, ss, 0});
}

std::unique_ptr<TVqNewsRec> FullNews(int32_t id, int32_t sort = 3) {
  auto r = std::make_unique<TVqNewsRec>();
  r->NewsId = id;
  r->Title = "标题 " + std::to_string(id);
  r->Describe = "第一行\r\n第二行";
  r->ViewNums = 12;
  r->DscrDate = Date(2024, 3, 5, 8, 9, 10);
  r->NewsUrl = "http://news.example/a?id=1&b=2";
  r->Oprater = "op";
  r->Auther = "作者";
  r->PictureStr = "pic<>\"'";
  r->ClassifyID = 7;
  r->AddClassifyIDs = "5,7";
  r->NewsTypeID = 21;
  r->AreaCode = "5101";
  r->ExclusiveName = "ex";
  r->IsView = true;
  r->Sort = sort;
  r->CollectSort = -4;
  return r;
}

std::unique_ptr<TVqNewsTypeRec> FullType(int32_t typeId, int newsCount) {
  auto t = std::make_unique<TVqNewsTypeRec>();
  t->ClassifyID = 7;
  t->AddClassifyIDs = "3,9";
  t->NewsTypeID = typeId;
  t->TypeName = "政策法规";
  t->AreaCode = "51";
  t->Sort = 2;
  t->LastNewsNums = 1;
  t->NewsNums = newsCount;
  for (int i = 0; i < newsCount; ++i) t->NewsList.Add(FullNews(100 + i, i));
  return t;
}

std::unique_ptr<TVqNewsClassifyrec> FullClassify(int32_t id) {
  auto c = std::make_unique<TVqNewsClassifyrec>();
  c->ClassifyID = id;
  c->ClassifyName = "造价信息";
  c->AreaCode = "";
  c->Sort = 1;
  c->LastNewsNums = 3;
  c->NewsNums = 9;
  c->PictureStr = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0xFF};
  c->NewsTypeList.VqNewsTypeVer = 6;
  c->NewsTypeList.Add(FullType(21, 2));
  c->NewsTypeList.Add(FullType(22, 0));
  return c;
}

std::unique_ptr<TVqNewsAreaRec> FullArea(std::string code) {
  auto a = std::make_unique<TVqNewsAreaRec>();
  a->AreaCode = code;
  a->AreaName = "四川省";
  a->Deep = 1;
  a->Sort = "A01";
  return a;
}

std::unique_ptr<TVqNewsSearchRec> FullSearch(std::string name, int32_t xh) {
  auto s = std::make_unique<TVqNewsSearchRec>();
  s->ItemName = std::move(name);
  s->SortXh = xh;
  return s;
}

struct TRoundTripCase {
  const char* Name;
  PacketFactory Make;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<TRoundTripCase>& RoundTripCases() {
  static const std::vector<TRoundTripCase> cases = {
      {"EmptyNews", [] { return std::make_unique<TVqNewsRec>(); }},
      {"FullNews", [] { return FullNews(1); }},
      {"NewsAtMidnight", [] {
         auto r = FullNews(2);
         r->DscrDate = Date(2023, 12, 31);
         r->IsView = false;
         r->ViewNums = 0;
         return r;
       }},
      {"NewsWithHeader", [] {
         auto r = FullNews(3);
         r->SetID(44);
         r->SetDataStatus(0x105);
         r->SetUniqIDStr("{6F9619FF-8B86-D011-B42D-00CF4FC964FF}");
         return r;
       }},
      {"EmptyNewsList", [] { return std::make_unique<TVqNewsList>(); }},
      {"NewsList", [] {
         auto l = std::make_unique<TVqNewsList>();
         l->Add(FullNews(1));
         l->Add(std::make_unique<TVqNewsRec>());
         l->SetMaxID(17);
         return l;
       }},
      {"EmptyType", [] { return std::make_unique<TVqNewsTypeRec>(); }},
      {"TypeWithNews", [] { return FullType(21, 3); }},
      {"EmptyTypeList", [] { return std::make_unique<TVqNewsTypeList>(); }},
      {"TypeList", [] {
         auto l = std::make_unique<TVqNewsTypeList>();
         l->VqNewsTypeVer = 12;
         l->Add(FullType(21, 1));
         l->Add(FullType(22, 0));
         return l;
       }},
      {"EmptyClassify", [] { return std::make_unique<TVqNewsClassifyrec>(); }},
      {"ClassifyNested", [] { return FullClassify(7); }},
      {"EmptyClassifyList", [] { return std::make_unique<TVqNewsClassifyList>(); }},
      {"ClassifyList", [] {
         auto l = std::make_unique<TVqNewsClassifyList>();
         l->VqNewsClassifyVer = 4;
         l->Add(FullClassify(7));
         l->Add(std::make_unique<TVqNewsClassifyrec>());
         return l;
       }},
      {"EmptyArea", [] { return std::make_unique<TVqNewsAreaRec>(); }},
      {"Area", [] { return FullArea("5101"); }},
      {"EmptyAreaList", [] { return std::make_unique<TVqNewsAreaList>(); }},
      {"AreaList", [] {
         auto l = std::make_unique<TVqNewsAreaList>();
         l->VqNewsAreaVer = 2;
         l->Add(FullArea("51"));
         l->Add(FullArea("5101"));
         return l;
       }},
      {"EmptySearch", [] { return std::make_unique<TVqNewsSearchRec>(); }},
      {"Search", [] { return FullSearch("招标 公告", 9); }},
      {"EmptySearchList", [] { return std::make_unique<TVqNewsSearchList>(); }},
      {"SearchList", [] {
         auto l = std::make_unique<TVqNewsSearchList>();
         l->Add(FullSearch("a", 1));
         l->Add(FullSearch("造价", 2));
         return l;
       }},
  };
  return cases;
}

class VqNewsRoundTrip : public ::testing::TestWithParam<TRoundTripCase> {};

}  // namespace

// Every record and list survives its stream form, its XML text and the XML text in code page
// 936 (as it travels in a message); the stream bytes of every copy equal the original's, so
// no field is lost on any road.
TEST_P(VqNewsRoundTrip, StreamAndXmlFormsKeepEveryField) {
  auto original = GetParam().Make();
  const std::string bytes = StreamBytes(*original);
  const TClassInfo& cls = original->ClassType();

  auto fromStream = CreatePacket(&cls);
  TReadOnlyMemoryStream in(bytes.data(), bytes.size());
  fromStream->LoadFromStream(in);
  EXPECT_EQ(in.Position(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(StreamBytes(*fromStream), bytes);

  const std::string xml = original->XMLText();
  auto fromXml = CreatePacket(&cls);
  fromXml->SetXMLText(xml);
  EXPECT_EQ(StreamBytes(*fromXml), bytes);
  EXPECT_EQ(fromXml->XMLText(), xml);

  TCmdMessage message;
  message.SetSp5(xml);
  TMemoryStream wire;
  message.SaveResToStream(wire);
  wire.SetPosition(0);
  TCmdMessage received;
  received.LoadResFromStream(wire);
  auto fromWire = CreatePacket(&cls);
  fromWire->SetXMLText(received.Sp5());
  EXPECT_EQ(StreamBytes(*fromWire), bytes);

  auto clone = original->Clone();
  EXPECT_EQ(StreamBytes(*clone), bytes);
  // Clear empties everything but the status bits.
  original->Clear();
  auto blank = CreatePacket(&cls);
  blank->SetDataStatus(original->DataStatus());
  EXPECT_EQ(StreamBytes(*original), StreamBytes(*blank));
}

INSTANTIATE_TEST_SUITE_P(AllRecords, VqNewsRoundTrip, ::testing::ValuesIn(RoundTripCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(VqNewsRecords, EmptyValuesAreNotWritten) {
  const std::string empty =
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><!--Define by Velmoran--></VqDataPacket>";
  EXPECT_EQ(TVqNewsRec().XMLText(), empty);
  EXPECT_EQ(TVqNewsTypeRec().XMLText(), empty);
  EXPECT_EQ(TVqNewsClassifyrec().XMLText(), empty);
  EXPECT_EQ(TVqNewsAreaRec().XMLText(), empty);
  EXPECT_EQ(TVqNewsSearchRec().XMLText(), empty);

  // IsView false and ViewNums 0 write nothing and read back as false and 0.
  TVqNewsRec r;
  r.NewsId = 5;
  r.IsView = false;
  r.ViewNums = 0;
  const std::string xml = r.XMLText();
  EXPECT_NE(xml.find("<VqDataPacket NewsId=\"5\">"), std::string::npos) << xml;
  TVqNewsRec back;
  back.IsView = true;
  back.ViewNums = 9;
  back.SetXMLText(xml);
  EXPECT_FALSE(back.IsView);
  EXPECT_EQ(back.ViewNums, 0);
}

TEST(VqNewsRecords, NewsFieldsAreAttributesOfTheRecordElement) {
  auto r = FullNews(1);
  r->Describe = "d";
  r->Title = "t";
  r->Auther = "a";
  EXPECT_EQ(r->XMLText(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket NewsId=\"1\" Title=\"t\" "
            "Describe=\"d\" ViewNums=\"12\" DscrDate=\"2024-3-5 08:09:10\" "
            "NewsUrl=\"http://news.example/a?id=1&amp;b=2\" Oprater=\"op\" Auther=\"a\" "
            "PictureStr=\"pic&lt;>&quot;'\" ClassifyID=\"7\" AddClassifyIDs=\"5,7\" "
            "NewsTypeID=\"21\" AreaCode=\"5101\" ExclusiveName=\"ex\" IsView=\"TRUE\" Sort=\"3\" "
            "CollectSort=\"-4\"><!--Define by Velmoran--></VqDataPacket>");
  // The date alone at midnight.
  r->DscrDate = Date(2023, 12, 31);
  EXPECT_NE(r->XMLText().find("DscrDate=\"2023-12-31\""), std::string::npos);
}

TEST(VqNewsRecords, NestedListsAndVersionsInXml) {
  TVqNewsClassifyList list;
  list.VqNewsClassifyVer = 3;
  auto c = std::make_unique<TVqNewsClassifyrec>();
  c->ClassifyID = 7;
  c->PictureStr = {'\r', '\n', 0};
  c->NewsTypeList.AddRecByNewsTypeID(21, "");
  list.Add(std::move(c));
  list.Add(std::make_unique<TVqNewsClassifyrec>());
  EXPECT_EQ(list.XMLText(),
            "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket VqNewsClassifyVer=\"3\">"
            "<!--Define by Velmoran--><FDataList><TVqNewsClassifyrec ClassifyID=\"7\" "
            "PictureStr=\"DQoA\"><NewsTypeList><FDataList><TVqNewsTypeRec NewsTypeID=\"21\"/>"
            "</FDataList></NewsTypeList></TVqNewsClassifyrec><TVqNewsClassifyrec/></FDataList>"
            "</VqDataPacket>");

  TVqNewsTypeList types;
  EXPECT_EQ(types.XMLText().find("VqNewsTypeVer"), std::string::npos);
  types.VqNewsTypeVer = 8;
  EXPECT_NE(types.XMLText().find("<FDataList/><VqNewsTypeVer>8</VqNewsTypeVer>"), std::string::npos);
  TVqNewsAreaList areas;
  EXPECT_EQ(areas.XMLText().find("VqNewsAreaVer"), std::string::npos);
  areas.VqNewsAreaVer = 2;
  EXPECT_NE(areas.XMLText().find("<VqDataPacket VqNewsAreaVer=\"2\">"), std::string::npos);
}

TEST(VqNewsRecords, ReadingTakesEveryElementOfTheListWhateverItsName) {
  TVqNewsList list;
  list.Add(FullNews(99));
  list.SetXMLText(
      "<?xml version=\"1.0\" encoding=\"gb2312\"?><VqDataPacket><FDataList>"
      "<News NewsId=\"5\" Title=\"x\"/><TVqNewsRec NewsId=\"6\" IsView=\"是\"/>"
      "</FDataList></VqDataPacket>");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Item(0)->NewsId, 5);
  EXPECT_EQ(list.Item(0)->Title, "x");
  EXPECT_EQ(list.Item(1)->NewsId, 6);
  EXPECT_TRUE(list.Item(1)->IsView);
}

TEST(VqNewsRecords, TextThatIsNoPacketLeavesTheListEmpty) {
  for (const char* text : {"", "not xml", "<Other><FDataList><A NewsId=\"1\"/></FDataList></Other>",
                           "<vqdatapacket><FDataList><A NewsId=\"1\"/></FDataList></vqdatapacket>"}) {
    TVqNewsList list;
    list.Add(FullNews(1));
    list.SetXMLText(text);
    EXPECT_EQ(list.Count(), 0) << text;
  }
  TVqNewsRec r;
  r.NewsId = 4;
  EXPECT_THROW(r.SetXMLText("<VqDataPacket NewsId=\"3\" DscrDate=\"no date\"/>"), EConvertError);
  EXPECT_EQ(r.NewsId, 0);
}

TEST(VqNewsRecords, CharactersOutsideCodePage936BecomeQuestionMarks) {
  TVqNewsRec r;
  r.Title = "新闻\xF0\x9F\x98\x80";  // an emoji has no code page 936 form
  r.AreaCode = "ü";                  // a pinyin letter has one
  const std::string bytes = StreamBytes(r);
  TVqNewsRec fromStream;
  TReadOnlyMemoryStream in(bytes.data(), bytes.size());
  fromStream.LoadFromStream(in);
  EXPECT_EQ(fromStream.Title, "新闻?");
  EXPECT_EQ(fromStream.AreaCode, "ü");

  TMemoryStream xml;
  r.SaveToStreamXML(xml);
  xml.SetPosition(0);
  TVqNewsRec fromXml;
  fromXml.LoadFromStreamXML(xml);
  EXPECT_EQ(fromXml.Title, "新闻?");
}

TEST(VqNewsRecords, StreamFormHoldsTheFieldsInOrder) {
  auto news = FullNews(1);
  news->Title = "t";
  news->Describe = "d";
  news->Auther = "a";
  news->PictureStr = "p";
  EXPECT_EQ(StreamBytes(*news), TWire()
                                    .Header()
                                    .Int(1)
                                    .Str("t")
                                    .Str("d")
                                    .Int(12)
                                    .Double(Date(2024, 3, 5, 8, 9, 10))
                                    .Str("http://news.example/a?id=1&b=2")
                                    .Str("op")
                                    .Str("a")
                                    .Str("p")
                                    .Int(7)
                                    .Str("5,7")
                                    .Int(21)
                                    .Str("5101")
                                    .Str("ex")
                                    .Bool(true)
                                    .Int(3)
                                    .Int(-4)
                                    .Bytes);

  TVqNewsTypeRec type;
  type.ClassifyID = 1;
  type.AddClassifyIDs = "2";
  type.NewsTypeID = 3;
  type.TypeName = "n";
  type.AreaCode = "a";
  type.Sort = 4;
  type.LastNewsNums = 5;
  type.NewsNums = 6;
  EXPECT_EQ(StreamBytes(type), TWire()
                                   .Header()
                                   .Int(1)
                                   .Str("2")
                                   .Int(3)
                                   .Str("n")
                                   .Str("a")
                                   .Int(4)
                                   .Int(5)
                                   .Int(6)
                                   .EmptyList()
                                   .Bytes);

  // An empty picture is an int32 0, followed at once by the type list and its version.
  TVqNewsClassifyrec classify;
  classify.ClassifyID = 7;
  classify.NewsTypeList.VqNewsTypeVer = 2;
  EXPECT_EQ(StreamBytes(classify),
            TWire().Header().Int(7).Str("").Str("").Int(0).Int(0).Int(0).Int(0).EmptyList().Int(2).Bytes);
  classify.PictureStr = {1, 2};
  EXPECT_EQ(StreamBytes(classify),
            TWire().Header().Int(7).Str("").Str("").Int(0).Int(0).Int(0).Int(2).Bytes + "\x01\x02" +
                TWire().EmptyList().Int(2).Bytes);

  TVqNewsAreaRec area;
  area.AreaCode = "51";
  area.AreaName = "sc";
  area.Deep = 2;
  area.Sort = "x";
  EXPECT_EQ(StreamBytes(area), TWire().Header().Str("51").Str("sc").Int(2).Str("x").Bytes);
  TVqNewsAreaList areas;
  areas.VqNewsAreaVer = 9;
  EXPECT_EQ(StreamBytes(areas), TWire().EmptyList().Int(9).Bytes);
  TVqNewsClassifyList classifies;
  classifies.VqNewsClassifyVer = -1;
  EXPECT_EQ(StreamBytes(classifies), TWire().EmptyList().Int(-1).Bytes);

  TVqNewsSearchRec search;
  search.ItemName = "k";
  search.SortXh = 3;
  EXPECT_EQ(StreamBytes(search), TWire().Header().Str("k").Int(3).Bytes);
  TVqNewsList news1;
  EXPECT_EQ(StreamBytes(news1), TWire().EmptyList().Bytes);
}

// Every prefix of a stream is refused with an error; a list is then as it was.
TEST(VqNewsRecords, TruncatedStreamsRaiseAndLeaveListsAsTheyWere) {
  auto source = FullClassify(7);
  TVqNewsClassifyList full;
  full.VqNewsClassifyVer = 5;
  full.Add(std::move(source));
  const std::string bytes = StreamBytes(full);

  TVqNewsClassifyList target;
  target.VqNewsClassifyVer = 1;
  target.Add(FullClassify(3));
  target.SetID(8);
  const std::string before = StreamBytes(target);
  for (size_t n = 0; n < bytes.size(); ++n) {
    TReadOnlyMemoryStream in(bytes.data(), n);
    EXPECT_ANY_THROW(target.LoadFromStream(in)) << n;
    ASSERT_EQ(StreamBytes(target), before) << n;
  }
  TReadOnlyMemoryStream in(bytes.data(), bytes.size());
  target.LoadFromStream(in);
  EXPECT_EQ(StreamBytes(target), bytes);

  for (auto* list : std::initializer_list<TDataPacket*>{new TVqNewsTypeList, new TVqNewsAreaList}) {
    std::unique_ptr<TDataPacket> owned(list);
    const std::string empty = StreamBytes(*owned);
    TReadOnlyMemoryStream shortIn(empty.data(), empty.size() - 1);
    EXPECT_ANY_THROW(owned->LoadFromStream(shortIn));
  }

  auto news = FullNews(1);
  const std::string newsBytes = StreamBytes(*news);
  for (size_t n = 0; n < newsBytes.size(); ++n) {
    TVqNewsRec r;
    TReadOnlyMemoryStream shortIn(newsBytes.data(), n);
    EXPECT_ANY_THROW(r.LoadFromStream(shortIn)) << n;
  }
}

TEST(VqNewsRecords, ListsSortByTheirKeys) {
  auto keysOf = [](const TDataList& list, auto key) {
    std::vector<int32_t> keys;
    for (TDataPacket* p : list) keys.push_back(key(p));
    return keys;
  };
  TVqNewsList news;
  TVqNewsTypeList types;
  TVqNewsClassifyList classifies;
  TVqNewsSearchList searches;
  for (int32_t k : {5, 9, 1}) {
    news.Add(FullNews(k, k));
    types.AddRecByNewsTypeID(k, "")->Sort = k;
    auto c = std::make_unique<TVqNewsClassifyrec>();
    c->Sort = k;
    classifies.Add(std::move(c));
    searches.Add(FullSearch("s", k));
  }
  news.Sort(news.SortCompare());
  types.Sort(types.SortCompare());
  classifies.Sort(classifies.SortCompare());
  searches.Sort(searches.SortCompare());
  EXPECT_EQ(keysOf(news, [](TDataPacket* p) { return static_cast<TVqNewsRec*>(p)->Sort; }),
            (std::vector<int32_t>{9, 5, 1}));
  EXPECT_EQ(keysOf(types, [](TDataPacket* p) { return static_cast<TVqNewsTypeRec*>(p)->Sort; }),
            (std::vector<int32_t>{1, 5, 9}));
  EXPECT_EQ(keysOf(classifies, [](TDataPacket* p) { return static_cast<TVqNewsClassifyrec*>(p)->Sort; }),
            (std::vector<int32_t>{1, 5, 9}));
  EXPECT_EQ(keysOf(searches, [](TDataPacket* p) { return static_cast<TVqNewsSearchRec*>(p)->SortXh; }),
            (std::vector<int32_t>{1, 5, 9}));
  EXPECT_FALSE(TVqNewsAreaList().SortCompare());
}

TEST(VqNewsRecords, TypeListLookups) {
  TVqNewsTypeList list;
  EXPECT_EQ(list.GetRecByNewsTypeID(3), nullptr);
  TVqNewsTypeRec* added = list.AddRecByNewsTypeID(3, "通知");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->NewsTypeID, 3);
  EXPECT_EQ(added->TypeName, "通知");
  EXPECT_EQ(added->ClassifyID, 0);
  EXPECT_EQ(list.AddRecByNewsTypeID(3, "其他"), added);
  EXPECT_EQ(added->TypeName, "通知");
  EXPECT_EQ(list.Count(), 1);
  list.AddRecByNewsTypeID(4, "b");
  auto second = std::make_unique<TVqNewsTypeRec>();
  second->NewsTypeID = 3;
  list.Add(std::move(second));
  EXPECT_EQ(list.GetRecByNewsTypeID(3), added);
  EXPECT_EQ(list.GetRecByNewsTypeID(4), list.Item(1));
}

TEST(VqNewsRecords, PictureCountAndDeepCopies) {
  TVqNewsClassifyrec c;
  c.SetPictureStrCount(4);
  EXPECT_EQ(c.PictureStrCount(), 4);
  EXPECT_EQ(c.PictureStr, (TBytes{0, 0, 0, 0}));
  c.PictureStr[0] = 7;
  c.SetPictureStrCount(1);
  EXPECT_EQ(c.PictureStr, TBytes{7});
  c.SetPictureStrCount(-1);
  EXPECT_EQ(c.PictureStrCount(), 0);

  auto original = FullClassify(7);
  TVqNewsClassifyrec copy;
  copy.AssignFrom(original.get());
  original->NewsTypeList.Item(0)->NewsList.Item(0)->Title = "changed";
  original->NewsTypeList.VqNewsTypeVer = 0;
  EXPECT_EQ(copy.NewsTypeList.Item(0)->NewsList.Item(0)->Title, "标题 100");
  EXPECT_EQ(copy.NewsTypeList.VqNewsTypeVer, 6);
  copy.Clear();
  EXPECT_EQ(copy.NewsTypeList.Count(), 0);
  EXPECT_EQ(copy.NewsTypeList.VqNewsTypeVer, 0);
  EXPECT_TRUE(copy.PictureStr.empty());
  // A record of another class copies the packet fields only.
  TVqNewsAreaRec area;
  area.SetID(3);
  copy.ClassifyName = "kept";
  copy.AssignFrom(&area);
  EXPECT_EQ(copy.ID(), 3);
  EXPECT_EQ(copy.ClassifyName, "kept");
}

// The stream and XML bytes of every record and list, kept as golden data, so that a change in
// how records are written shows as a difference (regenerate: see testsupport/GoldenFile.h).
TEST(VqNewsRecords, FormsMatchTheGoldenBytes) {
  std::string text;
  for (const TRoundTripCase& c : RoundTripCases()) text += testsupport::GoldenPacketForms(c.Name, *c.Make());
  EXPECT_TRUE(testsupport::MatchesGoldenFile(TEST_DATA_DIR "/news_records.golden", text));
}
