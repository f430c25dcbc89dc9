#include "platform/docx/WordApplication.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/docx/WordDocument.h"
#include "platform/files/AtomicFile.h"
#include "platform/objects/Guid.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/CodePage.h"

namespace platform::docx {
namespace {

// {8F3C1D6A-52E4-4B7A-9C0D-1E2F3A4B5C6D}: the class of our own "Word.Application".
constexpr std::string_view kWordClsid = "{8F3C1D6A-52E4-4B7A-9C0D-1E2F3A4B5C6D}";

struct TApp;

struct TDoc {
  std::unique_ptr<TDocxFile> File;
  std::string Path;  // empty until saved
  std::string Name;
  bool Closed = false;
  int SelStart = 0, SelEnd = 0;
};

struct TApp {
  std::vector<std::shared_ptr<TDoc>> Docs;
  std::shared_ptr<TDoc> Active;
  bool Visible = false;
  bool Quit = false;
  bool HasClip = false;
  TFragment Clip;
  int NewCount = 0;
};

// A text story: the main body, or a header or footer part.
struct TStory {
  THeaderPart* Part = nullptr;  // null: the main body
  TBody& Body(TDoc& d) const { return Part ? Part->Body : d.File->Body(); }
};

[[noreturn]] void Fail(const std::string& message) { throw EWordError(message); }

std::u16string U16(const Variant& v) {
  return v.VarType() == varOleStr ? Utf8ToUtf16(v.TextRef()) : Utf8ToUtf16(v.AsString());
}

// Every object of the model: one class, a member table per kind of object and the state the
// kinds need.
class TWordObject : public TDispatchObject {
  LUMTREX_CLASS(TWordObject, TDispatchObject)
public:
  explicit TWordObject(std::span<const TDispMember> members) : FMembers(members) {}

  std::shared_ptr<TApp> App;
  std::shared_ptr<TDoc> Doc;
  TStory Story;
  int Start = 0, End = 0;       // ranges
  int Index = 0;                // paragraphs, sections, headers
  size_t ParaHint = SIZE_MAX;   // ranges: the main-body paragraph they were made from, if any
  TTable* Table = nullptr;      // tables, rows, cells
  int Row = 0, Col = 0;
  std::string Name;             // bookmarks
  ComPtr<TWordObject> Owner;    // find, font: their range
  std::u16string FindText;
  bool MatchCase = false;

  TDoc& D() const {
    if (!Doc || Doc->Closed) Fail("文档已关闭");
    if (App && App->Quit) Fail("Word已退出");
    return *Doc;
  }
  TBody& Body() const { return Story.Body(D()); }
  // Whether the object is of the kind that member table serves.
  bool IsKind(const TDispMember* members) const noexcept { return FMembers.data() == members; }
  void Changed() const {
    D().File->Changed();
    if (Story.Part) Story.Part->Changed = true;
  }

protected:
  std::span<const TDispMember> DispMembers() const override { return FMembers; }
  std::string DispSource() const override { return "Word.Application"; }

private:
  std::span<const TDispMember> FMembers;
};

TWordObject& Self(TDispatchObject& o) { return static_cast<TWordObject&>(o); }

Variant ObjectVar(TWordObject* object) {
  ComPtr<TWordObject> hold(object);
  return Variant::FromObject(static_cast<IDispatch*>(hold.Get()));
}

TWordObject* ObjectOf(const Variant& v) {
  IInterface* raw = v.AsObject();
  return raw ? dynamic_cast<TWordObject*>(raw) : nullptr;
}

bool Put(const TDispCall& c) { return c.Kind == DISPATCH_PROPERTYPUT; }
const Variant& Value(const TDispCall& c) { return c.Args.back(); }

// -- Member tables (defined below) ---------------------------------------------------------------
extern const TDispMember kAppMembers[4], kDocsMembers[5], kDocMembers[20], kRangeMembers[15],
    kFindMembers[4], kFontMembers[7], kParasMembers[2], kParaMembers[10], kBookmarksMembers[3],
    kBookmarkMembers[4], kShapesMembers[2], kSectionsMembers[3], kSectionMembers[4],
    kPageSetupMembers[5], kHeadersMembers[2], kHeaderMembers[2], kPageNumbersMembers[2],
    kTablesMembers[3], kTableMembers[4], kRowsMembers[2], kColumnsMembers[1], kCellMembers[2],
    kWindowMembers[1], kSelectionMembers[4], kListTemplatesMembers[2], kListTemplateMembers[1],
    kListLevelsMembers[2], kListLevelMembers[5], kListsMembers[2], kListMembers[1];

template <size_t N>
TWordObject* Make(const TDispMember (&members)[N], const TWordObject& from) {
  auto* o = new TWordObject(std::span<const TDispMember>(members, N));
  o->App = from.App;
  o->Doc = from.Doc;
  o->Story = from.Story;
  return o;
}

// The length of the object's story; the main body's from the paragraph index (it ends with
// a paragraph).
int StoryLength(const TWordObject& o) {
  if (o.Story.Part) return BodyLength(o.Story.Part->Body);
  TDocxFile& file = *o.D().File;
  TParaRef last = file.ParagraphAt(file.ParagraphCount() - 1);
  return last.Start + last.Para->TextLength() + 1;
}

// The main-body paragraph whose text and mark hold [from, to], with its place in the index;
// false when the range is in a header or spans more than one paragraph. The paragraph a range
// was made from is tried first: it is the one when it holds `from` before its end.
bool SingleParagraph(const TWordObject& o, int from, int to, TParaRef& ref, size_t& index) {
  if (o.Story.Part) return false;
  TDocxFile& file = *o.D().File;
  if (o.ParaHint < file.ParagraphCount()) {
    ref = file.ParagraphAt(o.ParaHint);
    int end = ref.Start + ref.Para->TextLength() + 1;
    if (ref.Start <= from && from < end) {
      index = o.ParaHint;
      return to <= end;
    }
  }
  size_t lo = 0, hi = file.ParagraphCount();  // the first entry starting after `from`
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (file.ParagraphAt(mid).Start <= from) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return false;
  index = lo - 1;
  ref = file.ParagraphAt(index);
  return to <= ref.Start + ref.Para->TextLength() + 1;
}

TWordObject* MakeRange(const TWordObject& from, int start, int end) {
  TWordObject* r = Make(kRangeMembers, from);
  int len = StoryLength(from);
  r->Start = std::clamp(start, 0, len);
  r->End = std::clamp(end, r->Start, len);
  return r;
}

TWordObject* MakeDoc(const std::shared_ptr<TApp>& app, const std::shared_ptr<TDoc>& doc) {
  auto* o = new TWordObject(kDocMembers);
  o->App = app;
  o->Doc = doc;
  return o;
}

// -- Text edits ---------------------------------------------------------------------------------

// The paragraphs of the object's story, cells included.
std::vector<TParaRef> StoryParagraphs(const TWordObject& o) {
  if (!o.Story.Part) return o.D().File->Paragraphs();
  std::vector<TParaRef> out;
  CollectParagraphs(o.Story.Part->Body, 0, out);
  return out;
}

// Field code is not a place for text: a position inside a field's code moves past its end.
int OutsideFieldCode(const TBody& body, int at) {
  std::u16string text = BodyText(body, 0, BodyLength(body));
  int depth = 0, begin = -1;
  bool code = false;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    char16_t c = text[i];
    if (c == 0x13) {
      if (depth++ == 0) begin = i;
      code = true;
    } else if (c == 0x14 && depth > 0) {
      code = false;
    } else if (c == 0x15 && depth > 0 && --depth == 0) {
      if (at > begin && at <= i && (code || at <= i)) {
        // inside the code or the result: after the field
        std::u16string_view inner(text.data() + begin, i - begin);
        if (inner.find(0x14) == std::u16string_view::npos || at <= begin + static_cast<int>(inner.find(0x14)))
          return i + 1;
      }
      code = false;
    }
  }
  return at;
}

// Replaces [start, end) of the range's story by the fragment; returns the inserted length.
int ReplaceRange(TWordObject& r, int start, int end, const TFragment& frag) {
  TBody& body = r.Body();
  DeleteRange(body, start, end);
  int n = InsertFragment(body, start, frag);
  r.Changed();
  return n;
}

// The range's text; `inOne` tells whether one main-body paragraph (`p`, at `index`) holds it.
std::u16string RangeText(const TWordObject& r, TParaRef& p, size_t& index, bool& inOne) {
  inOne = SingleParagraph(r, r.Start, r.End, p, index);
  if (inOne) return ParaText(*p.Para, r.Start - p.Start, r.End - p.Start);
  return BodyText(r.Body(), r.Start, r.End);
}

std::u16string RangeText(const TWordObject& r) {
  TParaRef p;
  size_t index;
  bool inOne;
  return RangeText(r, p, index, inOne);
}

// Whether a text holds none of the marks of paragraphs, cells and fields (`objects`: nor an
// inline object's), so writing it stays within one paragraph's runs.
bool WithoutMarks(std::u16string_view text, bool objects) {
  for (char16_t c : text) {
    switch (c) {
      case u'\r': case u'\n': case u'\a': case 0x13: case 0x14: case 0x15: return false;
      case 0x01: if (objects) return false; break;
      default: break;
    }
  }
  return true;
}

void SetRangeText(TWordObject& r, const Variant& value) {
  TBody& body = r.Body();
  TParaRef ref;
  size_t index = 0;
  bool inOne = false;
  std::u16string old = RangeText(r, ref, index, inOne);
  std::u16string text = U16(value);
  // Only what differs is replaced, so the formatting around a changed word stays; a
  // paragraph mark at the end of both stays the paragraph's own.
  size_t pre = 0;
  while (pre < old.size() && pre < text.size() && old[pre] == text[pre]) ++pre;
  size_t suf = 0;
  while (suf < old.size() - pre && suf < text.size() - pre && old[old.size() - 1 - suf] == text[text.size() - 1 - suf])
    ++suf;
  if (pre == old.size() && pre == text.size()) return;
  int from = r.Start + static_cast<int>(pre), to = r.End - static_cast<int>(suf);
  std::u16string_view middle = std::u16string_view(text).substr(pre, text.size() - pre - suf);
  bool simple = WithoutMarks(middle, false) &&
                WithoutMarks(std::u16string_view(old).substr(pre, old.size() - pre - suf), true);
  // [from, to] lies within the range: its paragraph holds it unless `from` is at its very end.
  bool same = inOne && from < ref.Start + ref.Para->TextLength() + 1;
  const TParaRef* single = simple && (same || SingleParagraph(r, from, to, ref, index)) ? &ref : nullptr;
  int n = 0;
  auto hasField = [](const TPara& p) {
    return std::any_of(p.Runs.begin(), p.Runs.end(), [](const TRun& run) { return run.Kind == TRunKind::FieldBegin; });
  };
  if (single && to <= single->Start + single->Para->TextLength() && !(from == to && hasField(*single->Para))) {
    // Text within one paragraph of the body: edited in place, the index shifted.
    TPara* para = single->Para;
    int k = from - single->Start;
    ReplaceInPara(*para, k, to - single->Start, middle, middle.empty() ? nullptr : PropsInPara(*para, k));
    n = static_cast<int>(middle.size());
    r.D().File->TextChanged(index, n - (to - from));
  } else {
    if (from == to) from = to = OutsideFieldCode(body, from);
    TFragment frag = TextFragment(middle, PropsAt(body, from));
    DeleteRange(body, from, to);
    n = InsertFragment(body, from, frag);
    r.Changed();
  }
  r.End = from + n + static_cast<int>(suf);
  r.Start = std::min(r.Start, r.End);
}

// Searches the range for the find text; on a hit the range becomes the found text.
bool Execute(TWordObject& find) {
  TWordObject& r = *find.Owner;
  if (find.FindText.empty()) return false;
  std::u16string text = BodyText(r.Body(), r.Start, r.End);
  auto fold = [&](char16_t c) -> char16_t {
    return !find.MatchCase && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  };
  auto it = std::search(text.begin(), text.end(), find.FindText.begin(), find.FindText.end(),
                        [&](char16_t a, char16_t b) { return fold(a) == fold(b); });
  if (it == text.end()) return false;
  r.Start += static_cast<int>(it - text.begin());
  r.End = r.Start + static_cast<int>(find.FindText.size());
  return true;
}

void DeleteRangeObject(TWordObject& r) {
  TBody& body = r.Body();
  int len = BodyLength(body);
  if (r.Start < r.End) {
    ReplaceRange(r, r.Start, r.End, TFragment{});
  } else if (r.Start < len - 1) {
    ReplaceRange(r, r.Start, r.Start + 1, TFragment{});
  } else if (body.Blocks.size() >= 2 && body.Blocks.back().K == TBlock::Kind::Para &&
             body.Blocks.back().Para.TextLength() == 0 &&
             body.Blocks[body.Blocks.size() - 2].K == TBlock::Kind::Para) {
    // At the very end: an empty last paragraph joins the one before it.
    ReplaceRange(r, len - 2, len - 1, TFragment{});
  }
  r.End = r.Start;
}

bool HasBookmark(const TBody& body, std::string_view name) {
  std::vector<TParaRef> paras;
  CollectParagraphs(const_cast<TBody&>(body), 0, paras);
  for (const TParaRef& p : paras)
    for (const TRun& r : p.Para->Runs)
      if (r.Kind == TRunKind::BookmarkStart && platform::SameTextAscii(r.Xml, name)) return true;
  return false;
}

void InsertFileAt(TWordObject& r, const std::string& path) {
  if (!std::filesystem::exists(path)) Fail("文件不存在：" + path);
  std::unique_ptr<TDocxFile> other = TDocxFile::Load(path);
  TBody& src = other->Body();
  TFragment frag = CopyRange(src, 0, BodyLength(src), true);
  TBody& body = r.Body();
  TDocxFile& file = *r.D().File;
  std::function<void(std::vector<TBlock>&)> fix = [&](std::vector<TBlock>& blocks) {
    for (TBlock& b : blocks) {
      if (b.K == TBlock::Kind::Raw) file.ImportRelations(*other, b.Raw);
      if (b.K == TBlock::Kind::Table)
        for (TRow& row : b.Table->Rows)
          for (TCell& cell : row.Cells) fix(cell.Body.Blocks);
      if (b.K != TBlock::Kind::Para) continue;
      b.Para.Sect.reset();
      std::erase_if(b.Para.Runs, [&](const TRun& run) {
        return (run.Kind == TRunKind::BookmarkStart || run.Kind == TRunKind::BookmarkEnd) &&
               HasBookmark(body, run.Xml);
      });
      for (TRun& run : b.Para.Runs)
        if (run.Kind == TRunKind::Object || run.Kind == TRunKind::Raw) file.ImportRelations(*other, run.Xml);
    }
  };
  fix(frag.Blocks);
  int n = ReplaceRange(r, r.Start, r.End, frag);
  r.End = r.Start + n;
}

// -- Pictures -----------------------------------------------------------------------------------

bool PictureSize(const std::string& b, std::string& ext, int64_t& w, int64_t& h) {
  auto u = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(b[i])); };
  if (b.size() >= 24 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
    ext = "png";
    w = (u(16) << 24) | (u(17) << 16) | (u(18) << 8) | u(19);
    h = (u(20) << 24) | (u(21) << 16) | (u(22) << 8) | u(23);
    return w > 0 && h > 0;
  }
  if (b.size() >= 4 && u(0) == 0xFF && u(1) == 0xD8) {
    ext = "jpeg";
    size_t i = 2;
    while (i + 9 < b.size()) {
      if (u(i) != 0xFF) return false;
      uint32_t marker = u(i + 1);
      uint32_t len = (u(i + 2) << 8) | u(i + 3);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        h = (u(i + 5) << 8) | u(i + 6);
        w = (u(i + 7) << 8) | u(i + 8);
        return w > 0 && h > 0;
      }
      i += 2 + len;
    }
  }
  return false;
}

void AddPicture(TWordObject& doc, const std::string& path, double left, double top) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) Fail("文件不存在：" + path);
  std::string ext;
  int64_t w = 0, h = 0;
  if (!PictureSize(*bytes, ext, w, h)) Fail("不支持的图片格式：" + path);
  TDocxFile& file = *doc.D().File;
  std::string rel = file.AddImagePart(*bytes, ext);
  static int serial = 1000;
  std::string id = std::to_string(++serial);
  std::string cx = std::to_string(w * 9525), cy = std::to_string(h * 9525);  // 96 dpi in EMU
  std::string name = std::filesystem::path(path).filename().string();
  std::string escaped;
  for (char c : name) escaped += c == '"' || c == '<' || c == '&' ? '_' : c;
  std::string xml =
      "<w:r><w:drawing><wp:anchor xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
      "distT=\"0\" distB=\"0\" distL=\"114300\" distR=\"114300\" simplePos=\"0\" relativeHeight=\"251659264\" "
      "behindDoc=\"0\" locked=\"0\" layoutInCell=\"1\" allowOverlap=\"1\"><wp:simplePos x=\"0\" y=\"0\"/>"
      "<wp:positionH relativeFrom=\"column\"><wp:posOffset>" + std::to_string(std::llround(left * 12700)) +
      "</wp:posOffset></wp:positionH><wp:positionV relativeFrom=\"paragraph\"><wp:posOffset>" +
      std::to_string(std::llround(top * 12700)) + "</wp:posOffset></wp:positionV><wp:extent cx=\"" + cx +
      "\" cy=\"" + cy + "\"/><wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/><wp:wrapNone/><wp:docPr id=\"" + id +
      "\" name=\"" + escaped + "\"/><wp:cNvGraphicFramePr/><a:graphic "
      "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic "
      "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:nvPicPr><pic:cNvPr id=\"" + id +
      "\" name=\"" + escaped + "\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill><a:blip "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" r:embed=\"" + rel +
      "\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"" +
      cx + "\" cy=\"" + cy + "\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>"
      "</a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
  // Anchored to the first paragraph of the document.
  const auto& paras = file.Paragraphs();
  TPara* first = paras.front().Para;
  first->Runs.insert(first->Runs.begin(), TRun{TRunKind::Raw, {}, std::move(xml), nullptr});
  file.Changed();
}

// -- Sections, headers and footers --------------------------------------------------------------

std::shared_ptr<XmlDocument> SectionOf(TWordObject& o, int index, int* start = nullptr, int* end = nullptr) {
  std::vector<int> ends;
  auto sects = SectionsOf(*o.D().File, &ends);
  if (index < 1 || index > static_cast<int>(sects.size())) Fail("节不存在：" + std::to_string(index));
  if (start) *start = index == 1 ? 0 : ends[index - 2];
  if (end) *end = ends[index - 1];
  return sects[index - 1];
}

// The relationship of the section's primary header (footer); a linked section uses the one
// before it; a document without one gets a new part.
std::string HeaderRel(TWordObject& o, int section, bool footer) {
  std::string_view tag = footer ? "w:footerReference" : "w:headerReference";
  auto sects = SectionsOf(*o.D().File);
  for (int i = section; i >= 1; --i) {
    XmlNode root = sects[i - 1]->DocumentElement();
    for (XmlNode c = root.FirstChild(); c; c = c.NextSibling())
      if (c.Name() == tag && c.AttributeValue("w:type") == "default") return std::string(c.AttributeValue("r:id"));
  }
  std::string id = o.D().File->AddHeaderPart(footer);
  XmlNode root = sects[section - 1]->DocumentElement();
  XmlNode before = root.FirstChild();
  if (footer)
    while (before && before.Name() == "w:headerReference") before = before.NextSibling();
  XmlNode ref = root.InsertChildBefore(XmlNodeType::Element, tag, before);
  ref.SetAttribute("w:type", "default");
  ref.SetAttribute("r:id", id);
  o.D().File->Changed();
  return id;
}

// pgSz / pgMar attribute in points.
double PageValue(XmlDocument& sect, std::string_view element, std::string_view attr) {
  XmlNode n = sect.DocumentElement().FindChild(element);
  return std::atof(std::string(n.AttributeValue(attr)).c_str()) / 20.0;
}

XmlNode PageElement(XmlDocument& sect, std::string_view element) {
  XmlNode root = sect.DocumentElement();
  XmlNode n = root.FindChild(element);
  if (!n) n = root.AppendElement(element);
  return n;
}

std::string Twips(double points) { return std::to_string(std::lround(points * 20)); }

void SetOrientation(XmlDocument& sect, int orientation) {
  XmlNode sz = PageElement(sect, "w:pgSz");
  long w = std::atol(std::string(sz.AttributeValue("w:w")).c_str());
  long h = std::atol(std::string(sz.AttributeValue("w:h")).c_str());
  if (w == 0 || h == 0) w = 11906, h = 16838;
  bool landscape = orientation == 1;
  if (landscape == (w < h)) std::swap(w, h);
  sz.SetAttribute("w:w", std::to_string(w));
  sz.SetAttribute("w:h", std::to_string(h));
  if (landscape) sz.SetAttribute("w:orient", "landscape");
  else sz.RemoveAttribute("w:orient");
}

// -- Tables -------------------------------------------------------------------------------------

int TableStart(TWordObject& o) {
  std::vector<TTableRef> tables;
  CollectTables(o.D().File->Body(), tables);
  for (const TTableRef& t : tables)
    if (t.Table == o.Table) return t.Start;
  Fail("表格已删除");
}

// The start of cell (row, col) (1-based) of the object's table; raises for a missing cell.
int CellStart(TWordObject& o, int row, int col) {
  int pos = TableStart(o);
  TTable& t = *o.Table;
  if (row < 1 || row > static_cast<int>(t.Rows.size()) || col < 1 ||
      col > static_cast<int>(t.Rows[row - 1].Cells.size()))
    Fail("单元格不存在：" + std::to_string(row) + "," + std::to_string(col));
  for (int r = 0; r < row - 1; ++r) {
    for (const TCell& c : t.Rows[r].Cells) pos += CellLength(c);
    pos += 2;
  }
  for (int c = 0; c < col - 1; ++c) pos += CellLength(t.Rows[row - 1].Cells[c]);
  return pos;
}

// The cell (row, col) that holds position `at`; false when none.
bool CellAt(TWordObject& o, int at, int& row, int& col) {
  int pos = TableStart(o);
  TTable& t = *o.Table;
  for (size_t r = 0; r < t.Rows.size(); ++r) {
    for (size_t c = 0; c < t.Rows[r].Cells.size(); ++c) {
      int len = CellLength(t.Rows[r].Cells[c]);
      if (at >= pos && at < pos + len) {
        row = static_cast<int>(r) + 1;
        col = static_cast<int>(c) + 1;
        return true;
      }
      pos += len;
    }
    pos += 2;
  }
  return false;
}

TTable NewTable(TDocxFile& file, int rows, int cols) {
  if (rows < 1 || cols < 1 || rows > 32767 || cols > 63) Fail("表格的行列数无效");
  auto sects = SectionsOf(file);
  XmlDocument& s = *sects.back();
  double width = PageValue(s, "w:pgSz", "w:w") - PageValue(s, "w:pgMar", "w:left") - PageValue(s, "w:pgMar", "w:right");
  int32_t colWidth = static_cast<int32_t>(std::max(width, 72.0) * 20 / cols);
  TTable t;
  std::string border;
  for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"})
    border += std::string("<w:") + side + " w:val=\"single\" w:sz=\"4\" w:space=\"0\" w:color=\"auto\"/>";
  t.PropsXml = "<w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/><w:tblBorders>" + border +
               "</w:tblBorders><w:tblLook w:val=\"04A0\"/></w:tblPr>";
  t.Grid.assign(cols, colWidth);
  for (int r = 0; r < rows; ++r) {
    TRow row;
    for (int c = 0; c < cols; ++c) {
      TCell cell;
      cell.PropsXml = "<w:tcW w:w=\"" + std::to_string(colWidth) + "\" w:type=\"dxa\"/>";
      cell.Body.InCell = true;
      cell.Body.Blocks.emplace_back();
      row.Cells.push_back(std::move(cell));
    }
    t.Rows.push_back(std::move(row));
  }
  return t;
}

// Merges the cells from (r1, c1) to (r2, c2): across with the grid span, down with vertical
// merge; the text of the merged cells goes to the first.
void MergeCells(TTable& t, int r1, int c1, int r2, int c2) {
  if (r2 < r1) std::swap(r1, r2);
  if (c2 < c1) std::swap(c1, c2);
  auto moveText = [](TCell& to, TCell& from) {
    for (TBlock& b : from.Body.Blocks)
      if (b.K == TBlock::Kind::Para && b.Para.TextLength() > 0) {
        if (to.Body.Blocks.size() == 1 && to.Body.Blocks[0].Para.TextLength() == 0) to.Body.Blocks.clear();
        to.Body.Blocks.push_back(std::move(b));
      }
    from.Body.Blocks.clear();
    from.Body.Blocks.emplace_back();
  };
  TCell* top = nullptr;
  for (int r = r1; r <= r2; ++r) {
    auto& cells = t.Rows[r - 1].Cells;
    int last = std::min(c2, static_cast<int>(cells.size()));
    if (c1 > last) continue;
    TCell& first = cells[c1 - 1];
    for (int c = c1 + 1; c <= last; ++c) {
      first.Span += cells[c - 1].Span;
      moveText(first, cells[c - 1]);
    }
    cells.erase(cells.begin() + c1, cells.begin() + last);
    if (r2 > r1) {
      if (r == r1) {
        first.VMerge = 1;
        top = &first;
      } else {
        first.VMerge = 2;
        if (top) moveText(*top, first);
      }
    }
  }
}

// -- Member tables ------------------------------------------------------------------------------

constexpr uint16_t G = DISPATCH_PROPERTYGET;
constexpr uint16_t P = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;
constexpr uint16_t M = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

std::shared_ptr<TDoc> OpenDocument(TWordObject& o, const std::string& path) {
  if (o.App->Quit) Fail("Word已退出");
  CheckDocxName(path);
  std::string full = std::filesystem::absolute(path).lexically_normal().string();
  for (const auto& d : o.App->Docs)
    if (d->Path == full) return d;
  if (!std::filesystem::exists(full)) Fail("文件不存在：" + path);
  auto doc = std::make_shared<TDoc>();
  doc->File = TDocxFile::Load(full);
  doc->Path = full;
  doc->Name = std::filesystem::path(full).filename().string();
  o.App->Docs.push_back(doc);
  o.App->Active = doc;
  return doc;
}

void SaveDocumentAs(TDoc& d, const std::string& path) {
  std::string full = std::filesystem::absolute(path).lexically_normal().string();
  d.File->Save(full);
  d.Path = full;
  d.Name = std::filesystem::path(full).filename().string();
}

void CloseDocument(TApp& app, const std::shared_ptr<TDoc>& d, int saveChanges) {
  if (saveChanges != 0 && d->File->Modified() && !d->Path.empty()) d->File->Save(d->Path);
  d->Closed = true;
  std::erase(app.Docs, d);
  if (app.Active == d) app.Active = app.Docs.empty() ? nullptr : app.Docs.back();
}


const TDispMember kAppMembers[4] = {
    {"Documents", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       if (Self(o).App->Quit) Fail("Word已退出");
       auto* docs = new TWordObject(kDocsMembers);
       docs->App = Self(o).App;
       c.Result = ObjectVar(docs);
     }},
    {"Visible", 2, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       if (Put(c)) Self(o).App->Visible = Value(c).AsBoolean();
       else c.Result = Variant(Self(o).App->Visible);
     }},
    {"Quit", 3, M, 0, 3, [](TDispatchObject& o, TDispCall&) {
       TApp& app = *Self(o).App;
       for (auto& d : std::vector(app.Docs)) CloseDocument(app, d, 0);
       app.Quit = true;
     }},
    {"ActiveDocument", 4, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       if (!Self(o).App->Active) Fail("没有打开的文档");
       c.Result = ObjectVar(MakeDoc(Self(o).App, Self(o).App->Active));
     }},
};

const TDispMember kDocsMembers[5] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = Variant(static_cast<int32_t>(Self(o).App->Docs.size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       TApp& app = *Self(o).App;
       if (c.Args[0].IsText()) {
         for (auto& d : app.Docs)
           if (platform::SameTextAscii(d->Name, c.Args[0].AsString())) {
             c.Result = ObjectVar(MakeDoc(Self(o).App, d));
             return;
           }
         Fail("文档不存在：" + c.Args[0].AsString());
       }
       int k = c.Args[0].AsInteger();
       if (k < 1 || k > static_cast<int>(app.Docs.size())) throw EComError(DISP_E_BADINDEX, "文档序号超出范围");
       c.Result = ObjectVar(MakeDoc(Self(o).App, app.Docs[k - 1]));
     }},
    {"Open", 3, M, 1, 16, [](TDispatchObject& o, TDispCall& c) {
       c.Result = ObjectVar(MakeDoc(Self(o).App, OpenDocument(Self(o), c.Args[0].AsString())));
     }},
    {"Add", 4, M, 0, 4, [](TDispatchObject& o, TDispCall& c) {
       TApp& app = *Self(o).App;
       auto doc = std::make_shared<TDoc>();
       doc->File = std::make_unique<TDocxFile>();
       doc->Name = "文档" + std::to_string(++app.NewCount);
       app.Docs.push_back(doc);
       app.Active = doc;
       c.Result = ObjectVar(MakeDoc(Self(o).App, doc));
     }},
    {"Save", 5, M, 0, 2, [](TDispatchObject& o, TDispCall&) {
       for (auto& d : Self(o).App->Docs)
         if (d->File->Modified() && !d->Path.empty()) d->File->Save(d->Path);
     }},
};

void UnavailableMember(std::string_view member) { Fail("Word功能不可用：" + std::string(member)); }

const TDispMember kDocMembers[20] = {
    {"Name", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = Variant(Self(o).D().Name); }},
    {"FullName", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TDoc& d = Self(o).D();
       c.Result = Variant(d.Path.empty() ? d.Name : d.Path);
     }},
    {"Saved", 3, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = Variant(!Self(o).D().File->Modified()); }},
    {"Activate", 4, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       Self(o).D();
       Self(o).App->Active = Self(o).Doc;
     }},
    {"Save", 5, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TDoc& d = Self(o).D();
       if (d.Path.empty()) Fail("文档还没有文件名，请用另存为：" + d.Name);
       d.File->Save(d.Path);
     }},
    {"SaveAs", 6, M, 1, 16, [](TDispatchObject& o, TDispCall& c) { SaveDocumentAs(Self(o).D(), c.Args[0].AsString()); }},
    {"Close", 7, M, 0, 3, [](TDispatchObject& o, TDispCall& c) {
       Self(o).D();
       CloseDocument(*Self(o).App, Self(o).Doc, c.Args.empty() ? -1 : c.Args[0].AsInteger());
     }},
    {"Range", 8, M, 0, 2, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& d = Self(o);
       int len = BodyLength(d.Body());
       int start = c.Args.size() > 0 && !c.Args[0].IsEmpty() ? c.Args[0].AsInteger() : 0;
       int end = c.Args.size() > 1 && !c.Args[1].IsEmpty() ? c.Args[1].AsInteger() : (c.Args.empty() ? len : start);
       c.Result = ObjectVar(MakeRange(d, start, end));
     }},
    {"Content", 9, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = ObjectVar(MakeRange(Self(o), 0, BodyLength(Self(o).Body())));
     }},
    {"Paragraphs", 10, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* p = Make(kParasMembers, Self(o));
       p->Row = 1;  // every paragraph of the body, however it changes
       p->Start = 0;
       p->End = StoryLength(Self(o));
       c.Result = ObjectVar(p);
     }},
    {"Bookmarks", 11, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { Self(o).D(); c.Result = ObjectVar(Make(kBookmarksMembers, Self(o))); }},
    {"Shapes", 12, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { Self(o).D(); c.Result = ObjectVar(Make(kShapesMembers, Self(o))); }},
    {"Sections", 13, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { Self(o).D(); c.Result = ObjectVar(Make(kSectionsMembers, Self(o))); }},
    {"Tables", 14, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { Self(o).D(); c.Result = ObjectVar(Make(kTablesMembers, Self(o))); }},
    {"ActiveWindow", 15, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { Self(o).D(); c.Result = ObjectVar(Make(kWindowMembers, Self(o))); }},
    {"ListTemplates", 16, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       Self(o).D();
       c.Result = ObjectVar(Make(kListTemplatesMembers, Self(o)));
     }},
    {"Lists", 17, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { Self(o).D(); c.Result = ObjectVar(Make(kListsMembers, Self(o))); }},
    {"TablesOfContents", 18, M, 0, -1, [](TDispatchObject&, TDispCall&) { UnavailableMember("TablesOfContents"); }},
    {"UndoClear", 19, M, 0, 0, [](TDispatchObject& o, TDispCall&) { Self(o).D(); }},
    {"Select", 20, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TDoc& d = Self(o).D();
       d.SelStart = 0;
       d.SelEnd = StoryLength(Self(o));
     }},
};

const TDispMember kRangeMembers[15] = {
    {"Start", 1, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& r = Self(o);
       if (!Put(c)) {
         c.Result = Variant(static_cast<int32_t>(r.Start));
         return;
       }
       r.Start = std::clamp(Value(c).AsInteger(), 0, BodyLength(r.Body()));
       if (r.End < r.Start) r.End = r.Start;
     }},
    {"End", 2, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& r = Self(o);
       if (!Put(c)) {
         c.Result = Variant(static_cast<int32_t>(r.End));
         return;
       }
       r.End = std::clamp(Value(c).AsInteger(), 0, BodyLength(r.Body()));
       if (r.End < r.Start) r.Start = r.End;  // as Word: the start follows an end put before it
     }},
    {"Text", 3, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& r = Self(o);
       if (Put(c)) SetRangeText(r, Value(c));
       else c.Result = Variant(Utf16ToUtf8(RangeText(r)));
     }},
    {"Find", 4, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* f = Make(kFindMembers, Self(o));
       f->Owner = ComPtr<TWordObject>(&Self(o));
       c.Result = ObjectVar(f);
     }},
    {"Font", 5, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* f = Make(kFontMembers, Self(o));
       f->Owner = ComPtr<TWordObject>(&Self(o));
       c.Result = ObjectVar(f);
     }},
    {"Paragraphs", 6, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* p = Make(kParasMembers, Self(o));
       p->Start = Self(o).Start;
       p->End = Self(o).End;
       c.Result = ObjectVar(p);
     }},
    {"Copy", 7, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TWordObject& r = Self(o);
       r.App->Clip = CopyRange(r.Body(), r.Start, r.End);
       r.App->HasClip = true;
     }},
    {"Cut", 8, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TWordObject& r = Self(o);
       r.App->Clip = CopyRange(r.Body(), r.Start, r.End);
       r.App->HasClip = true;
       ReplaceRange(r, r.Start, r.End, TFragment{});
       r.End = r.Start;
     }},
    {"Paste", 9, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TWordObject& r = Self(o);
       if (!r.App->HasClip) Fail("剪贴板中没有内容");
       int n = ReplaceRange(r, r.Start, r.End, r.App->Clip);
       r.End = r.Start + n;
     }},
    {"Delete", 10, M, 0, 2, [](TDispatchObject& o, TDispCall&) { DeleteRangeObject(Self(o)); }},
    {"InsertFile", 11, M, 1, 5, [](TDispatchObject& o, TDispCall& c) { InsertFileAt(Self(o), c.Args[0].AsString()); }},
    {"Select", 12, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TWordObject& r = Self(o);
       if (r.Story.Part) return;
       r.D().SelStart = r.Start;
       r.D().SelEnd = r.End;
     }},
    {"Merge", 13, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       TWordObject& r = Self(o);
       std::vector<TTableRef> tables;
       CollectTables(r.D().File->Body(), tables);
       for (const TTableRef& t : tables) {
         TWordObject probe(kTableMembers);
         probe.App = r.App;
         probe.Doc = r.Doc;
         probe.Table = t.Table;
         int r1, c1, r2, c2;
         if (CellAt(probe, r.Start, r1, c1) && CellAt(probe, std::max(r.Start, r.End - 1), r2, c2)) {
           MergeCells(*t.Table, r1, c1, r2, c2);
           r.Changed();
           return;
         }
       }
       Fail("所选范围不是单元格");
     }},
    {"InsertAfter", 14, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& r = Self(o);
       TWordObject* end = MakeRange(r, r.End, r.End);
       ComPtr<TWordObject> hold(end);
       SetRangeText(*end, c.Args[0]);
       r.End = end->End;
     }},
    {"Cells", 15, G, 0, 0, [](TDispatchObject&, TDispCall&) { UnavailableMember("Range.Cells"); }},
};

const TDispMember kFindMembers[4] = {
    {"Text", 1, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       if (Put(c)) Self(o).FindText = U16(Value(c));
       else c.Result = Variant(Utf16ToUtf8(Self(o).FindText));
     }},
    {"Forward", 2, P, 0, 1, [](TDispatchObject&, TDispCall& c) {
       if (Put(c)) {
         if (!Value(c).AsBoolean()) Fail("Word功能不可用：Find.Forward := False");
       } else {
         c.Result = Variant(true);
       }
     }},
    {"MatchCase", 3, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       if (Put(c)) Self(o).MatchCase = Value(c).AsBoolean();
       else c.Result = Variant(Self(o).MatchCase);
     }},
    {"Execute", 4, M, 0, 15, [](TDispatchObject& o, TDispCall& c) {
       if (!c.Args.empty() && !c.Args[0].IsEmpty()) Self(o).FindText = U16(c.Args[0]);
       c.Result = Variant(Execute(Self(o)));
     }},
};

// Font members: a put changes every run of the range, a get reads the first one.
template <class F>
void ChangeFont(TWordObject& font, F&& change) {
  TWordObject& r = *font.Owner;
  ForEachRun(r.Body(), r.Start, r.End, [&](TRun& run) {
    auto props = run.Props ? std::make_shared<TPropList>(*run.Props) : std::make_shared<TPropList>();
    change(*props);
    run.Props = std::move(props);
  });
  r.Changed();
}

TPropList FirstFont(TWordObject& font) {
  TWordObject& r = *font.Owner;
  TPropList out;
  bool found = false;
  ForEachRun(r.Body(), r.Start, r.End, [&](TRun& run) {
    if (!found && run.Props) out = *run.Props;
    found = true;
  });
  return out;
}

std::string HexColor(int32_t bgr) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  return buf;
}

template <const char* Tag>
void FlagMember(TDispatchObject& o, TDispCall& c) {
  if (Put(c)) {
    bool on = Value(c).AsBoolean() || (Value(c).IsNumeric() && Value(c).AsInteger() != 0);
    ChangeFont(Self(o), [&](TPropList& p) {
      if (std::string_view(Tag) == "w:u") {
        if (on) p.Set("w:u", "<w:u w:val=\"single\"/>", false);
        else p.Remove("w:u");
      } else {
        p.SetFlag(Tag, on, false);
      }
    });
  } else {
    c.Result = Variant(FirstFont(Self(o)).Flag(Tag));
  }
}

constexpr char kBold[] = "w:b", kItalic[] = "w:i", kUnderline[] = "w:u", kStrike[] = "w:strike";

const TDispMember kFontMembers[7] = {
    {"Name", 1, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       if (!Put(c)) {
         c.Result = Variant(FirstFont(Self(o)).Attr("w:rFonts", "w:ascii"));
         return;
       }
       std::string name = Value(c).AsString();
       ChangeFont(Self(o), [&](TPropList& p) {
         for (const char* a : {"w:ascii", "w:hAnsi", "w:eastAsia", "w:cs"}) p.SetAttr("w:rFonts", a, name, false);
       });
     }},
    {"Size", 2, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       if (!Put(c)) {
         c.Result = Variant(std::atof(FirstFont(Self(o)).Attr("w:sz", "w:val").c_str()) / 2);
         return;
       }
       std::string half = std::to_string(std::lround(Value(c).AsDouble() * 2));
       ChangeFont(Self(o), [&](TPropList& p) {
         p.Set("w:sz", "<w:sz w:val=\"" + half + "\"/>", false);
         p.Set("w:szCs", "<w:szCs w:val=\"" + half + "\"/>", false);
       });
     }},
    {"Bold", 3, P, 0, 1, FlagMember<kBold>},
    {"Italic", 4, P, 0, 1, FlagMember<kItalic>},
    {"Underline", 5, P, 0, 1, FlagMember<kUnderline>},
    {"StrikeThrough", 6, P, 0, 1, FlagMember<kStrike>},
    {"Color", 7, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       if (!Put(c)) {
         std::string hex = FirstFont(Self(o)).Attr("w:color", "w:val");
         if (hex.size() != 6) {
           c.Result = Variant(int32_t{-16777216});  // automatic
           return;
         }
         long rgb = std::strtol(hex.c_str(), nullptr, 16);
         c.Result = Variant(static_cast<int32_t>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF)));
         return;
       }
       int32_t bgr = Value(c).AsInteger();
       std::string xml = bgr < 0 ? "<w:color w:val=\"auto\"/>" : "<w:color w:val=\"" + HexColor(bgr) + "\"/>";
       ChangeFont(Self(o), [&](TPropList& p) { p.Set("w:color", xml, false); });
     }},
};

// The paragraphs of a collection: those of its story that overlap its range.
std::vector<TParaRef> CollectionParagraphs(TWordObject& o) {
  std::vector<TParaRef> all = StoryParagraphs(o), out;
  for (const TParaRef& p : all) {
    int end = p.Start + p.Para->TextLength() + 1;
    if (end > o.Start && (p.Start < o.End || (o.Start == o.End && p.Start <= o.Start))) out.push_back(p);
  }
  return out;
}

const TDispMember kParasMembers[2] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& s = Self(o);
       if (s.Row == 1)
         c.Result = Variant(static_cast<int32_t>(s.D().File->ParagraphCount()));
       else c.Result = Variant(static_cast<int32_t>(CollectionParagraphs(s).size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& s = Self(o);
       int k = c.Args[0].AsInteger();
       int first = 0, count = 0;
       if (s.Row == 1) {
         count = static_cast<int>(s.D().File->ParagraphCount());
       } else {
         std::vector<TParaRef> all = StoryParagraphs(s), mine = CollectionParagraphs(s);
         count = static_cast<int>(mine.size());
         if (!mine.empty())
           first = static_cast<int>(std::find_if(all.begin(), all.end(), [&](const TParaRef& p) { return p.Para == mine[0].Para; }) - all.begin());
       }
       if (k < 1 || k > count) throw EComError(DISP_E_BADINDEX, "段落序号超出范围");
       TWordObject* p = Make(kParaMembers, s);
       p->Index = first + k - 1;
       c.Result = ObjectVar(p);
     }},
};

TParaRef ParaOf(TWordObject& o) {
  if (!o.Story.Part) {
    TDocxFile& file = *o.D().File;
    if (o.Index < 0 || o.Index >= static_cast<int>(file.ParagraphCount())) Fail("段落已删除");
    return file.ParagraphAt(static_cast<size_t>(o.Index));
  }
  std::vector<TParaRef> all = StoryParagraphs(o);
  if (o.Index < 0 || o.Index >= static_cast<int>(all.size())) Fail("段落已删除");
  return all[o.Index];
}

// A paragraph property in points (twips in the file).
template <const char* Element, const char* Attr>
void ParaPoints(TDispatchObject& o, TDispCall& c) {
  TParaRef p = ParaOf(Self(o));
  if (!Put(c)) {
    c.Result = Variant(std::atof(p.Para->Props.Attr(Element, Attr).c_str()) / 20.0);
    return;
  }
  double points = Value(c).AsDouble();
  if (std::string_view(Attr) == "w:firstLine") {  // a negative first line is a hanging indent
    p.Para->Props.SetAttr(Element, "w:hanging", points < 0 ? Twips(-points) : std::string(), true);
    p.Para->Props.SetAttr(Element, "w:firstLine", points < 0 ? std::string() : Twips(points), true);
  } else {
    p.Para->Props.SetAttr(Element, Attr, Twips(points), true);
    if (std::string_view(Attr) == "w:line") p.Para->Props.SetAttr(Element, "w:lineRule", "auto", true);
  }
  Self(o).Changed();
}

constexpr char kInd[] = "w:ind", kSpacing[] = "w:spacing", kLeft[] = "w:left", kRight[] = "w:right",
               kFirstLine[] = "w:firstLine", kBefore[] = "w:before", kAfter[] = "w:after", kLine[] = "w:line";

constexpr std::string_view kJc[] = {"left", "center", "right", "both", "distribute"};

const TDispMember kParaMembers[10] = {
    {"Range", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TParaRef p = ParaOf(Self(o));
       TWordObject* r = MakeRange(Self(o), p.Start, p.Start + p.Para->TextLength() + 1);
       if (!Self(o).Story.Part) r->ParaHint = static_cast<size_t>(Self(o).Index);
       c.Result = ObjectVar(r);
     }},
    {"Alignment", 2, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       TParaRef p = ParaOf(Self(o));
       if (!Put(c)) {
         std::string jc = p.Para->Props.Attr("w:jc", "w:val");
         int32_t v = 0;
         for (size_t i = 0; i < std::size(kJc); ++i)
           if (jc == kJc[i]) v = static_cast<int32_t>(i);
         if (jc == "end") v = 2;
         c.Result = Variant(v);
         return;
       }
       int32_t v = Value(c).AsInteger();
       if (v < 0 || v >= static_cast<int32_t>(std::size(kJc))) throw EComError(DISP_E_BADINDEX, "对齐方式无效");
       p.Para->Props.Set("w:jc", "<w:jc w:val=\"" + std::string(kJc[v]) + "\"/>", true);
       Self(o).Changed();
     }},
    {"LeftIndent", 3, P, 0, 1, ParaPoints<kInd, kLeft>},
    {"RightIndent", 4, P, 0, 1, ParaPoints<kInd, kRight>},
    {"FirstLineIndent", 5, P, 0, 1, ParaPoints<kInd, kFirstLine>},
    {"SpaceBefore", 6, P, 0, 1, ParaPoints<kSpacing, kBefore>},
    {"SpaceAfter", 7, P, 0, 1, ParaPoints<kSpacing, kAfter>},
    {"LineSpacing", 8, P, 0, 1, ParaPoints<kSpacing, kLine>},
    {"PageBreakBefore", 9, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       TParaRef p = ParaOf(Self(o));
       if (!Put(c)) {
         c.Result = Variant(p.Para->Props.Flag("w:pageBreakBefore"));
         return;
       }
       if (Value(c).AsBoolean()) p.Para->Props.SetFlag("w:pageBreakBefore", true, true);
       else p.Para->Props.Remove("w:pageBreakBefore");
       Self(o).Changed();
     }},
    {"Style", 10, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       TParaRef p = ParaOf(Self(o));
       if (!Put(c)) {
         c.Result = Variant(p.Para->Props.Attr("w:pStyle", "w:val"));
         return;
       }
       p.Para->Props.SetAttr("w:pStyle", "w:val", Value(c).AsString(), true);
       Self(o).Changed();
     }},
};

// Start and end positions of a bookmark; false when the document has none of that name.
bool BookmarkRange(TWordObject& o, const std::string& name, int& start, int& end) {
  bool found = false;
  for (const TParaRef& p : o.D().File->Paragraphs()) {
    int pos = p.Start;
    for (const TRun& r : p.Para->Runs) {
      if (r.Kind == TRunKind::BookmarkStart && platform::SameTextAscii(r.Xml, name)) {
        start = end = pos;
        found = true;
      } else if (r.Kind == TRunKind::BookmarkEnd && found && platform::SameTextAscii(r.Xml, name)) {
        end = pos;
        return true;
      }
      pos += r.Length();
    }
  }
  return found;
}

const TDispMember kBookmarksMembers[3] = {
    {"Exists", 1, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       int s, e;
       c.Result = Variant(BookmarkRange(Self(o), c.Args[0].AsString(), s, e));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       int s, e;
       std::string name = c.Args[0].AsString();
       if (!BookmarkRange(Self(o), name, s, e)) Fail("书签不存在：" + name);
       TWordObject* b = Make(kBookmarkMembers, Self(o));
       b->Name = name;
       c.Result = ObjectVar(b);
     }},
    {"Count", 3, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       int32_t n = 0;
       for (const TParaRef& p : Self(o).D().File->Paragraphs())
         for (const TRun& r : p.Para->Runs) n += r.Kind == TRunKind::BookmarkStart;
       c.Result = Variant(n);
     }},
};

const TDispMember kBookmarkMembers[4] = {
    {"Name", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = Variant(Self(o).Name); }},
    {"Range", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       int s, e;
       if (!BookmarkRange(Self(o), Self(o).Name, s, e)) Fail("书签不存在：" + Self(o).Name);
       c.Result = ObjectVar(MakeRange(Self(o), s, e));
     }},
    {"Select", 3, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       int s, e;
       if (!BookmarkRange(Self(o), Self(o).Name, s, e)) Fail("书签不存在：" + Self(o).Name);
       Self(o).D().SelStart = s;
       Self(o).D().SelEnd = e;
     }},
    {"Delete", 4, M, 0, 0, [](TDispatchObject& o, TDispCall&) {
       for (const TParaRef& p : Self(o).D().File->Paragraphs())
         std::erase_if(p.Para->Runs, [&](const TRun& r) {
           return (r.Kind == TRunKind::BookmarkStart || r.Kind == TRunKind::BookmarkEnd) &&
                  platform::SameTextAscii(r.Xml, Self(o).Name);
         });
       Self(o).Changed();
     }},
};

const TDispMember kShapesMembers[2] = {
    {"AddPicture", 1, M, 1, 8, [](TDispatchObject& o, TDispCall& c) {
       double left = c.Args.size() > 3 && !c.Args[3].IsEmpty() ? c.Args[3].AsDouble() : 0;
       double top = c.Args.size() > 4 && !c.Args[4].IsEmpty() ? c.Args[4].AsDouble() : 0;
       AddPicture(Self(o), c.Args[0].AsString(), left, top);
     }},
    {"Count", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       int32_t n = 0;
       for (const TParaRef& p : Self(o).D().File->Paragraphs())
         for (const TRun& r : p.Para->Runs) n += r.Kind == TRunKind::Raw && r.Xml.find("<wp:anchor") != std::string::npos;
       c.Result = Variant(n);
     }},
};

const TDispMember kSectionsMembers[3] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = Variant(static_cast<int32_t>(SectionsOf(*Self(o).D().File).size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       int k = c.Args[0].AsInteger();
       SectionOf(Self(o), k);
       TWordObject* s = Make(kSectionMembers, Self(o));
       s->Index = k;
       c.Result = ObjectVar(s);
     }},
    {"Add", 3, M, 0, 2, [](TDispatchObject& o, TDispCall& c) {
       TDocxFile& file = *Self(o).D().File;
       TBody& body = file.Body();
       TBlock* last = nullptr;
       for (TBlock& b : body.Blocks)
         if (b.K == TBlock::Kind::Para) last = &b;
       auto sect = std::make_shared<XmlDocument>();
       sect->LoadText(file.FinalSect()->Text());
       // The break belongs to the last paragraph; a new empty paragraph starts the section.
       last->Para.Sect = sect;
       TBlock fresh;
       fresh.Para.Props = last->Para.Props;
       body.Blocks.push_back(std::move(fresh));
       file.Changed();
       TWordObject* s = Make(kSectionMembers, Self(o));
       s->Index = static_cast<int>(SectionsOf(file).size());
       c.Result = ObjectVar(s);
     }},
};

TWordObject* MakeHeaders(TWordObject& section, bool footer) {
  TWordObject* h = Make(kHeadersMembers, section);
  h->Index = section.Index;
  h->Row = footer;
  return h;
}

const TDispMember kSectionMembers[4] = {
    {"Range", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       int s, e;
       SectionOf(Self(o), Self(o).Index, &s, &e);
       c.Result = ObjectVar(MakeRange(Self(o), s, e));
     }},
    {"Headers", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = ObjectVar(MakeHeaders(Self(o), false)); }},
    {"Footers", 3, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = ObjectVar(MakeHeaders(Self(o), true)); }},
    {"PageSetup", 4, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* p = Make(kPageSetupMembers, Self(o));
       p->Index = Self(o).Index;
       c.Result = ObjectVar(p);
     }},
};

template <const char* Attr>
void Margin(TDispatchObject& o, TDispCall& c) {
  auto sect = SectionOf(Self(o), Self(o).Index);
  if (!Put(c)) {
    c.Result = Variant(PageValue(*sect, "w:pgMar", Attr));
    return;
  }
  PageElement(*sect, "w:pgMar").SetAttribute(Attr, Twips(Value(c).AsDouble()));
  Self(o).Changed();
}

constexpr char kTop[] = "w:top", kBottom[] = "w:bottom";

const TDispMember kPageSetupMembers[5] = {
    {"Orientation", 1, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       auto sect = SectionOf(Self(o), Self(o).Index);
       if (!Put(c)) {
         c.Result = Variant(int32_t{sect->DocumentElement().FindChild("w:pgSz").AttributeValue("w:orient") == "landscape"});
         return;
       }
       SetOrientation(*sect, Value(c).AsInteger());
       Self(o).Changed();
     }},
    {"LeftMargin", 2, P, 0, 1, Margin<kLeft>},
    {"RightMargin", 3, P, 0, 1, Margin<kRight>},
    {"TopMargin", 4, P, 0, 1, Margin<kTop>},
    {"BottomMargin", 5, P, 0, 1, Margin<kBottom>},
};

const TDispMember kHeadersMembers[2] = {
    {"Item", 1, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       int k = c.Args[0].AsInteger();
       if (k != 1) UnavailableMember(std::string(Self(o).Row ? "Footers" : "Headers") + ".Item(" + std::to_string(k) + ")");
       TWordObject& h = Self(o);
       std::string rel = HeaderRel(h, h.Index, h.Row != 0);
       TWordObject* part = Make(kHeaderMembers, h);
       part->Story.Part = &h.D().File->HeaderPart(rel);
       c.Result = ObjectVar(part);
     }},
    {"Count", 2, G, 0, 0, [](TDispatchObject&, TDispCall& c) { c.Result = Variant(int32_t{3}); }},
};

const TDispMember kHeaderMembers[2] = {
    {"Range", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = ObjectVar(MakeRange(Self(o), 0, BodyLength(Self(o).Body())));
     }},
    {"PageNumbers", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = ObjectVar(Make(kPageNumbersMembers, Self(o))); }},
};

// Page numbers: a paragraph holding a PAGE field goes first in the header or footer.
const TDispMember kPageNumbersMembers[2] = {
    {"Add", 1, M, 0, 2, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& h = Self(o);
       int align = c.Args.empty() || c.Args[0].IsEmpty() ? 2 : c.Args[0].AsInteger();
       std::string_view jc = align == 0 ? "left" : align == 1 ? "center" : "right";
       TBlock b;
       b.Para.Props.Set("w:jc", "<w:jc w:val=\"" + std::string(jc) + "\"/>", true);
       b.Para.Runs = {TRun{TRunKind::FieldBegin, {}, {}, nullptr}, TRun{TRunKind::Instr, u" PAGE ", {}, nullptr},
                      TRun{TRunKind::FieldSep, {}, {}, nullptr}, TRun{TRunKind::Text, u"1", {}, nullptr},
                      TRun{TRunKind::FieldEnd, {}, {}, nullptr}};
       TBody& body = h.Body();
       body.Blocks.insert(body.Blocks.begin(), std::move(b));
       h.Changed();
     }},
    {"Count", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       std::u16string text = BodyText(Self(o).Body(), 0, BodyLength(Self(o).Body()));
       int32_t n = 0;
       for (size_t at = text.find(u" PAGE "); at != std::u16string::npos; at = text.find(u" PAGE ", at + 1)) ++n;
       c.Result = Variant(n);
     }},
};

TWordObject* MakeTable(TWordObject& from, TTable* table) {
  TWordObject* t = Make(kTableMembers, from);
  t->Story = TStory{};
  t->Table = table;
  return t;
}

const TDispMember kTablesMembers[3] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       std::vector<TTableRef> tables;
       CollectTables(Self(o).D().File->Body(), tables);
       c.Result = Variant(static_cast<int32_t>(tables.size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       std::vector<TTableRef> tables;
       CollectTables(Self(o).D().File->Body(), tables);
       int k = c.Args[0].AsInteger();
       if (k < 1 || k > static_cast<int>(tables.size())) throw EComError(DISP_E_BADINDEX, "表格序号超出范围");
       c.Result = ObjectVar(MakeTable(Self(o), tables[k - 1].Table));
     }},
    {"Add", 3, M, 3, 5, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* at = ObjectOf(c.Args[0]);
       if (!at || at->Story.Part) Fail("Tables.Add 需要正文中的范围");
       TDocxFile& file = *Self(o).D().File;
       TFragment frag;
       frag.LastMarked = true;
       TBlock b;
       b.K = TBlock::Kind::Table;
       b.Table = std::make_unique<TTable>(NewTable(file, c.Args[1].AsInteger(), c.Args[2].AsInteger()));
       frag.Blocks.push_back(std::move(b));
       DeleteRange(file.Body(), at->Start, at->End);
       InsertFragment(file.Body(), at->Start, frag);
       file.Changed();
       // The new table is the one that now starts at or after the position.
       std::vector<TTableRef> tables;
       CollectTables(file.Body(), tables);
       for (const TTableRef& t : tables)
         if (t.Start >= at->Start) {
           c.Result = ObjectVar(MakeTable(Self(o), t.Table));
           return;
         }
     }},
};

const TDispMember kTableMembers[4] = {
    {"Range", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       int s = TableStart(Self(o));
       c.Result = ObjectVar(MakeRange(Self(o), s, s + TableLength(*Self(o).Table)));
     }},
    {"Rows", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TableStart(Self(o));
       TWordObject* r = Make(kRowsMembers, Self(o));
       r->Table = Self(o).Table;
       c.Result = ObjectVar(r);
     }},
    {"Columns", 3, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TableStart(Self(o));
       TWordObject* r = Make(kColumnsMembers, Self(o));
       r->Table = Self(o).Table;
       c.Result = ObjectVar(r);
     }},
    {"Cell", 4, M, 2, 2, [](TDispatchObject& o, TDispCall& c) {
       int row = c.Args[0].AsInteger(), col = c.Args[1].AsInteger();
       CellStart(Self(o), row, col);
       TWordObject* cell = Make(kCellMembers, Self(o));
       cell->Table = Self(o).Table;
       cell->Row = row;
       cell->Col = col;
       c.Result = ObjectVar(cell);
     }},
};

const TDispMember kRowsMembers[2] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TableStart(Self(o));
       c.Result = Variant(static_cast<int32_t>(Self(o).Table->Rows.size()));
     }},
    {"Add", 2, M, 0, 1, [](TDispatchObject& o, TDispCall&) {
       TableStart(Self(o));
       TTable& t = *Self(o).Table;
       TRow row = t.Rows.back();
       for (TCell& cell : row.Cells) {
         TBlock first = cell.Body.Blocks.front();
         if (first.K != TBlock::Kind::Para) first = TBlock();
         std::shared_ptr<const TPropList> props;
         for (const TRun& r : first.Para.Runs)
           if (r.Kind == TRunKind::Text && !props) props = r.Props;
         first.Para.Runs.clear();
         if (props) first.Para.Runs.push_back(TRun{TRunKind::Text, {}, {}, props});
         cell.Body.Blocks.clear();
         cell.Body.Blocks.push_back(std::move(first));
         if (cell.VMerge == 2) cell.VMerge = 0;
       }
       t.Rows.push_back(std::move(row));
       Self(o).Changed();
     }},
};

const TDispMember kColumnsMembers[1] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TableStart(Self(o));
       TTable& t = *Self(o).Table;
       int32_t n = static_cast<int32_t>(t.Grid.size());
       for (const TRow& row : t.Rows) {
         int32_t spans = 0;
         for (const TCell& cell : row.Cells) spans += cell.Span;
         n = std::max(n, spans);
       }
       c.Result = Variant(n);
     }},
};

const TDispMember kCellMembers[2] = {
    {"Range", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TWordObject& cell = Self(o);
       int s = CellStart(cell, cell.Row, cell.Col);
       c.Result = ObjectVar(MakeRange(cell, s, s + CellLength(cell.Table->Rows[cell.Row - 1].Cells[cell.Col - 1])));
     }},
    {"Delete", 2, M, 0, 1, [](TDispatchObject& o, TDispCall&) {
       TWordObject& cell = Self(o);
       CellStart(cell, cell.Row, cell.Col);
       TTable& t = *cell.Table;
       auto& cells = t.Rows[cell.Row - 1].Cells;
       cells.erase(cells.begin() + (cell.Col - 1));
       // A row without cells goes, and a table without rows.
       if (cells.empty()) t.Rows.erase(t.Rows.begin() + (cell.Row - 1));
       if (t.Rows.empty()) {
         TBody& body = cell.D().File->Body();
         std::erase_if(body.Blocks, [&](const TBlock& b) { return b.Table.get() == &t; });
       }
       cell.Changed();
     }},
};

// -- Numbering -------------------------------------------------------------------------------------
// List templates are the numbering part's w:abstractNum definitions, in file order; a template's
// levels its w:lvl children; the document's lists the w:num instances its paragraphs use, in the
// order of their first paragraph. Positions (NumberPosition, TextPosition) are points.

std::vector<XmlNode> ChildrenNamed(XmlNode parent, std::string_view name) {
  std::vector<XmlNode> out;
  for (XmlNode c = parent.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && c.Name() == name) out.push_back(c);
  return out;
}

XmlNode ListTemplateAt(const TWordObject& o, int index) {
  std::vector<XmlNode> templates = ChildrenNamed(o.D().File->Numbering(), "w:abstractNum");
  if (index < 1 || index > static_cast<int>(templates.size())) throw EComError(DISP_E_BADINDEX, "列表模板序号超出范围");
  return templates[index - 1];
}

XmlNode ListLevelOf(const TWordObject& o) {
  std::vector<XmlNode> levels = ChildrenNamed(ListTemplateAt(o, o.Index), "w:lvl");
  if (o.Row < 1 || o.Row > static_cast<int>(levels.size())) throw EComError(DISP_E_BADINDEX, "列表级别超出范围");
  return levels[o.Row - 1];
}

// The w:numId of the paragraph's own numbering; empty without one (or numbering turned off).
std::string ParaNumId(const TPara& p) {
  const std::string* numPr = p.Props.Find("w:numPr");
  if (!numPr) return {};
  const size_t at = numPr->find("w:numId");
  const size_t val = at == std::string::npos ? at : numPr->find("w:val=\"", at);
  if (val == std::string::npos) return {};
  const size_t start = val + 7, end = numPr->find('"', start);
  std::string id = numPr->substr(start, end - start);
  return id == "0" ? std::string() : id;
}

// The numbering each paragraph style gives its paragraphs (style id -> w:numId).
std::map<std::string, std::string> StyleNumIds(const TDocxFile& file) {
  std::map<std::string, std::string> ids;
  const std::string* bytes = file.RelatedPart("/styles");
  if (!bytes) return ids;
  XmlDocument styles;
  if (!styles.TryLoadText(*bytes)) return ids;
  for (XmlNode style : ChildrenNamed(styles.DocumentElement(), "w:style")) {
    std::string_view id = style.FindChild("w:pPr").FindChild("w:numPr").FindChild("w:numId").AttributeValue("w:val");
    if (!id.empty() && id != "0") ids.emplace(style.AttributeValue("w:styleId"), id);
  }
  return ids;
}

std::vector<std::string> DocumentLists(const TWordObject& o) {
  TDocxFile& file = *o.D().File;
  const std::map<std::string, std::string> byStyle = StyleNumIds(file);
  std::vector<std::string> lists;
  for (const TParaRef& ref : file.Paragraphs()) {
    std::string id = ParaNumId(*ref.Para);
    if (id.empty() && !ref.Para->Props.Find("w:numPr"))
      if (auto found = byStyle.find(ref.Para->Props.Attr("w:pStyle", "w:val")); found != byStyle.end()) id = found->second;
    if (!id.empty() && std::find(lists.begin(), lists.end(), id) == lists.end()) lists.push_back(std::move(id));
  }
  return lists;
}

// The child `name` of a level, made in the place the file format gives it when missing.
XmlNode LevelChild(XmlNode lvl, std::string_view name) {
  static constexpr std::string_view kOrder[] = {"w:start",  "w:numFmt", "w:lvlRestart",    "w:pStyle", "w:isLgl", "w:suff",
                                                "w:lvlText", "w:lvlPicBulletId", "w:legacy", "w:lvlJc",  "w:pPr",   "w:rPr"};
  if (XmlNode found = lvl.FindChild(name)) return found;
  const auto rank = [&](std::string_view n) {
    return static_cast<size_t>(std::find(std::begin(kOrder), std::end(kOrder), n) - std::begin(kOrder));
  };
  for (XmlNode c = lvl.FirstChild(); c; c = c.NextSibling())
    if (c.IsElement() && rank(c.Name()) > rank(name)) return lvl.InsertChildBefore(XmlNodeType::Element, name, c);
  return lvl.AppendElement(name);
}

// Word's list number styles (WdListNumberStyle) as the file's number formats.
constexpr std::string_view kNumberFormats[] = {
    "decimal", "upperRoman", "lowerRoman", "upperLetter", "lowerLetter", "ordinal", "cardinalText", "ordinalText",
    "hex", "chicago", "ideographDigital", "japaneseCounting", "aiueo", "iroha", "decimalFullWidth",
    "decimalHalfWidth", "japaneseLegal", "japaneseDigitalTenThousand", "decimalEnclosedCircle",
    "decimalFullWidth2", "aiueoFullWidth", "irohaFullWidth", "decimalZero", "bullet", "ganada", "chosung",
    "decimalEnclosedFullstop", "decimalEnclosedParen", "decimalEnclosedCircleChinese", "ideographEnclosedCircle",
    "ideographTraditional", "ideographZodiac", "ideographZodiacTraditional", "taiwaneseCounting",
    "ideographLegalTraditional", "taiwaneseCountingThousand", "taiwaneseDigital", "chineseCounting",
    "chineseLegalSimplified", "chineseCountingThousand"};
constexpr int32_t kNumberStyleNone = 255;

// A level's indents in twips: the text at Left, the number at Left - Hanging.
struct TLevelIndent {
  long Left = 0, Hanging = 0;
};
TLevelIndent LevelIndent(XmlNode lvl) {
  TLevelIndent i;
  XmlNode ind = lvl.FindChild("w:pPr").FindChild("w:ind");
  auto number = [&](std::string_view a, std::string_view b = {}) {
    std::string_view v = ind.AttributeValue(a);
    if (v.empty() && !b.empty()) v = ind.AttributeValue(b);
    return v.empty() ? 0L : std::strtol(std::string(v).c_str(), nullptr, 10);
  };
  if (!ind) return i;
  i.Left = number("w:left", "w:start");
  i.Hanging = ind.HasAttribute("w:hanging") ? number("w:hanging") : -number("w:firstLine");
  return i;
}
void SetLevelIndent(XmlNode lvl, const TLevelIndent& i) {
  XmlNode ind = LevelChild(LevelChild(lvl, "w:pPr"), "w:ind");
  ind.RemoveAttribute("w:start");
  ind.RemoveAttribute("w:hanging");
  ind.RemoveAttribute("w:firstLine");
  ind.SetAttribute("w:left", std::to_string(i.Left));
  if (i.Hanging >= 0) ind.SetAttribute("w:hanging", std::to_string(i.Hanging));
  else ind.SetAttribute("w:firstLine", std::to_string(-i.Hanging));
}

void LevelNumberStyle(TDispatchObject& o, TDispCall& c) {
  XmlNode lvl = ListLevelOf(Self(o));
  if (!Put(c)) {
    std::string_view fmt = lvl.FindChild("w:numFmt").AttributeValue("w:val");
    int32_t style = fmt == "none" ? kNumberStyleNone : 0;
    for (size_t k = 0; k < std::size(kNumberFormats); ++k)
      if (kNumberFormats[k] == fmt) style = static_cast<int32_t>(k);
    c.Result = Variant(style);
    return;
  }
  const int32_t style = Value(c).AsInteger();
  std::string_view fmt;
  if (style == kNumberStyleNone) fmt = "none";
  else if (style >= 0 && style < static_cast<int32_t>(std::size(kNumberFormats))) fmt = kNumberFormats[style];
  else UnavailableMember("NumberStyle " + std::to_string(style));
  LevelChild(lvl, "w:numFmt").SetAttribute("w:val", fmt);
  Self(o).D().File->NumberingChanged();
}

template <bool Text>
void LevelPosition(TDispatchObject& o, TDispCall& c) {
  XmlNode lvl = ListLevelOf(Self(o));
  TLevelIndent i = LevelIndent(lvl);
  if (!Put(c)) {
    c.Result = Variant(static_cast<double>(Text ? i.Left : i.Left - i.Hanging) / 20);
    return;
  }
  const long twips = std::lround(Value(c).AsDouble() * 20);
  const long number = i.Left - i.Hanging;
  if (Text) i.Left = twips;
  i.Hanging = i.Left - (Text ? number : twips);
  SetLevelIndent(lvl, i);
  Self(o).D().File->NumberingChanged();
}

const TDispMember kListTemplatesMembers[2] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = Variant(static_cast<int32_t>(ChildrenNamed(Self(o).D().File->Numbering(), "w:abstractNum").size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       const int k = c.Args[0].AsInteger();
       ListTemplateAt(Self(o), k);
       TWordObject* t = Make(kListTemplateMembers, Self(o));
       t->Index = k;
       c.Result = ObjectVar(t);
     }},
};

const TDispMember kListTemplateMembers[1] = {
    {"ListLevels", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       ListTemplateAt(Self(o), Self(o).Index);
       TWordObject* l = Make(kListLevelsMembers, Self(o));
       l->Index = Self(o).Index;
       c.Result = ObjectVar(l);
     }},
};

const TDispMember kListLevelsMembers[2] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = Variant(static_cast<int32_t>(ChildrenNamed(ListTemplateAt(Self(o), Self(o).Index), "w:lvl").size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       TWordObject* l = Make(kListLevelMembers, Self(o));
       l->Index = Self(o).Index;
       l->Row = c.Args[0].AsInteger();
       ListLevelOf(*l);
       c.Result = ObjectVar(l);
     }},
};

const TDispMember kListLevelMembers[5] = {
    {"NumberStyle", 1, P, 0, 1, LevelNumberStyle},
    {"NumberPosition", 2, P, 0, 1, LevelPosition<false>},
    {"TextPosition", 3, P, 0, 1, LevelPosition<true>},
    {"NumberFormat", 4, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       XmlNode lvl = ListLevelOf(Self(o));
       if (!Put(c)) {
         c.Result = Variant(std::string(lvl.FindChild("w:lvlText").AttributeValue("w:val")));
         return;
       }
       LevelChild(lvl, "w:lvlText").SetAttribute("w:val", Value(c).AsString());
       Self(o).D().File->NumberingChanged();
     }},
    {"Alignment", 5, P, 0, 1, [](TDispatchObject& o, TDispCall& c) {
       XmlNode lvl = ListLevelOf(Self(o));
       if (!Put(c)) {
         std::string_view jc = lvl.FindChild("w:lvlJc").AttributeValue("w:val");
         c.Result = Variant(int32_t{jc == "center" ? 1 : jc == "right" || jc == "end" ? 2 : 0});
         return;
       }
       const int32_t align = Value(c).AsInteger();
       if (align < 0 || align > 2) UnavailableMember("Alignment " + std::to_string(align));
       static constexpr std::string_view kJc[] = {"left", "center", "right"};
       LevelChild(lvl, "w:lvlJc").SetAttribute("w:val", kJc[align]);
       Self(o).D().File->NumberingChanged();
     }},
};

const TDispMember kListsMembers[2] = {
    {"Count", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       c.Result = Variant(static_cast<int32_t>(DocumentLists(Self(o)).size()));
     }},
    {"Item", 2, M, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       const int k = c.Args[0].AsInteger();
       const std::vector<std::string> lists = DocumentLists(Self(o));
       if (k < 1 || k > static_cast<int>(lists.size())) throw EComError(DISP_E_BADINDEX, "列表序号超出范围");
       TWordObject* l = Make(kListMembers, Self(o));
       l->Name = lists[k - 1];
       c.Result = ObjectVar(l);
     }},
};

// The list (w:num) takes the template: it numbers by that definition from now on (its level
// overrides dropped). A template of another document is copied in first.
void ApplyListTemplate(TDispatchObject& o, TDispCall& c) {
  TWordObject& list = Self(o);
  TWordObject* tmpl = ObjectOf(c.Args[0]);
  if (!tmpl || !tmpl->IsKind(kListTemplateMembers)) Fail("ApplyListTemplate 需要列表模板");
  TDocxFile& file = *list.D().File;
  XmlNode numbering = file.Numbering();
  XmlNode source = ListTemplateAt(*tmpl, tmpl->Index);
  std::string abstractId(source.AttributeValue("w:abstractNumId"));
  if (tmpl->Doc != list.Doc) {
    long next = 0;
    std::vector<XmlNode> own = ChildrenNamed(numbering, "w:abstractNum");
    for (XmlNode a : own) next = std::max(next, std::strtol(std::string(a.AttributeValue("w:abstractNumId")).c_str(), nullptr, 10) + 1);
    XmlNode copy = own.empty() ? numbering.InsertChildBefore(XmlNodeType::Element, "w:abstractNum", numbering.FirstChild())
                               : numbering.InsertChildBefore(XmlNodeType::Element, "w:abstractNum", own.back().NextSibling());
    for (XmlAttribute a = source.FirstAttribute(); a; a = a.Next()) copy.SetAttribute(a.Name(), a.Value());
    for (XmlNode ch = source.FirstChild(); ch; ch = ch.NextSibling()) copy.AppendCopy(ch);
    abstractId = std::to_string(next);
    copy.SetAttribute("w:abstractNumId", abstractId);
  }
  for (XmlNode num : ChildrenNamed(numbering, "w:num")) {
    if (num.AttributeValue("w:numId") != list.Name) continue;
    for (XmlNode override : ChildrenNamed(num, "w:lvlOverride")) num.RemoveChild(override);
    XmlNode ref = num.FindChild("w:abstractNumId");
    if (!ref) ref = num.InsertChildBefore(XmlNodeType::Element, "w:abstractNumId", num.FirstChild());
    ref.SetAttribute("w:val", abstractId);
    file.NumberingChanged();
    return;
  }
  Fail("列表不存在：" + list.Name);
}

const TDispMember kListMembers[1] = {
    {"ApplyListTemplate", 1, M, 1, 4, ApplyListTemplate},
};

const TDispMember kWindowMembers[1] = {
    {"Selection", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = ObjectVar(Make(kSelectionMembers, Self(o))); }},
};

const TDispMember kSelectionMembers[4] = {
    {"Range", 1, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TDoc& d = Self(o).D();
       c.Result = ObjectVar(MakeRange(Self(o), d.SelStart, d.SelEnd));
     }},
    {"Start", 2, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = Variant(static_cast<int32_t>(Self(o).D().SelStart)); }},
    {"End", 3, G, 0, 0, [](TDispatchObject& o, TDispCall& c) { c.Result = Variant(static_cast<int32_t>(Self(o).D().SelEnd)); }},
    {"Text", 4, G, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       TDoc& d = Self(o).D();
       c.Result = Variant(Utf16ToUtf8(BodyText(d.File->Body(), d.SelStart, d.SelEnd)));
     }},
};

}  // namespace

ComPtr<IDispatch> CreateWordApplication() {
  auto* app = new TWordObject(kAppMembers);
  app->App = std::make_shared<TApp>();
  return ComPtr<IDispatch>(static_cast<IDispatch*>(app));
}

void AddWordClass(platform::com::TComClassTable& table) {
  table.Add({std::string(kWordProgID), *platform::StringToGuid(kWordClsid), CreateWordApplication});
}

}  // namespace platform::docx
