/*
 * Drives the news operations against a fake command server and compares the result, the changed
 * arguments and the request that was sent. OpCases holds one row for each operation with its call,
 * the expected request parameters and the expected outcomes; a parameterised test runs every row
 * against a service that answers, answers nothing, fails or is not running. Separate tests pin
 * down the exact request bytes, nested data, replies that cannot be loaded and the timeout.
 * Arguments mostly start with old content, which shows whether a reply replaced them or left them
 * alone.
 */
#include "OnlineUpGrade/VqNewsClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <tuple>

#include "FakeCmdServer.h"

namespace {

using TAction = TFakeCmdServer::TAction;

enum class TMode { Normal, Empty, Failed, NoService };

// -- Answers of the scripted service ----------------------------------------------------------

// `n` items of the list's record class, each filled by `fill` (record, index), appended to
// `list`.
template <class TList, class TFill>
void AddItems(TList& list, int n, TFill fill) {
  // The new item is cast to the pointer type that Item returns. decltype does not evaluate the
  // call, so the list may still be empty here.
  for (int i = 0; i < n; ++i) fill(*static_cast<decltype(list.Item(0))>(list.AddNew()), i);
}

std::string ClassifyListText(int n) {
  TVqNewsClassifyList list;
  list.VqNewsClassifyVer = 4;
  AddItems(list, n, [](TVqNewsClassifyrec& c, int i) {
    c.ClassifyID = 10 + i;
    c.ClassifyName = "分类" + std::to_string(i);
  });
  return list.XMLText();
}

std::string ClassifyWithTypesText(int types) {
  TVqNewsClassifyrec c;
  c.ClassifyID = 7;
  // NewsNums deliberately differs from the number of types added. The table expects 2 for two
  // types, so the result cannot come from this field.
  c.NewsNums = 5;
  AddItems(c.NewsTypeList, types, [](TVqNewsTypeRec& t, int i) { t.NewsTypeID = 20 + i; });
  return c.XMLText();
}

std::string TypeWithNewsText(int news) {
  TVqNewsTypeRec t;
  t.NewsTypeID = 21;
  t.NewsNums = news;
  AddItems(t.NewsList, news, [](TVqNewsRec& r, int i) { r.NewsId = 100 + i; });
  return t.XMLText();
}

std::string NewsListText(int n) {
  TVqNewsList list;
  AddItems(list, n, [](TVqNewsRec& r, int i) {
    r.NewsId = 200 + i;
    r.Title = "新闻";
  });
  return list.XMLText();
}

std::string AreaListText(int n) {
  TVqNewsAreaList list;
  AddItems(list, n, [](TVqNewsAreaRec& a, int i) { a.AreaCode = "51" + std::to_string(i); });
  return list.XMLText();
}

std::string SearchListText(int n) {
  TVqNewsSearchList list;
  AddItems(list, n, [](TVqNewsSearchRec& r, int i) {
    r.ItemName = "k" + std::to_string(i);
    r.SortXh = i + 1;
  });
  return list.XMLText();
}

// The answer a working service gives to each command.
void NormalAnswer(TCmdMessage& m) {
  // Lists and records go back as XML in Sp5, plain numbers in P5. The default branch returns 1000
  // plus the command number, so each of the plain number queries has its own value, such as 1011
  // for command 11, and a mixed-up command would show in the result.
  switch (m.Cmd()) {
    case vncGetVqNewsClassifys: m.SetSp5(ClassifyListText(3)); break;
    case vncGetVqNewsTypes:
    case vncGetVqNewsTypesInSoft: m.SetSp5(ClassifyWithTypesText(2)); break;
    case vncGetVqNewses: m.SetSp5(TypeWithNewsText(3)); break;
    case vncGetVqNewsAreaes: m.SetSp5(AreaListText(2)); break;
    case vncGetLastVqNewses: m.SetSp5(NewsListText(2)); break;
    case vncAppendNewsViewNums: m.SetP5(1); break;
    // The one answer that uses both places: the news in Sp5 and the IsViewNums value in P5.
    case vncSearchVqNewses:
      m.SetSp5(NewsListText(2));
      m.SetP5(1);
      break;
    case vncGetSearchItems: m.SetSp5(SearchListText(2)); break;
    case vncUpdateSearchItem: m.SetP5(1); break;
    default: m.SetP5(1000 + m.Cmd()); break;
  }
}

// A service answering by `mode`: Normal the answer; Empty ResCode 0 and nothing; Failed
// ResCode -1, here with an answer beside it that the client must not take.
class TNewsService {
public:
  // Atomic because the test switches it while the server's handler reads it. It is declared before
  // Server so that it exists before the handler can run and outlives it on destruction.
  std::atomic<TMode> Mode{TMode::Normal};
  TFakeCmdServer Server{[this](TCmdMessage& m) {
    m.EmptyPara();
    m.SetResCode(0);
    if (Mode == TMode::Normal || Mode == TMode::Failed) NormalAnswer(m);
    if (Mode == TMode::Failed) m.SetResCode(kCmdResultFailed);
    return TAction::Reply;
  }};

  // The last request, decoded.
  std::unique_ptr<TCmdMessage> LastRequest() const {
    // Keeps the captured bytes alive in a local copy while the stream below reads from them. With
    // no request so far the result is null, so callers have to check it before reading fields.
    auto requests = Server.Requests();
    if (requests.empty()) return nullptr;
    auto m = std::make_unique<TCmdMessage>();
    TReadOnlyMemoryStream in(requests.back().data(), requests.back().size());
    m->LoadCmdFromStream(in);
    return m;
  }
};

// -- The table --------------------------------------------------------------------------------

// An operation's result, the item count of its list or record argument afterwards, and the
// IsViewNums of command 8 (0 elsewhere).
using TOutcome = std::tuple<int32_t, int32_t, int32_t>;

// The arguments the operations start from, filled so that "untouched" shows.
std::unique_ptr<TVqNewsClassifyrec> StartClassify() {
  auto c = std::make_unique<TVqNewsClassifyrec>();
  c->ClassifyID = 7;
  c->ClassifyName = "起始";
  // This one old type makes the outcomes readable: a count of 1 afterwards means untouched, 0
  // means emptied, and any other count comes from the reply.
  c->NewsTypeList.AddRecByNewsTypeID(99, "old");
  return c;
}
std::unique_ptr<TVqNewsTypeRec> StartType() {
  auto t = std::make_unique<TVqNewsTypeRec>();
  t->NewsTypeID = 21;
  // A record with default values is enough, as the table looks only at the count.
  t->NewsList.Add(std::make_unique<TVqNewsRec>());
  return t;
}
template <class TList>
std::unique_ptr<TList> StartList() {
  auto list = std::make_unique<TList>();
  list->AddNew();
  return list;
}

// One row of the table. Run builds fresh arguments at each call, because the same row is run four
// times and the result of one reply must not reach the next. P1, Sp1 and Sp2 are what the request
// must carry; the other parameters have to be zero or empty.
struct TOpCase {
  const char* Name;
  TVqNewsCmd Cmd;
  std::function<TOutcome(const TVqNewsClient&)> Run;
  int32_t P1;
  std::string Sp1, Sp2;
  // Failed holds for a service that is not running as well: in both cases the operation returns 0
  // and leaves its arguments as they were.
  TOutcome Normal, Empty, Failed;
};

// GoogleTest finds this function through the parameter's namespace and prints the name instead of
// the raw bytes of the struct.
void PrintTo(const TOpCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TOpCase> OpCases() {
  // Some operations send their record along as XML, so the expected text is made from an identical
  // starting object.
  const std::string classifyText = StartClassify()->XMLText();
  const std::string typeText = StartType()->XMLText();
  // For operations without a list or record, whose last two values stay 0. The lambdas below take
  // a copy of it because they outlive this function.
  auto number = [](int32_t v) { return TOutcome{v, 0, 0}; };
  return {
      {"GetVqNewsClassifys", vncGetVqNewsClassifys,
       [](const TVqNewsClient& c) {
         auto list = StartList<TVqNewsClassifyList>();
         // The result is the index of the last item, not the count: three items give 2 and an
         // empty reply gives -1. A failed call gives 0, the same as a list with one item, so a
         // caller cannot tell these two apart by the result alone.
         int32_t r = c.GetVqNewsClassifys("5101", *list, kVqNewsOptionNested);
         return TOutcome{r, list->Count(), 0};
       },
       1, "5101", "", {2, 3, 0}, {-1, 0, 0}, {0, 1, 0}},
      {"GetVqNewsTypes", vncGetVqNewsTypes,
       [](const TVqNewsClient& c) {
         auto rec = StartClassify();
         // Here the result is the number of types. An empty reply still counts as success and
         // empties the old list, unlike a failed one.
         int32_t r = c.GetVqNewsTypes("51", *rec, 0);
         return TOutcome{r, rec->NewsTypeList.Count(), 0};
       },
       0, "51", classifyText, {2, 2, 0}, {0, 0, 0}, {0, 1, 0}},
      {"GetVqNewsTypesInSoft", vncGetVqNewsTypesInSoft,
       [](const TVqNewsClient& c) {
         auto rec = StartClassify();
         // With no area code to send, the record's XML moves from Sp2 to Sp1. The nested option
         // goes out as P1 = 1.
         int32_t r = c.GetVqNewsTypesInSoft(*rec, kVqNewsOptionNested);
         return TOutcome{r, rec->NewsTypeList.Count(), 0};
       },
       1, classifyText, "", {2, 2, 0}, {0, 0, 0}, {0, 1, 0}},
      {"GetVqNewses", vncGetVqNewses,
       [](const TVqNewsClient& c) {
         auto rec = StartType();
         int32_t r = c.GetVqNewses(*rec);
         return TOutcome{r, rec->NewsList.Count(), 0};
       },
       0, typeText, "", {3, 3, 0}, {0, 0, 0}, {0, 1, 0}},
      {"GetVqNewsAreaes", vncGetVqNewsAreaes,
       [](const TVqNewsClient& c) {
         auto list = StartList<TVqNewsAreaList>();
         int32_t r = c.GetVqNewsAreaes(*list);
         return TOutcome{r, list->Count(), 0};
       },
       0, "", "", {2, 2, 0}, {0, 0, 0}, {0, 1, 0}},
      {"GetLastVqNewses", vncGetLastVqNewses,
       [](const TVqNewsClient& c) {
         auto list = StartList<TVqNewsList>();
         // The number goes out unchanged as P1 and the area code as Sp1.
         int32_t r = c.GetLastVqNewses("5101", 321, *list);
         return TOutcome{r, list->Count(), 0};
       },
       321, "5101", "", {2, 2, 0}, {0, 0, 0}, {0, 1, 0}},
      {"AppendNewsViewNums", vncAppendNewsViewNums,
       [](const TVqNewsClient& c) { return TOutcome{c.AppendNewsViewNums(204), 0, 0}; },
       204, "", "", {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"SearchVqNewses", vncSearchVqNewses,
       [](const TVqNewsClient& c) {
         auto list = StartList<TVqNewsList>();
         // 77 is a marker. A reply overwrites it with its P5, giving 1 for the normal answer and 0
         // for the empty one, while a failed call leaves it at 77.
         int32_t isViewNums = 77;
         int32_t r = c.SearchVqNewses("51", -1, "招标 公告", *list, isViewNums);
         return TOutcome{r, list->Count(), isViewNums};
       },
       -1, "51", "招标 公告", {2, 2, 1}, {0, 0, 0}, {0, 1, 77}},
      {"GetSearchItems", vncGetSearchItems,
       [](const TVqNewsClient& c) {
         auto list = StartList<TVqNewsSearchList>();
         int32_t r = c.GetSearchItems(*list);
         return TOutcome{r, list->Count(), 0};
       },
       0, "", "", {2, 2, 0}, {0, 0, 0}, {0, 1, 0}},
      {"UpdateSearchItem", vncUpdateSearchItem,
       [](const TVqNewsClient& c) { return TOutcome{c.UpdateSearchItem("造价"), 0, 0}; },
       0, "造价", "", {1, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"GetMaxVqNewsID", vncGetMaxVqNewsID,
       [=](const TVqNewsClient& c) { return number(c.GetMaxVqNewsID()); },
       0, "", "", {1011, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"GetNewsClassifyVer", vncGetNewsClassifyVer,
       [=](const TVqNewsClient& c) { return number(c.GetNewsClassifyVer()); },
       0, "", "", {1012, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"GetVqNewsTypeVer", vncGetVqNewsTypeVer,
       [=](const TVqNewsClient& c) { return number(c.GetVqNewsTypeVer()); },
       0, "", "", {1013, 0, 0}, {0, 0, 0}, {0, 0, 0}},
      {"GetVqNewsAreaVer", vncGetVqNewsAreaVer,
       [=](const TVqNewsClient& c) { return number(c.GetVqNewsAreaVer()); },
       0, "", "", {1014, 0, 0}, {0, 0, 0}, {0, 0, 0}},
  };
}

class VqNewsClientOps : public ::testing::TestWithParam<TOpCase> {};

}  // namespace

// Each operation against a service that answers, answers nothing, fails, and is not running.
TEST_P(VqNewsClientOps, ResultsForEveryKindOfReply) {
  const TOpCase& op = GetParam();
  TNewsService service;
  TVqNewsClient client("127.0.0.1", service.Server.Port(), 10000);

  service.Mode = TMode::Normal;
  EXPECT_EQ(op.Run(client), op.Normal) << "normal reply";
  // Has to be read before the next call, since LastRequest decodes the newest capture.
  auto request = service.LastRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->Cmd(), op.Cmd);
  EXPECT_EQ(request->ResCode(), 0);
  EXPECT_EQ(request->P1(), op.P1);
  EXPECT_EQ(request->Sp1(), op.Sp1);
  EXPECT_EQ(request->Sp2(), op.Sp2);
  // No operation uses these parameters, so leftovers in them would mean that a value went to the
  // wrong place.
  for (int i = 2; i <= 5; ++i) EXPECT_EQ(request->P(i), 0) << "P" << i;
  for (int i = 3; i <= 5; ++i) EXPECT_EQ(request->Sp(i), "") << "Sp" << i;
  EXPECT_EQ(request->UTag(), "");
  EXPECT_EQ(request->EnCodeType(), 0);
  EXPECT_EQ(request->CompressType(), 0);

  service.Mode = TMode::Empty;
  EXPECT_EQ(op.Run(client), op.Empty) << "empty reply";
  service.Mode = TMode::Failed;
  EXPECT_EQ(op.Run(client), op.Failed) << "failed reply";
  // One request for each of the three modes: an operation does not repeat itself after an empty or
  // failed reply.
  EXPECT_EQ(service.Server.Requests().size(), 3u);

  TClosedPort closed;
  TVqNewsClient stopped("127.0.0.1", closed.Port(), 10000);
  int waits = 0;
  // Counts the waits instead of sleeping; there is one for each connect try.
  stopped.SetConnectWait([&](int32_t) { ++waits; });
  EXPECT_EQ(op.Run(stopped), op.Failed) << "no service";
  EXPECT_EQ(waits, kConnectTries);
}

// Each row becomes a test of its own with Name as its suffix, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(AllCommands, VqNewsClientOps, ::testing::ValuesIn(OpCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The bytes on the wire, written out by hand: the 48-byte head (UID 32 zero bytes, EnCodeType 0,
// CompressType 0, MsgLen, OemApp and Reserve 0), then the body: packet header (version 1000,
// ID 0, status 0, no GUID), u16 Cmd, int32 ResCode, P1..P5, Sp1..Sp5, int32 CRC32.
TEST(VqNewsClient, RequestsAreTheExactBytesOfTheProtocol) {
  // Copies the integer as it lies in memory, which gives the low byte first on a little-endian
  // machine.
  auto le32 = [](int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  TNewsService service;
  TVqNewsClient client("127.0.0.1", service.Server.Port(), 10000);
  EXPECT_EQ(client.GetMaxVqNewsID(), 1011);
  // The lengths add up to 54: 14 for the packet header, 2 for Cmd, 4 for ResCode, 20 for P1 to P5,
  // 10 for five empty strings that consist of a 16-bit length alone, and 4 for the checksum field,
  // which is 0.
  const std::string body11 = le32(1000) + le32(0) + le32(0) + std::string("\0\0", 2) +
                             std::string("\x0B\0", 2) + le32(0) + std::string(20, '\0') +
                             std::string(10, '\0') + le32(0);
  ASSERT_EQ(body11.size(), 54u);
  // The 36 zero bytes are the UID and the two 16-bit type fields. MsgLen counts the body without
  // the head, so the whole request is 48 + 54 = 102 bytes.
  const std::string request11 = std::string(36, '\0') + le32(54) + std::string(8, '\0') + body11;
  EXPECT_EQ(service.Server.Requests().at(0), request11);
  EXPECT_EQ(request11.size(), 102u);

  EXPECT_TRUE(client.UpdateSearchItem("ab"));
  const std::string request10 = service.Server.Requests().at(1);
  int32_t msgLen = 0;
  // MsgLen sits at offset 36 of the head; copying it out avoids reading an integer from an
  // unaligned address.
  std::memcpy(&msgLen, request10.data() + 36, 4);
  // The text "ab" adds three bytes to the 54 of an empty request: its two characters and a closing
  // zero byte. That zero is not counted in the string's length of 2, and an empty string does not
  // have it.
  EXPECT_EQ(msgLen, 57);
  EXPECT_EQ(request10.size(), 48u + 57u);
  EXPECT_EQ(request10.substr(48 + 14, 2), std::string("\x0A\0", 2));
  // Sp1 starts behind the head, the packet header, Cmd, ResCode and the five numbers, at 48 + 14 +
  // 2 + 4 + 20 = 88.
  EXPECT_EQ(request10.substr(48 + 14 + 2 + 4 + 20, 5), std::string("\x02\0ab\0", 5));
}

TEST(VqNewsClient, AnswersAreLoadedWithTheirNestedData) {
  TFakeCmdServer server([](TCmdMessage& m) {
    TVqNewsClassifyList list;
    list.VqNewsClassifyVer = 9;
    auto c = std::make_unique<TVqNewsClassifyrec>();
    c->ClassifyID = 3;
    c->ClassifyName = "行业动态";
    // Line breaks and a byte that is not valid UTF-8 by itself would not survive as plain XML
    // text, so the picture bytes test that binary data comes back unchanged.
    c->PictureStr = {'\r', '\n', 0x89};
    auto t = std::make_unique<TVqNewsTypeRec>();
    t->NewsTypeID = 30;
    auto n = std::make_unique<TVqNewsRec>();
    n->NewsId = 301;
    n->Title = "标题";
    n->IsView = true;
    // The tree is built from the inside out: each object is filled before it is moved into its
    // parent, and its pointer is empty afterwards.
    t->NewsList.Add(std::move(n));
    c->NewsTypeList.Add(std::move(t));
    list.Add(std::move(c));
    m.EmptyPara();
    m.SetSp5(list.XMLText());
    return TAction::Reply;
  });
  TVqNewsClient client("127.0.0.1", server.Port(), 10000);
  TVqNewsClassifyList list;
  // A single item has index 0, so this is success; the count below confirms it.
  EXPECT_EQ(client.GetVqNewsClassifys("", list, kVqNewsOptionNested), 0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.VqNewsClassifyVer, 9);
  TVqNewsClassifyrec* c = list.Item(0);
  EXPECT_EQ(c->ClassifyName, "行业动态");
  EXPECT_EQ(c->PictureStr, (TBytes{'\r', '\n', 0x89}));
  ASSERT_EQ(c->NewsTypeList.Count(), 1);
  ASSERT_EQ(c->NewsTypeList.Item(0)->NewsList.Count(), 1);
  EXPECT_EQ(c->NewsTypeList.Item(0)->NewsList.Item(0)->Title, "标题");
  EXPECT_TRUE(c->NewsTypeList.Item(0)->NewsList.Item(0)->IsView);
}

TEST(VqNewsClient, AnswerThatIsNoPacketLoadsAsEmpty) {
  // One text is no XML at all, the other is well-formed but has a foreign root element. Both come
  // with ResCode 0, so the client treats the call as successful and the old contents of the
  // arguments must go.
  for (const char* text : {"not xml", "<Other/>"}) {
    TFakeCmdServer server([text](TCmdMessage& m) {
      m.EmptyPara();
      m.SetSp5(text);
      return TAction::Reply;
    });
    TVqNewsClient client("127.0.0.1", server.Port(), 10000);
    auto classifies = StartList<TVqNewsClassifyList>();
    EXPECT_EQ(client.GetVqNewsClassifys("", *classifies, 0), -1) << text;
    EXPECT_EQ(classifies->Count(), 0);
    auto news = StartList<TVqNewsList>();
    EXPECT_EQ(client.GetLastVqNewses("", 0, *news), 0) << text;
    EXPECT_EQ(news->Count(), 0);
    auto rec = StartType();
    EXPECT_EQ(client.GetVqNewses(*rec), 0) << text;
    // The record started with 21, so 0 shows that the whole record was reset and not just its
    // list.
    EXPECT_EQ(rec->NewsTypeID, 0);
  }
}

TEST(VqNewsClient, AnswerThatDoesNotDecodeLoadsAsEmpty) {
  TFakeCmdServer server([](TCmdMessage& m) {
    m.EmptyPara();
    // "x" is not a date, so decoding breaks off after some values were already readable: NewsId 1
    // in the list, NewsTypeID 4 in the record. The checks below show that nothing half loaded
    // remains, neither the 4 nor the first news item. Cmd can still be read here because EmptyPara
    // leaves it alone.
    m.SetSp5(m.Cmd() == vncGetVqNewses
                 ? "<VqDataPacket NewsTypeID=\"4\"><NewsList><FDataList><A DscrDate=\"x\"/>"
                   "</FDataList></NewsList></VqDataPacket>"
                 : "<VqDataPacket><FDataList><A NewsId=\"1\"/><A DscrDate=\"x\"/></FDataList></VqDataPacket>");
    return TAction::Reply;
  });
  TVqNewsClient client("127.0.0.1", server.Port(), 10000);
  auto news = StartList<TVqNewsList>();
  EXPECT_EQ(client.GetLastVqNewses("", 0, *news), 0);
  EXPECT_EQ(news->Count(), 0);
  auto rec = StartType();
  EXPECT_EQ(client.GetVqNewses(*rec), 0);
  EXPECT_EQ(rec->NewsTypeID, 0);
  EXPECT_EQ(rec->NewsList.Count(), 0);
}

TEST(VqNewsClient, ServiceThatNeverAnswersGivesZeroWithinTheTimeout) {
  TFakeCmdServer server([](TCmdMessage&) { return TAction::Hang; });
  TVqNewsClient client("127.0.0.1", server.Port(), 200);
  auto start = std::chrono::steady_clock::now();
  // Without a reply the caller gets 0 and no negative code, the same value as for an empty reply.
  EXPECT_EQ(client.GetMaxVqNewsID(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));  // it gives up at all
}
