// Feeds arbitrary bytes to the page readers: the page stream form, the page record (both
// compressed and plain) and the XML text. Any outcome but a clean result or a raised
// exception is a finding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/core/records/PacketSwitches.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/DataPage.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"

namespace {

class TFuzzDoc : public TDoc {
  LUMTREX_CLASS(TFuzzDoc, TDoc)
public:
  static TObject* CreateInstance(TObject*) { return new TFuzzDoc(); }
  void SaveToStream(TStream&) const override {}
  void LoadFromStream(TStream&) override {}
};

bool Registered() {
  GlobalObjManager().RegisterObj<TDataPageBase>(90001, 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = Registered();
  (void)registered;
  if (size == 0) return 0;
  const uint8_t mode = data[0] % 4;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TFuzzDoc doc;
  TPacketSwitchGuard switches;
  // Macros of fuzzed pages are compiled but never run.
  PacketSwitches.SuppressPageInitial = true;
  try {
    TReadOnlyMemoryStream s(bytes);
    switch (mode) {
      case 0: {
        TDataPageBase page(&doc);
        page.LoadFromStream(s);
        break;
      }
      case 1:
      case 2: {
        auto page = ReadDataPageFromStream(s, &doc, mode == 1);
        if (page) {
          TMemoryStream out;
          WriteDataPageToStream(out, page.get(), mode == 1);
        }
        break;
      }
      default: {
        TDataPageBase page(&doc);
        page.SetXMLText(bytes);
        (void)page.XMLText();
        break;
      }
    }
  } catch (const std::exception&) {
  }
  return 0;
}
