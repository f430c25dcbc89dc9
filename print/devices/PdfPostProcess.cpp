// Compiled on its own as C++17 (see PdfPostProcess_p.h): libqpdf's headers stay out of every
// other file of the folder.
#include "print/devices/PdfPostProcess_p.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <set>
#include <system_error>
#include <unistd.h>
// qpdf 11: its shared pointers are std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFSystemError.hh>
#include <qpdf/QPDFWriter.hh>

namespace pdf_post {

namespace {

// The end of libqpdf's output chain: the finished file's bytes go to its descriptor through a
// buffer of our own, and the first write that fails is kept with the system's error number
// (libqpdf finishes pipelines in destructors, where an exception cannot pass, so the failure is
// raised once the writer is done; nothing is written after it). libqpdf's stdio output looked
// only for an fwrite that wrote nothing, and glibc reports part of a write whose buffer it could
// not flush as written and drops that buffer: a disk that filled up went unnoticed, and a cut
// file took the finished PDF's place.
class TDescriptorOutput : public Pipeline {
public:
  explicit TDescriptorOutput(int fd) : Pipeline("finished PDF", nullptr), FFd(fd) { FBuffer.reserve(kBufferSize); }
  void write(unsigned char const* data, size_t len) override {
    if (FError != 0) return;
    if (FBuffer.size() + len > kBufferSize) Flush();
    if (len >= kBufferSize) WriteAll(reinterpret_cast<const char*>(data), len);
    else FBuffer.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override { Flush(); }
  // The system's error number of the first write that failed; 0 when every write succeeded.
  int Error() const noexcept { return FError; }

private:
  static constexpr size_t kBufferSize = size_t{1} << 16;
  void Flush() {
    WriteAll(FBuffer.data(), FBuffer.size());
    FBuffer.clear();
  }
  void WriteAll(const char* data, size_t len) {
    while (len > 0 && FError == 0) {
      const ssize_t n = ::write(FFd, data, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        FError = n < 0 ? errno : EIO;
        return;
      }
      data += n;
      len -= static_cast<size_t>(n);
    }
  }
  int FFd;
  int FError = 0;
  std::string FBuffer;
};

// A six-letter subset tag ("ABCDEF+") for the embedded font object `id`, unique in the file.
std::string SubsetTag(const std::string& name, int id, std::set<std::string>& used) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : name + "#" + std::to_string(id)) h = (h ^ c) * 1099511628211ull;
  for (;;) {
    std::string tag;
    uint64_t v = h;
    for (int i = 0; i < 6; ++i, v /= 26) tag.push_back(char('A' + v % 26));
    if (used.insert(tag).second) return tag + "+";
    h = h * 6364136223846793005ull + 1442695040888963407ull;
  }
}

bool HasSubsetTag(const std::string& name) {
  if (name.size() < 7 || name[6] != '+') return false;
  return std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The fonts the pages use (those of their resources and of the composite fonts' descendants),
// each once, by object number: the pages' content is not read for them.
std::vector<QPDFObjectHandle> PageFonts(QPDF& pdf) {
  std::vector<QPDFObjectHandle> fonts;
  std::set<QPDFObjGen> seen, seenDicts;
  auto add = [&](QPDFObjectHandle font) {
    if (!font.isIndirect() || !seen.insert(font.getObjGen()).second) return false;
    fonts.push_back(font);
    return true;
  };
  for (QPDFObjectHandle page : pdf.getAllPages()) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    if (!resources.isDictionary()) continue;
    QPDFObjectHandle dict = resources.getKey("/Font");
    if (!dict.isDictionary() || (dict.isIndirect() && !seenDicts.insert(dict.getObjGen()).second)) continue;
    for (auto item : dict.ditems()) {
      QPDFObjectHandle font = item.second;
      if (!font.isDictionary() || !add(font)) continue;
      QPDFObjectHandle kids = font.getKey("/DescendantFonts");
      if (kids.isArray())
        for (QPDFObjectHandle kid : kids.aitems())
          if (kid.isDictionary()) add(kid);
    }
  }
  std::sort(fonts.begin(), fonts.end(),
            [](QPDFObjectHandle& a, QPDFObjectHandle& b) { return a.getObjGen() < b.getObjGen(); });
  return fonts;
}

// Gives every embedded font (its descriptor holds the font program) a subset tag before its
// name, in the font, its descriptor and the composite font above it, as readers expect of the
// subsets the writer embeds.
void TagFontSubsets(QPDF& pdf) {
  std::set<std::string> used;
  std::map<QPDFObjGen, std::string> tags;  // embedded font -> its tag
  std::vector<QPDFObjectHandle> composites;
  for (QPDFObjectHandle object : PageFonts(pdf)) {
    if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")) continue;
    if (object.getKey("/Subtype").isNameAndEquals("/Type0")) {
      composites.push_back(object);
      continue;
    }
    QPDFObjectHandle descriptor = object.getKey("/FontDescriptor");
    QPDFObjectHandle base = object.getKey("/BaseFont");
    if (!descriptor.isDictionary() || !base.isName()) continue;
    if (!descriptor.hasKey("/FontFile") && !descriptor.hasKey("/FontFile2") && !descriptor.hasKey("/FontFile3")) continue;
    std::string name = base.getName().substr(1);
    if (HasSubsetTag(name)) continue;
    std::string tag = SubsetTag(name, object.getObjectID(), used);
    tags[object.getObjGen()] = tag;
    object.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + tag + name));
    QPDFObjectHandle fontName = descriptor.getKey("/FontName");
    if (fontName.isName() && !HasSubsetTag(fontName.getName().substr(1)))
      descriptor.replaceKey("/FontName", QPDFObjectHandle::newName("/" + tag + fontName.getName().substr(1)));
  }
  for (QPDFObjectHandle font : composites) {
    QPDFObjectHandle kids = font.getKey("/DescendantFonts");
    QPDFObjectHandle base = font.getKey("/BaseFont");
    if (!kids.isArray() || kids.getArrayNItems() < 1 || !base.isName()) continue;
    auto found = tags.find(kids.getArrayItem(0).getObjGen());
    if (found == tags.end() || HasSubsetTag(base.getName().substr(1))) continue;
    font.replaceKey("/BaseFont", QPDFObjectHandle::newName("/" + found->second + base.getName().substr(1)));
  }
}

}  // namespace

void WriteFinishedPdf(const char* bytes, size_t size, const std::string& name, int to, const TDocumentInfo& document,
                      const std::vector<TOutlineEntry>& outlines) {
  QPDF pdf;
  pdf.processMemoryFile(name.c_str(), bytes, size);
  QPDFObjectHandle root = pdf.getRoot();
  root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
  root.replaceKey("/PageLayout", QPDFObjectHandle::newName("/SinglePage"));
  TagFontSubsets(pdf);

  QPDFObjectHandle trailer = pdf.getTrailer();
  // New objects take the numbers after the drawn file's: libqpdf's own choice of a new number
  // first resolves every object of the file, which the writer does not need.
  QPDFObjectHandle count = trailer.getKey("/Size");
  int nextId = count.isInteger() && count.getIntValue() > 0 ? static_cast<int>(count.getIntValue())
                                                           : static_cast<int>(pdf.getObjectCount()) + 1;
  auto newObject = [&](QPDFObjectHandle direct) {
    const QPDFObjGen id(nextId++, 0);
    pdf.replaceObject(id, direct);
    return pdf.getObject(id);
  };
  QPDFObjectHandle info = trailer.getKey("/Info");
  if (!info.isDictionary()) {
    info = newObject(QPDFObjectHandle::newDictionary());
    trailer.replaceKey("/Info", info);
  }
  auto text = [](const std::string& s) { return QPDFObjectHandle::newUnicodeString(s); };
  info.replaceKey("/Creator", text(document.Creator));
  info.replaceKey("/Producer", text(document.Producer));
  info.replaceKey("/Title", text(document.Title));
  info.replaceKey("/Keywords", text(""));
  info.replaceKey("/Author", text(""));
  info.replaceKey("/CreationDate", QPDFObjectHandle::newString(document.CreationDate));

  if (!outlines.empty()) {
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    std::vector<QPDFObjectHandle> items;
    items.reserve(outlines.size());
    for (const TOutlineEntry& entry : outlines) {
      QPDFObjectHandle item = newObject(QPDFObjectHandle::newDictionary());
      item.replaceKey("/Title", text(entry.Title));
      QPDFObjectHandle dest = QPDFObjectHandle::newArray();
      dest.appendItem(pages.at(entry.Page - 1));
      dest.appendItem(QPDFObjectHandle::newName("/Fit"));
      item.replaceKey("/Dest", dest);
      items.push_back(item);
    }
    QPDFObjectHandle outlineRoot = newObject(QPDFObjectHandle::newDictionary());
    outlineRoot.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    // Links each parent to its children in order; every entry is shown open, so a count is
    // the number of all entries below.
    std::vector<int64_t> below(outlines.size(), 0);
    for (size_t i = outlines.size(); i-- > 0;)
      if (outlines[i].Parent >= 0) below[outlines[i].Parent] += below[i] + 1;
    std::vector<std::vector<size_t>> children(outlines.size() + 1);  // [0]: the top level
    for (size_t i = 0; i < outlines.size(); ++i) children[outlines[i].Parent + 1].push_back(i);
    auto link = [&](QPDFObjectHandle parent, int32_t parentIndex) {
      const std::vector<size_t>& list = children[parentIndex + 1];
      for (size_t k = 0; k < list.size(); ++k) {
        QPDFObjectHandle item = items[list[k]];
        item.replaceKey("/Parent", parent);
        if (k > 0) {
          items[list[k - 1]].replaceKey("/Next", item);
          item.replaceKey("/Prev", items[list[k - 1]]);
        }
      }
      if (!list.empty()) {
        parent.replaceKey("/First", items[list.front()]);
        parent.replaceKey("/Last", items[list.back()]);
      }
    };
    link(outlineRoot, -1);
    int64_t total = 0;
    for (size_t i = 0; i < outlines.size(); ++i) {
      link(items[i], static_cast<int32_t>(i));
      if (below[i] > 0) items[i].replaceKey("/Count", QPDFObjectHandle::newInteger(below[i]));
      if (outlines[i].Parent < 0) total += below[i] + 1;
    }
    outlineRoot.replaceKey("/Count", QPDFObjectHandle::newInteger(total));
    root.replaceKey("/Outlines", outlineRoot);
  }

  TDescriptorOutput output(to);
  QPDFWriter writer(pdf);
  writer.setOutputPipeline(&output);
  writer.setCompressStreams(true);
  try {
    writer.write();
  } catch (const QPDFSystemError& e) {
    throw std::system_error(e.getErrno(), std::generic_category(), e.what());
  }
  if (output.Error() != 0) throw std::system_error(output.Error(), std::generic_category(), "write");
}

}  // namespace pdf_post
