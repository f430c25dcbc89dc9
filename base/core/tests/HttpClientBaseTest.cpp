/*
 * Tests the HTTP client base from its parts up to whole commands: construction, encoding of form
 * bodies, lookup of URL parameters, decoding of XML answers, and then requests to a local test
 * server. A command encodes its parameters, sends them to the address plus the command name and
 * hands back the raw answer with 0 or -1; a decoder then takes the value from that answer or
 * raises the service's error. The last tests cover failing services and what is written to the
 * log.
 */
#include "base/core/net/HttpClientBase.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testsupport/ExceptionText.h"
#include "testsupport/LevelRecordingLog.h"
#include "base/core/services/LogServer.h"
#include "testsupport/TestHttpServer.h"
#include "TestRecords.h"

namespace {

using Clock = std::chrono::steady_clock;
using TReply = TTestHttpServer::TReply;
using TRequest = TTestHttpServer::TRequest;

// DecodeIntResult of `ans` must raise the service error `message`.
void ExpectServiceError(const std::string& ans, const std::string& message) {
  // Decodes twice, once for the exception class and once for its text, as each check runs the call
  // itself.
  int32_t value = 0;
  EXPECT_THROW(THttpClientbase::DecodeIntResult(ans, value), VqNetSrvException);
  EXPECT_EQ(MessageOf([&] { THttpClientbase::DecodeIntResult(ans, value); }), message);
}

TReply XmlReply(std::string body) {
  TReply reply;
  reply.Body = std::move(body);
  return reply;
}

// A server answering every request with `reply`, and a client of it at "/svc.asmx".
class HttpClientTest : public ::testing::Test {
protected:
  TNoProxyEnv FNoProxy;
  TReply Reply = XmlReply("<?xml version=\"1.0\" encoding=\"utf-8\"?><int>5</int>");
  // The handler reads Reply anew for each request, so a test may change it after the server has
  // started. Reply is declared before Server and is therefore destroyed after it, which keeps it
  // valid as long as the server can ask for it.
  TTestHttpServer Server{[this](const TRequest&) { return Reply; }};

  ComPtr<THttpClientbase> Client(std::string_view encoding = "", int32_t timeout = 0) {
    // A new client for each call. The defaults, an empty encoding and time-out 0, are the ones a
    // client gets when nothing is set.
    return ComPtr<THttpClientbase>(new THttpClientbase(Server.Url("/svc.asmx"), timeout, encoding));
  }
};

}  // namespace

// -- Construction ---------------------------------------------------------------------------

TEST(HttpClientbase, CreateAppendsTheSlashAndChoosesTheEncoding) {
  // The command name is appended straight to the address, so the address must end in a slash; one
  // that already has it gets no second.
  ComPtr<THttpClientbase> a(new THttpClientbase("http://host/svc.asmx"));
  EXPECT_EQ(a->SvrUrl(), "http://host/svc.asmx/");
  EXPECT_TRUE(a->Encoding().IsUtf8());
  EXPECT_EQ(a->TimeOut(), 0);

  ComPtr<THttpClientbase> b(new THttpClientbase("http://host/svc/", "gbk"));
  EXPECT_EQ(b->SvrUrl(), "http://host/svc/");
  // In GBK the character is the two bytes D5 C5, in UTF-8 it would be three.
  EXPECT_EQ(b->Encoding().GetBytes("张"), "\xD5\xC5");

  ComPtr<THttpClientbase> c(new THttpClientbase("http://host", 1500, "UTF-8"));
  EXPECT_EQ(c->TimeOut(), 1500);
  EXPECT_TRUE(c->Encoding().IsUtf8());
  // A negative time-out is stored as 0.
  EXPECT_EQ(ComPtr<THttpClientbase>(new THttpClientbase("x", -5, ""))->TimeOut(), 0);
  // The conversion yields a non-null pointer only if the client offers the IApplication interface.
  EXPECT_TRUE(ComPtr<IApplication>(c.Get()));
}

TEST(HttpClientbase, CreateRefusesAMissingAddressAndAnUnknownEncoding) {
  EXPECT_THROW(THttpClientbase(""), VqNetSrvException);
  EXPECT_EQ(MessageOf([] { THttpClientbase(""); }), "未指定服务地址.");
  // An unknown encoding fails at construction, not at the first command, and with the encoding's
  // own exception class.
  EXPECT_THROW(THttpClientbase("http://host/", "no-such-encoding"), platform::EEncodingError);
}

// -- Form bodies ----------------------------------------------------------------------------

TEST(EncodeFormData, EncodesValuesInTheEncodingAndJoinsLines) {
  const auto gbk = platform::TextEncoding::Cp936();
  const auto utf8 = platform::TextEncoding::Utf8();
  // In the expected bodies a list of two or more lines ends in "&", while a single line has none
  // and an empty list gives an empty body.
  const struct {
    std::vector<std::string> Lines;
    const platform::TextEncoding* Encoding;
    std::string Body;
  } cases[] = {
      {{"Name=张三", "Id=7"}, &gbk, "Name=%D5%C5%C8%FD&Id=7&"},
      {{"Name=张三", "Id=7"}, &utf8, "Name=%E5%BC%A0%E4%B8%89&Id=7&"},
      {{"Id=7"}, &utf8, "Id=7"},
      {{}, &utf8, ""},
      // Every byte outside A-Z a-z 0-9 - . _ ~ is encoded, so a value cannot add parameters
      // and base64 data survives.
      {{"Data=ab+c/d==", "Q=a&Id=9"}, &utf8, "Data=ab%2Bc%2Fd%3D%3D&Q=a%26Id%3D9&"},
      {{"T=a b\r\n*<>#%\"{}|\\^[]`"}, &utf8,
       "T=a%20b%0D%0A%2A%3C%3E%23%25%22%7B%7D%7C%5C%5E%5B%5D%60"},
      {{"Keep=A-z.0_9~"}, &utf8, "Keep=A-z.0_9~"},
      // Empty values and lines without "=" stay; names are never encoded.
      {{"Data=", "Flag", "名字=x"}, &utf8, "Data=&Flag&名字=x&"},
      // Blanks around the body are trimmed; blanks inside a value are encoded.
      {{"  Id=7"}, &utf8, "Id=7"},
      {{"Id=7 "}, &utf8, "Id=7%20"},
  };
  for (const auto& c : cases) {
    // A copy, because encoding changes the list it is given.
    std::vector<std::string> lines = c.Lines;
    EXPECT_EQ(EncodeFormData(lines, *c.Encoding), c.Body) << c.Body;
  }
}

TEST(EncodeFormData, LeavesTheEncodedValuesInTheList) {
  std::vector<std::string> lines = {"Name=张三", "Id=7"};
  // The values are replaced in the caller's list, so a list must not be used for a second command:
  // "%" is itself encoded, and "%D5" would become "%25D5".
  EncodeFormData(lines, platform::TextEncoding::Cp936());
  EXPECT_EQ(lines, (std::vector<std::string>{"Name=%D5%C5%C8%FD", "Id=7"}));
}

// -- URL parameters -------------------------------------------------------------------------

TEST(GetUrlParamValue, FindsTheValueInTheQuery) {
  // A value runs from "name=" to the next "&", and the name matches in either case. It is searched
  // only behind the "?", so "a/id=5" gives nothing, and neither does an empty name.
  const struct {
    const char* Name;
    const char* Url;
    const char* Value;
  } cases[] = {
      {"id", "a?x=1&id=5&y=2", "5"},
      {"id", "a?id=5", "5"},
      {"ID", "a?x=1&id=5", "5"},
      {"id", "a?xid=5", "5"},  // found anywhere, not only at a parameter's start
      {"id", "a?id=&x=1", ""},  // an empty value stays empty
      {"id", "a?x=1", ""},
      {"id", "a/id=5", ""},
      {"", "a?=5", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetUrlParamValue(c.Name, c.Url), c.Value) << c.Url;
}

// -- Answer decoders ------------------------------------------------------------------------

TEST(HttpClientbaseDecode, ReadsTheTopLevelElementIgnoringCase) {
  int32_t i = 0;
  // The element's namespace plays no part, only its name does.
  THttpClientbase::DecodeIntResult("<?xml version=\"1.0\"?><int xmlns=\"urn:x\">5</int>", i);
  EXPECT_EQ(i, 5);
  int64_t big = 0;
  // The value lies outside the 32-bit range, so a decoder going through int32_t would lose it.
  THttpClientbase::DecodeInt64Result("<Int64>-9000000000</Int64>", big);
  EXPECT_EQ(big, -9000000000);
  std::string s = "old";
  THttpClientbase::DecodeStrResult("<string>a\nb\rc</string>", s);
  // A lone line feed and a lone carriage return both come out as CR LF.
  EXPECT_EQ(s, "a\r\nb\r\nc");

  TTestItem item;
  THttpClientbase::DecodeResult("<testitem><Name>甲</Name><Value>2.5</Value></testitem>", item);
  EXPECT_EQ(item.FName, "甲");
  EXPECT_EQ(item.FValue, 2.5);
}

TEST(HttpClientbaseDecode, LeavesTheOutputWhenNothingMatches) {
  // Another element, text that is no XML and an empty answer all pass without an exception and
  // keep 42. A caller has to preset the variable, as nothing else tells that no value came.
  int32_t i = 42;
  THttpClientbase::DecodeIntResult("<string>5</string>", i);
  EXPECT_EQ(i, 42);
  THttpClientbase::DecodeIntResult("not <xml", i);
  EXPECT_EQ(i, 42);
  THttpClientbase::DecodeIntResult("", i);
  EXPECT_EQ(i, 42);
  std::string s = "old";
  THttpClientbase::DecodeStrResult("<int>1</int>", s);
  EXPECT_EQ(s, "");  // emptied first
  // Once the element matches, its text must be a number: words and an empty text raise instead of
  // counting as 0.
  EXPECT_THROW(THttpClientbase::DecodeIntResult("<int>five</int>", i), EConvertError);
  int64_t big = 0;
  EXPECT_THROW(THttpClientbase::DecodeInt64Result("<int64></int64>", big), EConvertError);
}

TEST(HttpClientbaseDecode, AnErrorElementRaisesCodeAndMessage) {
  const std::string answer =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
      "<Error_Result Code=\"3\"><Msg>用户未登陆</Msg></Error_Result>";
  // The exception text is the code, CR LF and the message, so a caller can split it at the first
  // line break.
  ExpectServiceError(answer, "3\r\n用户未登陆");
  int32_t i = 0;
  std::string s;
  // The string and record decoders make the same check for an error element as the integer one.
  EXPECT_THROW(THttpClientbase::DecodeStrResult(answer, s), VqNetSrvException);
  TTestItem item;
  EXPECT_THROW(THttpClientbase::DecodeResult(answer, item), VqNetSrvException);
  // Only the exact name is the error element; one behind the result is not reached.
  EXPECT_NO_THROW(THttpClientbase::DecodeIntResult("<error_result Code=\"1\"/>", i));
  EXPECT_NO_THROW(THttpClientbase::DecodeIntResult("<int>6</int><Error_Result Code=\"1\"/>", i));
  EXPECT_EQ(i, 6);
  EXPECT_THROW(THttpClientbase::DecodeIntResult("<Error_Result Code=\"1\"/><int>6</int>", i),
               VqNetSrvException);
}

TEST(HttpClientbaseDecode, DecodeElementServesFurtherDecoders) {
  bool value = false;
  // The decoder hands a matching element to the callback and returns whether there was one, so
  // further result types need no parsing of their own. The name matches in either case here too.
  bool found = THttpClientbase::DecodeElement("<boolean>true</boolean>", "Boolean",
                                              [&](platform::XmlNode n) { value = n.Text() == "true"; });
  EXPECT_TRUE(found);
  EXPECT_TRUE(value);
  EXPECT_FALSE(THttpClientbase::DecodeElement("<int>1</int>", "boolean", [](platform::XmlNode) {}));
}

// -- Commands over HTTP ---------------------------------------------------------------------

TEST_F(HttpClientTest, PostsAGb2312FormByteExactToAddressAndCommand) {
  auto client = Client("GBK");
  std::vector<std::string> params = {"Name=张三", "Id=7"};
  std::string ans;
  // 0 means that an answer arrived; what it says is for the decoder to find out.
  ASSERT_EQ(client->SendCommand("GetFile", params, ans), 0);
  int32_t value = 0;
  THttpClientbase::DecodeIntResult(ans, value);
  EXPECT_EQ(value, 5);
  auto requests = Server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].Method, "POST");
  // The client added the slash between the address and the command.
  EXPECT_EQ(requests[0].Path, "/svc.asmx/GetFile");
  EXPECT_EQ(requests[0].Body, "Name=%D5%C5%C8%FD&Id=7&");
  EXPECT_EQ(requests[0].Headers["content-type"], "application/x-www-form-urlencoded");
  // The client sends no User-Agent header at all.
  EXPECT_EQ(requests[0].Headers.count("user-agent"), 0u);
  // The encoding in place shows through SendCommand as well: the caller's list now holds the
  // encoded name.
  EXPECT_EQ(params[0], "Name=%D5%C5%C8%FD");
}

TEST_F(HttpClientTest, PostsAUtf8FormByteExact) {
  auto client = Client("utf-8");
  std::vector<std::string> params = {"Name=张三", "Data=QUJD+/==", "Id=7"};
  std::string ans;
  ASSERT_EQ(client->SendCommand("PutFile", params, ans), 0);
  // The line is split at its first "=", so those ending the base64 value are data: "+/==" becomes
  // "%2B%2F%3D%3D".
  EXPECT_EQ(Server.Requests().at(0).Body, "Name=%E5%BC%A0%E4%B8%89&Data=QUJD%2B%2F%3D%3D&Id=7&");
}

TEST_F(HttpClientTest, SendsAGetWithoutParameters) {
  Reply = XmlReply("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://x/\">5.0.1\n测试</string>");
  auto client = Client();
  // Decoded like any string answer, hence CR LF where the service sent a line feed.
  EXPECT_EQ(client->GetVersion(), "5.0.1\r\n测试");
  auto requests = Server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // Without parameters the command goes out as a GET with an empty body, though the form content
  // type is still set.
  EXPECT_EQ(requests[0].Method, "GET");
  EXPECT_EQ(requests[0].Path, "/svc.asmx/GetVersion");
  EXPECT_EQ(requests[0].Body, "");
  EXPECT_EQ(requests[0].Headers["content-type"], "application/x-www-form-urlencoded");
}

TEST_F(HttpClientTest, AnHtmlAnswerFailsWithThePageText) {
  Reply = XmlReply("<HTML><body>维护中</body></HTML>");
  Reply.ContentType = "text/html; charset=utf-8";
  auto client = Client();
  std::string ans;
  std::vector<std::string> params = {"Id=1"};
  // The call fails, but the page is still handed back, so the caller can show what the service
  // said.
  EXPECT_EQ(client->SendCommand("GetFile", params, ans), -1);
  EXPECT_EQ(ans, "<HTML><body>维护中</body></HTML>");
  // GetVersion reports the same failure as an empty string and does not raise.
  EXPECT_EQ(client->GetVersion(), "");
}

TEST_F(HttpClientTest, AnErrorPacketInTheAnswerRaisesCodeAndMessage) {
  Reply = XmlReply("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                   "<Error_Result Code=\"-33\"><Msg>无效路径</Msg></Error_Result>");
  auto client = Client();
  std::string ans;
  std::vector<std::string> params = {"Path=a"};
  // For SendCommand an error packet is an answer like any other and gives 0. The error comes up
  // only in a decoder, so a caller that skips decoding misses it.
  ASSERT_EQ(client->SendCommand("DeleteFile", params, ans), 0);
  ExpectServiceError(ans, "-33\r\n无效路径");
}

TEST_F(HttpClientTest, StatusOf400OrMoreIsAFailure) {
  for (int status : {500, 404, 400}) {
    // The body is a valid result, so the failure can come only from the status.
    Reply = XmlReply("<int>0</int>");
    Reply.Status = status;
    auto client = Client();
    std::string ans;
    std::vector<std::string> params = {"Id=1"};
    EXPECT_EQ(client->SendCommand("GetFile", params, ans), -1) << status;
    EXPECT_EQ(ans, "<int>0</int>");
  }
  // The status need not be 200: a value below 400 such as 299 still counts as success.
  Reply.Status = 299;
  std::string ans;
  EXPECT_EQ(Client()->SendCommand("GetFile", ans), 0);
}

TEST_F(HttpClientTest, ATimeOutFailsWithinTheSetTime) {
  Reply.Hang = true;
  auto client = Client("", 300);
  // The old text shows that the answer is emptied even when none arrives.
  std::string ans = "old";
  auto start = Clock::now();
  EXPECT_EQ(client->SendCommand("GetFile", ans), -1);
  auto elapsed = Clock::now() - start;
  EXPECT_EQ(ans, "");
  // The lower bound lies 50 ms under the time-out to allow for timer differences; it shows that
  // the client waited and did not fail at once.
  EXPECT_GE(elapsed, std::chrono::milliseconds(250));
  EXPECT_LT(elapsed, std::chrono::seconds(30));  // the service never answers: without the time-out, never
}

TEST_F(HttpClientTest, AnUnreachableServiceFails) {
  uint16_t closedPort;
  {
    asio::io_context io;
    // Port 0 lets the system choose a free port. The acceptor closes at the end of the block, so
    // nothing listens there when the client connects.
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    closedPort = probe.local_endpoint().port();
  }
  ComPtr<THttpClientbase> client(
      new THttpClientbase("http://127.0.0.1:" + std::to_string(closedPort) + "/svc", 5000, ""));
  std::string ans;
  EXPECT_EQ(client->SendCommand("GetFile", ans), -1);
  // With no connection there is no body to hand back, unlike a failing status, which keeps it.
  EXPECT_EQ(ans, "");
}

TEST_F(HttpClientTest, TheDebugEntryMasksSecretsAndShowsTheAnswer) {
  ComPtr<TLevelRecordingLog> log(new TLevelRecordingLog);
  // The client finds its log through the bindings, so this one has to be bound before the command
  // is sent.
  Bindings().Bind<BLogServer>(log);
  auto client = Client();
  std::vector<std::string> params = {"UTag=S-1-5-21-778", "PassWord=秘密pw", "UserKey=K123",
                                     "Path=docs"};
  std::string ans;
  client->SendCommand("GetFileList", params, ans);
  // Unbound before the checks, because a failing ASSERT leaves the test at once and would
  // otherwise keep the log bound for later tests.
  Bindings().Unbind<BLogServer>();
  auto entries = log->Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Level, llDebug);
  EXPECT_EQ(entries[0].UserID, "");
  EXPECT_EQ(entries[0].Action, "GetFileList");
  const std::string& msg = entries[0].Msg;
  // The searched texts include "%E7%A7%98", the UTF-8 form of the first password character, since
  // the values are already encoded when the entry is written.
  for (const char* secret : {"778", "pw", "%E7%A7%98", "K123"})
    EXPECT_EQ(msg.find(secret), std::string::npos) << secret;
  // Masking replaces the value and keeps the name, and ordinary parameters such as Path stay
  // readable.
  EXPECT_NE(msg.find("UTag=***\r\nPassWord=***\r\nUserKey=***\r\nPath=docs\r\n"), std::string::npos);
  EXPECT_NE(msg.find("ans := <?xml"), std::string::npos);
}

