// An in-test remote file service on 127.0.0.1: the ten commands over one in-memory folder
// tree, answered the way the service answers (XML, names with U+0005 as "&#x5;").
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/text/Base64.h"
#include "testsupport/TestHttpServer.h"

class TFakeFileService {
public:
  struct TFile {
    std::string Data;
    int Ver = 1;
    std::string LastLock;
  };

  TFakeFileService() : FServer([this](const TTestHttpServer::TRequest& r) { return Answer(r); }) {}

  // "http://127.0.0.1:<port>/<folder>".
  std::string FolderUrl(const std::string& folder) const { return FServer.Url("/" + folder); }
  std::vector<TTestHttpServer::TRequest> Requests() const { return FServer.Requests(); }
  // The decoded form fields of a request.
  static std::map<std::string, std::string> Fields(const std::string& body) {
    std::map<std::string, std::string> fields;
    size_t at = 0;
    while (at <= body.size() && !body.empty()) {
      size_t end = body.find('&', at);
      if (end == std::string::npos) end = body.size();
      std::string pair = body.substr(at, end - at);
      size_t eq = pair.find('=');
      if (eq != std::string::npos) fields[pair.substr(0, eq)] = Decode(pair.substr(eq + 1));
      at = end + 1;
    }
    return fields;
  }

  std::mutex Lock;
  std::map<std::string, TFile> Files;  // by service path "Folder\Name"
  int DirVer = 1;
  int RightMask = 2;
  bool RefusePut = false;
  std::string ErrorFor;  // a command answered with an Error_Result

private:
  static std::string Decode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '%' && i + 2 < text.size()) {
        out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += text[i] == '+' ? ' ' : text[i];
      }
    }
    return out;
  }
  static std::string Xml(const std::string& text) {
    std::string out;
    for (char c : text) {
      if (c == '\x05') out += "&#x5;";
      else if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else out += c;
    }
    return out;
  }
  static TTestHttpServer::TReply Int(int value) { return {200, "text/xml; charset=utf-8", "<int>" + std::to_string(value) + "</int>"}; }

  TTestHttpServer::TReply Answer(const TTestHttpServer::TRequest& request) {
    std::lock_guard<std::mutex> guard(Lock);
    std::string command = request.Path.substr(request.Path.rfind('/') + 1);
    auto f = Fields(request.Body);
    if (command == ErrorFor)
      return {200, "text/xml; charset=utf-8", "<Error_Result Code=\"E01\"><Msg>不允许</Msg></Error_Result>"};
    const std::string& path = f["Path"];
    if (command == "GetFileList") {
      std::string folder = path.substr(0, path.size() - 1);  // "Folder\"
      std::string items;
      for (const auto& [name, file] : Files) {
        if (name.rfind(folder + "\\", 0) != 0) continue;
        items += "<TFileRec><DataVer>" + std::to_string(file.Ver) + "</DataVer><Name>" +
                 Xml(name.substr(folder.size() + 1)) + "</Name><Size>" + std::to_string(file.Data.size()) +
                 "</Size>" + (file.LastLock.empty() ? "" : "<LastLock>" + Xml(file.LastLock) + "</LastLock>") +
                 "</TFileRec>";
      }
      return {200, "text/xml; charset=utf-8",
              "<FileRecList><FDataList>" + items + "</FDataList><DataVer>" + std::to_string(DirVer) +
                  "</DataVer><RightMask>" + std::to_string(RightMask) + "</RightMask></FileRecList>"};
    }
    if (command == "GetFile") {
      auto it = Files.find(path);
      if (it == Files.end()) return {200, "text/xml; charset=utf-8", ""};
      return {200, "text/xml; charset=utf-8",
              "<FileData Version=\"" + std::to_string(it->second.Ver) + "\"><Data>" +
                  platform::Base64Encode(it->second.Data, true) + "</Data></FileData>"};
    }
    if (command == "PutFile") {
      if (RefusePut) return {200, "text/xml; charset=utf-8", "<FilePutCode Code=\"3\"/>"};
      TFile& file = Files[path];
      file.Data = platform::Base64Decode(f["Data"]);
      file.Ver += 1;
      DirVer += 1;
      return {200, "text/xml; charset=utf-8", "<FilePutCode DataVer=\"" + std::to_string(file.Ver) + "\"/>"};
    }
    if (command == "DeleteFile") {
      bool erased = Files.erase(path) > 0;
      if (erased) DirVer += 1;
      return Int(erased ? 0 : -1);
    }
    if (command == "RenameFile") {
      auto it = Files.find(f["OldName"]);
      if (it == Files.end()) return Int(-1);
      Files[f["NewName"]] = it->second;
      Files.erase(it);
      DirVer += 1;
      return Int(0);
    }
    if (command == "GetFileAttrib") {
      auto it = Files.find(path);
      if (it == Files.end()) return {200, "text/xml; charset=utf-8", ""};
      return {200, "text/xml; charset=utf-8",
              "<FileRec><Name>" + Xml(path.substr(path.find('\\') + 1)) + "</Name><DataVer>" +
                  std::to_string(it->second.Ver) + "</DataVer></FileRec>"};
    }
    if (command == "LockFile" || command == "UnLockFile") {
      auto it = Files.find(path);
      if (it == Files.end()) return Int(-1);
      it->second.LastLock = command == "LockFile" ? f["UTag"] : "";
      return Int(0);
    }
    if (command == "CreateDir" || command == "RemoveDir") return Int(0);
    return {404, "text/html", "<html>no such command</html>"};
  }

  TTestHttpServer FServer;
  TNoProxyEnv FNoProxy;
};
