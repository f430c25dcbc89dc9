/*
 * Calls a remote file service with named commands and name=value fields, and defines parameter
 * packets for the same kind of operations. Each client method goes through Send, which turns a
 * nonzero result code into an exception, and then decodes the answer into an integer or a newly
 * allocated record owned by the caller. Answers that carry file names get a character swap before
 * and after decoding. The packets keep one set of fields in both a stream form and an XML form;
 * the client methods build their fields directly and do not use them.
 */
#include "base/doc/storage/RFSService.h"

#include "base/core/records/SysUtils.h"
#include "base/core/records/XmlValues.h"
#include "base/core/text/TextHelpers.h"
#include "platform/Base64.h"

namespace {

constexpr std::string_view kCharRef5 = "&#x5;";

// Field("Path", "a.txt") gives "Path=a.txt"; the integer overload turns its number into decimal
// text first and then comes here.
std::string Field(std::string_view name, std::string_view value) {
  return std::string(name) + "=" + std::string(value);
}
std::string Field(std::string_view name, int32_t value) { return Field(name, std::to_string(value)); }

// Names carry U+0005, which XML cannot: the service writes "&#x5;", which becomes "|" before
// decoding and U+0005 after.
std::string MaskControlRefs(std::string_view answer) { return ReplaceAllStr(answer, kCharRef5, "|"); }
// Changes the decoded name in place: a name sent as "a&#x5;b" is decoded as "a|b" and ends as a,
// U+0005, b. It must run after decoding, when Name is filled.
void RestoreControlChars(TFileRec& rec) {
  for (char& c : rec.Name)
    if (c == '|') c = '\x05';
}

template <class T>
std::unique_ptr<T> DecodeRecord(std::string_view answer) {
  // An empty answer gives null, not a blank record, so callers have to test the pointer before
  // they use it.
  if (answer.empty()) return nullptr;
  auto rec = std::make_unique<T>();
  THttpClientbase::DecodeResult(answer, *rec);  // raises; the record is freed then
  return rec;
}

}  // namespace

// Raises before the answer is handed back, so the methods built on it decode only answers of
// commands that returned 0.
std::string TRFSServiceClient::Send(std::string_view command, std::vector<std::string> fields) {
  std::string answer;
  int32_t result = SendCommand(command, fields, answer);
  if (result != 0) throw VqNetSrvException(GetErrorCodeMsg(result));
  return answer;
}

// The number returned comes from the text of the answer; it is not the command's result code,
// which Send has already checked.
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
  // The list is null when the answer was empty, and then there are no names to restore.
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
  // A field is text, so the file's bytes travel as Base64, which takes 4 characters for every 3
  // bytes. The flag is turned into text as well.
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
  // Needs the same masking as GetFileList, since this single record carries a name too.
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

void TParGetFile::SaveToStream(TStream& s) const {
  // The base part comes first and the fields follow without names, so LoadFromStream has to read
  // them in this same order. A new field must go into both methods at the same place, or all that
  // follows it is misread. The other packets below keep the same rule.
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, Path);
  StreamWriteInt(s, Start);
  StreamWriteInt(s, Size);
  StreamWriteInt(s, DataVar);
}
void TParGetFile::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, Path);
  StreamReadInt(s, Start);
  StreamReadInt(s, Size);
  StreamReadInt(s, DataVar);
}
// A source of another packet type leaves these fields as they were, and only the base class gets
// to use it.
void TParGetFile::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TParGetFile>(source)) {
    Path = s->Path;
    Start = s->Start;
    Size = s->Size;
    DataVar = s->DataVar;
  }
  TDataPacket::AssignFrom(source);
}
void TParGetFile::Clear() {
  TDataPacket::Clear();
  Path.clear();
  Start = Size = DataVar = 0;
}
// Attributes are matched by name, so the strings here must equal those in XMLDecode, while their
// order is free, unlike in the stream form.
void TParGetFile::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "Path", Path);
  XmlWriteAttrInt(e, "Start", Start);
  XmlWriteAttrInt(e, "Size", Size);
  XmlWriteAttrInt(e, "DataVar", DataVar);
}
void TParGetFile::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "Path", Path);
  XmlReadAttrInt(e, "Start", Start);
  XmlReadAttrInt(e, "Size", Size);
  XmlReadAttrInt(e, "DataVar", DataVar);
}
// Path "a.txt", start 0, size 100 and DataVar 2 read "a.txt, 0, 100, 2".
std::string TParGetFile::ToString() const {
  return Path + ", " + std::to_string(Start) + ", " + std::to_string(Size) + ", " + std::to_string(DataVar);
}

// Writes no start or size, so this stream form cannot be exchanged with that of TParGetFile.
void TParGetFileList::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, Path);
  StreamWriteInt(s, DataVar);
}
void TParGetFileList::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, Path);
  StreamReadInt(s, DataVar);
}
void TParGetFileList::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TParGetFileList>(source)) {
    Path = s->Path;
    DataVar = s->DataVar;
  }
  TDataPacket::AssignFrom(source);
}
// Resets the base part as well, so that a packet used again keeps nothing from its previous call.
void TParGetFileList::Clear() {
  TDataPacket::Clear();
  Path.clear();
  DataVar = 0;
}
void TParGetFileList::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "Path", Path);
  XmlWriteAttrInt(e, "DataVar", DataVar);
}
void TParGetFileList::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "Path", Path);
  XmlReadAttrInt(e, "DataVar", DataVar);
}
std::string TParGetFileList::ToString() const { return Path + ", " + std::to_string(DataVar); }

// The data goes last, after the fixed fields, and LoadFromStream takes it from the same place.
void TParPutFile::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, Path);
  StreamWriteInt(s, Tag);
  StreamWriteBool(s, Force);
  StreamWriteByteArray(s, Data);
}
void TParPutFile::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, Path);
  StreamReadInt(s, Tag);
  StreamReadBool(s, Force);
  StreamReadByteArray(s, Data);
}
void TParPutFile::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TParPutFile>(source)) {
    Path = s->Path;
    Tag = s->Tag;
    Force = s->Force;
    Data = s->Data;
  }
  TDataPacket::AssignFrom(source);
}
void TParPutFile::Clear() {
  TDataPacket::Clear();
  Path.clear();
  Tag = 0;
  Force = false;
  Data.clear();
}
void TParPutFile::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "Path", Path);
  XmlWriteAttrInt(e, "Tag", Tag);
  XmlWriteAttrBool(e, "Force", Force);
  // The bytes are stored as an attribute, so XMLDecode has to use the matching attribute reader
  // for them.
  XmlWriteAttrBytes(e, "Data", Data);
}
void TParPutFile::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "Path", Path);
  XmlReadAttrInt(e, "Tag", Tag);
  XmlReadAttrBool(e, "Force", Force);
  XmlReadAttrBytes(e, "Data", Data);
}
// Shows the number of bytes in place of the bytes: 2048 bytes for "a.bin" read "a.bin, 2048".
std::string TParPutFile::ToString() const { return Path + ", " + std::to_string(Data.size()); }

void TParDelFile::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, Path);
}
void TParDelFile::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, Path);
}
// With a source of another type Path stays as it is, and the base class still receives the source.
void TParDelFile::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TParDelFile>(source)) Path = s->Path;
  TDataPacket::AssignFrom(source);
}
void TParDelFile::Clear() {
  TDataPacket::Clear();
  Path.clear();
}
void TParDelFile::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "Path", Path);
}
void TParDelFile::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "Path", Path);
}

// Both fields are strings, so a changed order on one side would still load without an error but
// exchange the old and the new name.
void TParRenFile::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, OldName);
  StreamWriteStr(s, NewName);
}
void TParRenFile::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, OldName);
  StreamReadStr(s, NewName);
}
// Both names are taken together or not at all, so a foreign source cannot leave a mixed pair.
void TParRenFile::AssignFrom(const TDataPacket* source) {
  if (const auto* s = ObjectAs<TParRenFile>(source)) {
    OldName = s->OldName;
    NewName = s->NewName;
  }
  TDataPacket::AssignFrom(source);
}
void TParRenFile::Clear() {
  TDataPacket::Clear();
  OldName.clear();
  NewName.clear();
}
void TParRenFile::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "OldName", OldName);
  XmlWriteAttr(e, "NewName", NewName);
}
void TParRenFile::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "OldName", OldName);
  XmlReadAttr(e, "NewName", NewName);
}

// The list is kept by hand: a new packet class has to be added here to be known to callers. The
// pointers refer to the class descriptions, not to packet objects, and are not for the caller to
// delete.
std::vector<const TClassInfo*> RFSParamPacketClasses() {
  return {&TParGetFile::StaticClass(), &TParGetFileList::StaticClass(), &TParPutFile::StaticClass(),
          &TParDelFile::StaticClass(), &TParRenFile::StaticClass()};
}
