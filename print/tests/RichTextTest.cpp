// Rich-text pages: the RTF bridge to QTextDocument, the ".PRTF" page and its script functions,
// and the rich-text print table on a recording device, the spreadsheet device and the PDF device.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTextBlock>
#include <QTextList>
#include <QTextCursor>
#include <QTextDocument>
#include <filesystem>
#include <fstream>

#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "platform/files/AtomicFile.h"
#include "platform/rtf/RtfReader.h"
#include "print/tables/GeneralPrintTables.h"
#include "print/devices/PdfDevice.h"
#include "print/PrintModule.h"
#include "print/devices/PrintUnits.h"
#include "print/tables/RichEditTable.h"
#include "print/tables/RichTextDocument.h"
#include "print/tables/RichTextPrint.h"
#include "testsupport/GuiApp.h"
#include "testsupport/HungLimit.h"
#include "PrintTableTestSupport.h"

using namespace platform::rtf;

namespace {

// Runs a command-line program found through the search path and returns its standard output; what
// it writes to standard error is not part of the result.
std::string RunRtfTool(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  // A missing program or one that runs too long fails the test here without stopping it. The
  // returned text is then empty or partial, so the searches in the caller fail as well.
  EXPECT_TRUE(process.waitForFinished(testing_support::kHungAfterMs)) << program.toStdString();
  return process.readAllStandardOutput().toStdString();
}

// Calls a script function the way a macro would. When the page does not know the name and argument
// count, the result is whatever v still holds, so tests of that case pass `handled` and look at it
// instead.
Variant CallPage(TDataPageBase& page, const std::string& name, TVarList args, bool* handled = nullptr) {
  Variant v;
  const bool h = page.ExpGetFunc(name, args, v);
  if (handled) *handled = h;
  return v;
}

// A text of `paragraphs` Chinese paragraphs, every fifth with a soft break.
std::string LongRtf(int paragraphs) {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0\\fs24 ";
  for (int i = 0; i < paragraphs; ++i) {
    rtf += "\\u24037?\\u31243?\\u-28640?\\u20215?\\u35828?\\u26126? " + std::to_string(i + 1) +
           " construction cost note text that wraps over the line";
    // Hits i = 0, 5, 10, so the paragraphs numbered 1, 6, 11 and so on carry the soft break.
    if (i % 5 == 0) rtf += "\\line second";
    rtf += "\\par ";
  }
  return rtf + "}";
}

// GoogleTest builds a new fixture for each test, so the print setup scope starts afresh and ends
// with the test.
class RichText : public ::testing::Test {
protected:
  // Qt's fonts and text layout need a running GUI application object, so it must exist before a
  // test body creates a document.
  void SetUp() override { EnsureGuiApp(); }
  print_test::TPrintSetupScope Setup;
};

// A device named "Excel" that keeps what reaches its text rectangles.
class TExcelLikeDevice : public print_test::TRecordingDevice {
public:
  TExcelLikeDevice() : TRecordingDevice(1800, 2400, 180) {}
  std::string GetDeviceName() override { return "Excel"; }
  // The view is copied into a string because the caller's buffer need not outlive the call. The
  // last flag is not kept.
  void TextRect(std::string_view text, const TRect& rect, TFieldAlign h, TFieldAlign v, bool wrap, bool) override {
    Rects.push_back({std::string(text), rect, h, v, wrap});
  }
  // TextRect fills this with a braced list, so the order of the fields must match the order used
  // there.
  struct TCall {
    std::string Text;
    TRect Rect;
    TFieldAlign H, V;
    bool Wrap;
  };
  std::vector<TCall> Rects;
};

}  // namespace

TEST_F(RichText, DocumentBridgeKeepsEveryFormat) {
  // One sample that mixes fonts, colour, alignment, indents, line spacing, character styles, a
  // tab, a soft break and two bulleted paragraphs, so that a format lost in either direction shows
  // up as a difference.
  const char* rtf =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1 Arial;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\pard\\qc\\li300\\ri150\\fi-120\\sl360\\slmult1\\f0\\fs32\\b\\u24037?\\b0\\i x\\i0\\ul y\\ulnone"
      "\\strike z\\strike0\\cf1 red\\cf0\\line\\f1\\fs20 a\\tab b\\par"
      "\\pard{\\*\\pn\\pnlvlblt}\\qr one\\par\\pard{\\*\\pn\\pnlvlblt} two\\par\\pard\\qj end}";
  // The model read directly from the RTF is the yardstick for both directions. Models are compared
  // instead of RTF strings, since the same formatting can be written in more than one way.
  TRtfDocument model = ReadRtf(rtf);
  auto doc = NewRichTextDocument();
  RtfToTextDocument(rtf, *doc);
  EXPECT_EQ(TextDocumentToModel(*doc), model);
  EXPECT_EQ(ReadRtf(TextDocumentToRtf(*doc)), model);
  // Three \par marks and the closing text make four blocks; the \line in the first paragraph stays
  // inside its block and adds none.
  EXPECT_EQ(doc->blockCount(), 4);
  EXPECT_TRUE(doc->begin().text().contains(QChar::LineSeparator));  // the soft break
  EXPECT_TRUE(doc->begin().next().textList() && doc->begin().next().next().textList());
}

TEST_F(RichText, BadRtfLeavesTheDocumentAsItWas) {
  auto doc = NewRichTextDocument();
  RtfToTextDocument("{\\rtf1 kept}", *doc);
  // The inner group closes but the outer one does not, which the reader reports as an error. The
  // check after it requires that nothing of the document has been replaced by then.
  EXPECT_THROW(RtfToTextDocument("{\\rtf1 {lost}", *doc), ERtfError);
  EXPECT_EQ(doc->toPlainText(), "kept");
}

TEST_F(RichText, PageDefaultsAndRegistration) {
  TRichEditTable page(nullptr);
  EXPECT_EQ(page.Head.FileID, "RTEXT");
  EXPECT_EQ(page.Head.Version, 101);
  EXPECT_EQ(page.Head.Name, "文本编辑");
  EXPECT_EQ(page.TableName, "TEXT");
  EXPECT_EQ(page.TableType(), 4007);
  EXPECT_EQ(page.PrintNum(), 4001);
  EXPECT_EQ(page.Filter, "文本编辑数据文件[*.PRTF]|*.PRTF");
  EXPECT_EQ(page.DefaultExt, ".PRTF");
  EXPECT_EQ(page.StatusNames(), (std::vector<std::string>{"隐藏工具条", "显示本地工具条"}));
  EXPECT_EQ(page.MinVersion(), 2001);
  // The text is optional, and a new page has none. That differs from an empty text, which a failed
  // LOADRTF leaves behind.
  EXPECT_FALSE(page.RichText());
  // The page type goes into this local registry, while the print table classes are looked up in
  // the global class manager below.
  TObjManager registry;
  RegisterPrintPages(registry);
  EXPECT_EQ(registry.GetByID(4007), &TRichEditTable::StaticClass());
  // The number in the name is the page's PrintNum(), 4001, which ties the data page to the class
  // that prints it. The same class is also found under its own name.
  EXPECT_EQ(GlobalClassManager().GetClass("PRTBL4001"), &TP_RichText::StaticClass());
  EXPECT_EQ(GlobalClassManager().GetClass("TP_RichText"), &TP_RichText::StaticClass());
  EXPECT_EQ(TP_RichText(nullptr).PageTypeNum, 4001);
}

TEST_F(RichText, PrtfFileRoundTripAndOldVersionsAndOtherTags) {
  testing_support::TempFolder folder;
  TRichEditTable page(nullptr);
  page.SetRichText(std::string("{\\rtf1 \\b note\\b0\\line x}"));
  // Orientation and left margin are set away from their defaults, so that a load that skipped the
  // page setup could not pass by chance.
  page.Paper().SetOrientation(1);
  page.Paper().Left = 2.5;
  const std::string file = folder / "说明.PRTF";
  page.SaveToFile(file);

  TRichEditTable back(nullptr);
  back.LoadFromFile(file);
  EXPECT_EQ(back.RichText(), page.RichText());
  EXPECT_EQ(back.Paper().Orientation(), 1);
  EXPECT_DOUBLE_EQ(back.Paper().Left, 2.5);
  // The loaded text is marked as not yet handed to an editor window; attaching a view clears this
  // mark.
  EXPECT_TRUE(back.NewTextHave());

  // The same page stored by version 2000: the page setup is not read, the default stays.
  std::string bytes = print_test::StreamBytes(page);
  // The version as a little-endian 32-bit number: 0xD1 + 7 * 256 = 209 + 1792 = 2001. The explicit
  // length is needed because the zero bytes would otherwise end the string.
  const std::string v2001("\xD1\x07\x00\x00", 4);
  const size_t at = bytes.find(v2001);
  ASSERT_NE(at, std::string::npos);
  // 0xD0 gives 2000, one below the page's MinVersion(). The replacement has the same length, so
  // the data behind it keeps its place.
  bytes.replace(at, 4, std::string("\xD0\x07\x00\x00", 4));
  TRichEditTable old(nullptr);
  print_test::TBytesStream s(bytes);
  old.LoadFromStream(s);
  // The older version still brings the text; just the paper settings fall back to the defaults
  // checked next, not to the 1 and 2.5 set above.
  EXPECT_EQ(old.RichText(), page.RichText());
  TPageInfo def;
  def.Initial();
  EXPECT_EQ(old.Paper().Orientation(), 0);
  EXPECT_DOUBLE_EQ(old.Paper().Left, def.Left);
  EXPECT_DOUBLE_EQ(old.Paper().Top, 1.5);

  // A file of another page kind is refused and changes nothing.
  TP_GridTable grid(nullptr);
  // The grid needs its print environment before it can be used, like the other print tables in
  // these tests.
  grid.SetPrintEnv(Setup.Env());
  const std::string other = folder / "grid.PTB";
  grid.SaveToFile(other);
  try {
    back.LoadFromFile(other);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "错误的文件类型");
  }
  // The refused load must leave the earlier text in place, so the type has to be checked before
  // the page is changed.
  EXPECT_EQ(back.RichText(), page.RichText());
  // A truncated file is refused too.
  std::string whole = *platform::ReadWholeFile(file);
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the load on the next line reads it.
  std::ofstream(folder / "short.PRTF", std::ios::binary) << whole.substr(0, whole.size() - 10);
  EXPECT_THROW(back.LoadFromFile(folder / "short.PRTF"), Exception);
  EXPECT_EQ(back.RichText(), page.RichText());
}

TEST_F(RichText, ScriptFunctionsOfThePage) {
  testing_support::TempFolder folder;
  TRichEditTable page(nullptr);
  // SAVERTF of a page without text: false and no file.
  EXPECT_FALSE(CallPage(page, "SAVERTF", {Variant(folder / "none.rtf")}).AsBoolean());
  EXPECT_FALSE(std::filesystem::exists(folder / "none.rtf"));
  // LOADRTF of a missing file and of a broken one: false and an empty text.
  EXPECT_FALSE(CallPage(page, "LOADRTF", {Variant(folder / "missing.rtf")}).AsBoolean());
  // The optional now holds an empty string, not nothing: a failed load replaces the text instead
  // of leaving the page without one.
  EXPECT_EQ(page.RichText(), std::optional<std::string>(std::string()));
  std::ofstream(folder / "bad.rtf", std::ios::binary) << "{\\rtf1 {unclosed";
  EXPECT_FALSE(CallPage(page, "LOADRTF", {Variant(folder / "bad.rtf")}).AsBoolean());
  EXPECT_EQ(CallPage(page, "GETTEXTRANGE", {Variant(0), Variant(-1)}).AsString(), "");

  // INSERTTEXT then GETTEXTRANGE across a soft break: CR LF in its place, positions in step.
  EXPECT_TRUE(CallPage(page, "INSERTTEXT", {Variant(0), Variant("甲\v乙\r\n丙")}).AsBoolean());
  // The range 0 to -1 means the whole text. A soft break comes out as CR LF and a paragraph end as
  // a single CR.
  EXPECT_EQ(CallPage(page, "GETTEXTRANGE", {Variant(0), Variant(-1)}).AsString(), "甲\r\n乙\r丙");
  // A soft break takes one position although it yields two characters: it lies between 1 and 2,
  // and the letter after it between 2 and 3.
  EXPECT_EQ(CallPage(page, "GETTEXTRANGE", {Variant(1), Variant(3)}).AsString(), "\r\n乙");
  EXPECT_TRUE(CallPage(page, "INSERTTEXT", {Variant(3), Variant("!")}).AsBoolean());
  // Positions 2 to 5 cover the letter, the new mark at 3 and the paragraph end at 4, which shows
  // that the insertion landed where GETTEXTRANGE counts.
  EXPECT_EQ(CallPage(page, "GETTEXTRANGE", {Variant(2), Variant(5)}).AsString(), "乙!\r");
  // The page's text follows, as RTF.
  EXPECT_EQ(ReadRtf(*page.RichText()).PlainText(), "甲\xE2\x80\xA8乙!\n丙");

  // SAVERTF then LOADRTF brings the same text back.
  EXPECT_TRUE(CallPage(page, "SAVERTF", {Variant(folder / "out.rtf")}).AsBoolean());
  // A second page is used so that the text can come only from the file.
  TRichEditTable other(nullptr);
  EXPECT_TRUE(CallPage(other, "LOADRTF", {Variant(folder / "out.rtf")}).AsBoolean());
  EXPECT_EQ(CallPage(other, "GETTEXTRANGE", {Variant(0), Variant(-1)}).AsString(), "甲\r\n乙!\r丙");

  // Line functions need an editor window.
  EXPECT_EQ(CallPage(page, "GETLINEINDEX", {Variant(0)}).AsInteger(), -1);
  // The answer is -1 because lines exist only where a control wraps the text; the editor window
  // test below gets real values from the same functions.
  EXPECT_EQ(CallPage(page, "GETLINELENGTH", {Variant(0)}).AsInteger(), -1);
  // Another argument count goes on to the base table.
  bool handled = true;
  CallPage(page, "GETTEXTRANGE", {Variant(0)}, &handled);
  EXPECT_FALSE(handled);
  EXPECT_FALSE(page.InMacro());
}

TEST_F(RichText, PrintTableFindsItsPageOrRaises) {
  TDoc doc;
  TP_RichText print(&doc);
  print.SetPrintEnv(Setup.Env());
  try {
    // Null asks the print table to look for its page in the document. None has been added yet, so
    // it has to raise.
    print.SetDataTable(nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "没有定义数据文件");
  }
  // The document takes ownership of the page; the pointer kept here is borrowed and valid while
  // `doc` lives.
  auto* page = static_cast<TRichEditTable*>(doc.AddTable(std::make_unique<TRichEditTable>(&doc)));
  print.SetDataTable(nullptr);
  EXPECT_EQ(print.FData, page);
  // Without a document there is nothing to search, so the page is passed in directly.
  TP_RichText direct(nullptr);
  direct.SetPrintEnv(Setup.Env());
  direct.SetDataTable(page);
  EXPECT_EQ(direct.FData, page);
}

TEST_F(RichText, PagesStartWhereTheLastEndedAndCoverTheText) {
  TRichEditTable page(nullptr);
  page.SetRichText(LongRtf(300));
  ComPtr<print_test::TRecordingDevice> device(new print_test::TRecordingDevice(1800, 2400, 180));
  TP_RichText print(nullptr);
  print.SetPrintEnv(Setup.Env());
  print.SetDataTable(&page);
  // Environment, data table and canvas are set before ScanTable, which needs them to divide the
  // text. The height comes before the width here, as the page size getters in the last test show.
  print.SetCanvas(device.Get(), 2400, 1800);
  const int32_t pages = print.ScanTable();
  ASSERT_GT(pages, 2);
  EXPECT_EQ(print.PageCount, pages);
  // One start position per page. Page numbers run from 1 and the vector from 0, so page n starts
  // at FPageStart[n - 1].
  ASSERT_EQ(print.FPageStart.size(), static_cast<size_t>(pages));
  EXPECT_EQ(print.FPageStart[0], 0);
  std::string all;
  for (int32_t n = 1; n <= pages; ++n) {
    // Strictly rising starts mean that each page takes at least one character, so the division
    // cannot stand still.
    if (n > 1) {
      EXPECT_GT(print.FPageStart[n - 1], print.FPageStart[n - 2]);
    }
    all += print.PageText(n);
  }
  // Joining the pages must give exactly the whole text, which rules out both a gap and an overlap
  // at page ends.
  EXPECT_EQ(all, page.GetTextRange(0, -1));
  EXPECT_NE(print.PageText(pages).find("300 construction"), std::string::npos);

  // Extra margins narrow and shorten the page rectangle: more pages.
  bool handled = false;
  // The order is left, top, right, bottom, in millimetres.
  CallPage(print, "SETSPACE", {Variant(30), Variant(40), Variant(30), Variant(40)}, &handled);
  EXPECT_TRUE(handled);
  EXPECT_DOUBLE_EQ(print.FLeftSpace, 30);
  EXPECT_DOUBLE_EQ(print.FTopSpace, 40);
  EXPECT_DOUBLE_EQ(print.FRightSpace, 30);
  EXPECT_DOUBLE_EQ(print.FBottomSpace, 40);
  const auto r = print.FormatRect(180);
  // Both parts are turned into inches, then into twips at 1440 per inch: 30 mm is 30 / 25.4 =
  // 1.1811 inches, or about 1701 twips, added to the page's own left edge.
  EXPECT_EQ(r.Left, print_units::Round((print.GetPageLeft() / 180.0 + 30 / 25.4) * 1440));
  // The new margins take effect on the page division when the table is scanned again.
  EXPECT_GT(print.ScanTable(), pages);
  // Three arguments are not this table's: they go on, and nothing changes.
  CallPage(print, "SETSPACE", {Variant(1), Variant(1), Variant(1)});
  EXPECT_DOUBLE_EQ(print.FLeftSpace, 30);

  // An empty text is one page starting at 0.
  TRichEditTable empty(nullptr);
  TP_RichText none(nullptr);
  none.SetPrintEnv(Setup.Env());
  none.SetDataTable(&empty);
  none.SetCanvas(device.Get(), 2400, 1800);
  EXPECT_EQ(none.ScanTable(), 1);
  // Even without text the start list has one entry, so code that reads the first page's start
  // needs no special case.
  EXPECT_EQ(none.FPageStart, std::vector<int32_t>{0});
  EXPECT_EQ(none.PageText(1), "");
}

TEST_F(RichText, SpreadsheetDeviceGetsThePageTextBetweenTheMargins) {
  TRichEditTable page(nullptr);
  page.SetRichText(std::string("{\\rtf1 first\\line second\\par third}"));
  ComPtr<TExcelLikeDevice> device(new TExcelLikeDevice());
  TP_RichText print(nullptr);
  print.SetPrintEnv(Setup.Env());
  print.SetDataTable(&page);
  CallPage(print, "SETSPACE", {Variant(10), Variant(20), Variant(10), Variant(20)});
  print_test::PrintOn(print, device.Get(), false, 0, 0, true);
  ASSERT_EQ(print.PageCount, 1);
  // The whole page text arrives in one rectangle, not line by line, so the receiver does the
  // wrapping itself.
  ASSERT_EQ(device->Rects.size(), 1u);
  const auto& call = device->Rects[0];
  EXPECT_EQ(call.Text, "first\r\nsecond\rthird");
  EXPECT_EQ(call.H, ftLeft);
  EXPECT_EQ(call.V, ftTop);
  EXPECT_TRUE(call.Wrap);
  const int ppi = device->GetFont().PixelsPerInch;
  // Millimetres become device pixels through the font's resolution: at 180 pixels per inch 10 mm
  // would be 70.87, rounded to 71. The page's left edge is added after rounding.
  EXPECT_EQ(call.Rect.Left, print_units::Round(10 / 25.4 * ppi) + print.GetPageLeft());
  EXPECT_EQ(call.Rect.Top, print_units::Round(20 / 25.4 * ppi) + print.GetPageTop());
  // The right edge is the page width in inches less the 10 mm margin, turned back into pixels and
  // shifted by the same left edge.
  EXPECT_EQ(call.Rect.Right,
            print_units::Round(ppi * (print.PageWidth() / double(ppi) - 10 / 25.4)) + print.GetPageLeft());
}

TEST_F(RichText, PdfDevicePrintsEveryPageWithTheChineseText) {
  testing_support::TempFolder folder;
  TRichEditTable page(nullptr);
  page.SetRichText(LongRtf(150));
  const std::string file = folder / "文本.pdf";
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
  TP_RichText print(nullptr);
  print.SetPrintEnv(Setup.Env());
  print.SetDataTable(&page);
  print_test::PrintOn(print, device.Get(), false, 0, 0, true);
  const int32_t pages = print.PageCount;
  ASSERT_GT(pages, 1);
  // Finish comes before the tools run, because they read the file from disk and need it complete.
  device->Finish();
  const QString path = QString::fromStdString(file);
  const std::string info = RunRtfTool("pdfinfo", {path});
  // The line end belongs to the search: without it an expected 3 would also match 31. The spaces
  // follow the column layout of pdfinfo.
  EXPECT_NE(info.find("Pages:           " + std::to_string(pages) + "\n"), std::string::npos) << info;
  const std::string text = RunRtfTool("pdftotext", {path, "-"});
  EXPECT_NE(text.find("工程造价说明 1 construction"), std::string::npos) << text.substr(0, 400);
  EXPECT_NE(text.find("工程造价说明 150 construction"), std::string::npos);
  // Every paragraph printed once: none lost or doubled at page ends.
  size_t count = 0;
  // The phrase occurs once in each paragraph, so counting it counts printed paragraphs. Moving on
  // by one byte after a hit finds the next one.
  for (size_t at = text.find("工程造价说明"); at != std::string::npos; at = text.find("工程造价说明", at + 1)) ++count;
  EXPECT_EQ(count, 150u);
  // Set this variable to a target path to keep the PDF for viewing; an existing file there is
  // overwritten.
  if (const char* keep = std::getenv("LUMTREX_KEEP_PDF")) std::filesystem::copy_file(file, keep,
      std::filesystem::copy_options::overwrite_existing);
}

TEST_F(RichText, AnEmptyPagePrintsOnePage) {
  testing_support::TempFolder folder;
  TRichEditTable page(nullptr);
  const std::string file = folder / "empty.pdf";
  ComPtr<TPdfEmfDevice> device(new TPdfEmfDevice(file));
  TP_RichText print(nullptr);
  print.SetPrintEnv(Setup.Env());
  print.SetDataTable(&page);
  // A title gives the page something to print, so the text search at the end can tell a printed
  // head from a blank page.
  print.title = "工程说明";
  print_test::PrintOn(print, device.Get(), false, 0, 0, true);
  EXPECT_EQ(print.PageCount, 1);
  device->Finish();
  const std::string info = RunRtfTool("pdfinfo", {QString::fromStdString(file)});
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  // The page's head is printed around the empty text area.
  const std::string text = RunRtfTool("pdftotext", {QString::fromStdString(file), "-"});
  EXPECT_NE(text.find("工程说明"), std::string::npos) << text;
}

namespace {

// An editor window over a plain QTextDocument and cursor, as the page sees the real one.
class TFakeEditView : public IRichTextEditView, public IRichEditControl {
public:
  // The text width gives the document a layout, without which there would be no lines to ask for.
  // Doc is declared before Cursor because the cursor is built from it.
  TFakeEditView() : Doc(NewRichTextDocument()), Cursor(Doc.get()) { Doc->setTextWidth(200); }
  // ITableView
  void SetVisible(bool v) override { Shown = v; }
  bool Visible() const override { return Shown; }
  void Invalidate() override {}
  void DockInto(ITableView*) override {}
  // IRichTextEditView
  IRichEditControl* RichEdit() override { return this; }
  // The flag is set by the test and cleared through SetTextChanged; edits to the document do not
  // raise it.
  bool TextChanged() const override { return Changed; }
  void SetTextChanged(bool v) override { Changed = v; }
  void SetTable(TRichEditTable* t) override { Table = t; }
  // One object plays window, control and tool bar, so tests compare the pointers the page returns
  // with the address of the view.
  ITableView* FontTooBar() override { return this; }
  void SetDockToolBarVisible(bool v) override { DockVisible = v; }
  void SimpleToolBar(int32_t level) override { Level = level; }
  // IRichEditControl
  QTextDocument* Document() override { return Doc.get(); }
  QTextCursor TextCursor() const override { return Cursor; }
  void SetTextCursor(const QTextCursor& c, bool) override { Cursor = c; }
  void SetReadOnly(bool v) override { ReadOnlySet = v; }
  bool CanPaste() const override { return true; }
  // Adds 128 to the paste code, giving 133, to check that the page still finds the name for it.
  int32_t UndoName() const override { return unPaste + 128; }
  // A code with no display text, so the page's redo message must come out empty.
  int32_t RedoName() const override { return 9; }

  std::unique_ptr<QTextDocument> Doc;
  QTextCursor Cursor;
  bool Shown = true, Changed = false, DockVisible = false, ReadOnlySet = false;
  int32_t Level = -1;
  TRichEditTable* Table = nullptr;
};

}  // namespace

TEST_F(RichText, PageAndItsEditorWindowHandTheTextOver) {
  TRichEditTable page(nullptr);
  page.SetRichText(std::string("{\\rtf1 alpha\\par beta}"));
  // Declared after the page and so destroyed before it, which is why the page has to let go of the
  // view before the test ends.
  TFakeEditView view;
  page.SetView(&view);
  EXPECT_EQ(view.Table, &page);
  EXPECT_EQ(page.REdit(), &view);
  EXPECT_EQ(view.Doc->toPlainText(), "alpha\nbeta");  // loaded into the control
  EXPECT_FALSE(page.NewTextHave());

  // Script functions work on the control: the lines follow its wrapping.
  EXPECT_EQ(CallPage(page, "GETLINEINDEX", {Variant(1)}).AsInteger(), 6);
  // The argument is a character position, not a line number: 7 lies inside "beta", which is four
  // characters long.
  EXPECT_EQ(CallPage(page, "GETLINELENGTH", {Variant(7)}).AsInteger(), 4);
  // There is no sixth line, and the answer is -1, the same as without a window.
  EXPECT_EQ(CallPage(page, "GETLINEINDEX", {Variant(5)}).AsInteger(), -1);
  EXPECT_TRUE(CallPage(page, "INSERTTEXT", {Variant(5), Variant("!\v")}).AsBoolean());
  EXPECT_EQ(CallPage(page, "GETTEXTRANGE", {Variant(0), Variant(-1)}).AsString(), "alpha!\r\n\rbeta");

  // Edit commands answer from the control.
  EXPECT_FALSE(page.BtnEnabled(0));
  EXPECT_EQ(page.SelectAll(), 1);
  // With text selected the first command becomes available; before SelectAll it was not.
  EXPECT_TRUE(page.HaveSelected() && page.BtnEnabled(0) && page.BtnEnabled(2));
  EXPECT_FALSE(page.BtnEnabled(5));
  EXPECT_EQ(page.GetUndoMessage(), "粘贴");
  EXPECT_EQ(page.GetRedoMessage(), "");
  page.FontBoldClick(true);
  page.TextMidClick();
  // The alignment value can also carry vertical flags, so it is masked before the comparison.
  EXPECT_EQ(view.Doc->begin().blockFormat().alignment() & Qt::AlignHCenter, Qt::AlignHCenter);

  // Saving takes the changed text from the control.
  view.Changed = true;
  (void)print_test::StreamBytes(page);
  // Saving has to clear the flag once it has taken the text, otherwise the same text would count
  // as changed again.
  EXPECT_FALSE(view.Changed);
  TRtfDocument saved = ReadRtf(*page.RichText());
  // The soft break shows as U+2028, three bytes in UTF-8, and the paragraph end as a line feed.
  EXPECT_EQ(saved.PlainText(), "alpha!\xE2\x80\xA8\nbeta");
  EXPECT_TRUE(saved.Paragraphs[0].Runs[0].Format.Bold);
  EXPECT_EQ(saved.Paragraphs[0].Align, TRtfAlign::Center);

  // Tool bars follow the status set.
  EXPECT_EQ(page.ToolBar(), &view);
  page.SetStatusSetBit(kRichStatusHideToolBar, true);
  EXPECT_EQ(page.ToolBar(), nullptr);
  page.SetStatusSetBit(kRichStatusLocalToolBar, true);
  // The changed status bits reach the window's docked tool bar through this call.
  page.SetViewTitle();
  EXPECT_TRUE(view.DockVisible);

  // Closing the window takes the text and leaves the page without a control.
  view.Doc->setPlainText("gamma");
  // Raised by hand because the fake does not track edits; it marks the control's text as newer
  // than the page's.
  view.Changed = true;
  page.SetView(nullptr);
  EXPECT_EQ(page.REdit(), nullptr);
  // The text is waiting for a window again, just as after loading a file, so the next view would
  // receive it.
  EXPECT_TRUE(page.NewTextHave());
  EXPECT_EQ(ReadRtf(*page.RichText()).PlainText(), "gamma");
  EXPECT_EQ(CallPage(page, "GETLINEINDEX", {Variant(0)}).AsInteger(), -1);
  EXPECT_FALSE(page.BtnEnabled(2));
}

TEST(RichTextUndoNames, DisplayTexts) {
  // 133 is 5 + 128 and must read the same as 5. Codes outside the known ones, including a negative
  // one, give an empty text.
  const std::pair<int32_t, const char*> cases[] = {{0, ""}, {1, "键入"}, {2, "删除"}, {3, "拖动"}, {4, "剪切"},
                                                   {5, "粘贴"}, {133, "粘贴"}, {6, ""}, {-1, ""}};
  for (const auto& [kind, text] : cases) EXPECT_EQ(UndoNameText(kind), text) << kind;
}

#include "print/devices/OutToExcel.h"
#include "RecordingExcelFile.h"

TEST_F(RichText, SpreadsheetWriterGetsEachPageTextInACell) {
  TRichEditTable page(nullptr);
  page.SetRichText(std::string("{\\rtf1 first\\line second\\par third}"));
  ComPtr<print_test::TRecordingDevice> device(new print_test::TRecordingDevice(1800, 2400, 180));
  ComPtr<TRecordingExcelFile> xls(new TRecordingExcelFile);
  // The writer gets its own interface pointer to the same object, so the test can go on reading
  // Calls through `xls`.
  TOutToExcelXLSRW2 writer{ComPtr<IExcelFile>(xls.Get())};
  TP_RichText print(nullptr);
  print.SetPrintEnv(Setup.Env());
  print.SetDataTable(&page);
  print.SetCanvas(device.Get(), device->GetPageHeight(), device->GetPageWidth());
  // The scan divides the text into pages, and PrintExcel then writes those pages.
  ASSERT_EQ(print.ScanTable(), 1);
  print.PrintExcel(false, 0, 0, &writer);
  std::string all;
  for (const std::string& call : xls->Calls) all += call + "\n";
  // The first row (no head here), justified at the top, no wrapping; CR LF for the soft break.
  EXPECT_NE(all.find("PutStr(1,2,'first\\r\\nsecond\\rthird',0,-4130,-4160)"), std::string::npos) << all;
  // With a title the text goes below the title and the top texts.
  print.title = "说明";
  // Emptied so that lines from the first run cannot satisfy the search below.
  xls->Calls.clear();
  print.PrintExcel(false, 0, 0, &writer);
  all.clear();
  for (const std::string& call : xls->Calls) all += call + "\n";
  // The text row moves from 1 to 3 while the column stays 2.
  EXPECT_NE(all.find("PutStr(3,2,'first"), std::string::npos) << all;
}
