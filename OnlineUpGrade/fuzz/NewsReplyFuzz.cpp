// The news client on random replies: a server on 127.0.0.1 inside this program reads each
// request whole and answers with the input's bytes as they are (head and body), then closes the
// connection. The first input byte chooses the client operation (its value modulo 14, in the
// order of the commands 1 to 14); the rest is the reply on the wire. Every reply must end in a
// result of the client, never a crash, a hang or a leak.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (replies of each command written by the message writer from lists of news records) into that
// folder and ends.
//   build/OnlineUpGrade/news_reply_fuzz OnlineUpGrade/fuzz/news_reply_seeds
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "OnlineUpGrade/VqNewsClient.h"
#include "base/core/net/CmdMessage.h"
#include "base/core/net/TcpConnection.h"
#include "testsupport/FuzzSeeds.h"

namespace {

constexpr int kCommands = 14;

// Answers every connection with the reply of the moment.
class TReplyServer {
public:
  TReplyServer() : FThread([this] { Run(); }) {}
  ~TReplyServer() = delete;  // lives as long as the program

  uint16_t Port() const { return FListener.Port(); }
  void SetReply(std::string reply) {
    std::lock_guard lock(FLock);
    FReply = std::move(reply);
  }

private:
  void Run() {
    for (;;) {
      std::unique_ptr<TTcpConnection> connection;
      try {
        connection = FListener.Accept(1000);
      } catch (const std::exception&) {
        continue;
      }
      if (!connection) continue;
      try {
        Serve(*connection);
      } catch (const std::exception&) {
      }
      connection->Close();
    }
  }

  // The request is read whole before the reply goes out, so closing sends no reset.
  void Serve(TTcpConnection& connection) {
    connection.SetTimeout(10000);
    char head[TCmdMessage::kHeadSize];
    connection.ReadExact(head, sizeof head);
    int32_t length = 0;
    std::memcpy(&length, head + offsetof(TcpHead, MsgLen), sizeof length);
    if (length > 0) {
      std::string body(static_cast<size_t>(length), '\0');
      connection.ReadExact(body.data(), body.size());
    }
    std::string reply;
    {
      std::lock_guard lock(FLock);
      reply = FReply;
    }
    if (!reply.empty()) connection.WriteAll(reply.data(), reply.size());
    connection.Shutdown();
  }

  TTcpListener FListener{0};
  std::mutex FLock;
  std::string FReply;
  std::thread FThread;
};

// Runs client operation `op` (0 to 13: commands 1 to 14) and touches what it loaded.
void RunOperation(const TVqNewsClient& client, int op) {
  switch (op) {
    case 0: {
      TVqNewsClassifyList list;
      client.GetVqNewsClassifys("BJ", list, kVqNewsOptionNested);
      for (int32_t i = 0; i < list.Count(); ++i)
        if (TVqNewsClassifyrec* rec = list.Item(i)) (void)rec->NewsTypeList.Count();
      break;
    }
    case 1:
    case 2: {
      TVqNewsClassifyrec rec;
      rec.ClassifyID = 7;
      if (op == 1)
        client.GetVqNewsTypes("BJ", rec, kVqNewsOptionNested);
      else
        client.GetVqNewsTypesInSoft(rec, kVqNewsOptionNested);
      for (int32_t i = 0; i < rec.NewsTypeList.Count(); ++i)
        if (TVqNewsTypeRec* type = rec.NewsTypeList.Item(i)) (void)type->NewsList.Count();
      break;
    }
    case 3: {
      TVqNewsTypeRec rec;
      rec.NewsTypeID = 10;
      client.GetVqNewses(rec);
      break;
    }
    case 4: {
      TVqNewsAreaList list;
      client.GetVqNewsAreaes(list);
      break;
    }
    case 5: {
      TVqNewsList list;
      client.GetLastVqNewses("BJ", 3, list);
      break;
    }
    case 6: client.AppendNewsViewNums(4); break;
    case 7: {
      TVqNewsList list;
      int32_t unviewed = 0;
      client.SearchVqNewses("BJ", -1, "造价", list, unviewed);
      break;
    }
    case 8: {
      TVqNewsSearchList list;
      client.GetSearchItems(list);
      break;
    }
    case 9: client.UpdateSearchItem("造价"); break;
    case 10: client.GetMaxVqNewsID(); break;
    case 11: client.GetNewsClassifyVer(); break;
    case 12: client.GetVqNewsTypeVer(); break;
    default: client.GetVqNewsAreaVer(); break;
  }
}

// -- Seeds ------------------------------------------------------------------------------------

TVqNewsRec& AddNews(TVqNewsList& list, int32_t id, const char* title) {
  auto* n = static_cast<TVqNewsRec*>(list.AddNew());
  n->NewsId = id;
  n->Title = title;
  n->Describe = "本月";
  n->DscrDate = 45000.5;
  n->NewsUrl = "https://news.example/" + std::to_string(id);
  n->AreaCode = "BJ";
  n->Sort = 10 * id;
  return *n;
}

void FillType(TVqNewsTypeRec& type, int32_t id) {
  type.NewsTypeID = id;
  type.ClassifyID = 7;
  type.TypeName = "通知";
  AddNews(type.NewsList, 1, "工程造价指数发布");
  AddNews(type.NewsList, 2, "北京市材料价格").IsView = true;
  type.NewsNums = 2;
  type.LastNewsNums = 1;
}

void FillClassify(TVqNewsClassifyrec& rec) {
  rec.ClassifyID = 7;
  rec.ClassifyName = "软件";
  rec.PictureStr = TBytes{0x89, 'P', 'N', 'G'};
  FillType(*static_cast<TVqNewsTypeRec*>(rec.NewsTypeList.AddNew()), 10);
  rec.NewsTypeList.VqNewsTypeVer = 4;
}

// The reply the service gives to command `op` + 1 (its answer text in Sp5, a number in P5).
std::string SeedReply(int op) {
  TCmdMessage message;
  message.SetCmd(static_cast<uint16_t>(op + 1));
  std::string text;
  switch (op) {
    case 0: {
      TVqNewsClassifyList list;
      FillClassify(*static_cast<TVqNewsClassifyrec*>(list.AddNew()));
      list.VqNewsClassifyVer = 3;
      text = list.XMLText();
      break;
    }
    case 1:
    case 2: {
      TVqNewsClassifyrec rec;
      FillClassify(rec);
      text = rec.XMLText();
      break;
    }
    case 3: {
      TVqNewsTypeRec rec;
      FillType(rec, 10);
      text = rec.XMLText();
      break;
    }
    case 4: {
      TVqNewsAreaList list;
      auto* area = static_cast<TVqNewsAreaRec*>(list.AddNew());
      area->AreaCode = "BJ";
      area->AreaName = "北京";
      list.VqNewsAreaVer = 5;
      text = list.XMLText();
      break;
    }
    case 5:
    case 7: {
      TVqNewsList list;
      AddNews(list, 4, "定额解释");
      AddNews(list, 5, "人工费调整");
      text = list.XMLText();
      message.SetP5(op == 7 ? 2 : 0);
      break;
    }
    case 8: {
      TVqNewsSearchList list;
      auto* item = static_cast<TVqNewsSearchRec*>(list.AddNew());
      item->ItemName = "造价";
      item->SortXh = 1;
      text = list.XMLText();
      break;
    }
    default: message.SetP5(op + 1); break;
  }
  message.SetSp5(text);
  message.SetResCode(kCmdResultOk);
  TMemoryStream reply;
  message.SaveResToStream(reply);
  return std::string(reply.View());
}

void WriteSeeds(const std::string& folder) {
  for (int op = 0; op < kCommands; ++op) {
    std::ofstream out(folder + "/command" + std::to_string(op + 1) + ".bin", std::ios::binary);
    out.put(static_cast<char>(op));
    out << SeedReply(op);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TReplyServer* server = new TReplyServer;
  if (size == 0) return 0;
  server->SetReply(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  TVqNewsClient client("127.0.0.1", server->Port(), 10000);
  RunOperation(client, data[0] % kCommands);
  return 0;
}
