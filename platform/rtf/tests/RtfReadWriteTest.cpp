#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/text/CodePage.h"

using namespace platform::rtf;

namespace {

struct TRoundTripCase {
  const char* Name;
  const char* Rtf;
  const char* Text;  // the document's plain text, "\n" between paragraphs
};

// Each source is read, written and read again: both reads must agree, and the text must be the
// one expected.
const TRoundTripCase RoundTripCases[] = {
    {"Cp936Bytes", "{\\rtf1\\ansi\\ansicpg936 \\'b9\\'a4\\'b3\\'cc ABC}", "工程 ABC"},
    {"UnicodeWithFallback", "{\\rtf1\\ansi\\uc1\\u24037?\\u31243?}", "工程"},
    {"NegativeUnicodeAndUc2",
     "{\\rtf1\\ansi\\ansicpg936\\uc2\\u-28640\\'d4\\'ec\\u20215\\'bc\\'db \\u-32767??}", "造价 老"},
    {"SurrogatePair", "{\\rtf1\\uc1\\u-10179?\\u-8704?}", "\xF0\x9F\x98\x80"},
    {"FontTableCharset",
     "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1 Arial;}}"
     "\\f0 \\'d6\\'d0\\f1 b}",
     "中b"},
    {"SizesAndStyles", "{\\rtf1 \\fs20 a\\fs36\\b b\\b0\\i c\\i0\\ul d\\ulnone\\strike e\\strike0 f}",
     "abcdef"},
    {"Colours",
     "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 red\\cf2 blue\\cf0 auto}",
     "redblueauto"},
    {"AlignmentAndIndents",
     "{\\rtf1\\pard\\qc centre\\par\\pard\\qr\\li720\\ri360\\fi-240 right\\par\\pard\\qj just}",
     "centre\nright\njust"},
    {"BulletsAndSpacing",
     "{\\rtf1\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}\\sl360\\slmult1 item\\par"
     "\\pard plain}",
     "item\nplain"},
    {"SoftBreaksAndTabs", "{\\rtf1 a\\line b\\tab c\\par\\par d}",
     "a\xE2\x80\xA8" "b\tc\n\nd"},
    {"Escapes", "{\\rtf1 \\{x\\}\\\\y\\~z}", "{x}\\y\xC2\xA0z"},
    {"TrailingParagraphMark", "{\\rtf1 a\\par\r\n}", "a\n"},
    {"Empty", "{\\rtf1}", ""},
};

class RtfRoundTrip : public testing::TestWithParam<TRoundTripCase> {};

TEST_P(RtfRoundTrip, ReadWriteReadKeepsTextAndFormat) {
  const TRoundTripCase& c = GetParam();
  TRtfDocument first = ReadRtf(c.Rtf);
  EXPECT_EQ(first.PlainText(), c.Text);
  std::string written = WriteRtf(first);
  TRtfDocument second = ReadRtf(written);
  EXPECT_EQ(second, first) << written;
  EXPECT_EQ(WriteRtf(second), written);
}

INSTANTIATE_TEST_SUITE_P(Cases, RtfRoundTrip, testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(RtfRead, FormatsReachTheModel) {
  TRtfDocument doc = ReadRtf(
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'ba\\'da\\'cc\\'e5;}{\\f1 Arial;}}"
      "{\\colortbl ;\\red0\\green128\\blue255;}"
      "\\pard\\qc\\li100\\ri200\\fi300{\\*\\pn\\pnlvlblt}\\sl480\\slmult1"
      "\\f0\\fs28\\b\\i\\ul\\strike\\cf1 A\\plain\\f1 B\\par\\pard\\f0 C}");
  ASSERT_EQ(doc.Paragraphs.size(), 2u);
  const TRtfParagraph& p = doc.Paragraphs[0];
  EXPECT_EQ(p.Align, TRtfAlign::Center);
  EXPECT_EQ(p.LeftIndent, 100);
  EXPECT_EQ(p.RightIndent, 200);
  EXPECT_EQ(p.FirstIndent, 300);
  EXPECT_TRUE(p.Bullet);
  EXPECT_DOUBLE_EQ(p.LineSpacing, 2.0);
  ASSERT_EQ(p.Runs.size(), 2u);
  const TRtfCharFormat& a = p.Runs[0].Format;
  EXPECT_EQ(a.FontName, "黑体");
  EXPECT_EQ(a.HalfPoints, 28);
  EXPECT_TRUE(a.Bold && a.Italic && a.Underline && a.Strike);
  EXPECT_EQ(a.Color, std::optional<uint32_t>(0xFF8000u));  // 0x00BBGGRR
  const TRtfCharFormat& b = p.Runs[1].Format;
  EXPECT_EQ(b.FontName, "Arial");
  EXPECT_EQ(b.HalfPoints, 24);
  EXPECT_FALSE(b.Bold || b.Italic || b.Underline || b.Strike || b.Color);
  // \pard resets the paragraph but the character state runs on.
  const TRtfParagraph& q = doc.Paragraphs[1];
  EXPECT_EQ(q.Align, TRtfAlign::Left);
  EXPECT_FALSE(q.Bullet);
  EXPECT_EQ(q.Runs[0].Format.FontName, "黑体");
}

TEST(RtfRead, GroupsRestoreTheirParentsFormat) {
  TRtfDocument doc = ReadRtf("{\\rtf1 a{\\b b{\\i c}d}e}");
  ASSERT_EQ(doc.Paragraphs.size(), 1u);
  const auto& runs = doc.Paragraphs[0].Runs;
  ASSERT_EQ(runs.size(), 5u);
  EXPECT_EQ(runs[1].Text, "b");
  EXPECT_TRUE(runs[2].Format.Bold && runs[2].Format.Italic);
  EXPECT_EQ(runs[3].Text, "d");
  EXPECT_TRUE(runs[3].Format.Bold && !runs[3].Format.Italic);
  EXPECT_FALSE(runs[4].Format.Bold);
}

TEST(RtfRead, SkippedThingsAreLoggedAndTheirResultsKept) {
  TRtfReadLog log;
  TRtfDocument doc = ReadRtf(
      "{\\rtf1{\\info{\\title t}}{\\header head}"
      "A{\\pict\\pngblip 89504e47}{\\*\\shppict{\\pict\\bin2 {}}}"
      "{\\object\\objemb{\\*\\objdata 0102}{\\result kept}}"
      "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}{\\*\\unknowndest gone}\\sa120 B"
      "\\par\\trowd\\cellx100\\cellx200\\intbl c1\\cell c2\\cell\\row after}",
      &log);
  EXPECT_EQ(doc.PlainText(), "AkeptlinkB\nc1\tc2\nafter");
  std::string line = log.ToString();
  for (const char* name : {"info", "header", "pict", "object", "field instruction",
                           "\\*\\unknowndest", "table layout", "\\sa"})
    EXPECT_NE(line.find(name), std::string::npos) << name << " in " << line;
  EXPECT_EQ(line.find("title"), std::string::npos);  // inside a skipped group: not named again
}

TEST(RtfRead, NothingLoggedForPlainText) {
  TRtfReadLog log;
  (void)ReadRtf("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\viewkind4\\uc1\\pard a\\par}", &log);
  EXPECT_EQ(log.ToString(), "");
}

struct TMalformedCase {
  const char* Name;
  std::string Rtf;
  size_t Offset;
};

std::vector<TMalformedCase> MalformedCases() {
  std::string deep = "{\\rtf1";
  for (int i = 0; i < 300; ++i) deep += '{';
  return {
      {"NotRtf", "hello", 0},
      {"ExtraCloseBrace", "{\\rtf1 a}}", 8},  // read stops at the first complete group
      {"Truncated", "{\\rtf1 {\\b a}", 13},
      {"TruncatedEscape", "{\\rtf1 \\'b", 10},
      {"BadHex", "{\\rtf1 \\'zz}", 7},
      {"TooDeep", deep, 6 + 255},
      {"BinPastTheEnd", "{\\rtf1 \\bin999 ab}", 15},
      {"LongWord", "{\\rtf1 \\" + std::string(40, 'a') + "}", 8},
  };
}

TEST(RtfRead, MalformedInputRaisesTheFormatErrorWithTheOffset) {
  for (const TMalformedCase& c : MalformedCases()) {
    SCOPED_TRACE(c.Name);
    if (std::string(c.Name) == "ExtraCloseBrace") {
      // Bytes after the document are ignored, as other readers do.
      EXPECT_EQ(ReadRtf(c.Rtf).PlainText(), "a");
      continue;
    }
    try {
      (void)ReadRtf(c.Rtf);
      ADD_FAILURE() << "no error";
    } catch (const ERtfError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("RTF格式错误", 0), 0u) << e.what();
      EXPECT_EQ(e.Offset(), c.Offset) << e.what();
      EXPECT_NE(std::string(e.what()).find(std::to_string(c.Offset)), std::string::npos);
    }
  }
}

TEST(RtfRead, UnbalancedCloseInsideIsRefused) {
  // A close brace that ends the document early leaves the rest unread; a document that is one
  // brace short is truncated.
  EXPECT_THROW((void)ReadRtf("{\\rtf1 {a}"), ERtfError);
  EXPECT_THROW((void)ReadRtf("{\\rtf1 {\\b{\\i a}}"), ERtfError);
}

TEST(RtfRead, EveryPrefixOfADocumentFailsCleanly) {
  const std::string full = WriteRtf(ReadRtf(
      "{\\rtf1{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}{\\colortbl ;\\red1\\green2\\blue3;}"
      "\\cf1\\b \\u24037\\'b9\\'a4\\line x\\tab y\\par z}"));
  for (size_t n = 0; n + 3 < full.size(); ++n)  // the last bytes are "}\r\n"
    EXPECT_THROW((void)ReadRtf(std::string_view(full).substr(0, n)), ERtfError) << n;
}

TEST(RtfRead, OversizeInputIsRefusedBeforeReading) {
  std::string big(MaxRtfBytes + 1, ' ');
  big.replace(0, 6, "{\\rtf1");
  try {
    (void)ReadRtf(big);
    FAIL();
  } catch (const ERtfError& e) {
    EXPECT_EQ(e.Offset(), MaxRtfBytes);
  }
}

TEST(RtfRead, OversizeFontTableIsRefused) {
  std::string rtf = "{\\rtf1{\\fonttbl";
  for (size_t i = 0; i <= MaxRtfTableEntries; ++i) rtf += "{\\f" + std::to_string(i) + " A;}";
  rtf += "}x}";
  EXPECT_THROW((void)ReadRtf(rtf), ERtfError);
}

TEST(RtfWrite, UsesCodePage936AndUnicodeWithGbkFallback) {
  TRtfDocument doc;
  doc.Paragraphs.push_back(TRtfParagraph{});
  doc.Paragraphs[0].Runs.push_back(TRtfRun{TRtfCharFormat{.FontName = "宋体", .Color = std::nullopt}, "工a\xE2\x82\xAC\xF0\x9F\x98\x80"});
  std::string rtf = WriteRtf(doc);
  EXPECT_NE(rtf.find("\\ansi\\ansicpg936"), std::string::npos);
  EXPECT_NE(rtf.find("\\fcharset134 \\'cb\\'ce\\'cc\\'e5;"), std::string::npos);  // 宋体 in GBK
  EXPECT_NE(rtf.find("{\\uc2\\u24037\\'b9\\'a4}a"), std::string::npos) << rtf;     // 工 = B9 A4
  EXPECT_NE(rtf.find("a\\u8364\\'80"), std::string::npos) << rtf;                   // the euro
  EXPECT_NE(rtf.find("\\u-10179\\'3f\\u-8704\\'3f"), std::string::npos) << rtf;   // no GBK code
  EXPECT_EQ(ReadRtf(rtf), doc);
}

// unrtf, an independent reader, must see the same text in what we write. Its text mode prints
// "?" for every Unicode character, so it runs with its own text configuration plus the one entry
// that prints them as "&#N;", which the test decodes. unrtf lays tabs and line breaks out in its
// own way, so blanks are left out of the comparison.
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (text.substr(i, SoftBreak.size()) == SoftBreak) {  // unrtf ends the line there
      i += SoftBreak.size() - 1;
      continue;
    }
    if (c == '&' && i + 1 < text.size() && text[i + 1] == '#') {
      size_t end = text.find(';', i);
      uint32_t cp = static_cast<uint32_t>(std::stoul(std::string(text.substr(i + 2, end - i - 2))));
      std::u16string unit(1, static_cast<char16_t>(cp));
      out += platform::Utf16ToUtf8(unit);
      i = end;
      continue;
    }
    out += c;
  }
  return out;
}

TEST(RtfWrite, UnrtfReadsTheSameText) {
  if (std::system("command -v unrtf >/dev/null 2>&1") != 0) GTEST_SKIP() << "unrtf not installed";
  TRtfDocument doc = ReadRtf(
      "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\pard\\qc Cost note \\b\\u-28640?\\u20215?"
      "\\u35828?\\u26126?\\b0 end\\par\\pard\\cf1 \\u31532?\\u20108?\\u27573? second\\tab tab\\line x"
      "\\par\\pard{\\*\\pn\\pnlvlblt} \\u-26503?\\u30446? item?\\par}");
  ASSERT_EQ(doc.Paragraphs[0].Text(), "Cost note 造价说明end");
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("rtf_unrtf_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file("/usr/share/unrtf/text.conf", dir / "text.conf", fs::copy_options::overwrite_existing);
  std::ofstream(dir / "text.conf", std::ios::app) << "unisymbol_print\n\t&#%;\n";
  std::ofstream(dir / "note.rtf", std::ios::binary) << WriteRtf(doc);
  std::string cmd = "unrtf -P " + dir.string() + "/ --text " + (dir / "note.rtf").string() + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
  ASSERT_TRUE(pipe);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe.get())) out.append(buf, n);
  fs::remove_all(dir);
  // unrtf starts with a comment block ("### ...") and a rule ("-----") before the text.
  size_t body = out.find("-----------------\n");
  ASSERT_NE(body, std::string::npos) << out;
  EXPECT_EQ(WithoutBlanks(out.substr(body + 18)), WithoutBlanks(doc.PlainText())) << out;
}

}  // namespace

// Inputs the fuzzer found: each reads (or fails cleanly) and what it reads writes back unchanged.
TEST(RtfRead, FuzzFindingsRoundTrip) {
  for (const auto& entry : std::filesystem::directory_iterator(TEST_DATA_DIR)) {
    if (entry.path().filename().string().rfind("fuzz-", 0) != 0) continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TRtfDocument doc;
    try {
      doc = ReadRtf(bytes);
    } catch (const ERtfError&) {
      continue;
    }
    EXPECT_EQ(ReadRtf(WriteRtf(doc)), doc);
  }
}
