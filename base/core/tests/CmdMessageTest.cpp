#include "base/core/net/CmdMessage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <future>

#include "testsupport/ExceptionText.h"
#include "base/core/crypto/Blowfish.h"
#include "platform/text/CodePage.h"
#include "base/core/net/IOHandlerStream.h"
#include "base/core/net/TcpConnection.h"
#include "base/core/streams/ZStreams.h"

namespace {

std::string Wire(TCmdMessage& m) {
  TMemoryStream s;
  m.SaveCmdToStream(s);
  return std::string(s.View());
}

std::string Le32(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// The 54-byte body of a fresh message with command `cmd`: packet header (version 1000, ID 0,
// status 0, no GUID), Cmd, ResCode and P1..P5, five empty texts, CRC32.
std::string EmptyBody(uint16_t cmd) {
  return Le32(1000) + Le32(0) + Le32(0) + std::string(2, '\0') +
         std::string(reinterpret_cast<const char*>(&cmd), 2) + std::string(24, '\0') +
         std::string(10, '\0') + Le32(0);
}

// Counts the encipherings, to see when the body is rebuilt.
class TCountingMessage : public TCmdMessage {
public:
  int Builds = 0;
  void EnCodeBuf(void* buffer, size_t length) override {
    ++Builds;
    TCmdMessage::EnCodeBuf(buffer, length);
  }
};


}  // namespace

TEST(CmdMessage, NewsRequestIsTheHeadAndTheBodyOnTheWire) {
  TCmdMessage m;
  m.SetCmd(11);
  std::string wire = Wire(m);
  ASSERT_EQ(wire.size(), 102u);
  EXPECT_EQ(m.MsgLen(), 54);
  EXPECT_EQ(wire.substr(0, 48), std::string(36, '\0') + Le32(54) + std::string(8, '\0'));
  EXPECT_EQ(wire.substr(48), EmptyBody(11));

  m.SetSp1("ab");
  wire = Wire(m);
  EXPECT_EQ(m.MsgLen(), 57);
  EXPECT_EQ(wire.size(), 48u + 57u);
  EXPECT_EQ(wire.substr(48 + 14 + 2 + 24, 5), std::string("\x02\x00" "ab\x00", 5));
}

TEST(CmdMessage, TagIsCutTo31BytesAndReadUpToTheZero) {
  TCmdMessage m;
  m.SetUTag(std::string(40, 'x'));
  EXPECT_EQ(m.UTag(), std::string(31, 'x'));
  EXPECT_EQ(m.Head().UID[31], '\0');
  m.SetUTag("ab");
  EXPECT_EQ(m.UTag(), "ab");
  EXPECT_EQ(std::string(m.Head().UID + 3, 28), std::string(28, 'x'));  // left as they were
  m.SetUTag("客户端");
  EXPECT_EQ(m.UTag(), "客户端");
  EXPECT_EQ(std::string(m.Head().UID, 7), platform::Utf8ToCp936("客户端") + '\0');
  m.Empty();
  EXPECT_EQ(std::string(m.Head().UID, 32), std::string(32, '\0'));
}

TEST(CmdMessage, EncipheredBodyKeepsItsLastPartialBlockPlain) {
  TCmdMessage m;
  m.SetCmd(3);
  m.SetDesKey("des key");
  m.SetEnCodeType(1);
  std::string wire = Wire(m);
  ASSERT_EQ(wire.size(), 102u);
  EXPECT_EQ(wire[32], 1);
  std::string body = wire.substr(48);
  std::string plain = EmptyBody(3);
  EXPECT_NE(body.substr(0, 48), plain.substr(0, 48));
  EXPECT_EQ(body.substr(48), plain.substr(48));
  TBlowfish bf;
  bf.SetKey("des key");
  bf.DeCodeBuffer(body.data(), body.size());
  EXPECT_EQ(body, plain);
}

TEST(CmdMessage, CompressesThenEnciphers) {
  TCmdMessage m;
  m.SetSp5(std::string(5000, 'v'));
  m.SetCompressType(1);
  m.SetEnCodeType(1);
  m.SetDesKey("k");
  std::string body = Wire(m).substr(48);
  EXPECT_LT(body.size(), 200u);
  TBlowfish bf;
  bf.SetKey("k");
  bf.DeCodeBuffer(body.data(), body.size());
  std::string plain(6000, '\0');
  uLongf n = plain.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &n,
                       reinterpret_cast<const Bytef*>(body.data()), body.size()),
            Z_OK);
  plain.resize(n);
  TMemoryStream form;
  m.SaveToStream(form);
  EXPECT_EQ(plain, form.View());
  EXPECT_EQ(n, 54u - 2 + 2 + 5000 + 1);  // Sp5 now holds u16 5000, the text and a zero byte
}

TEST(CmdMessage, RebuildsTheBodyOnlyAfterAChange) {
  TCountingMessage m;
  m.SetDesKey("k");
  m.SetEnCodeType(1);
  std::string first = Wire(m);
  std::string second = Wire(m);
  EXPECT_EQ(m.Builds, 1);
  EXPECT_EQ(first, second);
  m.SetUTag("tag");  // the head only
  Wire(m);
  EXPECT_EQ(m.Builds, 1);
  m.SetCmd(0);  // no change
  m.SetEnCodeType(1);
  m.SetDesKey("k");
  Wire(m);
  EXPECT_EQ(m.Builds, 1);
  m.SetP1(5);
  std::string third = Wire(m);
  EXPECT_EQ(m.Builds, 2);
  EXPECT_NE(third.substr(48), first.substr(48));
  for (auto change : std::vector<std::function<void()>>{
           [&] { m.SetCmd(9); }, [&] { m.SetSp3("x"); }, [&] { m.SetDesKey("k2"); },
           [&] { m.SetCompressType(1); }, [&] { m.SetResCode(-1); }, [&] { m.EmptyPara(); }}) {
    int before = m.Builds;
    change();
    Wire(m);
    EXPECT_EQ(m.Builds, before + 1);
  }
}

TEST(CmdMessage, RoundTripsThroughStreamsWithEveryForm) {
  for (uint16_t compress : {0, 1})
    for (uint16_t encode : {0, 1}) {
      SCOPED_TRACE(std::to_string(compress) + "/" + std::to_string(encode));
      TCmdMessage out;
      out.SetUTag("client");
      out.SetCmd(8);
      out.SetDesKey("key");
      out.SetEnCodeType(encode);
      out.SetCompressType(compress);
      for (int i = 1; i <= 5; ++i) {
        out.SetP(i, i * -11);
        out.SetSp(i, "参数" + std::to_string(i));
      }
      std::string wire = Wire(out);
      TCmdMessage in;
      in.SetDesKey("key");
      TReadOnlyMemoryStream s(wire);
      in.LoadCmdFromStream(s);
      EXPECT_EQ(in.UTag(), "client");
      EXPECT_EQ(in.Cmd(), 8);
      EXPECT_EQ(in.EnCodeType(), encode);
      EXPECT_EQ(in.CompressType(), compress);
      for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(in.P(i), i * -11);
        EXPECT_EQ(in.Sp(i), "参数" + std::to_string(i));
      }
      EXPECT_EQ(in.EnCodeStr(), out.EnCodeStr());
    }
}

TEST(CmdMessage, ReceiverWithoutKeyReadsTheEncipheredBodyAsPlainBytes) {
  TCmdMessage out;
  out.SetSp1(std::string(100, 's'));
  out.SetDesKey("secret");
  out.SetEnCodeType(1);
  std::string wire = Wire(out);
  TCmdMessage in;
  TReadOnlyMemoryStream s(wire);
  std::string error = MessageOf([&] { in.LoadCmdFromStream(s); });
  if (error.empty()) {
    EXPECT_NE(in.Sp1(), out.Sp1());
  }
  // Another key: garbage or a clean failure, never a crash.
  for (int i = 0; i < 100; ++i) {
    TCmdMessage other;
    other.SetDesKey("key" + std::to_string(i));
    TReadOnlyMemoryStream again(wire);
    try {
      other.LoadCmdFromStream(again);
      EXPECT_NE(other.Sp1(), out.Sp1());
    } catch (const Exception&) {
    }
  }
}

TEST(CmdMessage, TypeTwoWithAKeySendsThePlainBody) {
  TCmdMessage m;
  m.SetCmd(1);
  m.SetDesKey("k");
  m.SetEnCodeType(2);
  EXPECT_TRUE(m.EnCoded());
  std::string wire = Wire(m);
  EXPECT_EQ(wire[32], 2);
  EXPECT_EQ(wire.substr(48), EmptyBody(1));
}

TEST(CmdMessage, RefusesBadLengthsAndShortInputLeavingTheMessage) {
  TCmdMessage source;
  source.SetCmd(4);
  source.SetSp2("hello");
  const std::string good = Wire(source);

  for (int32_t len : {0, -1, -2147483647 - 1, kCmdMessageMaxLen + 1, 2147483647}) {
    SCOPED_TRACE(len);
    std::string bad = good;
    std::memcpy(bad.data() + 36, &len, 4);
    TCmdMessage m;
    m.SetCmd(77);
    TReadOnlyMemoryStream s(bad);
    EXPECT_THROW(m.LoadCmdFromStream(s), ECmdMessageError);
    EXPECT_EQ(m.Cmd(), 77);
    EXPECT_EQ(m.MsgLen(), 0);
  }
  for (size_t n = 0; n < good.size(); ++n) {
    SCOPED_TRACE(n);
    TCmdMessage m;
    m.SetCmd(77);
    TReadOnlyMemoryStream s(std::string_view(good).substr(0, n));
    EXPECT_THROW(m.LoadCmdFromStream(s), EReadError);
    EXPECT_EQ(m.Cmd(), 77);
    EXPECT_EQ(m.Sp2(), "");
  }
  // A head that claims more than the body holds: only what is there is read.
  std::string longer = good;
  int32_t len = kCmdMessageMaxLen;
  std::memcpy(longer.data() + 36, &len, 4);
  TCmdMessage m;
  TReadOnlyMemoryStream s(longer);
  EXPECT_THROW(m.LoadCmdFromStream(s), EReadError);
}

TEST(CmdMessage, AReadersLimitHoldsOnTheWireAndWhenInflating) {
  TCmdMessage source;
  source.SetCmd(4);
  source.SetSp2(std::string(5000, 'z'));  // compresses to a few dozen bytes
  source.SetCompressType(1);
  const std::string wire = Wire(source);
  ASSERT_LT(wire.size(), 200u);

  TCmdMessage m;
  EXPECT_EQ(m.MaxLen(), kCmdMessageMaxLen);
  m.SetMaxLen(1000);
  m.SetCmd(77);
  TReadOnlyMemoryStream inflating(wire);
  EXPECT_THROW(m.LoadCmdFromStream(inflating), EZDecompressionError);
  EXPECT_EQ(m.Sp2(), "");

  std::string announced = wire;
  int32_t len = 1001;
  std::memcpy(announced.data() + 36, &len, 4);
  TReadOnlyMemoryStream tooLong(announced);
  try {
    m.LoadCmdFromStream(tooLong);
    ADD_FAILURE() << "no error";
  } catch (const ECmdMessageError& e) {
    EXPECT_EQ(e.Message(), "Command message length out of range: 1001 (1 to 1000)");
  }
  m.SetMaxLen(6000);
  TReadOnlyMemoryStream fits(wire);
  m.LoadCmdFromStream(fits);
  EXPECT_EQ(m.Sp2(), std::string(5000, 'z'));
  m.SetMaxLen(0);  // kept within 1 to the protocol's limit
  EXPECT_EQ(m.MaxLen(), 1);
  m.SetMaxLen(kCmdMessageMaxLen + 1);
  EXPECT_EQ(m.MaxLen(), kCmdMessageMaxLen);
}

TEST(CmdMessage, OlderVersionsCarryNoP4AndP5) {
  TMemoryStream body;
  StreamWriteInt(body, 200);
  StreamWriteInt(body, 0x12000005);  // ID 5, status 18 packed in one int32
  StreamWriteWord(body, 6);
  StreamWriteInt(body, -1);
  for (int32_t p : {1, 2, 3}) StreamWriteInt(body, p);
  for (int i = 0; i < 5; ++i) StreamWriteStr(body, "s" + std::to_string(i + 1));
  StreamWriteInt(body, 99);
  TCmdMessage m;
  m.SetP4(44);
  m.SetP5(55);
  body.SetPosition(0);
  m.LoadFromStream(body);
  EXPECT_EQ(m.ID(), 5);
  EXPECT_EQ(m.DataStatus(), 18);
  EXPECT_EQ(m.Cmd(), 6);
  EXPECT_EQ(m.ResCode(), -1);
  EXPECT_EQ(m.P3(), 3);
  EXPECT_EQ(m.P4(), 44);
  EXPECT_EQ(m.P5(), 55);
  EXPECT_EQ(m.Sp5(), "s5");
  EXPECT_EQ(m.CRC32(), 99);
}

TEST(CmdMessage, AssignClearAndInterfaces) {
  TCmdMessage a;
  a.SetUTag("a");
  a.SetDesKey("key");
  a.SetEnCodeType(1);
  a.SetCmd(2);
  a.SetResCode(-24);
  a.SetP2(22);
  a.SetSp4("four");
  TCmdMessage b;
  b.AssignFrom(&a);
  EXPECT_EQ(b.UTag(), "a");
  EXPECT_EQ(b.EnCodeType(), 1);
  EXPECT_EQ(b.Cmd(), 2);
  EXPECT_EQ(b.ResCode(), -24);
  EXPECT_EQ(b.P2(), 22);
  EXPECT_EQ(b.Sp4(), "four");
  EXPECT_EQ(b.DesKey(), "");  // not copied
  EXPECT_FALSE(b.EnCoded());

  ICmdMessage* intf = b.GetInterface<ICmdMessage>();
  ASSERT_NE(intf, nullptr);
  EXPECT_EQ(intf->GetHeadSize(), 48);
  EXPECT_EQ(intf->GetResCode(), -24);
  intf->SetResCode(0);
  EXPECT_EQ(b.ResCode(), 0);
  ICmdMessageBin* bin = b.GetInterface<ICmdMessageBin>();
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(bin->GetCmdMessage(), &b);
  void* queried = nullptr;
  EXPECT_EQ(static_cast<TInterfaceBase&>(b).QueryInterface(ICmdMessageBin::StaticInterface().IID(),
                                                           &queried),
            S_OK);
  EXPECT_EQ(queried, static_cast<void*>(bin));

  b.SetID(3);
  intf->Clear();
  EXPECT_EQ(b.ID(), 0);
  EXPECT_EQ(b.Cmd(), 0);
  EXPECT_EQ(b.ResCode(), 0);
  EXPECT_EQ(b.P2(), 0);
  EXPECT_EQ(b.Sp4(), "");
  EXPECT_EQ(b.UTag(), "");
}

TEST(CmdMessage, DefaultCipherAndTextForm) {
  TCmdMessage m;
  m.SetDesKey("default");
  m.CreateDefaultCliper();
  EXPECT_EQ(m.EnCodeType(), 1);
  ASSERT_NE(m.Cliper(), nullptr);
  m.SetSp1("via the default cipher");
  std::string text = m.EnCodeStr();
  TCmdMessage in;
  in.SetDesKey("default");
  in.SetEnCodeType(1);
  in.SetEnCodeStr(text);
  EXPECT_EQ(in.Sp1(), "via the default cipher");
}

// Turning the cipher on after a plain body was sent must not send that plain body again under
// a head that says it is enciphered.
TEST(CmdMessage, DefaultCipherMadeAfterASendEnciphersTheNextSend) {
  TCmdMessage m;
  m.SetDesKey("late");
  m.SetCmd(5);
  m.SetSp1("sent plain first");
  std::string plain = Wire(m);
  m.CreateDefaultCliper();
  std::string wire = Wire(m);
  EXPECT_NE(wire.substr(TCmdMessage::kHeadSize, 48), plain.substr(TCmdMessage::kHeadSize, 48));
  TMemoryStream s;
  s.WriteBuffer(wire.data(), wire.size());
  s.SetPosition(0);
  TCmdMessage in;
  in.SetDesKey("late");
  in.LoadCmdFromStream(s);
  EXPECT_EQ(in.EnCodeType(), 1);
  EXPECT_EQ(in.Cmd(), 5);
  EXPECT_EQ(in.Sp1(), "sent plain first");
}

// One request and its answer over a loopback connection, compressed and enciphered, the way
// the news client and service exchange them.
TEST(CmdMessage, ExchangesARequestAndAnAnswerOverLoopback) {
  TTcpListener listener(0);
  const std::string answerText(20000, 'n');

  auto server = std::async(std::launch::async, [&] {
    auto connection = listener.Accept(10000);
    if (!connection) return std::string("no connection");
    connection->SetTimeout(10000);
    TCmdMessage request;
    request.SetDesKey("shared key");
    TIOHandlerStream in(*connection);
    request.LoadCmdFromStream(in);
    if (request.Cmd() != 6 || request.Sp1() != "0101" || request.P1() != 41)
      return std::string("bad request");
    request.EmptyPara();
    request.SetResCode(0);
    request.SetP5(42);
    request.SetSp5(answerText);
    TMemoryStream reply;
    request.SaveResToStream(reply);
    connection->WriteAll(reply.Memory(), static_cast<size_t>(reply.Size()));
    return std::string("ok");
  });

  auto connection = TTcpConnection::Connect("127.0.0.1", listener.Port(), 10000);
  TCmdMessage m;
  m.SetUTag("news-client-7");
  m.SetDesKey("shared key");
  m.SetEnCodeType(1);
  m.SetCompressType(1);
  m.SetCmd(6);
  m.SetP1(41);
  m.SetSp1("0101");
  m.SetResCode(-9);
  TMemoryStream request;
  m.SaveCmdToStream(request);
  connection->WriteAll(request.Memory(), static_cast<size_t>(request.Size()));
  TIOHandlerStream in(*connection);
  m.LoadResFromStream(in);

  EXPECT_EQ(server.get(), "ok");
  EXPECT_EQ(m.UTag(), "news-client-7");
  EXPECT_EQ(m.EnCodeType(), 1);
  EXPECT_EQ(m.CompressType(), 1);
  EXPECT_LT(m.MsgLen(), 1000);
  EXPECT_EQ(m.ResCode(), 0);
  EXPECT_EQ(m.P1(), 0);
  EXPECT_EQ(m.P5(), 42);
  EXPECT_EQ(m.Sp1(), "");
  EXPECT_EQ(m.Sp5(), answerText);
}

TEST(CmdMessage, ReadingFromAConnectionFailsOnCloseAndTimeOut) {
  TTcpListener listener(0);
  auto accepted = std::async(std::launch::async, [&] { return listener.Accept(10000); });
  auto client = TTcpConnection::Connect("127.0.0.1", listener.Port(), 10000);
  auto server = accepted.get();
  ASSERT_TRUE(server);

  TCmdMessage request;
  request.SetCmd(11);
  std::string wire = Wire(request);
  // Half the body, then silence: the read times out.
  client->WriteAll(wire.data(), 60);
  server->SetTimeout(100);
  TIOHandlerStream in(*server);
  TCmdMessage m;
  EXPECT_EQ(MessageOf([&] { m.LoadCmdFromStream(in); }), "Read timed out");
  EXPECT_EQ(m.Cmd(), 0);
  // A huge length is refused before any body byte is read.
  std::string huge = wire.substr(0, 48);
  int32_t len = kCmdMessageMaxLen * 2;
  std::memcpy(huge.data() + 36, &len, 4);
  server->DiscardPending();
  client->WriteAll(huge.data(), huge.size());
  EXPECT_THROW(m.LoadCmdFromStream(in), ECmdMessageError);
  // The peer closes in the middle of the body.
  client->WriteAll(wire.data(), 70);
  client->Close();
  EXPECT_EQ(MessageOf([&] { m.LoadCmdFromStream(in); }), "Connection closed by peer");
}
