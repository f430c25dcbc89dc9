#include "base/core/net/HttpRequest.h"

#include <gtest/gtest.h>

#include "testsupport/TestHttpServer.h"

namespace {

using TReply = TTestHttpServer::TReply;

class HttpRequestTest : public ::testing::Test {
protected:
  TNoProxyEnv FNoProxy;
  TReply Reply;
  TTestHttpServer Server{[this](const TTestHttpServer::TRequest&) { return Reply; }};

  // The answer to a GET of "/q" decoded without an encoding given.
  std::string Fetch() {
    std::string answer;
    int32_t status = -1;
    EXPECT_TRUE(WinInetRequest(Server.Url("/q"), "", nullptr, answer, 5000, &status));
    EXPECT_EQ(status, 200);
    return answer;
  }
};

}  // namespace

TEST_F(HttpRequestTest, DecodesByTheCharsetOfTheAnswer) {
  Reply.Body = "\xD5\xC5\xC8\xFD";  // 张三 in code page 936
  Reply.ContentType = "text/xml; charset=gb2312";
  EXPECT_EQ(Fetch(), "张三");
  Reply.ContentType = "text/plain; Charset=\"GBK\"; format=x";
  EXPECT_EQ(Fetch(), "张三");
  Reply.Body = "\xFF\xFE\x20\x5F";  // 张 in UTF-16LE after a byte-order mark
  Reply.ContentType = "text/plain; charset=utf-16le";
  EXPECT_EQ(Fetch(), "\xEF\xBB\xBF张");
}

TEST_F(HttpRequestTest, AnswersWithoutACharsetAreUtf8) {
  Reply.Body = "张三";
  Reply.ContentType = "text/xml";  // no charset: read as UTF-8 instead of failing
  EXPECT_EQ(Fetch(), "张三");
  Reply.ContentType = "";  // no Content-Type at all
  EXPECT_EQ(Fetch(), "张三");
  Reply.Body = "a\xFF" "b";  // not UTF-8: the bad byte becomes "?"
  EXPECT_EQ(Fetch(), "a?b");
}

TEST_F(HttpRequestTest, TheGivenEncodingWinsOverTheCharset) {
  Reply.Body = "\xD5\xC5";
  Reply.ContentType = "text/xml; charset=utf-8";
  auto gbk = platform::TextEncoding::Cp936();
  std::string answer;
  ASSERT_TRUE(WinInetRequest(Server.Url("/q"), "", &gbk, answer, 5000));
  EXPECT_EQ(answer, "张");
}

TEST_F(HttpRequestTest, AnUnknownCharsetRaises) {
  Reply.Body = "x";
  Reply.ContentType = "text/xml; charset=no-such-charset";
  std::string answer;
  EXPECT_THROW(WinInetRequest(Server.Url("/q"), "", nullptr, answer, 5000), platform::EEncodingError);
}

TEST_F(HttpRequestTest, PostsTheBodyAsGiven) {
  Reply.Body = "ok";
  std::string answer;
  ASSERT_TRUE(WinInetRequest(Server.Url("/cmd?x=1"), "a=%41&b=2", nullptr, answer, 5000));
  auto request = Server.Requests().at(0);
  EXPECT_EQ(request.Method, "POST");
  EXPECT_EQ(request.Path, "/cmd?x=1");
  EXPECT_EQ(request.Body, "a=%41&b=2");
  EXPECT_EQ(request.Headers["accept"], "*/*");
  EXPECT_EQ(request.Headers.count("expect"), 0u);
}

TEST_F(HttpRequestTest, AnAddressWithoutSchemeIsPlainHttp) {
  Reply.Body = "ok";
  std::string answer;
  ASSERT_TRUE(WinInetRequest("127.0.0.1:" + std::to_string(Server.Port()) + "/x", "", nullptr,
                             answer, 5000));
  EXPECT_EQ(answer, "ok");
  EXPECT_EQ(Server.Requests().at(0).Path, "/x");
}

TEST_F(HttpRequestTest, AnErrorStatusGivesFalseWithThePage) {
  Reply.Status = 503;
  Reply.Body = "busy";
  std::string answer;
  int32_t status = 0;
  EXPECT_FALSE(WinInetRequest(Server.Url("/q"), "", nullptr, answer, 5000, &status));
  EXPECT_EQ(status, 503);
  EXPECT_EQ(answer, "busy");
}

TEST(HttpRequest, ANonNumericPortRaisesAConversionError) {
  std::string answer;
  EXPECT_THROW(WinInetRequest("http://127.0.0.1:8o/x", "", nullptr, answer, 1000), EConvertError);
  EXPECT_THROW(WinInetRequest("http://127.0.0.1:/x", "", nullptr, answer, 1000), EConvertError);
}

TEST(HttpRequest, OtherSchemesAreRefused) {
  std::string answer;
  // Only "http://" and "https://" are schemes: "file:" is read as a host with an empty port.
  EXPECT_THROW(WinInetRequest("file:///etc/passwd", "", nullptr, answer, 1000), EConvertError);
}
