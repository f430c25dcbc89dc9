// Feeds arbitrary bytes to the packet readers: the binary form of a packet list and the XML
// text of one. Every input must end in a clean exception or a loaded list, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/core/records/DataList.h"
#include "base/core/streams/MemoryStreams.h"
#include "platform/objects/Variant.h"
#include "base/core/records/XmlValues.h"

namespace {

class TFuzzItem : public TDataPacket {
  LUMTREX_CLASS(TFuzzItem, TDataPacket)
public:
  void LoadFromStream(TStream& s) override {
    TDataPacket::LoadFromStream(s);
    StreamReadStr(s, FText);
    StreamReadIntArray(s, FInts);
  }
  void XMLDecode(XmlNode e) override {
    TDataPacket::XMLDecode(e);
    XmlReadStr(e, "Text", FText);
    XmlReadIntArray(e, "Ints", FInts);
    XmlReadStrArray(e, "Texts", FTexts);
    XmlReadVariantArray(e, "Vars", FVars);
    XmlReadDateTime(e, "When", FWhen);
    XmlReadAttrBytes(e, "Bytes", FBytes);
  }
  std::string FText;
  std::vector<int32_t> FInts;
  std::vector<std::string> FTexts;
  Variant FVars;
  TDateTime FWhen = 0;
  TBytes FBytes;
};

class TFuzzList : public TNorDataList {
  LUMTREX_CLASS(TFuzzList, TNorDataList)
public:
  TFuzzList() { SetNewRecordClass<TFuzzItem>(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TFuzzList list;
  try {
    TReadOnlyMemoryStream s(bytes);
    list.LoadFromStream(s);
  } catch (const Exception&) {
  }
  try {
    list.SetXMLText(bytes);
  } catch (const Exception&) {
  }
  return 0;
}
