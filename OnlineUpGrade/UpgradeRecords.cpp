#include "OnlineUpGrade/UpgradeRecords.h"

#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"

// -- TDownLoadFileRec -----------------------------------------------------------------------
// The stream form holds the sizes as 32-bit integers; in memory they are 64-bit so that a sum
// of large files cannot overflow.

void TDownLoadFileRec::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  StreamWriteStr(stream, FileName);
  StreamWriteInt(stream, static_cast<int32_t>(FileSize));
  StreamWriteInt(stream, static_cast<int32_t>(ReceiveSize));
  StreamWriteInt(stream, ItemIndex);
  StreamWriteStr(stream, FileHash);
  StreamWriteStr(stream, ErrorMsg);
  StreamWriteStr(stream, SoftClassify);
}

void TDownLoadFileRec::LoadFromStream(TStream& stream) {
  TDataPacket::LoadFromStream(stream);
  int32_t size = 0, received = 0;
  StreamReadStr(stream, FileName);
  StreamReadInt(stream, size);
  StreamReadInt(stream, received);
  FileSize = size;
  ReceiveSize = received;
  StreamReadInt(stream, ItemIndex);
  StreamReadStr(stream, FileHash);
  StreamReadStr(stream, ErrorMsg);
  StreamReadStr(stream, SoftClassify);
}

void TDownLoadFileRec::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* rec = ObjectAs<TDownLoadFileRec>(source);
  if (!rec || rec == this) return;
  FileName = rec->FileName;
  FileSize = rec->FileSize;
  ReceiveSize = rec->ReceiveSize;
  ItemIndex = rec->ItemIndex;
  FileHash = rec->FileHash;
  ErrorMsg = rec->ErrorMsg;
  SoftClassify = rec->SoftClassify;
}

void TDownLoadFileRec::Clear() {
  TDataPacket::Clear();
  FileName.clear();
  FileSize = ReceiveSize = 0;
  ItemIndex = 0;
  FileHash.clear();
  ErrorMsg.clear();
  SoftClassify.clear();
}

void TDownLoadFileRec::XMLEnCode(platform::XmlNode node) const {
  TDataPacket::XMLEnCode(node);
  XmlWriteStr(node, "FileName", FileName);
  XmlWriteInt64(node, "FileSize", FileSize);
  XmlWriteInt64(node, "ReceiveSize", ReceiveSize);
  XmlWriteInt(node, "ItemIndex", ItemIndex);
  XmlWriteStr(node, "FileHash", FileHash);
  XmlWriteStr(node, "ErrorMsg", ErrorMsg);
  XmlWriteStr(node, "SoftClassify", SoftClassify);
}

void TDownLoadFileRec::XMLDecode(platform::XmlNode node) {
  TDataPacket::XMLDecode(node);
  XmlReadStr(node, "FileName", FileName);
  XmlReadInt64(node, "FileSize", FileSize);
  XmlReadInt64(node, "ReceiveSize", ReceiveSize);
  XmlReadInt(node, "ItemIndex", ItemIndex);
  XmlReadStr(node, "FileHash", FileHash);
  XmlReadStr(node, "ErrorMsg", ErrorMsg);
  XmlReadStr(node, "SoftClassify", SoftClassify);
}

// -- Lists ----------------------------------------------------------------------------------

TUpgradeFileParaList::TUpgradeFileParaList() { SetNewRecordClass<TUpgradeFilePara>(); }
TUpgradeFileList::TUpgradeFileList() { SetNewRecordClass<TUpgradeFileRec>(); }
TDownLoadFileList::TDownLoadFileList() { SetNewRecordClass<TDownLoadFileRec>(); }
