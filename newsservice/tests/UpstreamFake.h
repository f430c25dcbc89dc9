// A fake upstream news service on 127.0.0.1: answers each command from a table the test
// fills, in the form the upstream uses (UTF-8 XML documents).
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "base/core/records/DataPacket.h"
#include "testsupport/TestHttpServer.h"

namespace news_test {

// The packet's XML text as the upstream answers it: the root named `element`, UTF-8.
inline std::string UpstreamXml(TDataPacket& packet, const std::string& element) {
  std::string text = packet.GetXMLText();
  text = text.substr(text.find("?>") + 2);
  text.replace(text.find("<VqDataPacket"), 13, "<" + element);
  text.replace(text.rfind("</VqDataPacket>"), 15, "</" + element + ">");
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>" + text;
}

inline std::string UpstreamString(const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><string>" + value + "</string>";
}

inline std::string UpstreamError(int code, const std::string& message) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Error_Result><Code>" + std::to_string(code) +
         "</Code><Msg>" + message + "</Msg></Error_Result>";
}

class TUpstreamFake {
public:
  TUpstreamFake()
      : FServer([this](const TTestHttpServer::TRequest& request) {
          std::lock_guard lock(FLock);
          std::string command = request.Path.substr(request.Path.rfind('/') + 1);
          auto found = FReplies.find(command);
          if (found != FReplies.end()) return found->second;
          TTestHttpServer::TReply missing;
          missing.Status = 404;
          missing.Body = "<html>not found</html>";
          return missing;
        }) {}

  // The answer to `command` from now on.
  void Answer(const std::string& command, const std::string& body, int status = 200) {
    std::lock_guard lock(FLock);
    TTestHttpServer::TReply reply;
    reply.Status = status;
    reply.Body = body;
    FReplies[command] = reply;
  }
  // The service address to configure.
  std::string Url() const { return FServer.Url("/VqNewsSvr"); }
  // "command body" of every request so far.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    for (const auto& r : FServer.Requests())
      lines.push_back(r.Path.substr(r.Path.rfind('/') + 1) + " " + r.Body);
    return lines;
  }

private:
  std::mutex FLock;
  std::map<std::string, TTestHttpServer::TReply> FReplies;
  TTestHttpServer FServer;
};

}  // namespace news_test
