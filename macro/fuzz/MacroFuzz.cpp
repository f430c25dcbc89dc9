// Feeds arbitrary text to the tokenizer, the expression engine, the text helpers and the
// compiler, and arbitrary bytes to the compiled-form reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/CodePage.h"
#include "macro/lang/Express.h"
#include "macro/lang/MacroFile.h"
#include "base/core/streams/MemoryStreams.h"
#include "macro/lang/ParserHelpers.h"

namespace {

// Answers every variable with its own name's length and every function with its argument
// count, so the engine's call paths run too.
class TFuzzExpress : public TExpress {
public:
  bool GetVarValue(const std::string& name, Variant& value) override {
    if (TExpress::GetVarValue(name, value)) return true;
    if (name == "S") value = Variant("1+2*");
    else value = Variant(static_cast<int32_t>(name.size()));
    return true;
  }
  void GetFuncValue(const std::string&, TVarList& para, Variant& value) override {
    value = Variant(static_cast<int32_t>(para.size()));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  TParser parser;
  parser.SetBuf(text);
  for (int i = 0; i < 100000 && parser.GetWord() != wtNone; ++i) (void)parser.AsStringEx();

  static TFuzzExpress engine;
  Variant value;
  engine.Cal(text, value);

  std::string found;
  FindAssignedValue("A", text, found);
  std::vector<std::string> items;
  SplitParamList(text, items);

  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  // Texts are stored in code page 936: the stored form gives back what that code page holds.
  bool ansiText = platform::Cp936ToUtf8(platform::Utf8ToCp936(text)) == text;
  TMacroFile macro;
  if (macro.AnsysMacro(lines) == 0 && ansiText) {
    TMemoryStream stored;
    macro.SaveToStream(stored);
    stored.SetPosition(0);
    TMacroFile copy;
    copy.LoadFromStream(stored);
    if (copy.Macro() != macro.Macro()) __builtin_trap();
  }

  TReadOnlyMemoryStream raw(data, size);
  TMacroFile loaded;
  try {
    loaded.LoadFromStream(raw);
  } catch (const Exception&) {
  }
  return 0;
}
