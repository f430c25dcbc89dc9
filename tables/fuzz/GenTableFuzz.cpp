// Feeds arbitrary bytes to the reader of the general row table's ".GEN" stream. What loads is
// written again, read back and written once more, and both writes must be equal, so a table
// read into an inconsistent state shows. Any outcome but a clean result or a raised exception
// is a finding; findings are kept in tables/tests/data/fuzz-*.GEN, which the tests read again.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (tables made by the program's own writer) into that folder and ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "base/core/streams/MemoryStreams.h"
#include "tables/gen/GenStrRec.h"
#include "tables/gen/GenStrtbl.h"
#include "testsupport/FuzzSeeds.h"

namespace {

void WriteSeeds(const std::string& folder) {
  TGenStrtbl table(nullptr);
  const struct {
    int Level;
    const char* Name;
    const char* V1;
  } rows[] = {{1, "人工费", "12.5"}, {2, "材料费", "V1*2"}, {1, "合计", "F1+F2"}};
  for (const auto& r : rows) {
    std::unique_ptr<TStrRec> made = table.NewRecord();
    auto* rec = static_cast<TGenStrRec*>(made.get());
    rec->deep = r.Level;
    rec->xmmc1 = r.Name;
    rec->cs1.Express = r.V1;
    table.recs()->AddItem(std::move(made));
  }
  table.RowsChanged();
  TMemoryStream s;
  table.SaveToStream(s);
  std::ofstream(folder + "/table.GEN", std::ios::binary) << s.View();
  TGenStrtbl empty(nullptr);
  TMemoryStream e;
  empty.SaveToStream(e);
  std::ofstream(folder + "/empty.GEN", std::ios::binary) << e.View();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemoryStream in;
  in.WriteBuffer(data, size);
  in.SetPosition(0);
  TGenStrtbl table(nullptr);
  try {
    table.LoadFromStream(in);
  } catch (const std::exception&) {
    return 0;
  }
  // What the table wrote must read again, into a table that writes the same bytes.
  TMemoryStream out;
  table.SaveToStream(out);
  out.SetPosition(0);
  TGenStrtbl back(nullptr);
  back.LoadFromStream(out);
  TMemoryStream again;
  back.SaveToStream(again);
  if (again.View() != out.View()) std::abort();
  return 0;
}
