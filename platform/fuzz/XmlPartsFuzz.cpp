// Feeds arbitrary text to the XML reader twice: whole, and a part at a time in parts of
// 1 + (first byte % 64) bytes. Both readings must give the same elements with the same
// attributes, and the same texts in every element that was not opened on its own (a part at a
// time leaves out the text that lies between the parts of an opened element: the loader reads
// attributes only), or the same error with the same message and offset; a part reading must
// never fail where the whole one did not. Any difference is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/XmlDom.h"

namespace {

using platform::XmlAttribute;
using platform::XmlDocument;
using platform::XmlNode;
using platform::XmlNodeType;
using platform::XmlPartStep;

// One element: depth, name and attributes; the texts of its children that are not blank; and
// whether it was opened on its own.
struct TLine {
  std::string Head;
  std::string Texts;
  bool Opened = false;
};

// What reading a text gives: its elements in document order, or the parse error.
struct TOutcome {
  std::string Error;
  std::vector<TLine> Lines;
};

std::string Texts(XmlNode first) {
  std::string texts;
  for (XmlNode c = first; c; c = c.NextSibling())
    if ((c.Type() == XmlNodeType::Text || c.Type() == XmlNodeType::CData) &&
        c.Value().find_first_not_of(" \t\r\n") != std::string_view::npos)
      texts += " |" + std::string(c.Value());
  return texts;
}

std::string Head(XmlNode e, size_t depth) {
  std::string line = std::string(depth, ' ') + std::string(e.Name());
  for (XmlAttribute a = e.FirstAttribute(); a; a = a.Next())
    line += " " + std::string(a.Name()) + "=[" + std::string(a.Value()) + "]";
  return line;
}

void Tree(XmlNode e, size_t depth, std::vector<TLine>& out) {
  out.push_back({Head(e, depth), Texts(e.FirstChild())});
  for (XmlNode c = e.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement()) Tree(c, depth + 1, out);
}

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "xml parts: %s\n", what);
  std::abort();
}

TOutcome Outcome(std::string_view text, size_t partBytes) {
  TOutcome outcome;
  XmlDocument doc;
  platform::XmlPieceReader reader(text.size());
  reader.Add(text);
  try {
    reader.LoadInto(doc, partBytes);
  } catch (const platform::EXmlParseError& e) {
    outcome.Error = std::string(e.what()) + " @" + std::to_string(e.Offset());
    return outcome;
  }
  std::vector<TLine>& lines = outcome.Lines;
  if (!doc.InParts()) {
    if (XmlNode root = doc.DocumentElement()) Tree(root, 0, lines);
    return outcome;
  }
  std::vector<XmlNode> open{doc.DocumentElement()};
  lines.push_back({Head(open.back(), 0), {}, true});
  for (XmlPartStep step = doc.NextStep(); step.Kind != XmlPartStep::TKind::End; step = doc.NextStep()) {
    switch (step.Kind) {
      case XmlPartStep::TKind::Open:
        Check(!step.Node.FirstChild(), "an opened element's children come in the steps");
        Check(step.Node.Parent() == open.back(), "an opened element lies in the element opened before");
        lines.push_back({Head(step.Node, open.size()), {}, true});
        open.push_back(step.Node);
        break;
      case XmlPartStep::TKind::Part:
        for (XmlNode n = step.Node; n; n = n.NextSibling()) {
          Check(n.Parent() == open.back(), "a part lies in the element opened last");
          if (n.IsElement()) Tree(n, open.size(), lines);
        }
        break;
      case XmlPartStep::TKind::Close:
        Check(open.size() > 1 && step.Node == open.back(), "a close ends the element opened last");
        open.pop_back();
        break;
      case XmlPartStep::TKind::End: break;
    }
  }
  Check(open.size() == 1, "every opened element is closed");
  return outcome;
}

std::string Listing(const TOutcome& o) {
  if (!o.Error.empty()) return "error: " + o.Error + "\n";
  std::string out;
  for (const TLine& l : o.Lines) out += l.Head + (l.Opened ? " (opened)" : l.Texts) + "\n";
  return out;
}

bool Same(const TOutcome& whole, const TOutcome& parts) {
  if (whole.Error != parts.Error || whole.Lines.size() != parts.Lines.size()) return false;
  for (size_t i = 0; i < whole.Lines.size(); ++i) {
    const TLine& w = whole.Lines[i];
    const TLine& p = parts.Lines[i];
    if (w.Head != p.Head || (!p.Opened && w.Texts != p.Texts)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 20)) return 0;
  const size_t partBytes = 1 + data[0] % 64;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const TOutcome whole = Outcome(text, 0);
  const TOutcome parts = Outcome(text, partBytes);
  if (!Same(whole, parts)) {
    std::fprintf(stderr, "whole:\n%s\nparts of %zu:\n%s\n", Listing(whole).c_str(), partBytes, Listing(parts).c_str());
    std::abort();
  }
  return 0;
}
