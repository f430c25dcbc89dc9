#include "SupperMacroTestSupport.h"
#include "platform/text/CodePage.h"
#include "base/core/services/LogServer.h"
#include "testsupport/LevelRecordingLog.h"
#include "testsupport/TestHttpServer.h"

namespace {

using TReply = TTestHttpServer::TReply;
using TRequest = TTestHttpServer::TRequest;

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

class WebFuncs : public ::testing::Test {
protected:
  void SetUp() override { Bindings().Bind<BLogServer>(log); }

  TNoProxyEnv noProxy;
  TReply reply{200, "text/plain; charset=utf-8", "答复", false};
  TTestHttpServer server{[this](const TRequest&) { return reply; }};
  ComPtr<TLevelRecordingLog> log{new TLevelRecordingLog};
  TSupperRun r;
};

// Two, three and four arguments: time-out 0, the time-out, and the time-out with an encoding.
TEST_F(WebFuncs, PostWithTwoThreeAndFourArgumentsAndGet) {
  std::string url = Quoted(server.Url("/svc"));
  ASSERT_TRUE(r.Run({"A := HTTPPOST(" + url + ", \"a=1\")", "B := HTTPPOST(" + url + ", \"b=2\", 5000)",
                     "C := HTTPPOST(" + url + ", \"c=工\", 5000, \"gb2312\")", "G := HTTPGET(" + url + ")",
                     "H := HTTPGET(" + url + ", 5000, \"utf-8\")"}))
      << r.LastError;
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].Method, "POST");
  EXPECT_EQ(requests[0].Body, "a=1");
  EXPECT_EQ(requests[1].Body, "b=2");
  EXPECT_EQ(requests[2].Body, "c=\xB9\xA4") << "gb2312 data goes as code page 936 bytes";
  EXPECT_EQ(requests[3].Method, "GET");
  EXPECT_EQ(requests[3].Path, "/svc");
  for (const char* v : {"A", "B", "G", "H"}) EXPECT_EQ(r.Text(v), "答复") << v;
  EXPECT_EQ(r.Text("C"), platform::Cp936ToUtf8("答复")) << "the answer is read in the given encoding";
}

TEST_F(WebFuncs, EmptyDataSendsAGet) {
  ASSERT_TRUE(r.Run({"A := HTTPPOST(" + Quoted(server.Url("/e")) + ", \"\")"})) << r.LastError;
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0].Method, "GET");
}

TEST_F(WebFuncs, HtmlAnswersFailuresAndBadEncodingsGiveNull) {
  reply.Body = "<HTML><body>proxy page</body></HTML>";
  std::string url = Quoted(server.Url("/h"));
  ASSERT_TRUE(r.Run({"A := ISNULL(HTTPGET(" + url + "))", "B := ISNULL(HTTPPOST(" + url + ", \"x=1\", 0, \"nonesuch\"))",
                     "C := ISNULL(HTTPGET(\"http://127.0.0.1:1/\", 2000))", "D := ISNULL(5)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("A"), "True");
  EXPECT_EQ(r.Text("B"), "True");
  EXPECT_EQ(r.Text("C"), "True");
  EXPECT_EQ(r.Text("D"), "False");
  bool errorLogged = false;
  for (const auto& e : log->Entries()) errorLogged |= e.Action == "HttpRequest Error";
  EXPECT_TRUE(errorLogged);
}

TEST_F(WebFuncs, DebugEntryMasksCredentials) {
  ASSERT_TRUE(r.Run({"A := HTTPPOST(" + Quoted(server.Url("/l")) + ", \"user=me&password=s3cret&token=t0k\")"}));
  auto entries = log->Entries();
  ASSERT_FALSE(entries.empty());
  const auto& e = entries.back();
  EXPECT_EQ(e.Level, llDebug);
  EXPECT_EQ(e.Action, "HttpRequest");
  EXPECT_EQ(e.Msg, "user=me&password=***&token=***ans := 答复");
  EXPECT_EQ(server.Requests()[0].Body, "user=me&password=s3cret&token=t0k") << "only the log is masked";
}

TEST(WebEncodings, UrlFormAndParameterTexts) {
  TSupperRun r;
  ASSERT_TRUE(r.Run({"U := URLENCODE(\"http://h/a b?x=工&y=1#f\")", "D := URLDECODE(U)",
                     "BAD := URLDECODE(\"100%zz%4\")", "F := ENCODINGREQUEST(\"a=工 程&b=x&y\")",
                     "G := ENCODINGREQUEST(\"a=工\", \"gb2312\")", "P := GETURLPARAM(\"http://h/p?A=1&Name=v%20w\", \"name\")",
                     "Q := GETURLPARAM(\"http://h/p\", \"a\")"}))
      << r.LastError;
  EXPECT_EQ(r.Text("U"), "http://h/a%20b?x=%E5%B7%A5&y=1#f");
  EXPECT_EQ(r.Text("D"), "http://h/a b?x=工&y=1#f");
  EXPECT_EQ(r.Text("BAD"), "100%zz%4");
  EXPECT_EQ(r.Text("F"), "a=%E5%B7%A5%20%E7%A8%8B&b=x&y&");
  EXPECT_EQ(r.Text("G"), "a=%B9%A4");
  EXPECT_EQ(r.Text("P"), "v%20w");
  EXPECT_EQ(r.Text("Q"), "");
  EXPECT_FALSE(r.Run({"X := ENCODINGREQUEST(\"a=1\", \"nonesuch\")"})) << "an unknown encoding raises";
}

TEST(Base64Funcs, FullLinesEndWithABreakAndDecodingSkipsIt) {
  TSupperRun r;
  std::string fiftySeven(57, 'a');
  ASSERT_TRUE(r.Run({"E := ENCODEBASE64(" + Quoted(fiftySeven) + ")", "D := DECODEBASE64(E)",
                     "S := ENCODEBASE64(\"工\")", "G := ENCODEBASE64(\"工\", \"gb2312\")", "GD := DECODEBASE64(G, \"gb2312\")",
                     "P := DECODEBASE64(\"QQ==QkM=\")", "N := DECODEBASE64(\"工QUJD\")", "Z := ENCODEBASE64(\"\")"}))
      << r.LastError;
  std::string e = r.Text("E");
  EXPECT_EQ(e.size(), 78u);
  EXPECT_EQ(e.substr(76), "\r\n");
  EXPECT_EQ(r.Text("D"), fiftySeven);
  EXPECT_EQ(r.Text("S"), "5bel");
  EXPECT_EQ(r.Text("G"), "uaQ=");
  EXPECT_EQ(r.Text("GD"), "工");
  EXPECT_EQ(r.Text("P"), "ABC") << "\"=\" ends its group; the next group follows";
  EXPECT_EQ(r.Text("N"), "ABC") << "characters outside the alphabet are skipped";
  EXPECT_EQ(r.Text("Z"), "");
  std::string two(58, 'b');
  ASSERT_TRUE(r.Run({"E := ENCODEBASE64(" + Quoted(two) + ")"}));
  EXPECT_EQ(r.Text("E").find("\r\n"), 76u);
  EXPECT_NE(r.Text("E").substr(r.Text("E").size() - 2), "\r\n") << "a short last line has no break";
  EXPECT_FALSE(r.Run({"X := ENCODEBASE64(\"a\", \"nonesuch\")"}));
}

}  // namespace
