#include "base/core/net/ErrorResult.h"

#include "base/core/records/XmlValues.h"

void TError_Result::SaveToStream(TStream& stream) {
  TDataPacket::SaveToStream(stream);
  StreamWriteStr(stream, Code);
  StreamWriteStr(stream, Msg);
}

void TError_Result::LoadFromStream(TStream& stream) {
  TDataPacket::LoadFromStream(stream);
  StreamReadStr(stream, Code);
  StreamReadStr(stream, Msg);
}

void TError_Result::AssignFrom(const TDataPacket* source) {
  if (const auto* other = ObjectAs<TError_Result>(source)) {
    Code = other->Code;
    Msg = other->Msg;
  }
  TDataPacket::AssignFrom(source);
}

void TError_Result::Clear() {
  TDataPacket::Clear();
  Code.clear();
  Msg.clear();
}

void TError_Result::XMLEnCode(platform::XmlNode element) {
  TDataPacket::XMLEnCode(element);
  XmlWriteAttr(element, "Code", Code);
  XmlWriteStr(element, "Msg", Msg);
}

void TError_Result::XMLDecode(platform::XmlNode element) {
  TDataPacket::XMLDecode(element);
  XmlReadAttr(element, "Code", Code);
  XmlReadStr(element, "Msg", Msg);
}
