// TError_Result: the error element of the web services' answers ("Error_Result", with the
// attribute "Code" and the child element "Msg").
#pragma once

#include <string>

#include "base/core/records/DataPacket.h"

// The name of the error element in an answer.
inline constexpr std::string_view kErrorResultElement = "Error_Result";

class TError_Result : public TDataPacket {
  LUMTREX_CLASS(TError_Result, TDataPacket)
public:
  // The packet header, then Code and Msg as counted strings.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // Copies Code and Msg from another TError_Result, then the base fields.
  void AssignFrom(const TDataPacket* source) override;
  void Clear() override;
  // Code as the attribute "Code", Msg as the child element "Msg" (empty values left out).
  void XMLEnCode(platform::XmlNode element) override;
  void XMLDecode(platform::XmlNode element) override;

  std::string Code;
  std::string Msg;
};
