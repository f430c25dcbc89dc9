// Paginating a long rich text: TP_RichText::ScanTable (RTF parse, QTextDocument layout on the
// page rectangle, page starts) against QTextDocument::setHtml laying out the same text at the
// same width, in one run. The text fills about 300 A4 pages.
#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <filesystem>
#include <string>

#include "base/core/services/PrinterInfo.h"
#include "platform/rtf/RtfReader.h"
#include "print/devices/PdfDevice.h"
#include "print/tables/RichEditTable.h"
#include "print/tables/RichTextDocument.h"
#include "print/tables/RichTextPrint.h"

namespace {

constexpr int kParagraphs = 3800;

// Paragraph i: about a hundred and forty characters, Chinese and Latin, every fifth with a
// soft line break.
std::u16string ParagraphText(int i) {
  std::u16string text = u"第" + std::u16string(1, char16_t(u'一' + i % 9)) + u"段 工程造价说明：";
  for (int k = 0; k < 6; ++k) text += u"本工程按照清单计价规范编制，综合单价包含人工费材料费机械费 cost ";
  return text;
}

std::string Rtf() {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0\\fs24 ";
  for (int i = 0; i < kParagraphs; ++i) {
    for (char16_t c : ParagraphText(i)) {
      if (c < 0x80) rtf += static_cast<char>(c);
      else rtf += "\\u" + std::to_string(c > 0x7FFF ? int(c) - 65536 : int(c)) + "?";
    }
    if (i % 5 == 0) rtf += "\\line soft";
    rtf += "\\par\r\n";
  }
  return rtf + "}";
}

QString Html() {
  QString html = "<html><body style=\"font-family:'宋体'; font-size:12pt\">";
  for (int i = 0; i < kParagraphs; ++i) {
    html += "<p style=\"margin:0\">" + QString::fromStdU16String(ParagraphText(i));
    if (i % 5 == 0) html += "<br>soft";
    html += "</p>";
  }
  return html + "</body></html>";
}

struct TFixture {
  TFixture() : Device(new TPdfEmfDevice((std::filesystem::temp_directory_path() / "richtext_bench.pdf").string())) {
    Page.SetRichText(Rtf());
    Print.SetDataTable(&Page);
    Print.SetCanvas(Device.Get(), Device->GetPageHeight(), Device->GetPageWidth());
    const auto r = Print.FormatRect(Device->GetFont().PixelsPerInch);
    Width = (r.Right - r.Left) / 15.0;
  }
  ~TFixture() { Device->Abort(); }
  TRichEditTable Page{nullptr};
  TP_RichText Print{nullptr};
  ComPtr<TPdfEmfDevice> Device;
  double Width = 0;
};

TFixture& Fixture() {
  static TFixture fixture;
  return fixture;
}

void BM_RichTextPaginate(benchmark::State& state) {
  TFixture& f = Fixture();
  int32_t pages = 0;
  for (auto _ : state) {
    f.Page.SetRichText(*f.Page.RichText());  // parse again every time
    pages = f.Print.ScanTable();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = pages;
}

// The RTF reading alone, the first step of the pagination.
void BM_RtfReadOnly(benchmark::State& state) {
  TFixture& f = Fixture();
  for (auto _ : state) benchmark::DoNotOptimize(platform::rtf::ReadRtf(*f.Page.RichText()));
}

void BM_QTextDocumentSetHtml(benchmark::State& state) {
  TFixture& f = Fixture();
  const QString html = Html();
  double height = 0;
  for (auto _ : state) {
    auto doc = NewRichTextDocument();
    doc->setTextWidth(f.Width);  // before the text, its fastest order
    doc->setHtml(html);
    height = doc->size().height();
    benchmark::DoNotOptimize(height);
  }
  state.counters["height"] = height;
}

}  // namespace

BENCHMARK(BM_RichTextPaginate)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_RtfReadOnly)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_QTextDocumentSetHtml)->Unit(benchmark::kMillisecond)->MinTime(3);
