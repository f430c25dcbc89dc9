// TError_Result: the error element of the web services' answers ("Error_Result", with the
// attribute "Code" and the child element "Msg").
#pragma once

#include <string>

#include "base/core/records/RecordFields.h"

// The name of the error element in an answer.
inline constexpr std::string_view kErrorResultElement = "Error_Result";

class TError_Result : public TFieldRecord<TError_Result> {
  LUMTREX_CLASS(TError_Result, TDataPacket)
public:
  // Stream: the packet header, then Code and Msg as counted strings. XML: Code as the
  // attribute "Code", Msg as the child element "Msg" (empty values left out).
  template <class V>
  static void Fields(V& v) {
    v.Attr("Code", &Self::Code);
    v.Elem("Msg", &Self::Msg);
  }

  std::string Code;
  std::string Msg;
};
