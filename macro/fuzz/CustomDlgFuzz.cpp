// Feeds arbitrary bytes to the dialog file reader: each input is a whole dialog file. A read
// either gives a component tree or raises Exception; the tree's components are walked so a
// broken tree would show.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "macro/funcs/CustomDlgReader.h"
#include "platform/Exception.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    TDlgComponent form = ReadDlgBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t count = 0;
    for (const TDlgComponent* c : DlgComponents(form)) {
      if (!DlgClassOf(c->ClassName)) __builtin_trap();
      count += c->Properties.size() + DlgStoredText(*c).size();
    }
    (void)count;
  } catch (const Exception&) {
  }
  return 0;
}
