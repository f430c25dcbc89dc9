#include "doc/storage/RFSService.h"

#include "base/core/records/SysUtils.h"
#include "base/core/records/XmlValues.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/Base64.h"

namespace {

constexpr std::string_view kCharRef5 = "&#x5;";

std::string Field(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + std::string(value);
}
std::string Field(std::string_view name, int32_t value) { return Field(name, std::to_string(value)); }

// Names carry U+0005, which XML cannot: the service writes "&#x5;", which becomes "|" before
// decoding and U+0005 after.
std::string MaskControlRefs(std::string_view answer) { return ReplaceAllStr(answer, kCharRef5, "|"); }
void RestoreControlChars(TFileRec& rec) {
  for (char& c : rec.Name)
    if (c == '|') c = '\x05';
}

template <class T>
std::unique_ptr<T> DecodeRecord(std::string_view answer) {
  if (answer.empty()) return nullptr;
  auto rec = std::make_unique<T>();
  THttpClientbase::DecodeResult(answer, *rec);  // raises; the record is freed then
  return rec;
}

}  // namespace

std::string TRFSServiceClient::Send(std::string_view command, std::vector<std::string> fields) {
  std::string answer;
  int32_t result = SendCommand(command, fields, answer);
  if (result != 0) throw VqNetSrvException(GetErrorCodeMsg(result));
  return answer;
}

int32_t TRFSServiceClient::SendForInt(std::string_view command, std::vector<std::string> fields) {
  std::string answer = Send(command, std::move(fields));
  int32_t value = 0;
  DecodeIntResult(answer, value);
  return value;
}

std::unique_ptr<TFileRecList> TRFSServiceClient::GetFileList(const std::string& UTag, const std::string& Path,
                                                             int32_t DataVar, int32_t Option) {
  std::string answer = Send("GetFileList", {Field("UTag", UTag), Field("Path", Path),
                                            Field("DataVar", DataVar), Field("Option", Option)});
  auto list = DecodeRecord<TFileRecList>(MaskControlRefs(answer));
  if (list)
    for (int32_t i = 0; i < list->Count(); ++i) RestoreControlChars(*list->Item(i));
  return list;
}

std::unique_ptr<TFileData> TRFSServiceClient::GetFile(const std::string& UTag, const std::string& Path,
                                                      int32_t Start, int32_t Size, int32_t DataVar) {
  std::string answer = Send("GetFile", {Field("UTag", UTag), Field("Path", Path), Field("Start", Start),
                                        Field("Size", Size), Field("DataVar", DataVar)});
  return DecodeRecord<TFileData>(answer);
}

std::unique_ptr<TFilePutCode> TRFSServiceClient::PutFile(const std::string& UTag, const std::string& Path,
                                                         int32_t Tag, bool Force, const TBytes& Data) {
  std::string answer =
      Send("PutFile", {Field("UTag", UTag), Field("Path", Path), Field("Tag", Tag),
                       Field("Force", TSysUtils::ToString(Force)),
                       Field("Data", platform::Base64Encode(Data.data(), Data.size(), true))});
  return DecodeRecord<TFilePutCode>(answer);
}

int32_t TRFSServiceClient::DeleteFile(const std::string& UTag, const std::string& Path) {
  return SendForInt("DeleteFile", {Field("UTag", UTag), Field("Path", Path)});
}

int32_t TRFSServiceClient::RenameFile(const std::string& UTag, const std::string& OldName,
                                      const std::string& NewName) {
  return SendForInt("RenameFile", {Field("UTag", UTag), Field("OldName", OldName), Field("NewName", NewName)});
}

std::unique_ptr<TFileRec> TRFSServiceClient::GetFileAttrib(const std::string& UTag, const std::string& Path) {
  std::string answer = Send("GetFileAttrib", {Field("UTag", UTag), Field("Path", Path)});
  auto rec = DecodeRecord<TFileRec>(MaskControlRefs(answer));
  if (rec) RestoreControlChars(*rec);
  return rec;
}

int32_t TRFSServiceClient::LockFile(const std::string& UTag, const std::string& Path) {
  return SendForInt("LockFile", {Field("UTag", UTag), Field("Path", Path)});
}

int32_t TRFSServiceClient::UnLockFile(const std::string& UTag, const std::string& Path) {
  return SendForInt("UnLockFile", {Field("UTag", UTag), Field("Path", Path)});
}

int32_t TRFSServiceClient::CreateDir(const std::string& UTag, const std::string& Path) {
  return SendForInt("CreateDir", {Field("UTag", UTag), Field("Path", Path)});
}

int32_t TRFSServiceClient::RemoveDir(const std::string& UTag, const std::string& Path) {
  return SendForInt("RemoveDir", {Field("UTag", UTag), Field("Path", Path)});
}

// -- Parameter packets ------------------------------------------------------------------------

std::string TParGetFile::ToString() const {
  return Path + ", " + std::to_string(Start) + ", " + std::to_string(Size) + ", " + std::to_string(DataVar);
}

std::string TParGetFileList::ToString() const { return Path + ", " + std::to_string(DataVar); }

std::string TParPutFile::ToString() const { return Path + ", " + std::to_string(Data.size()); }

std::vector<const TClassInfo*> RFSParamPacketClasses() {
  return {&TParGetFile::StaticClass(), &TParGetFileList::StaticClass(), &TParPutFile::StaticClass(),
          &TParDelFile::StaticClass(), &TParRenFile::StaticClass()};
}
