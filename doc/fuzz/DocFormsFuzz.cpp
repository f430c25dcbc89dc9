// Feeds arbitrary bytes to the document, project and memo index record stream readers. Any outcome but a clean
// result or a raised exception is a finding.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/core/streams/MemoryStreams.h"
#include "doc/DocModule.h"
#include "doc/model/MemoManager.h"
#include "doc/model/MemoRecords.h"
#include "doc/model/ObjManager.h"
#include "doc/model/Project.h"

namespace {

bool Registered() {
  InitializeDataPages();
  GlobalObjManager().RegisterObj<TDataPageBase>(90001, 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = Registered();
  (void)registered;
  for (int which = 0; which < 4; ++which) {
    TMemoryStream s;
    s.WriteBuffer(data, size);
    s.SetPosition(0);
    try {
      if (which == 0) {
        TDoc doc;
        doc.OnLoadError = [](TObject*, TObject*, const std::exception&, TFileLoadErrorAction& a) {
          a = flaIgnore;
        };
        doc.LoadFromStream(s);
        doc.TableCount();
      } else if (which == 1) {
        TAllDoc project;
        project.LoadFromStream(s);
      } else if (which == 2) {
        TMemoIndexsRec rec;
        rec.LoadFromStream(s);
      } else {
        ReadMemoObject(s);
      }
    } catch (const std::exception&) {
    }
  }
  return 0;
}
