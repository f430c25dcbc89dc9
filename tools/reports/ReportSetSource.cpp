#include "tools/reports/ReportSetSource.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "PrintMan/reports/OptionRecs.h"
#include "PrintMan/reports/ReportItems.h"
#include "PrintMan/reports/UserDefReport.h"
#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/xml/XmlDom.h"
#include "print/devices/LineBreaking.h"
#include "print/devices/Utf8Char.h"

namespace report_set {
namespace {

namespace fs = std::filesystem;
using printman::TCell;
using printman::TCellRowRpt;
using printman::TOptionTblRec;
using printman::TUserDefReportBase;
using printman::kShortNameKey;

// -- Reading the source ------------------------------------------------------------------------

// A fault of one source file: its name and what is wrong.
[[noreturn]] void Fault(const std::string& file, const std::string& what) {
  throw Exception("报表源文件 " + file + "：" + what);
}

std::string Attr(platform::XmlNode node, std::string_view name, std::string_view def = {}) {
  platform::XmlAttribute a = node.FindAttribute(name);
  return a ? std::string(a.Value()) : std::string(def);
}

bool YesAttr(platform::XmlNode node, std::string_view name) {
  const std::string v = Attr(node, name);
  return v == "是" || v == "1" || v == "TRUE" || v == "true";
}

// A decimal attribute; `def` when absent. Raises for a text that is no number.
double NumberAttr(const std::string& file, platform::XmlNode node, std::string_view name, double def) {
  const std::string text = Attr(node, name);
  if (text.empty()) return def;
  try {
    size_t used = 0;
    const double v = std::stod(text, &used);
    if (used == text.size()) return v;
  } catch (const std::exception&) {
  }
  Fault(file, "属性 " + std::string(name) + "=\"" + text + "\" 不是数");
}

int32_t Units(double mm) { return static_cast<int32_t>(std::lround(mm * 10)); }

// Whether a cell's sides, 上 下 左 右, are ruled by the 框 text: 全 all four, 无 none, otherwise
// the sides it names.
bool BorderSide(std::string_view border, std::string_view side) {
  return border == "全" || (border != "无" && border.find(side) != std::string_view::npos);
}

bool IsBorderText(std::string_view border) {
  if (border == "全" || border == "无") return true;
  if (border.empty() || border.size() % 3 != 0) return false;
  for (size_t i = 0; i < border.size(); i += 3) {
    const std::string_view side = border.substr(i, 3);
    if (side != "上" && side != "下" && side != "左" && side != "右") return false;
  }
  return true;
}

// The settings a cell takes from its column, its row and its own attributes, the later ones
// winning.
struct TLook {
  std::optional<THorzAlign> Horz;
  std::optional<TVertAlign> Vert;
  std::optional<std::string> Format;
  std::optional<int> FontSize;
  std::optional<bool> Bold;
  std::optional<bool> Wrap;
  std::optional<std::string> Border;  // 全 (all four), 无, or the sides by their letters: 下, 上下, 左右上 ...

  void Read(const std::string& file, platform::XmlNode node) {
    if (auto a = Attr(node, "对齐"); !a.empty()) {
      if (a == "左") Horz = halLeft;
      else if (a == "中") Horz = halCenter;
      else if (a == "右") Horz = halRight;
      else Fault(file, "对齐=\"" + a + "\" 应为 左、中 或 右");
    }
    if (auto a = Attr(node, "垂直"); !a.empty()) {
      if (a == "上") Vert = valTop;
      else if (a == "中") Vert = valCenter;
      else if (a == "下") Vert = valBottom;
      else Fault(file, "垂直=\"" + a + "\" 应为 上、中 或 下");
    }
    if (node.HasAttribute("格式")) Format = Attr(node, "格式");
    if (node.HasAttribute("字号")) FontSize = static_cast<int>(NumberAttr(file, node, "字号", 9));
    if (node.HasAttribute("粗")) Bold = YesAttr(node, "粗");
    if (node.HasAttribute("折行")) Wrap = YesAttr(node, "折行");
    if (node.HasAttribute("框")) {
      Border = Attr(node, "框");
      if (!IsBorderText(*Border)) Fault(file, "框=\"" + *Border + "\" 应为 全、无 或 上、下、左、右 的组合");
    }
  }
  void Over(const TLook& o) {
    if (o.Horz) Horz = o.Horz;
    if (o.Vert) Vert = o.Vert;
    if (o.Format) Format = o.Format;
    if (o.FontSize) FontSize = o.FontSize;
    if (o.Bold) Bold = o.Bold;
    if (o.Wrap) Wrap = o.Wrap;
    if (o.Border) Border = o.Border;
  }
};

struct TColumn {
  double Width = 20;  // mm
  TLook Look;
  bool BidderPrices = false;  // 报价="是": a figure the bidder prices (see LeftToTheBidder)
};

const std::map<std::string, int32_t, std::less<>>& PageTypes() {
  static const std::map<std::string, int32_t, std::less<>> types = {
      {"无", printman::kNoPageType}, {"表头", printman::tptHead},     {"表体", printman::tptBody},
      {"页脚", printman::tptPageBottom}, {"表底", printman::tptBottom}, {"分页", printman::tptNewPage},
      {"表合计", printman::tptTotal}, {"表小计", printman::tptSubTotal}, {"满页", printman::tptFullPage}};
  return types;
}

void ApplyBorder(TCell& cell, const std::string& border) {
  using grid::btNone;
  using grid::btSingle;
  TCellStyle& s = cell.Style();
  s.BLeft = BorderSide(border, "左") ? btSingle : btNone;
  s.BRight = BorderSide(border, "右") ? btSingle : btNone;
  s.BTop = BorderSide(border, "上") ? btSingle : btNone;
  s.BBottom = BorderSide(border, "下") ? btSingle : btNone;
}

void ApplyLook(TCell& cell, const TLook& look) {
  cell.SetAlignH(look.Horz.value_or(halLeft));
  cell.SetAlignV(look.Vert.value_or(valCenter));
  if (look.Format) cell.SetFormat(*look.Format);
  TFont font = cell.Font();
  font.Name = "宋体";
  font.SetSize(look.FontSize.value_or(9));
  font.Style = look.Bold.value_or(false) ? fsBold : 0;
  cell.SetFont(font);
  cell.SetFlag(printman::cfWrap, look.Wrap.value_or(false));
  ApplyBorder(cell, look.Border.value_or("全"));
}

// One report source compiled into a template.
class TReportCompiler {
public:
  TReportCompiler(std::string file, TUserDefReportBase& t) : FFile(std::move(file)), T(t) {}

  // The set of a data type that prints no prices (a bill of quantities): the figures of the
  // columns the bidder prices stay empty, whatever the file holds.
  void LeaveBidderPricesOut() { FNoBidderPrices = true; }

  // Compiles the source's root into the template; `formNo` (the form's number, e.g. "表-08";
  // empty for none) prints right-aligned below the form and its notes on every page.
  void Compile(platform::XmlNode root, const std::string& title, const std::string& formNo) {
    if (!root || root.Name() != "报表") Fault(FFile, "根元素应为 <报表>");
    T.Title = Attr(root, "标题", title);
    T.FLName = Attr(root, "分类");
    T.XgTable = Attr(root, "关联表");
    T.FunName = Attr(root, "宏函数");
    T.SysSource = YesAttr(root, "内部数据源");
    T.IsFxb = YesAttr(root, "分析表");
    T.HzTable = YesAttr(root, "汇总表");
    T.SubHzTable = YesAttr(root, "汇总子表");
    T.SetOptionBit(printman::uoIsTotal2, YesAttr(root, "合计每页"));
    // 简称: the short name of a form the standard does not number, for its workbook sheets.
    if (const std::string shortName = Attr(root, "简称"); !shortName.empty()) T.Memo = std::string(kShortNameKey) + shortName;
    // Totals and page subtotals print with the look of their template rows.
    T.SetOptionBit(printman::uoUseTotalFmtDef, true);
    if (T.XgTable.empty()) Fault(FFile, "缺少 关联表");
    if (T.FunName.empty() == !T.SysSource) Fault(FFile, "应有 宏函数 或 内部数据源=\"是\" 之一");
    Paper(root);
    for (auto c = root.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      const std::string_view name = c.Name();
      if (name == "选项") Option(c);
      else if (name == "样本") Sample(c);
      else if (name == "列") Column(c);
      else if (name == "行") FRows.push_back(c);
      else if (name == "注") FNotes.push_back(Storable(c.Text()));
      else Fault(FFile, "不认识的元素 <" + std::string(name) + ">");
    }
    if (T.TemplateSource.empty()) Fault(FFile, "缺少 <样本>");
    if (FColumns.empty()) Fault(FFile, "缺少 <列>");
    BottomRows(formNo);
    Grid();
  }

private:
  void Paper(platform::XmlNode root) {
    TPageInfo& p = T.Paper;
    p.Initial();
    const std::string paper = Attr(root, "纸张", "A4纵向");
    if (paper != "A4纵向" && paper != "A4横向") Fault(FFile, "纸张=\"" + paper + "\" 应为 A4纵向 或 A4横向");
    p.SetOrientation(paper == "A4横向" ? 1 : 0);
    p.PaperNum = 1;
    p.PaperWidth = 21;
    p.PaperHeight = 29.7;
    p.Top = NumberAttr(FFile, root, "上边距", 1.5);
    p.Bottom = NumberAttr(FFile, root, "下边距", 2.0);
    p.Left = NumberAttr(FFile, root, "左边距", 1.5);
    p.Right = NumberAttr(FFile, root, "右边距", 1.5);
    p.Rate = 100;
    p.StartPageNum = 1;
    // 满页="是": the table's frame reaches down to the foot of every page (the rows of type 满页
    // fill what the table leaves).
    p.Bgmy = YesAttr(root, "满页");
    const std::string foot = Attr(root, "页脚", "第%页码%页  共%总页数%页");
    p.PageFoot.Enabled = !foot.empty();
    p.PageFoot.Mid = foot;
    p.PageFoot.Pos = 100;
    for (TFontEx* f : {&p.PageFoot.FontLeft, &p.PageFoot.FontMid, &p.PageFoot.FontRight,
                       &p.PageHead.FontLeft, &p.PageHead.FontMid, &p.PageHead.FontRight}) {
      f->FontName = "宋体";
      f->FontSize = 9;
    }
  }

  void Option(platform::XmlNode node) {
    auto option = std::make_unique<TOptionTblRec>();
    option->VarName = Attr(node, "变量");
    option->Caption = Attr(node, "名称", option->VarName);
    option->Description = Attr(node, "说明");
    const std::string type = Attr(node, "类型", "String");
    static const std::map<std::string, int32_t, std::less<>> types = {
        {"Boolean", 0}, {"String", 1}, {"Integer", 2}, {"Double", 3}};
    auto it = types.find(type);
    if (option->VarName.empty() || it == types.end()) Fault(FFile, "选项应有 变量 和 类型 (Boolean、String、Integer、Double)");
    option->AType = it->second;
    option->Values = option->DefaultValue = Attr(node, "值");
    T.AttribItems.AddItem(std::move(option));
  }

  void Sample(platform::XmlNode node) {
    platform::XmlNode data;
    for (auto c = node.FirstChild(); c; c = c.NextSibling())
      if (c.IsElement()) data = c;
    if (!data || data.Name() != "VqDataPacket") Fault(FFile, "<样本> 应含一个 <VqDataPacket>");
    T.TemplateSource = data.Xml();
    platform::XmlDocument sample;
    sample.LoadText(T.TemplateSource);
    T.DataSource().LoadFromXml(TUserDefReportBase::GetRootNode(sample), "", 0);
  }

  void Column(platform::XmlNode node) {
    TColumn column;
    column.Width = NumberAttr(FFile, node, "宽", 0);
    if (column.Width <= 0) Fault(FFile, "<列> 应有正的 宽（毫米）");
    column.Look.Read(FFile, node);
    column.BidderPrices = YesAttr(node, "报价");
    FColumns.push_back(column);
  }

  // The form's notes and its number as rows of the table bottom, which prints below the form
  // on every page: each note a borderless row across the form, as high as its wrapped lines
  // need, and the number right-aligned under them. They go before the rows bound to the data,
  // so that they belong to no list and print whatever lists the data holds. The form's own
  // bottom rows (a signature line) join them there, first: a report prints one table bottom.
  void BottomRows(const std::string& formNo) {
    if (FNotes.empty() && formNo.empty()) return;
    double width = 0;
    for (const TColumn& c : FColumns) width += c.Width;
    platform::XmlNode list = FBottom.Node().AppendElement("表底");
    std::vector<platform::XmlNode> own;
    std::erase_if(FRows, [&](platform::XmlNode r) {
      if (Attr(r, "类型") != "表底") return false;
      own.push_back(r);
      return true;
    });
    auto at = std::find_if(FRows.begin(), FRows.end(), [](platform::XmlNode r) { return !Attr(r, "数据").empty(); });
    size_t insert = static_cast<size_t>(at - FRows.begin());
    FRows.insert(at, own.begin(), own.end());
    insert += own.size();
    auto add = [&](const std::string& text, double height, const char* align) {
      platform::XmlNode row = list.AppendElement("行");
      row.SetAttribute("类型", "表底");
      row.SetAttribute("框", "无");
      row.SetAttribute("高", FormatMm(height));
      platform::XmlNode cell = row.AppendElement("格");
      cell.SetAttribute("跨", std::to_string(FColumns.size()));
      cell.SetAttribute("对齐", align);
      cell.SetAttribute("折行", "是");
      cell.SetText(text);
      FRows.insert(FRows.begin() + static_cast<std::ptrdiff_t>(insert++), row);
    };
    for (const std::string& note : FNotes) {
      const std::vector<std::string> lines = NoteLines(note, width);
      std::string text;
      for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
      add(text, static_cast<double>(lines.size()) * 4.2 + 1.6, "左");
    }
    if (!formNo.empty()) add(formNo, 6, "右");
  }

  // A note broken into the lines it prints across `width` mm, with room to spare: the page
  // engine and the drawing measure characters apart, and a line one of them finds too long
  // would break a second time. Lines after the first are indented by two characters. The lines
  // break where the printing breaks them: never before closing punctuation, inside a number or
  // a standard's designation, nor leaving one character alone on the last line.
  static std::vector<std::string> NoteLines(const std::string& text, double width) {
    constexpr int32_t kChar = 32;  // a Chinese character at 9 points, in tenths of a millimetre; Latin ones half of it
    constexpr const char* kIndent = "\u3000\u3000";
    const int32_t room = std::max(static_cast<int32_t>(std::lround(width * 10)) - 3 * kChar, 4 * kChar);
    std::vector<uint32_t> chars;
    std::vector<int32_t> widths;
    std::vector<size_t> offsets;
    for (size_t i = 0; i < text.size(); i += print_text::CharLen(text, i)) {
      chars.push_back(print_text::CodePointAt(text, i));
      widths.push_back(chars.back() < 0x80 ? kChar / 2 : kChar);
      offsets.push_back(i);
    }
    offsets.push_back(text.size());
    std::vector<size_t> starts;
    print_text::BreakParagraph(chars, widths, room - 2 * kChar, false, starts, room);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t k = 0; k <= starts.size(); ++k) {
      const size_t to = k < starts.size() ? starts[k] : chars.size();
      std::string line = text.substr(offsets[from], offsets[to] - offsets[from]);
      while (!line.empty() && line.back() == ' ') line.pop_back();
      lines.push_back(k == 0 ? line : kIndent + line);
      from = to;
    }
    return lines;
  }

  static std::string FormatMm(double mm) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", mm);
    return text;
  }

  // The rows and their cells, placed as the cells of an HTML table: a cell spanning rows
  // covers the cells below it, which the next rows skip.
  void Grid() {
    const int cols = static_cast<int>(FColumns.size());
    T.SetColCount(cols);
    T.SetRowCount(static_cast<int>(FRows.size()));
    for (int c = 1; c <= cols; ++c) T.SetColSize(c, printman::GetScreenSize(Units(FColumns[c - 1].Width)));
    std::vector<std::vector<bool>> taken(FRows.size() + 1, std::vector<bool>(cols + 2, false));
    for (int r = 1; r <= static_cast<int>(FRows.size()); ++r) {
      platform::XmlNode node = FRows[r - 1];
      TCellRowRpt* row = T.RowRpt(r);
      const std::string type = Attr(node, "类型", "表体");
      auto pt = PageTypes().find(type);
      if (pt == PageTypes().end()) Fault(FFile, "行的 类型=\"" + type + "\" 不认识");
      row->PageType = pt->second;
      row->DataSource = Attr(node, "数据");
      row->Level = static_cast<int32_t>(NumberAttr(FFile, node, "层", 0));
      if (!row->DataSource.empty()) {
        row->DataSourceType = printman::nvtList;
        row->DataSourceLabel = row->DataSource;
      }
      const int32_t height = Units(NumberAttr(FFile, node, "高", 7));
      row->SetHeight(height);
      T.SetRowSize(r, printman::GetScreenSize(height));
      row->SetIsAutoSplit(YesAttr(node, "自动分行"));
      row->SetIsNoAutoSplit(YesAttr(node, "不分行"));
      row->SetIsNoTotal(YesAttr(node, "不计合计"));
      TLook rowLook;
      rowLook.Read(FFile, node);
      // The row's cells: <格> elements, or the text split at "|".
      struct TSource {
        std::string Text;
        platform::XmlNode Node;
      };
      std::vector<TSource> cells;
      bool elements = false;
      for (auto c = node.FirstChild(); c; c = c.NextSibling())
        if (c.IsElement()) {
          if (c.Name() != "格") Fault(FFile, "<行> 里只能有 <格>");
          elements = true;
          cells.push_back({Storable(c.Text()), c});
        }
      if (!elements) {
        std::string text = Storable(node.Text());
        for (size_t start = 0;;) {
          const size_t bar = text.find('|', start);
          cells.push_back({text.substr(start, bar == std::string::npos ? std::string::npos : bar - start), {}});
          if (bar == std::string::npos) break;
          start = bar + 1;
        }
      }
      int c = 1;
      for (const TSource& source : cells) {
        while (c <= cols && taken[r][c]) ++c;
        if (c > cols) Fault(FFile, "第 " + std::to_string(r) + " 行的格多于列");
        const int colSpan = source.Node ? static_cast<int>(NumberAttr(FFile, source.Node, "跨", 1)) : 1;
        const int rowSpan = source.Node ? static_cast<int>(NumberAttr(FFile, source.Node, "跨行", 1)) : 1;
        if (colSpan < 1 || rowSpan < 1 || c + colSpan - 1 > cols || r + rowSpan - 1 > static_cast<int>(FRows.size()))
          Fault(FFile, "第 " + std::to_string(r) + " 行第 " + std::to_string(c) + " 格跨出表格");
        TLook look = FColumns[c - 1].Look;
        if (row->PageType == printman::tptHead) {
          // Heads print their texts as written, left unless the row or the cell says otherwise.
          look.Format.reset();
          look.Horz.reset();
        }
        look.Over(rowLook);
        if (source.Node) {
          TLook own;
          own.Read(FFile, source.Node);
          look.Over(own);
        }
        for (int dr = 0; dr < rowSpan; ++dr)
          for (int dc = 0; dc < colSpan; ++dc) {
            if (taken[r + dr][c + dc]) Fault(FFile, "第 " + std::to_string(r) + " 行的格重叠");
            taken[r + dr][c + dc] = true;
            TCell& cell = *T.GetCell(c + dc, r + dr);
            ApplyLook(cell, look);
            cell.Style().OftLeft = -dc;
            cell.Style().OftTop = -dr;
          }
        TCell& origin = *T.GetCell(c, r);
        origin.Style().ExtCols = colSpan - 1;
        origin.Style().ExtRows = rowSpan - 1;
        origin.SetValue(LeftToTheBidder(c, row->PageType, source.Text) ? std::string() : source.Text);
        c += colSpan;
      }
      // Cells the row leaves out stay empty and take the column's look.
      for (; c <= cols; ++c) {
        if (taken[r][c]) continue;
        taken[r][c] = true;
        TLook look = FColumns[c - 1].Look;
        look.Over(rowLook);
        ApplyLook(*T.GetCell(c, r), look);
      }
    }
  }

  // A text the template can keep: templates hold their texts in code page 936, where a
  // character it lacks (², ³ …) would print as «?».
  const std::string& Storable(const std::string& text) const {
    if (platform::Cp936ToUtf8(platform::Utf8ToCp936(text)) != text)
      Fault(FFile, "文字“" + text + "”里有模板存不下的字符（模板的文字是 GBK 编码）");
    return text;
  }

  // Whether a set without prices leaves the cell empty: a bound text (an expression) of a body
  // row whose first column is one the bidder prices. Texts written out (a «—») stay, and so do
  // the column totals of the total rows, which add up the empty column to nothing but keep the
  // rows printed.
  bool LeftToTheBidder(int col, int32_t pageType, const std::string& text) const {
    if (!FNoBidderPrices || !FColumns[col - 1].BidderPrices || pageType != printman::tptBody) return false;
    return text.find('[') != std::string::npos;
  }

  std::string FFile;
  TUserDefReportBase& T;
  bool FNoBidderPrices = false;
  std::vector<TColumn> FColumns;
  std::vector<platform::XmlNode> FRows;
  std::vector<std::string> FNotes;
  platform::XmlDocument FBottom;  // the rows BottomRows makes
};

// The XML of a source file, its bytes passed through `fill` (placeholders) first.
platform::XmlDocument LoadSource(const std::string& path,
                                 const std::function<std::string(const std::string&)>& fill = {}) {
  const std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) throw Exception("报表源文件 " + path + " 不能读");
  const std::string text = fill ? fill(*bytes) : *bytes;
  platform::XmlDocument doc;
  try {
    doc.LoadBytes(text);
  } catch (const std::exception& e) {
    Fault(path, std::string("不是正确的 XML：") + e.what());
  }
  return doc;
}

void WriteFolderList(const std::string& folder, const std::vector<std::string>& captions, bool templates) {
  TReportItems items;
  for (const std::string& caption : captions) {
    auto item = std::make_unique<TReportItem>();
    item->Caption = caption;
    if (templates) item->ReportFile = caption + ".pRpt";
    items.AddItem(std::move(item));
  }
  items.SaveToXMLFile(folder + "/" + kPrintReportsDefFile);
}

// -- The index --------------------------------------------------------------------------------

// A report as the index names it, its placeholders not yet filled.
struct TIndexReport {
  std::string Name;    // the report's name, which is its template's
  std::string Source;  // the source file's name without ".xml"
  std::string FormNo;  // the form's number
};

struct TIndexGroup {
  std::string Name;
  std::vector<TIndexReport> Reports;
};

// The reports of one data type: its folder's name, the values of its placeholders and its
// groups.
struct TIndexType {
  std::string Name;
  std::map<std::string, std::string, std::less<>> Values;
  std::vector<TIndexGroup> Groups;
};

class TIndexReader {
public:
  explicit TIndexReader(std::string file) : FFile(std::move(file)) {}

  // The data types of the index's root <报表集>, in their order.
  std::vector<TIndexType> Read(platform::XmlNode root) {
    std::vector<TIndexType> types;
    for (auto t = root.FirstChild(); t; t = t.NextSibling()) {
      if (!t.IsElement()) continue;
      if (t.Name() != "数据类型") Fault(FFile, "<报表集> 里只能有 <数据类型>");
      types.push_back(Type(t, types));
    }
    if (types.empty()) Fault(FFile, "<报表集> 里没有 <数据类型>");
    return types;
  }

private:
  // A type: the groups of the type named by 同 (each replaced by a group of the same name
  // of its own), then its own other groups; the reports named by its <除> left out.
  TIndexType Type(platform::XmlNode node, const std::vector<TIndexType>& before) {
    TIndexType type;
    type.Name = Attr(node, "名称");
    if (type.Name.empty()) Fault(FFile, "<数据类型> 缺少 名称");
    for (const TIndexType& t : before)
      if (t.Name == type.Name) Fault(FFile, "数据类型 " + type.Name + " 出现两次");
    for (auto a = node.FirstAttribute(); a; a = a.Next())
      if (a.Name() != "同") type.Values[std::string(a.Name())] = a.Value();
    if (const std::string like = Attr(node, "同"); !like.empty()) type.Groups = TypeNamed(like, before).Groups;
    const std::vector<std::string> left = Children(node, [&](platform::XmlNode c) {
      if (c.Name() != "分组") Fault(FFile, "<数据类型> 里只能有 <分组> 和 <除>");
      TIndexGroup group = Group(c, before);
      auto same = std::find_if(type.Groups.begin(), type.Groups.end(),
                               [&](const TIndexGroup& g) { return g.Name == group.Name; });
      if (same != type.Groups.end()) *same = std::move(group);
      else type.Groups.push_back(std::move(group));
    });
    for (TIndexGroup& g : type.Groups) Leave(g, left);
    return type;
  }

  // A group: its own reports, then those of the group of its name in the type named by 同;
  // the reports named by its <除> left out.
  TIndexGroup Group(platform::XmlNode node, const std::vector<TIndexType>& before) {
    TIndexGroup group;
    group.Name = Attr(node, "名称");
    if (group.Name.empty()) Fault(FFile, "<分组> 缺少 名称");
    const std::vector<std::string> left = Children(node, [&](platform::XmlNode r) {
      if (r.Name() != "报表") Fault(FFile, "<分组> 里只能有 <报表> 和 <除>");
      TIndexReport report{r.Text(), Attr(r, "源"), Attr(r, "表号")};
      if (report.Name.empty()) Fault(FFile, "<报表> 缺少名称");
      if (report.Source.empty()) report.Source = report.Name;
      group.Reports.push_back(std::move(report));
    });
    if (const std::string like = Attr(node, "同"); !like.empty()) {
      const TIndexType& other = TypeNamed(like, before);
      auto same = std::find_if(other.Groups.begin(), other.Groups.end(),
                               [&](const TIndexGroup& g) { return g.Name == group.Name; });
      if (same == other.Groups.end()) Fault(FFile, "数据类型 " + like + " 没有分组 " + group.Name);
      TIndexGroup copied = *same;
      Leave(copied, left);
      group.Reports.insert(group.Reports.end(), copied.Reports.begin(), copied.Reports.end());
    }
    return group;
  }

  // Calls `each` on every element below `node` but the <除> elements, whose texts it answers.
  template <class F>
  static std::vector<std::string> Children(platform::XmlNode node, F&& each) {
    std::vector<std::string> left;
    for (auto c = node.FirstChild(); c; c = c.NextSibling()) {
      if (!c.IsElement()) continue;
      if (c.Name() == "除") left.push_back(c.Text());
      else each(c);
    }
    return left;
  }

  const TIndexType& TypeNamed(const std::string& name, const std::vector<TIndexType>& before) const {
    for (const TIndexType& t : before)
      if (t.Name == name) return t;
    Fault(FFile, "同=\"" + name + "\" 应是前面的数据类型");
  }

  static void Leave(TIndexGroup& group, const std::vector<std::string>& names) {
    std::erase_if(group.Reports, [&](const TIndexReport& r) {
      return std::find(names.begin(), names.end(), r.Name) != names.end();
    });
  }

  std::string FFile;
};

// Fills the placeholders "{name}" of a text with a type's values; a name that some type of the
// index defines but this one does not stands for nothing, any other is a fault of `file`.
std::string Fill(const std::string& text, const TIndexType& type, const std::vector<TIndexType>& types,
                 const std::string& file) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = text.find('{', at)) != std::string::npos;) {
    const size_t close = text.find('}', open);
    if (close == std::string::npos) Fault(file, "占位符 " + text.substr(open, 24) + " 缺少 }");
    const std::string key = text.substr(open + 1, close - open - 1);
    out.append(text, at, open - at);
    if (auto v = type.Values.find(key); v != type.Values.end()) {
      out += v->second;
    } else if (std::none_of(types.begin(), types.end(), [&](const TIndexType& t) { return t.Values.count(key) > 0; })) {
      Fault(file, "未知的占位符 {" + key + "}");
    }
    at = close + 1;
  }
  out.append(text, at, std::string::npos);
  return out;
}

// A data type whose set prints no prices (报价="否", a bill of quantities).
bool PrintsNoBidderPrices(const TIndexType& type) {
  auto it = type.Values.find("报价");
  return it != type.Values.end() && it->second == "否";
}

}  // namespace

std::vector<std::string> BuildReportSet(const std::string& sourceFolder, const std::string& outFolder) {
  const std::string indexPath = sourceFolder + "/" + kIndexFile;
  platform::XmlDocument index = LoadSource(indexPath);
  platform::XmlNode root = index.DocumentElement();
  if (!root || root.Name() != "报表集") Fault(indexPath, "根元素应为 <报表集>");
  const std::string setFolder = Attr(root, "目录");
  if (setFolder.empty()) Fault(indexPath, "<报表集> 缺少 目录");
  const std::vector<TIndexType> types = TIndexReader(indexPath).Read(root);
  std::vector<std::string> written, typeNames;
  const std::string setPath = outFolder + "/" + setFolder;
  // The set's folder holds nothing but what the index makes: a report or group left out of the
  // index leaves no file behind.
  fs::remove_all(setPath);
  for (const TIndexType& type : types) {
    typeNames.push_back(type.Name);
    const std::string typeRel = setFolder + "/" + type.Name;
    std::vector<std::string> groups;
    for (const TIndexGroup& group : type.Groups) {
      if (group.Reports.empty()) continue;
      groups.push_back(group.Name);
      fs::create_directories(outFolder + "/" + typeRel + "/" + group.Name);
      std::vector<std::string> reports;
      for (const TIndexReport& entry : group.Reports) {
        const std::string name = Fill(entry.Name, type, types, indexPath);
        const std::string sourcePath = sourceFolder + "/" + Fill(entry.Source, type, types, indexPath) + ".xml";
        platform::XmlDocument source =
            LoadSource(sourcePath, [&](const std::string& text) { return Fill(text, type, types, sourcePath); });
        TUserDefReportBase t(nullptr);
        TReportCompiler compiler(sourcePath, t);
        if (PrintsNoBidderPrices(type)) compiler.LeaveBidderPricesOut();
        compiler.Compile(source.DocumentElement(), name, Fill(entry.FormNo, type, types, indexPath));
        const std::string rel = typeRel + "/" + group.Name + "/" + name + ".pRpt";
        t.FileName = outFolder + "/" + rel;
        if (!t.SaveReportToFile(t.FileName)) throw Exception("不能写 " + t.FileName);
        written.push_back(rel);
        reports.push_back(name);
      }
      WriteFolderList(outFolder + "/" + typeRel + "/" + group.Name, reports, true);
      written.push_back(typeRel + "/" + group.Name + "/" + kPrintReportsDefFile);
    }
    WriteFolderList(outFolder + "/" + typeRel, groups, false);
    written.push_back(typeRel + "/" + kPrintReportsDefFile);
  }
  WriteFolderList(setPath, typeNames, false);
  written.push_back(setFolder + "/" + kPrintReportsDefFile);
  return written;
}

}  // namespace report_set
