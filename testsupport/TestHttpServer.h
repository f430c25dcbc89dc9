// A tiny HTTP/1.1 server for the tests of the web-service client: it listens on 127.0.0.1 at
// an ephemeral port, serves one connection at a time on its own thread, answers each request
// from the test's handler and closes the connection. It records every request it got.
#pragma once

#include <asio.hpp>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/TestFolders.h"

class TTestHttpServer {
public:
  struct TRequest {
    std::string Method;
    std::string Path;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::string Body;
  };
  struct TReply {
    int Status = 200;
    std::string ContentType = "text/xml; charset=utf-8";  // empty: no Content-Type header
    std::string Body;
    bool Hang = false;  // never answer; the connection stays open until the server stops
  };
  using THandler = std::function<TReply(const TRequest&)>;

  explicit TTestHttpServer(THandler handler)
      : FHandler(std::move(handler)),
        FAcceptor(FIo, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
        FThread([this] { Serve(); }) {}

  ~TTestHttpServer() {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FStopping = true;
    }
    FStop.notify_all();
    // Unblocks the accept with a connection of our own.
    try {
      asio::ip::tcp::socket poke(FIo);
      poke.connect(FAcceptor.local_endpoint());
    } catch (const std::exception&) {
    }
    FThread.join();
  }

  uint16_t Port() const { return FAcceptor.local_endpoint().port(); }
  // "http://127.0.0.1:<port>" followed by `path`.
  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(Port()) + path;
  }
  std::vector<TRequest> Requests() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FRequests;
  }

private:
  void Serve() {
    for (;;) {
      asio::ip::tcp::socket socket(FIo);
      asio::error_code ec;
      FAcceptor.accept(socket, ec);
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FStopping) return;
      }
      if (!ec) Handle(socket);
    }
  }

  void Handle(asio::ip::tcp::socket& socket) {
    asio::error_code ec;
    std::string data;
    size_t headerEnd = asio::read_until(socket, asio::dynamic_buffer(data), "\r\n\r\n", ec);
    if (ec) return;
    TRequest request = Parse(data.substr(0, headerEnd));
    std::string body = data.substr(headerEnd);
    size_t length = 0;
    if (auto it = request.Headers.find("content-length"); it != request.Headers.end())
      length = std::stoul(it->second);
    if (body.size() < length) {
      size_t have = body.size();
      body.resize(length);
      asio::read(socket, asio::buffer(body.data() + have, length - have), ec);
      if (ec) return;
    }
    request.Body = body;
    {
      std::lock_guard<std::mutex> lock(FLock);
      FRequests.push_back(request);
    }
    TReply reply = FHandler(request);
    if (reply.Hang) {
      std::unique_lock<std::mutex> lock(FLock);
      FStop.wait(lock, [this] { return FStopping; });
      return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " Status\r\n";
    if (!reply.ContentType.empty()) out += "Content-Type: " + reply.ContentType + "\r\n";
    out += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n" + reply.Body;
    asio::write(socket, asio::buffer(out), ec);
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  }

  static TRequest Parse(const std::string& head) {
    TRequest request;
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t sp1 = first.find(' '), sp2 = first.rfind(' ');
    request.Method = first.substr(0, sp1);
    request.Path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    for (size_t at = lineEnd + 2; at < head.size();) {
      size_t end = head.find("\r\n", at);
      if (end == std::string::npos || end == at) break;
      std::string line = head.substr(at, end - at);
      size_t colon = line.find(':');
      if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t v = line.find_first_not_of(' ', colon + 1);
        request.Headers[name] = v == std::string::npos ? "" : line.substr(v);
      }
      at = end + 2;
    }
    return request;
  }

  THandler FHandler;
  asio::io_context FIo;
  asio::ip::tcp::acceptor FAcceptor;
  mutable std::mutex FLock;
  std::condition_variable FStop;
  bool FStopping = false;
  std::vector<TRequest> FRequests;
  std::thread FThread;
};

// Requests to 127.0.0.1 never go through a proxy set in the environment.
class TNoProxyEnv {
public:
  TNoProxyEnv()
      : FHttp("http_proxy", std::nullopt), FHttpUpper("HTTP_PROXY", std::nullopt),
        FHttps("https_proxy", std::nullopt), FHttpsUpper("HTTPS_PROXY", std::nullopt),
        FAll("ALL_PROXY", std::nullopt), FAllLower("all_proxy", std::nullopt),
        FNo("no_proxy", "127.0.0.1,localhost"), FNoUpper("NO_PROXY", "127.0.0.1,localhost") {}

private:
  testing_support::ScopedEnv FHttp, FHttpUpper, FHttps, FHttpsUpper, FAll, FAllLower, FNo, FNoUpper;
};
