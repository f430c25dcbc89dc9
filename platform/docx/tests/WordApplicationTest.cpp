// Our "Word.Application" over .docx files, driven by member name as a macro drives it, and
// read back with python3-docx.
#include "platform/docx/WordApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/com/DispatchCall.h"
#include "platform/docx/WordDocument.h"
#include "platform/files/AtomicFile.h"
#include "testsupport/ExternalTool.h"
#include "testsupport/TestFolders.h"

namespace {

namespace fs = std::filesystem;
using platform::com::DispCall;
using platform::com::DispGet;
using platform::com::DispPut;
using testing_support::RunPython;
using testing_support::TempFolder;

// Paragraphs, tables, sections (orientation) and inline or anchored pictures, per file.
constexpr const char* kRead = R"(
import sys, docx
for name in sys.argv[1:]:
  d = docx.Document(name)
  print('P:' + '|'.join(p.text for p in d.paragraphs))
  print('T:' + '|'.join(c.text for t in d.tables for row in t.rows for c in row.cells))
  print('S:' + ','.join(str(int(s.orientation)) for s in d.sections))
  print('H:' + '|'.join(p.text for s in d.sections for p in s.header.paragraphs))
  print('D:' + str(len(d.element.body.findall('.//' + docx.oxml.ns.qn('w:drawing')))))
  print('M:' + ','.join(b.get(docx.oxml.ns.qn('w:name')) for b in d.element.body.iter(docx.oxml.ns.qn('w:bookmarkStart'))))
)";

// A document with a bookmark HORZNAME around "wide", a 1x2 table and a PNG picture.
constexpr const char* kMakeInsert = R"(
import sys, docx, struct, zlib
def png(w, h):
    raw = b''.join(b'\x00' + b'\xff\x00\x00' * w for _ in range(h))
    def chunk(t, b): return struct.pack('>I', len(b)) + t + b + struct.pack('>I', zlib.crc32(t + b))
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png(4, 3))
d = docx.Document()
p = d.add_paragraph('')
s = docx.oxml.OxmlElement('w:bookmarkStart'); s.set(docx.oxml.ns.qn('w:id'), '7'); s.set(docx.oxml.ns.qn('w:name'), 'HORZNAME')
e = docx.oxml.OxmlElement('w:bookmarkEnd'); e.set(docx.oxml.ns.qn('w:id'), '7')
p._p.append(s); p.add_run('wide'); p._p.append(e)
t = d.add_table(rows=1, cols=2); t.cell(0, 0).text = 'i1'; t.cell(0, 1).text = 'i2'
d.add_paragraph().add_run().add_picture(sys.argv[2])
d.save(sys.argv[1])
)";

class WordApplication : public testing::Test {
protected:
  void SetUp() override {
    app = Variant::FromObject(platform::docx::CreateWordApplication().Get());
    docs = DispGet(app, "Documents");
  }
  std::string Read(const std::vector<std::string>& files) {
    std::string out;
    EXPECT_EQ(RunPython(kRead, files, out), 0) << out;
    return out;
  }
  Variant NewDoc(const std::string& text) {
    Variant doc = DispCall(docs, "Add");
    DispPut(DispGet(doc, "Content"), "Text", Variant(text));
    return doc;
  }
  std::string Text(const Variant& doc, int from, int to) {
    return DispGet(DispCall(doc, "Range", {Variant(from), Variant(to)}), "Text").AsString();
  }

  TempFolder dir;
  Variant app, docs;
};

// Positions count as Word's: a paragraph ends with CR, a cell with CR BEL, a row with CR BEL.
TEST_F(WordApplication, PositionsAndText) {
  Variant doc = NewDoc("ab\rcd");
  Variant content = DispGet(doc, "Content");
  EXPECT_EQ(DispGet(content, "Text").AsString(), "ab\rcd\r");
  EXPECT_EQ(DispGet(content, "End").AsInteger(), 6);
  DispCall(DispGet(doc, "Tables"), "Add", {DispCall(doc, "Range", {Variant(3), Variant(3)}), Variant(1), Variant(2)});
  Variant cell = DispCall(DispCall(DispGet(doc, "Tables"), "Item", {Variant(1)}), "Cell", {Variant(1), Variant(2)});
  DispPut(DispGet(cell, "Range"), "Text", Variant("x"));
  EXPECT_EQ(DispGet(DispGet(doc, "Content"), "Text").AsString(), "ab\r\r\ax\r\a\r\acd\r");
  EXPECT_EQ(DispGet(DispGet(cell, "Range"), "Start").AsInteger(), 5);
  EXPECT_EQ(DispGet(DispGet(cell, "Range"), "Text").AsString(), "x\r\a");
  EXPECT_EQ(DispGet(DispGet(doc, "Paragraphs"), "Count").AsInteger(), 4);
  // Text over a paragraph mark joins the paragraphs; the document's last mark stays.
  DispCall(DispCall(doc, "Range", {Variant(0), Variant(3)}), "Delete");
  DispCall(DispCall(doc, "Range", {Variant(0), Variant(99)}), "Delete");
  EXPECT_EQ(DispGet(DispGet(doc, "Content"), "Text").AsString(), "\r");
  // Find searches the range and becomes the hit; ASCII case is ignored unless asked.
  doc = NewDoc("one Two two");
  Variant r = DispGet(doc, "Content");
  Variant find = DispGet(r, "Find");
  DispPut(find, "Text", Variant("two"));
  EXPECT_TRUE(DispCall(find, "Execute").AsBoolean());
  EXPECT_EQ(DispGet(r, "Start").AsInteger(), 4);
  DispPut(find, "MatchCase", Variant(true));
  DispPut(r, "End", Variant(11));
  DispPut(r, "Start", Variant(4));
  EXPECT_TRUE(DispCall(find, "Execute").AsBoolean());
  EXPECT_EQ(DispGet(r, "Start").AsInteger(), 8);
  // An end put before the start moves the start (as Word).
  DispPut(r, "End", Variant(2));
  EXPECT_EQ(DispGet(r, "Start").AsInteger(), 2);
}

// A paragraph's range reads and writes at its positions: moved into the next paragraph, moved
// to that paragraph's start, and kept at its numbers by an edit before it.
TEST_F(WordApplication, ParagraphRangeAfterMovesAndEdits) {
  Variant doc = NewDoc("ab\rcd\ref");
  Variant paras = DispGet(doc, "Paragraphs");
  auto range = [&](int k) { return DispGet(DispCall(paras, "Item", {Variant(k)}), "Range"); };
  auto content = [&] { return DispGet(DispGet(doc, "Content"), "Text").AsString(); };
  Variant r = range(1);
  EXPECT_EQ(DispGet(r, "Text").AsString(), "ab\r");
  DispPut(r, "End", Variant(5));
  DispPut(r, "Start", Variant(4));
  EXPECT_EQ(DispGet(r, "Text").AsString(), "d");
  DispPut(r, "Text", Variant("DD"));
  EXPECT_EQ(content(), "ab\rcDD\ref\r");
  DispPut(r, "End", Variant(3));
  DispPut(r, "Text", Variant("X"));
  EXPECT_EQ(content(), "ab\rXcDD\ref\r");
  Variant third = range(3);
  DispPut(range(1), "Text", Variant("a\r"));
  EXPECT_EQ(DispGet(third, "Text").AsString(), "f\r");
  DispPut(third, "Text", Variant("g\r"));
  EXPECT_EQ(content(), "a\rXcDD\reg\r");
  DispPut(range(2), "Text", Variant("y\r"));
  EXPECT_EQ(content(), "a\ry\reg\r");
}

// InsertFile brings paragraphs, tables, pictures and bookmarks; a section for it turns
// landscape through the bookmark; the picture's part goes along.
TEST_F(WordApplication, InsertFileSectionsPictures) {
  std::string out, other = dir / "other.docx", png = dir / "red.png";
  ASSERT_EQ(RunPython(kMakeInsert, {other, png}, out), 0) << out;
  Variant doc = NewDoc("first");
  Variant sections = DispGet(doc, "Sections");
  DispCall(sections, "Add");
  EXPECT_EQ(DispGet(sections, "Count").AsInteger(), 2);
  Variant second = DispCall(sections, "Item", {Variant(2)});
  DispCall(DispGet(second, "Range"), "InsertFile", {Variant(other)});
  Variant marks = DispGet(doc, "Bookmarks");
  ASSERT_TRUE(DispCall(marks, "Exists", {Variant("horzname")}).AsBoolean());
  EXPECT_EQ(DispGet(DispGet(DispCall(marks, "Item", {Variant("HORZNAME")}), "Range"), "Text").AsString(), "wide");
  DispPut(DispGet(second, "PageSetup"), "Orientation", Variant(1));
  DispCall(DispCall(marks, "Item", {Variant("HORZNAME")}), "Delete");
  DispCall(DispGet(doc, "Shapes"), "AddPicture", {Variant(png), Variant(false), Variant(true), Variant(10), Variant(20)});
  Variant header = DispCall(DispGet(second, "Headers"), "Item", {Variant(1)});
  DispPut(DispGet(header, "Range"), "Text", Variant("页眉"));
  DispCall(doc, "SaveAs", {Variant(dir / "joined.docx")});
  EXPECT_EQ(Read({dir / "joined.docx"}),
            "P:first|wide||\nT:i1|i2\nS:0,1\nH:|页眉\nD:2\nM:\n");
}

// What cannot be done fails with a message in the system's words.
TEST_F(WordApplication, Failures) {
  std::string bad = dir / "broken.docx";
  ASSERT_TRUE(platform::WriteFileAtomic(bad, "PK not a zip"));
  auto message = [&](auto&& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
    return std::string("no failure");
  };
  EXPECT_NE(message([&] { DispCall(docs, "Open", {Variant(bad)}); }).find("不能打开压缩文件"), std::string::npos);
  EXPECT_EQ(message([&] { DispCall(docs, "Open", {Variant(dir / "a.wps")}); }), "不支持的Word文件格式：" + (dir / "a.wps"));
  Variant doc = NewDoc("x");
  EXPECT_EQ(message([&] { DispGet(doc, "TablesOfContents"); }), "Word功能不可用：TablesOfContents");
  EXPECT_EQ(message([&] { DispCall(doc, "Save"); }), "文档还没有文件名，请用另存为：文档1");
  EXPECT_EQ(message([&] { DispCall(DispGet(doc, "Shapes"), "AddPicture", {Variant(bad)}); }),
            "不支持的图片格式：" + bad);
  EXPECT_EQ(message([&] { DispCall(DispGet(doc, "Content"), "Paste"); }), "剪贴板中没有内容");
  DispCall(doc, "Close", {Variant(0)});
  EXPECT_EQ(message([&] { DispGet(doc, "Content"); }), "文档已关闭");
  DispCall(app, "Quit");
  EXPECT_EQ(message([&] { DispGet(app, "Documents"); }), "Word已退出");
}

}  // namespace

namespace {

// Structures the model keeps without understanding them, and broken parts.
constexpr const char* kOddDocument =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><w:body>)"
    R"(<w:p><w:hyperlink r:id="rId9"><w:r><w:t>link</w:t></w:r></w:hyperlink><w:fldSimple w:instr=" DATE "><w:r><w:t>d</w:t></w:r></w:fldSimple></w:p>)"
    R"(<w:sdt><w:sdtContent><w:p><w:r><w:t>in sdt</w:t></w:r></w:p></w:sdtContent></w:sdt>)"
    R"(<w:tbl><w:tr><w:tc><w:tbl><w:tr><w:tc><w:p><w:r><w:t>nested</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr><w:tr/></w:tbl>)"
    R"(<w:p><w:bookmarkEnd w:id="5"/><w:r><w:tab/><w:t>end</w:t><w:br/></w:r></w:p>)"
    R"(<w:sectPr/></w:body></w:document>)";

std::string MakePackage(const std::string& path, const std::string& document, bool bomb = false) {
  std::string out;
  EXPECT_EQ(RunPython(R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('[Content_Types].xml', '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    z.writestr('_rels/.rels', '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>')
    z.writestr('word/document.xml', sys.argv[2])
    if sys.argv[3] == 'bomb':
        z.writestr('word/media/zeros.bin', b'\0' * 4000000, compress_type=zipfile.ZIP_DEFLATED)
)", {path, document, bomb ? "bomb" : ""}, out), 0) << out;
  return path;
}

TEST_F(WordApplication, UnknownStructuresAndBrokenParts) {
  std::string odd = MakePackage(dir / "odd.docx", kOddDocument);
  Variant doc = DispCall(docs, "Open", {Variant(odd)});
  // Hyperlinks and content controls give their text; a simple field counts its markers and code;
  // the nested table stays as it is and counts nothing; the empty row has only its mark.
  EXPECT_EQ(DispGet(DispGet(doc, "Content"), "Text").AsString(),
            "link\x13 DATE \x14" "d\x15\rin sdt\r\r\a\r\a\r\a\tend\v\r");
  DispPut(DispGet(doc, "Content"), "Text", Variant("replaced"));
  DispCall(doc, "SaveAs", {Variant(dir / "odd2.docx")});
  EXPECT_EQ(Read({dir / "odd2.docx"}), "P:replaced\nT:\nS:0\nH:\nD:0\nM:\n");
  // A document part that is no XML fails with the parser's message.
  std::string broken = MakePackage(dir / "broken.docx", "<w:document><w:body>");
  try {
    DispCall(docs, "Open", {Variant(broken)});
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_FALSE(std::string(e.what()).empty());
  }
  // A part that inflates thousands of times its size is refused.
  std::string bomb = MakePackage(dir / "bomb.docx", kOddDocument, true);
  try {
    DispCall(docs, "Open", {Variant(bomb)});
    ADD_FAILURE();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("压缩比超过"), std::string::npos) << e.what();
  }
}

}  // namespace
