#include "platform/docx/WordDocument.h"
#include "platform/docx/WordXml_p.h"

#include <algorithm>
#include <span>

#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"

namespace platform::docx {
namespace {

using detail::AppendEscaped;

// -- Property lists: children of w:pPr / w:rPr kept in the order the schema wants --------------

int RankOf(std::string_view name, bool para) {
  static constexpr std::string_view kRun[] = {
      "w:rStyle", "w:rFonts", "w:b", "w:bCs", "w:i", "w:iCs", "w:caps", "w:smallCaps", "w:strike",
      "w:dstrike", "w:outline", "w:shadow", "w:emboss", "w:imprint", "w:noProof", "w:snapToGrid",
      "w:vanish", "w:webHidden", "w:color", "w:spacing", "w:w", "w:kern", "w:position", "w:sz",
      "w:szCs", "w:highlight", "w:u", "w:effect", "w:bdr", "w:shd", "w:fitText", "w:vertAlign",
      "w:rtl", "w:cs", "w:em", "w:lang", "w:eastAsianLayout"};
  static constexpr std::string_view kPara[] = {
      "w:pStyle", "w:keepNext", "w:keepLines", "w:pageBreakBefore", "w:framePr", "w:widowControl",
      "w:numPr", "w:suppressLineNumbers", "w:pBdr", "w:shd", "w:tabs", "w:suppressAutoHyphens",
      "w:kinsoku", "w:wordWrap", "w:overflowPunct", "w:topLinePunct", "w:autoSpaceDE",
      "w:autoSpaceDN", "w:bidi", "w:adjustRightInd", "w:snapToGrid", "w:spacing", "w:ind",
      "w:contextualSpacing", "w:mirrorIndents", "w:suppressOverlap", "w:jc", "w:textDirection",
      "w:textAlignment", "w:textboxTightWrap", "w:outlineLvl", "w:divId", "w:cnfStyle", "w:rPr"};
  std::span<const std::string_view> table = para ? std::span<const std::string_view>(kPara)
                                                 : std::span<const std::string_view>(kRun);
  for (size_t i = 0; i < table.size(); ++i)
    if (table[i] == name) return static_cast<int>(i);
  return static_cast<int>(table.size()) + 1;  // what we do not know goes last (w:rPrChange...)
}

// A single element as name and attributes, for changing attributes of a property.
struct TElement {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Attrs;
  std::string Inner;

  static TElement Parse(std::string_view xml, std::string_view name) {
    TElement e;
    e.Name = std::string(name);
    if (xml.empty()) return e;
    XmlDocument doc;
    if (!doc.TryLoadText(xml)) return e;
    XmlNode root = doc.DocumentElement();
    for (XmlAttribute a = root.FirstAttribute(); a; a = a.Next())
      e.Attrs.emplace_back(std::string(a.Name()), std::string(a.Value()));
    for (XmlNode c = root.FirstChild(); c; c = c.NextSibling()) e.Inner += c.Xml();
    return e;
  }
  std::string Get(std::string_view attr) const {
    for (const auto& [n, v] : Attrs)
      if (n == attr) return v;
    return {};
  }
  void Set(std::string_view attr, std::string value) {
    for (auto& [n, v] : Attrs)
      if (n == attr) {
        v = std::move(value);
        return;
      }
    Attrs.emplace_back(std::string(attr), std::move(value));
  }
  void Remove(std::string_view attr) {
    std::erase_if(Attrs, [&](const auto& a) { return a.first == attr; });
  }
  std::string Xml() const {
    std::string out = "<" + Name;
    for (const auto& [n, v] : Attrs) {
      out += " " + n + "=\"";
      AppendEscaped(v, out, true);
      out += "\"";
    }
    out += Inner.empty() ? "/>" : ">" + Inner + "</" + Name + ">";
    return out;
  }
};

}  // namespace

// -- TPropList ----------------------------------------------------------------------------------

const std::string* TPropList::Find(std::string_view name) const noexcept {
  for (const auto& [n, x] : Items)
    if (n == name) return &x;
  return nullptr;
}

void TPropList::Set(std::string_view name, std::string xml, bool para) {
  for (auto& [n, x] : Items)
    if (n == name) {
      x = std::move(xml);
      return;
    }
  int rank = RankOf(name, para);
  auto at = std::find_if(Items.begin(), Items.end(),
                         [&](const auto& item) { return RankOf(item.first, para) > rank; });
  Items.emplace(at, std::string(name), std::move(xml));
}

void TPropList::Remove(std::string_view name) {
  std::erase_if(Items, [&](const auto& item) { return item.first == name; });
}

std::string TPropList::Attr(std::string_view name, std::string_view attr) const {
  const std::string* xml = Find(name);
  return xml ? TElement::Parse(*xml, name).Get(attr) : std::string();
}

void TPropList::SetAttr(std::string_view name, std::string_view attr, const std::string& value, bool para) {
  const std::string* xml = Find(name);
  TElement e = TElement::Parse(xml ? std::string_view(*xml) : std::string_view(), name);
  if (value.empty()) e.Remove(attr);
  else e.Set(attr, value);
  Set(name, e.Xml(), para);
}

bool TPropList::Flag(std::string_view name) const {
  const std::string* xml = Find(name);
  if (!xml) return false;
  std::string val = TElement::Parse(*xml, name).Get("w:val");
  return val.empty() ? true : (val != "0" && val != "false" && val != "none");
}

void TPropList::SetFlag(std::string_view name, bool on, bool para) {
  Set(name, on ? "<" + std::string(name) + "/>" : "<" + std::string(name) + " w:val=\"0\"/>", para);
}

std::string TPropList::Xml(std::string_view element) const {
  if (Items.empty()) return {};
  std::string out = "<" + std::string(element) + ">";
  for (const auto& [n, x] : Items) out += x;
  out += "</" + std::string(element) + ">";
  return out;
}

// -- Lengths and text ---------------------------------------------------------------------------

int TRun::Length() const noexcept {
  switch (Kind) {
    case TRunKind::Text:
    case TRunKind::Instr: return static_cast<int>(Text.size());
    case TRunKind::Object:
    case TRunKind::FieldBegin:
    case TRunKind::FieldSep:
    case TRunKind::FieldEnd: return 1;
    default: return 0;
  }
}

int TPara::TextLength() const noexcept {
  int n = 0;
  for (const TRun& r : Runs) n += r.Length();
  return n;
}

TBlock::TBlock(const TBlock& other)
    : K(other.K), Para(other.Para), Table(other.Table ? std::make_unique<TTable>(*other.Table) : nullptr),
      Raw(other.Raw) {}

TBlock& TBlock::operator=(const TBlock& other) {
  if (this != &other) {
    TBlock copy(other);
    *this = std::move(copy);
  }
  return *this;
}

namespace {

int ParaLength(const TPara& p) noexcept { return p.TextLength() + 1; }

int RowLength(const TRow& row) noexcept {
  int n = 2;
  for (const TCell& c : row.Cells) n += CellLength(c);
  return n;
}

// Calls f(cell, start of the cell) for every cell of a table that starts at `start`.
template <class Table, class F>
void ForEachCell(Table& table, int start, F&& f) {
  int rp = start;
  for (auto& row : table.Rows) {
    int cp = rp;
    for (auto& cell : row.Cells) {
      f(cell, cp);
      cp += CellLength(cell);
    }
    rp = cp + 2;
  }
}

int BlockLength(const TBlock& b) noexcept {
  switch (b.K) {
    case TBlock::Kind::Para: return ParaLength(b.Para);
    case TBlock::Kind::Table: return TableLength(*b.Table);
    default: return 0;
  }
}

char16_t RunChar(TRunKind kind) {
  switch (kind) {
    case TRunKind::FieldBegin: return 0x13;
    case TRunKind::FieldSep: return 0x14;
    case TRunKind::FieldEnd: return 0x15;
    default: return 0x01;
  }
}

void ParaTextInto(const TPara& p, int base, int from, int to, std::u16string& out) {
  int pos = base;
  for (const TRun& r : p.Runs) {
    int len = r.Length();
    if (len > 0 && pos + len > from && pos < to) {
      int s = std::max(from, pos) - pos, e = std::min(to, pos + len) - pos;
      if (r.Kind == TRunKind::Text || r.Kind == TRunKind::Instr) out.append(r.Text, s, e - s);
      else out += RunChar(r.Kind);
    }
    pos += len;
  }
  if (pos >= from && pos < to) out += u'\r';
}

void BodyTextInto(const TBody& body, int base, int from, int to, std::u16string& out) {
  int pos = base;
  for (const TBlock& b : body.Blocks) {
    int len = BlockLength(b);
    if (pos >= to) break;
    if (pos + len > from) {
      if (b.K == TBlock::Kind::Para) {
        ParaTextInto(b.Para, pos, from, to, out);
      } else if (b.K == TBlock::Kind::Table) {
        int rp = pos;
        for (const TRow& row : b.Table->Rows) {
          int cp = rp;
          for (const TCell& cell : row.Cells) {
            int bl = BodyLength(cell.Body);
            BodyTextInto(cell.Body, cp, from, to, out);
            if (cp + bl >= from && cp + bl < to) out += u'\a';
            cp += bl + 1;
          }
          if (cp >= from && cp < to) out += u'\r';
          if (cp + 1 >= from && cp + 1 < to) out += u'\a';
          rp = cp + 2;
        }
      }
    }
    pos += len;
  }
}

// Removes field markers without partners in the paragraph (a cut through a field), so the
// document stays well formed.
void RepairFields(TPara& p) {
  bool fields = std::any_of(p.Runs.begin(), p.Runs.end(), [](const TRun& r) {
    return r.Kind == TRunKind::FieldBegin || r.Kind == TRunKind::FieldSep || r.Kind == TRunKind::FieldEnd;
  });
  if (!fields) return;
  std::vector<size_t> open;
  std::vector<bool> keep(p.Runs.size(), true);
  for (size_t i = 0; i < p.Runs.size(); ++i) {
    TRunKind k = p.Runs[i].Kind;
    if (k == TRunKind::FieldBegin) open.push_back(i);
    else if ((k == TRunKind::FieldSep || k == TRunKind::FieldEnd) && open.empty()) keep[i] = false;
    else if (k == TRunKind::FieldEnd) open.pop_back();
  }
  // A begin whose end lies in a later paragraph stays; an instruction outside any field goes.
  bool changed = std::find(keep.begin(), keep.end(), false) != keep.end();
  if (!changed) return;
  std::vector<TRun> runs;
  for (size_t i = 0; i < p.Runs.size(); ++i)
    if (keep[i]) runs.push_back(std::move(p.Runs[i]));
  p.Runs = std::move(runs);
}

void DeleteText(TPara& p, int from, int to) {
  if (from >= to) return;
  int pos = 0;
  size_t out = 0;
  for (size_t i = 0; i < p.Runs.size(); ++i) {
    TRun& r = p.Runs[i];
    int len = r.Length();
    int s = std::max(from, pos), e = std::min(to, pos + len);
    pos += len;
    if (len > 0 && s < e) {
      // objects and field markers inside the range go, and text runs left empty
      if (r.Kind != TRunKind::Text && r.Kind != TRunKind::Instr) continue;
      r.Text.erase(s - (pos - len), e - s);
      if (r.Text.empty()) continue;
    }
    if (out != i) p.Runs[out] = std::move(r);
    ++out;
  }
  p.Runs.resize(out);
  RepairFields(p);
}

bool IsContentBlock(const TBlock& b) { return b.K != TBlock::Kind::Raw; }

void DeleteIn(TBody& body, int from, int to) {
  if (from >= to) return;
  std::vector<int> starts(body.Blocks.size());
  int pos = 0;
  for (size_t i = 0; i < body.Blocks.size(); ++i) {
    starts[i] = pos;
    pos += BlockLength(body.Blocks[i]);
  }
  for (size_t n = body.Blocks.size(); n-- > 0;) {
    TBlock& b = body.Blocks[n];
    int bs = starts[n], be = bs + BlockLength(b);
    if (be <= from || bs >= to || b.K == TBlock::Kind::Raw) continue;
    bool last = true;
    for (size_t j = n + 1; j < body.Blocks.size(); ++j)
      if (IsContentBlock(body.Blocks[j])) last = false;
    if (b.K == TBlock::Kind::Para) {
      int tl = b.Para.TextLength();
      int s = std::max(from, bs) - bs, e = std::min(to, be) - bs;
      bool mark = e > tl;
      if (mark && s == 0 && !last) {
        body.Blocks.erase(body.Blocks.begin() + static_cast<ptrdiff_t>(n));
        continue;
      }
      DeleteText(b.Para, s, std::min(e, tl));
      if (mark && !last && n + 1 < body.Blocks.size() && body.Blocks[n + 1].K == TBlock::Kind::Para) {
        TPara& next = body.Blocks[n + 1].Para;
        for (TRun& r : next.Runs) b.Para.Runs.push_back(std::move(r));
        b.Para.Sect = next.Sect;
        body.Blocks.erase(body.Blocks.begin() + static_cast<ptrdiff_t>(n) + 1);
      }
    } else {
      if (from <= bs && to >= be - 2) {
        body.Blocks.erase(body.Blocks.begin() + static_cast<ptrdiff_t>(n));
        continue;
      }
      // Only part of the table: the text of the cells in the range goes.
      int rp = bs;
      for (TRow& row : b.Table->Rows) {
        int cp = rp;
        for (TCell& cell : row.Cells) {
          int bl = BodyLength(cell.Body);
          if (cp < to && cp + bl > from) DeleteIn(cell.Body, std::max(from, cp) - cp, std::min(to, cp + bl) - cp);
          cp += bl + 1;
        }
        rp = cp + 2;
      }
    }
  }
}

// The runs of a paragraph split at text offset k.
void SplitRuns(std::vector<TRun>& runs, int k, std::vector<TRun>& head, std::vector<TRun>& tail) {
  int pos = 0;
  for (TRun& r : runs) {
    int len = r.Length();
    if (pos + len <= k && !(len == 0 && pos == k)) head.push_back(std::move(r));
    else if (pos >= k) tail.push_back(std::move(r));
    else {
      TRun second = r;
      r.Text.resize(k - pos);
      second.Text.erase(0, k - pos);
      head.push_back(std::move(r));
      tail.push_back(std::move(second));
    }
    pos += len;
  }
}

// Tables cannot stand in a cell: their cells' paragraphs are taken instead.
void FlattenInto(const std::vector<TBlock>& blocks, std::vector<TBlock>& out) {
  for (const TBlock& b : blocks) {
    if (b.K != TBlock::Kind::Table) {
      out.push_back(b);
      continue;
    }
    for (const TRow& row : b.Table->Rows)
      for (const TCell& cell : row.Cells) FlattenInto(cell.Body.Blocks, out);
  }
}

int FragmentLength(const TFragment& f) {
  int n = 0;
  for (const TBlock& b : f.Blocks) n += BlockLength(b);
  if (!f.LastMarked && !f.Blocks.empty() && f.Blocks.back().K == TBlock::Kind::Para) --n;
  return n;
}

void InsertIntoPara(TBody& body, size_t index, int k, const TFragment& frag) {
  TPara& p = body.Blocks[index].Para;
  std::vector<TRun> head, tail;
  SplitRuns(p.Runs, k, head, tail);
  const std::vector<TBlock>& fb = frag.Blocks;
  if (fb.size() == 1 && fb[0].K == TBlock::Kind::Para && !frag.LastMarked) {
    p.Runs = std::move(head);
    for (const TRun& r : fb[0].Para.Runs) p.Runs.push_back(r);
    for (TRun& r : tail) p.Runs.push_back(std::move(r));
    RepairFields(p);
    return;
  }
  std::vector<TBlock> out;
  size_t fi = 0, fe = fb.size();
  bool lastJoins = !frag.LastMarked && fe > 0 && fb[fe - 1].K == TBlock::Kind::Para;
  if (lastJoins) --fe;
  if (fi < fe && fb[0].K == TBlock::Kind::Para) {
    TBlock first;
    first.Para.Props = (k == 0 && !frag.PlainText) ? fb[0].Para.Props : p.Props;
    first.Para.Runs = std::move(head);
    for (const TRun& r : fb[0].Para.Runs) first.Para.Runs.push_back(r);
    out.push_back(std::move(first));
    fi = 1;
  } else if (!head.empty() || k > 0) {
    TBlock first;
    first.Para.Props = p.Props;
    first.Para.Runs = std::move(head);
    out.push_back(std::move(first));
  }
  for (size_t i = fi; i < fe; ++i) {
    out.push_back(fb[i]);
    if (frag.PlainText && out.back().K == TBlock::Kind::Para) out.back().Para.Props = p.Props;
    out.back().Para.Sect.reset();
  }
  TBlock last;
  last.Para.Props = p.Props;
  last.Para.Sect = p.Sect;
  if (lastJoins)
    for (const TRun& r : fb.back().Para.Runs) last.Para.Runs.push_back(r);
  for (TRun& r : tail) last.Para.Runs.push_back(std::move(r));
  out.push_back(std::move(last));
  for (TBlock& b : out)
    if (b.K == TBlock::Kind::Para) RepairFields(b.Para);
  body.Blocks.erase(body.Blocks.begin() + static_cast<ptrdiff_t>(index));
  body.Blocks.insert(body.Blocks.begin() + static_cast<ptrdiff_t>(index), std::make_move_iterator(out.begin()),
                     std::make_move_iterator(out.end()));
}

void InsertIn(TBody& body, int at, const TFragment& frag) {
  if (frag.Blocks.empty()) return;
  if (body.InCell) {
    bool hasTable = std::any_of(frag.Blocks.begin(), frag.Blocks.end(),
                                [](const TBlock& b) { return b.K == TBlock::Kind::Table; });
    if (hasTable) {
      TFragment flat;
      flat.LastMarked = true;
      flat.PlainText = frag.PlainText;
      FlattenInto(frag.Blocks, flat.Blocks);
      InsertIn(body, at, flat);
      return;
    }
  }
  int pos = 0;
  size_t lastPara = body.Blocks.size();
  for (size_t i = 0; i < body.Blocks.size(); ++i) {
    TBlock& b = body.Blocks[i];
    int len = BlockLength(b);
    if (b.K == TBlock::Kind::Para) {
      lastPara = i;
      if (at >= pos && at < pos + len) {
        InsertIntoPara(body, i, at - pos, frag);
        return;
      }
    } else if (b.K == TBlock::Kind::Table && at >= pos && at < pos + len) {
      int rp = pos;
      for (TRow& row : b.Table->Rows) {
        int cp = rp;
        for (TCell& cell : row.Cells) {
          int bl = BodyLength(cell.Body);
          if (at < cp + bl + 1) {
            InsertIn(cell.Body, std::clamp(at - cp, 0, bl - 1), frag);
            return;
          }
          cp += bl + 1;
        }
        if (at < cp + 2 && !row.Cells.empty()) {  // the end-of-row mark: into the row's last cell
          TCell& cell = row.Cells.back();
          InsertIn(cell.Body, BodyLength(cell.Body) - 1, frag);
          return;
        }
        rp = cp + 2;
      }
    }
    pos += len;
  }
  if (lastPara < body.Blocks.size()) {  // past the end: before the last paragraph's mark
    InsertIntoPara(body, lastPara, body.Blocks[lastPara].Para.TextLength(), frag);
    return;
  }
  TBlock p;  // an empty body gets its paragraph
  body.Blocks.push_back(p);
  InsertIntoPara(body, body.Blocks.size() - 1, 0, frag);
}

std::vector<TRun> SliceRuns(const TPara& p, int from, int to, bool bookmarks) {
  std::vector<TRun> out;
  int pos = 0;
  for (const TRun& r : p.Runs) {
    int len = r.Length();
    if (len == 0) {
      bool isMark = r.Kind == TRunKind::BookmarkStart || r.Kind == TRunKind::BookmarkEnd;
      if (pos >= from && pos <= to && (!isMark || bookmarks) && !(pos == to && r.Kind != TRunKind::BookmarkEnd))
        out.push_back(r);
    } else if (pos + len > from && pos < to) {
      TRun c = r;
      int s = std::max(from, pos) - pos, e = std::min(to, pos + len) - pos;
      if (r.Kind == TRunKind::Text || r.Kind == TRunKind::Instr) c.Text = r.Text.substr(s, e - s);
      out.push_back(std::move(c));
    }
    pos += len;
  }
  return out;
}

void CopyIn(const TBody& body, int from, int to, bool bookmarks, TFragment& out) {
  int pos = 0;
  for (const TBlock& b : body.Blocks) {
    int len = BlockLength(b);
    if (pos >= to) break;
    if (pos + len > from && b.K == TBlock::Kind::Para) {
      int tl = b.Para.TextLength();
      int s = std::max(from, pos) - pos, e = std::min(to, pos + len) - pos;
      TBlock c;
      c.Para.Props = b.Para.Props;
      c.Para.Runs = SliceRuns(b.Para, s, std::min(e, tl), bookmarks);
      RepairFields(c.Para);
      out.Blocks.push_back(std::move(c));
      out.LastMarked = e > tl;
    } else if (pos + len > from && b.K == TBlock::Kind::Table) {
      if (from <= pos && to >= pos + len - 2) {
        out.Blocks.push_back(b);
      } else {
        int rp = pos;
        for (const TRow& row : b.Table->Rows) {
          int cp = rp;
          for (const TCell& cell : row.Cells) {
            int bl = BodyLength(cell.Body);
            if (cp < to && cp + bl > from) {
              TFragment part;
              CopyIn(cell.Body, std::max(from, cp) - cp, std::min(to, cp + bl) - cp, bookmarks, part);
              for (TBlock& pb : part.Blocks) out.Blocks.push_back(std::move(pb));
            }
            cp += bl + 1;
          }
          rp = cp + 2;
        }
      }
      out.LastMarked = true;
    }
    pos += len;
  }
}

// The paragraph that holds position `at` (its mark included) and the offset in it.
const TPara* ParaAt(const TBody& body, int at, int& offset) {
  int pos = 0;
  const TPara* lastPara = nullptr;
  for (const TBlock& b : body.Blocks) {
    int len = BlockLength(b);
    if (b.K == TBlock::Kind::Para) {
      lastPara = &b.Para;
      if (at >= pos && at < pos + len) {
        offset = at - pos;
        return &b.Para;
      }
    } else if (b.K == TBlock::Kind::Table && at >= pos && at < pos + len) {
      int rp = pos;
      for (const TRow& row : b.Table->Rows) {
        int cp = rp;
        for (const TCell& cell : row.Cells) {
          int bl = BodyLength(cell.Body);
          if (at < cp + bl + 1) return ParaAt(cell.Body, std::clamp(at - cp, 0, bl - 1), offset);
          cp += bl + 1;
        }
        rp = cp + 2;
        if (at < rp) return nullptr;
      }
    }
    pos += len;
  }
  if (lastPara) offset = lastPara->TextLength();
  return lastPara;
}

void ForEachRunIn(TBody& body, int base, int from, int to, const std::function<void(TRun&)>& f) {
  int pos = base;
  for (TBlock& b : body.Blocks) {
    int len = BlockLength(b);
    if (pos >= to) break;
    if (pos + len > from) {
      if (b.K == TBlock::Kind::Para) {
        int rp = pos;
        for (TRun& r : b.Para.Runs) {
          int rl = r.Length();
          if (rl > 0 && rp >= from && rp + rl <= to) f(r);
          rp += rl;
        }
      } else if (b.K == TBlock::Kind::Table) {
        ForEachCell(*b.Table, pos, [&](TCell& cell, int cp) { ForEachRunIn(cell.Body, cp, from, to, f); });
      }
    }
    pos += len;
  }
}

void SplitAt(TBody& body, int base, int at) {
  int pos = base;
  for (TBlock& b : body.Blocks) {
    int len = BlockLength(b);
    if (at > pos && at < pos + len) {
      if (b.K == TBlock::Kind::Para) {
        int rp = pos;
        for (size_t i = 0; i < b.Para.Runs.size(); ++i) {
          TRun& r = b.Para.Runs[i];
          int rl = r.Length();
          if (at > rp && at < rp + rl && r.Kind == TRunKind::Text) {
            TRun second = r;
            r.Text.resize(at - rp);
            second.Text.erase(0, at - rp);
            b.Para.Runs.insert(b.Para.Runs.begin() + static_cast<ptrdiff_t>(i) + 1, std::move(second));
            return;
          }
          rp += rl;
        }
      } else if (b.K == TBlock::Kind::Table) {
        ForEachCell(*b.Table, pos, [&](TCell& cell, int cp) { SplitAt(cell.Body, cp, at); });
      }
      return;
    }
    pos += len;
  }
}

}  // namespace

int BodyLength(const TBody& body) noexcept {
  int n = 0;
  for (const TBlock& b : body.Blocks) n += BlockLength(b);
  return n;
}

int TableLength(const TTable& table) noexcept {
  int n = 0;
  for (const TRow& r : table.Rows) n += RowLength(r);
  return n;
}

int CellLength(const TCell& cell) noexcept { return BodyLength(cell.Body) + 1; }

std::u16string BodyText(const TBody& body, int from, int to) {
  std::u16string out;
  if (from < to) BodyTextInto(body, 0, from, to, out);
  return out;
}

void CollectParagraphs(TBody& body, int start, std::vector<TParaRef>& out) {
  int pos = start;
  for (size_t i = 0; i < body.Blocks.size(); ++i) {
    TBlock& b = body.Blocks[i];
    if (b.K == TBlock::Kind::Para) {
      out.push_back({&b.Para, &body, i, pos});
    } else if (b.K == TBlock::Kind::Table) {
      ForEachCell(*b.Table, pos, [&](TCell& cell, int cp) { CollectParagraphs(cell.Body, cp, out); });
    }
    pos += BlockLength(b);
  }
}

void CollectTables(TBody& body, std::vector<TTableRef>& out) {
  int pos = 0;
  for (TBlock& b : body.Blocks) {
    if (b.K == TBlock::Kind::Table) out.push_back({b.Table.get(), pos});
    pos += BlockLength(b);
  }
}

void DeleteRange(TBody& body, int from, int to) {
  int len = BodyLength(body);
  DeleteIn(body, std::clamp(from, 0, len), std::clamp(to, 0, len));
}

int InsertFragment(TBody& body, int at, const TFragment& fragment) {
  InsertIn(body, std::max(at, 0), fragment);
  return FragmentLength(fragment);
}

TFragment CopyRange(const TBody& body, int from, int to, bool bookmarks) {
  TFragment out;
  if (from < to) CopyIn(body, from, to, bookmarks, out);
  return out;
}

TFragment TextFragment(std::u16string_view text, const std::shared_ptr<const TPropList>& props) {
  TFragment f;
  f.PlainText = true;
  TBlock cur;
  int depth = 0;
  bool inCode = false;
  auto addChar = [&](char16_t c) {
    TRunKind kind = inCode ? TRunKind::Instr : TRunKind::Text;
    std::vector<TRun>& runs = cur.Para.Runs;
    if (runs.empty() || runs.back().Kind != kind) runs.push_back(TRun{kind, {}, {}, props});
    runs.back().Text += c;
  };
  auto marker = [&](TRunKind kind) { cur.Para.Runs.push_back(TRun{kind, {}, {}, props}); };
  bool pendingMark = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    pendingMark = false;
    if (c == u'\r' || c == u'\n') {
      if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      f.Blocks.push_back(std::move(cur));
      cur = TBlock();
      pendingMark = true;
    } else if (c == 0x13) {
      ++depth;
      inCode = true;
      marker(TRunKind::FieldBegin);
    } else if (c == 0x14 && depth > 0) {
      inCode = false;
      marker(TRunKind::FieldSep);
    } else if (c == 0x15 && depth > 0) {
      --depth;
      inCode = false;
      marker(TRunKind::FieldEnd);
    } else if (c == u'\a' || c == 0x14 || c == 0x15) {
      // end-of-cell marks and stray field markers carry nothing
    } else {
      addChar(c);
    }
  }
  if (!pendingMark) f.Blocks.push_back(std::move(cur));
  f.LastMarked = pendingMark;
  for (TBlock& b : f.Blocks) RepairFields(b.Para);
  return f;
}

std::shared_ptr<const TPropList> PropsAt(const TBody& body, int at) {
  int k = 0;
  const TPara* p = ParaAt(body, at, k);
  return p ? PropsInPara(*p, k) : nullptr;
}

std::u16string ParaText(const TPara& p, int from, int to) {
  std::u16string out;
  if (to > from) out.reserve(static_cast<size_t>(to - from));
  ParaTextInto(p, 0, from, to, out);
  return out;
}

void ReplaceInPara(TPara& p, int from, int to, std::u16string_view text,
                   const std::shared_ptr<const TPropList>& props) {
  DeleteText(p, from, to);
  if (text.empty()) return;
  // The place of offset `from` between runs, a text run split there when it lies inside one.
  int pos = 0;
  size_t at = 0;
  for (; at < p.Runs.size(); ++at) {
    int len = p.Runs[at].Length();
    if (pos + len > from || (len == 0 && pos == from)) break;
    pos += len;
  }
  if (at < p.Runs.size() && pos < from) {
    TRun second = p.Runs[at];
    p.Runs[at].Text.resize(from - pos);
    second.Text.erase(0, from - pos);
    p.Runs.insert(p.Runs.begin() + static_cast<ptrdiff_t>(++at), std::move(second));
  }
  // Text in the formatting of the run before it joins that run.
  if (at > 0 && p.Runs[at - 1].Kind == TRunKind::Text && p.Runs[at - 1].Props == props) {
    p.Runs[at - 1].Text += text;
    return;
  }
  p.Runs.insert(p.Runs.begin() + static_cast<ptrdiff_t>(at), TRun{TRunKind::Text, std::u16string(text), {}, props});
  RepairFields(p);
}

std::shared_ptr<const TPropList> PropsInPara(const TPara& para, int k) {
  const TPara* p = &para;
  std::shared_ptr<const TPropList> after;
  int pos = 0;
  std::shared_ptr<const TPropList> before;
  for (const TRun& r : p->Runs) {
    int len = r.Length();
    if (r.Kind == TRunKind::Text && len > 0) {
      if (pos < k) before = r.Props;
      else if (!after) after = r.Props;
    }
    pos += len;
  }
  return before ? before : after;
}

void ForEachRun(TBody& body, int from, int to, const std::function<void(TRun&)>& f) {
  if (from >= to) return;
  SplitAt(body, 0, from);
  SplitAt(body, 0, to);
  ForEachRunIn(body, 0, from, to, f);
}

}  // namespace platform::docx
