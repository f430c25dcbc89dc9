// The client of the remote file service: one form post per operation, answered with XML.
// Every failure (a failed request, an HTML answer, an "Error_Result" element, a decoding
// failure) raises VqNetSrvException. Records returned are the caller's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/core/net/HttpClientBase.h"
#include "base/core/records/RecordFields.h"
#include "doc/storage/RemoteFileRecs.h"

class IRFSService : public IApplication {
public:
  LUMTREX_INTERFACE(IRFSService, IApplication, "{45023864-BDF1-4EEB-A16A-64AB7665A922}")

  // The folder listing; none for an empty answer.
  virtual std::unique_ptr<TFileRecList> GetFileList(const std::string& UTag, const std::string& Path,
                                                    int32_t DataVar, int32_t Option) = 0;
  // The file's content; none for an empty answer.
  virtual std::unique_ptr<TFileData> GetFile(const std::string& UTag, const std::string& Path,
                                             int32_t Start, int32_t Size, int32_t DataVar) = 0;
  // Stores the file; none for an empty answer.
  virtual std::unique_ptr<TFilePutCode> PutFile(const std::string& UTag, const std::string& Path,
                                                int32_t Tag, bool Force, const TBytes& Data) = 0;
  virtual int32_t DeleteFile(const std::string& UTag, const std::string& Path) = 0;
  virtual int32_t RenameFile(const std::string& UTag, const std::string& OldName,
                             const std::string& NewName) = 0;
  virtual std::unique_ptr<TFileRec> GetFileAttrib(const std::string& UTag, const std::string& Path) = 0;
  virtual int32_t LockFile(const std::string& UTag, const std::string& Path) = 0;
  virtual int32_t UnLockFile(const std::string& UTag, const std::string& Path) = 0;
  virtual int32_t CreateDir(const std::string& UTag, const std::string& Path) = 0;
  virtual int32_t RemoveDir(const std::string& UTag, const std::string& Path) = 0;
};

class TRFSServiceClient : public THttpClientbase, public IRFSService {
  LUMTREX_CLASS(TRFSServiceClient, THttpClientbase, IRFSService)
public:
  // The service at `svr`, texts sent as UTF-8.
  explicit TRFSServiceClient(std::string_view svr) : THttpClientbase(svr, "utf-8") {}

  std::string GetVersion() override { return THttpClientbase::GetVersion(); }
  std::unique_ptr<TFileRecList> GetFileList(const std::string& UTag, const std::string& Path,
                                            int32_t DataVar, int32_t Option) override;
  std::unique_ptr<TFileData> GetFile(const std::string& UTag, const std::string& Path, int32_t Start,
                                     int32_t Size, int32_t DataVar) override;
  std::unique_ptr<TFilePutCode> PutFile(const std::string& UTag, const std::string& Path, int32_t Tag,
                                        bool Force, const TBytes& Data) override;
  int32_t DeleteFile(const std::string& UTag, const std::string& Path) override;
  int32_t RenameFile(const std::string& UTag, const std::string& OldName, const std::string& NewName) override;
  std::unique_ptr<TFileRec> GetFileAttrib(const std::string& UTag, const std::string& Path) override;
  int32_t LockFile(const std::string& UTag, const std::string& Path) override;
  int32_t UnLockFile(const std::string& UTag, const std::string& Path) override;
  int32_t CreateDir(const std::string& UTag, const std::string& Path) override;
  int32_t RemoveDir(const std::string& UTag, const std::string& Path) override;

private:
  // Sends the command; the answer text. Raises VqNetSrvException for a failed send.
  std::string Send(std::string_view command, std::vector<std::string> fields);
  int32_t SendForInt(std::string_view command, std::vector<std::string> fields);
};

// -- Parameter packets: the requests as records (stream form: header, then the fields; XML:
// every field as an attribute). --------------------------------------------------------------
class TParGetFile : public TFieldRecord<TParGetFile> {
  LUMTREX_CLASS(TParGetFile, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Path", &Self::Path);
    v.Attr("Start", &Self::Start);
    v.Attr("Size", &Self::Size);
    v.Attr("DataVar", &Self::DataVar);
  }
  // "Path, Start, Size, DataVar".
  std::string ToString() const override;

  std::string Path;
  int32_t Start = 0;
  int32_t Size = 0;
  int32_t DataVar = 0;
};

class TParGetFileList : public TFieldRecord<TParGetFileList> {
  LUMTREX_CLASS(TParGetFileList, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Path", &Self::Path);
    v.Attr("DataVar", &Self::DataVar);
  }
  // "Path, DataVar".
  std::string ToString() const override;

  std::string Path;
  int32_t DataVar = 0;
};

class TParPutFile : public TFieldRecord<TParPutFile> {
  LUMTREX_CLASS(TParPutFile, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Path", &Self::Path);
    v.Attr("Tag", &Self::Tag);
    v.Attr("Force", &Self::Force);
    v.Attr("Data", &Self::Data);
  }
  // "Path, <number of data bytes>".
  std::string ToString() const override;
  int32_t DataCount() const noexcept { return static_cast<int32_t>(Data.size()); }
  void SetDataCount(int32_t count) { Data.resize(count > 0 ? static_cast<size_t>(count) : 0); }

  std::string Path;
  int32_t Tag = 0;
  bool Force = false;
  TBytes Data;
};

class TParDelFile : public TFieldRecord<TParDelFile> {
  LUMTREX_CLASS(TParDelFile, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Path", &Self::Path);
  }
  // "Path".
  std::string ToString() const override { return Path; }

  std::string Path;
};

class TParRenFile : public TFieldRecord<TParRenFile> {
  LUMTREX_CLASS(TParRenFile, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("OldName", &Self::OldName);
    v.Attr("NewName", &Self::NewName);
  }
  // "OldName, NewName".
  std::string ToString() const override { return OldName + ", " + NewName; }

  std::string OldName;
  std::string NewName;
};

// The parameter packet classes, for the class-name registry to register at start-up.
std::vector<const TClassInfo*> RFSParamPacketClasses();
