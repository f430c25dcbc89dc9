// Feeds arbitrary bytes, as a ".docx" file, to the Word document reader that serves the macros'
// "Word.Application": the package, the main part, every section's headers and footers. What it
// reads it saves, reads again and must find the same text in. Any outcome but a clean result or
// a raised exception of the reader is a finding.
// With LUMTREX_FUZZ_WRITE_SEEDS=<folder> in the environment the program writes its seed inputs
// (documents made through "Word.Application" as a macro makes them) into that folder and ends.
//   build/platform/docx/docx_read_fuzz platform/docx/fuzz/docx_seeds
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "platform/com/DispatchCall.h"
#include "platform/docx/WordApplication.h"
#include "platform/docx/WordDocument.h"
#include "testsupport/FuzzScratch.h"
#include "testsupport/FuzzSeeds.h"

namespace {

using platform::com::DispCall;
using platform::com::DispGet;
using platform::com::DispPut;
using platform::docx::TDocxFile;

// The body's text, then each header and footer part the sections name, by relationship id.
std::u16string AllText(TDocxFile& file) {
  std::u16string text = platform::docx::BodyText(file.Body(), 0, platform::docx::BodyLength(file.Body()));
  for (const auto& sect : platform::docx::SectionsOf(file)) {
    for (auto ref = sect->DocumentElement().FirstChild(); ref; ref = ref.NextSibling()) {
      if (ref.Name() != "w:headerReference" && ref.Name() != "w:footerReference") continue;
      try {
        platform::docx::THeaderPart& part = file.HeaderPart(std::string(ref.AttributeValue("r:id")));
        text += u'|';
        text += platform::docx::BodyText(part.Body, 0, platform::docx::BodyLength(part.Body));
      } catch (const platform::docx::EWordError&) {
        text += u'-';  // a reference without its part
      }
    }
  }
  return text;
}

void WriteSeeds(const std::string& folder) {
  Variant app = Variant::FromObject(platform::docx::CreateWordApplication().Get());
  Variant docs = DispGet(app, "Documents");
  auto newDoc = [&](const std::string& text) {
    Variant doc = DispCall(docs, "Add");
    DispPut(DispGet(doc, "Content"), "Text", Variant(text));
    return doc;
  };
  DispCall(newDoc("工程概况\r本工程为框架结构。"), "SaveAs", {Variant(folder + "/text.docx")});

  Variant doc = newDoc("表格之前\r表格之后");
  DispCall(DispGet(doc, "Tables"), "Add", {DispCall(doc, "Range", {Variant(5), Variant(5)}), Variant(2), Variant(3)});
  Variant table = DispCall(DispGet(doc, "Tables"), "Item", {Variant(1)});
  DispPut(DispGet(DispCall(table, "Cell", {Variant(1), Variant(1)}), "Range"), "Text", Variant("项目"));
  DispPut(DispGet(DispCall(table, "Cell", {Variant(2), Variant(3)}), "Range"), "Text", Variant("12.50"));
  Variant font = DispGet(DispCall(doc, "Range", {Variant(0), Variant(2)}), "Font");
  DispPut(font, "Bold", Variant(true));
  DispPut(font, "Size", Variant(14));
  DispCall(doc, "SaveAs", {Variant(folder + "/table.docx")});

  doc = newDoc("第一节");
  Variant sections = DispGet(doc, "Sections");
  DispCall(sections, "Add");
  Variant second = DispCall(sections, "Item", {Variant(2)});
  DispPut(DispGet(second, "Range"), "Text", Variant("第二节"));
  DispPut(DispGet(second, "PageSetup"), "Orientation", Variant(1));
  DispPut(DispGet(DispCall(DispGet(second, "Headers"), "Item", {Variant(1)}), "Range"), "Text", Variant("页眉"));
  DispPut(DispGet(DispCall(DispGet(second, "Footers"), "Item", {Variant(1)}), "Range"), "Text", Variant("页脚"));
  DispCall(doc, "SaveAs", {Variant(folder + "/sections.docx")});
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  testing_support::WriteFuzzSeedsWhenAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testing_support::TFuzzScratchFolder folder("docx-fuzz");
  const std::string input = folder.Path() + "/input.docx", saved = folder.Path() + "/saved.docx";
  testing_support::WriteFuzzFile(input, data, size);
  std::unique_ptr<TDocxFile> file;
  std::u16string text;
  try {
    file = TDocxFile::Load(input);
    text = AllText(*file);
  } catch (const std::exception&) {
    return 0;
  }
  // What was read saves, and the saved file reads with the same text.
  file->Save(saved);
  std::unique_ptr<TDocxFile> back = TDocxFile::Load(saved);
  if (AllText(*back) != text) std::abort();
  return 0;
}
