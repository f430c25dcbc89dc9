// A fake upgrade service over HTTPS on 127.0.0.1 for the tests of the upgrade client and
// thread: it serves one connection at a time with a certificate of a test CA, parses the form
// of each command and answers from the files it was given, as the real service would:
// "GetUpgradeList" (the updater), "GetUpgradeListByParaList" (the modules) and "GetFileData"
// (a piece of a file in the data container's text form).
#pragma once

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OnlineUpGrade/UpgradeRecords.h"
#include "base/core/crypto/EnDataPacket.h"

class TFakeUpgradeService {
public:
  struct TRequest {
    std::string Path;
    std::string Body;                          // as received
    std::map<std::string, std::string> Form;   // decoded values
  };
  // One offered file: the record's fields and the bytes served for its RelativePath (or FileName).
  struct TFile {
    std::string FileName, FileVersion;
    int64_t FileSize = 0;
    std::string FileHash, RelativePath, SoftClassify;
    std::string Bytes;
    int32_t EmptyPieces = 0;  // pieces answered empty before the data flows (-1: always)
  };

  // Serves with the certificate and key of `name` ("test" or "other") from the TLS fixtures.
  explicit TFakeUpgradeService(const std::string& name = "test")
      : FSsl(asio::ssl::context::tls_server),
        FAcceptor(FIo, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    std::string dir = std::string(TEST_DATA_DIR) + "/tls/";
    FSsl.use_certificate_chain_file(dir + name + "-server.pem");
    FSsl.use_private_key_file(dir + name + "-server.key", asio::ssl::context::pem);
    FThread = std::thread([this] { Serve(); });
  }
  ~TFakeUpgradeService() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FStopping = true;
    }
    try {
      asio::ip::tcp::socket poke(FIo);
      poke.connect(FAcceptor.local_endpoint());
    } catch (const std::exception&) {
    }
    FThread.join();
  }

  static std::string CaFile(const std::string& name = "test") {
    return std::string(TEST_DATA_DIR) + "/tls/" + name + "-ca.pem";
  }
  // The service address as the registry would hold it.
  std::string Url() const {
    return "https://127.0.0.1:" + std::to_string(FAcceptor.local_endpoint().port()) +
           "/OnLineUpgrade/Service/UpgradeManageSvr.assx";
  }
  void OfferModule(TFile file) {
    std::lock_guard<std::mutex> lock(FLock);
    FModules.push_back(std::move(file));
  }
  void OfferUpdater(TFile file) {
    std::lock_guard<std::mutex> lock(FLock);
    FUpdater.push_back(std::move(file));
  }
  // Whether pieces are compressed in their data container (the service may do either).
  void SetCompress(bool value) {
    std::lock_guard<std::mutex> lock(FLock);
    FCompress = value;
  }
  // Keeps no request log (for long runs).
  void SetRecord(bool value) {
    std::lock_guard<std::mutex> lock(FLock);
    FRecord = value;
  }
  std::vector<TRequest> Requests() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FRequests;
  }
  // Requests for the command (the last part of the path).
  std::vector<TRequest> Requests(const std::string& command) const {
    std::vector<TRequest> out;
    for (TRequest& r : Requests())
      if (r.Path.size() > command.size() && r.Path.ends_with("/" + command)) out.push_back(r);
    return out;
  }

  // The XML text of an offered list as the service writes it: "UpgradeFileList" with its item
  // container "FDataList" holding one element per file whose fields are child elements.
  static std::string ListXml(const std::vector<TFile>& files) {
    std::string xml = "<UpgradeFileList><FDataList>";
    for (const TFile& f : files) {
      xml += "<UpgradeFileRec>";
      auto add = [&](const char* name, const std::string& value) {
        if (!value.empty() && value != "0") xml += std::string("<") + name + ">" + Escape(value) + "</" + name + ">";
      };
      add("FileName", f.FileName);
      add("FileVersion", f.FileVersion);
      add("FileSize", std::to_string(f.FileSize));
      add("FileHash", f.FileHash);
      add("RelativePath", f.RelativePath);
      add("SoftClassify", f.SoftClassify);
      xml += "</UpgradeFileRec>";
    }
    return xml + "</FDataList></UpgradeFileList>";
  }

private:
  static std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
    return out;
  }

  static std::string FormDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '+') out += ' ';
      else if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else out += text[i];
    }
    return out;
  }

  void Serve() {
    for (;;) {
      asio::ip::tcp::socket socket(FIo);
      asio::error_code ec;
      FAcceptor.accept(socket, ec);
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopping) return;
      }
      if (ec) continue;
      asio::ssl::stream<asio::ip::tcp::socket&> tls(socket, FSsl);
      tls.handshake(asio::ssl::stream_base::server, ec);
      if (!ec) Handle(tls);
      socket.close(ec);
    }
  }

  void Handle(asio::ssl::stream<asio::ip::tcp::socket&>& tls) {
    asio::error_code ec;
    std::string data;
    size_t headerEnd = asio::read_until(tls, asio::dynamic_buffer(data), "\r\n\r\n", ec);
    if (ec) return;
    std::string head = data.substr(0, headerEnd);
    TRequest request;
    size_t sp1 = head.find(' '), sp2 = head.find(' ', sp1 + 1);
    request.Path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t length = 0;
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (size_t at = lower.find("content-length:"); at != std::string::npos)
      length = std::stoul(head.substr(at + 15));
    std::string body = data.substr(headerEnd);
    if (body.size() < length) {
      size_t have = body.size();
      body.resize(length);
      asio::read(tls, asio::buffer(body.data() + have, length - have), ec);
      if (ec) return;
    }
    request.Body = body;
    for (size_t at = 0; at <= body.size() && !body.empty();) {
      size_t end = body.find('&', at);
      std::string pair = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
      size_t eq = pair.find('=');
      if (eq != std::string::npos) request.Form[pair.substr(0, eq)] = FormDecode(pair.substr(eq + 1));
      if (end == std::string::npos) break;
      at = end + 1;
    }
    std::string answer = Answer(request);
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                      std::to_string(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer;
    asio::write(tls, asio::buffer(out), ec);
    tls.shutdown(ec);
  }

  std::string Answer(const TRequest& request) {
    std::lock_guard<std::mutex> lock(FLock);
    if (FRecord) FRequests.push_back(request);
    std::string command = request.Path.substr(request.Path.rfind('/') + 1);
    if (command == "GetUpgradeList") return ListXml(FUpdater);
    if (command == "GetUpgradeListByParaList") return ListXml(FModules);
    if (command == "GetFileData") {
      auto form = request.Form;
      for (std::vector<TFile>* list : {&FModules, &FUpdater})
        for (TFile& f : *list) {
          std::string name = f.RelativePath.empty() ? f.FileName : f.RelativePath;
          if (name != form["fileName"] || f.SoftClassify != form["softClassify"]) continue;
          if (f.EmptyPieces != 0) {
            if (f.EmptyPieces > 0) --f.EmptyPieces;
            return "<string></string>";
          }
          size_t start = std::stoull(form["startPos"]);
          size_t bytes = std::stoull(form["bytes"]);
          std::string piece = start < f.Bytes.size() ? f.Bytes.substr(start, bytes) : std::string();
          return "<string>" + EnCodeDataStr("", piece, FCompress) + "</string>";
        }
      return "<string></string>";
    }
    return "<Error_Result><Code>-1</Code><Msg>unknown</Msg></Error_Result>";
  }

  asio::io_context FIo;
  asio::ssl::context FSsl;
  asio::ip::tcp::acceptor FAcceptor;
  mutable std::mutex FLock;
  bool FStopping = false;
  bool FCompress = true;
  bool FRecord = true;
  std::vector<TFile> FModules, FUpdater;
  std::vector<TRequest> FRequests;
  std::thread FThread;
};
