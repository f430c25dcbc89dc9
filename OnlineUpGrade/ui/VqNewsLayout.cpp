#include "OnlineUpGrade/ui/VqNewsLayout.h"

#include <algorithm>
#include <cctype>

#include "platform/text/DateTime.h"

namespace {

// Length of the UTF-8 sequence starting with `lead`; 1 for a stray byte.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Appends the lines of one piece (no line breaks in it).
void WrapPiece(std::string_view piece, int width, int slack, const TTextWidth& measure,
               std::vector<std::string>& lines) {
  std::string line;
  int running = 0;
  for (std::string_view ch : NewsTextChars(piece)) {
    int w = measure(ch);
    if (!line.empty() && running + w + slack >= width) {
      lines.push_back(std::move(line));
      line.clear();
      running = 0;
    }
    line.append(ch);
    running += w;
  }
  if (!line.empty()) lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string_view> NewsTextChars(std::string_view text) {
  std::vector<std::string_view> chars;
  chars.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t n = SequenceLength(static_cast<unsigned char>(text[i]));
    bool whole = i + n <= text.size();
    for (size_t k = 1; whole && k < n; ++k)
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!whole) n = 1;
    chars.push_back(text.substr(i, n));
    i += n;
  }
  return chars;
}

std::vector<std::string> WrapNewsText(std::string_view text, int width, int slack,
                                      const TTextWidth& measure) {
  std::vector<std::string> lines;
  if (text.empty()) return {std::string()};
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    std::string_view piece = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    WrapPiece(piece, width, slack, measure, lines);
    if (end == std::string_view::npos) break;
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string ShortenNewsLine(std::string_view line) {
  std::vector<std::string_view> chars = NewsTextChars(line);
  if (chars.size() <= 3) return "...";
  std::string result;
  for (size_t i = 0; i + 3 < chars.size(); ++i) result.append(chars[i]);
  return result + "...";
}

std::vector<TNewsTypeDrawRecRec> BuildNewsTypeItems(TVqNewsClassifyrec* classify,
                                                    const TNewsStripMetrics& m, int paintHeight) {
  std::vector<TNewsTypeDrawRecRec> items;
  if (!classify) return items;
  const int32_t count = classify->NewsTypeList.Count();
  items.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TVqNewsTypeRec* type = classify->NewsTypeList.Item(i);
    if (!type) continue;
    TNewsTypeDrawRecRec item;
    item.Left = m.Margin + static_cast<int32_t>(items.size()) * m.NewsWidth + m.LeftMargin;
    item.Top = m.Margin;
    item.Width = m.NewsWidth;
    item.Height = paintHeight - m.Margin - m.RulerWidth;
    item.Text = type->TypeName;
    item.LastNewsNums = type->LastNewsNums;
    item.VqNewsTypeRec = type;
    items.push_back(std::move(item));
  }
  return items;
}

namespace {
constexpr int kRulerLineWidth = 4;

int RulerTop(const TNewsStripMetrics& m, int paintHeight) {
  return paintHeight - m.Margin - (m.RulerWidth - kRulerLineWidth) / 2;
}
}  // namespace

TNewsRect NewsRulerRect(const TNewsStripMetrics& m, int paintWidth, int paintHeight) {
  int top = RulerTop(m, paintHeight);
  return {m.Margin + m.LeftMargin, top, paintWidth - 2 * m.Margin, top + kRulerLineWidth};
}

TNewsRect NewsRulerSegment(const TNewsTypeDrawRecRec& item, const TNewsStripMetrics& m, int paintHeight) {
  int top = RulerTop(m, paintHeight);
  return {item.Left, top, item.Left + item.Width - 5, top + kRulerLineWidth};
}

std::string NewsBadgeName(int32_t count) {
  if (count <= 0) return {};
  if (count > 9) return "PNG_9A";
  return "PNG_" + std::to_string(count);
}

int32_t NewsPageCount(int32_t newsCount, int32_t perPage) {
  if (newsCount <= 0 || perPage <= 0) return 0;
  return newsCount / perPage + (newsCount % perPage ? 1 : 0);
}

std::string NewsListTitle(const TVqNewsTypeRec* type) {
  if (!type) return {};
  return type->TypeName + "共" + std::to_string(type->NewsList.Count()) + "条信息";
}

std::string NewsViewNumsText(int32_t viewNums) { return "浏览次数：" + std::to_string(viewNums); }

namespace {

TVqNewsCellDrawRec MakeCell(int32_t type, TNewsRect r, int32_t hor, int32_t ver, std::string text) {
  TVqNewsCellDrawRec cell;
  cell.Left = r.Left;
  cell.Top = r.Top;
  cell.Right = r.Right;
  cell.Bottom = r.Bottom;
  cell.CellType = type;
  cell.HorAlign = hor;
  cell.VerAlign = ver;
  cell.SetText(std::move(text));
  return cell;
}

// The five cells of one item, in drawing order.
void FormNewsCells(TVqNewsDrawRec& rec, const TNewsListMetrics& m, const TTextWidth& measure) {
  const TVqNewsRec& news = *rec.VqNewsRec;
  const int L = rec.Left, T = rec.Top, H = rec.Height, h = m.TitleLineHeight;
  const int T2 = T + h + m.MarginWid;
  const int c1 = L + m.ColWidth1, c2 = c1 + m.ColWidth2;
  auto& cells = rec.CellDrawRecs;
  cells.reserve(5);
  cells.push_back(MakeCell(nctTitle, {L, T, c1, T + h}, nhaLeft, nvaBottom,
                           std::to_string(rec.SortXh) + "." + news.Title));
  cells.back().IsView = news.IsView;
  cells.push_back(MakeCell(nctDate, {c1, T, c2, T + h}, nhaCenter, nvaBottom, platform::DateToStr(news.DscrDate)));
  TVqNewsCellDrawRec describe = MakeCell(nctDescribe, {L, T2, c1, T + H - m.MarginWid}, nhaLeft, nvaTop, news.Describe);
  describe.CellStrs = WrapNewsText(news.Describe, describe.Right - describe.Left, measure("A") / 3, measure);
  cells.push_back(std::move(describe));
  cells.push_back(MakeCell(nctViewNums, {c1, T2, c2, T2 + h}, nhaCenter, nvaTop, NewsViewNumsText(news.ViewNums)));
  if (m.ColWidth2 > 0) {
    int left = c2 + (m.ColWidth2 - m.PictureWidth) / 2 - 15;
    int top = (H - m.PictureHeight) / 2 + T - 10;
    cells.push_back(MakeCell(nctPicture, {left, top, left + m.PictureWidth, top + m.PictureHeight},
                             nhaCenter, nvaCenter, "阅读全文"));
  } else {
    TVqNewsCellDrawRec picture = MakeCell(nctPicture, {c2, 0, c2, 0}, nhaLeft, nvaTop, "");
    cells.push_back(std::move(picture));
  }
}

}  // namespace

std::vector<TVqNewsDrawRec> FormNewsPageRecs(TVqNewsTypeRec* type, int32_t page,
                                            const TNewsListMetrics& m, const TTextWidth& measure) {
  std::vector<TVqNewsDrawRec> recs;
  if (!type || page < 1 || m.DefPageNums <= 0) return recs;
  const int64_t first = int64_t(m.DefPageNums) * (page - 1);
  const int32_t count = type->NewsList.Count();
  for (int32_t i = 0; i < m.DefPageNums && first + i < count; ++i) {
    TVqNewsRec* news = type->NewsList.Item(static_cast<int32_t>(first + i));
    if (!news) continue;
    TVqNewsDrawRec rec;
    rec.Left = 10 + m.LeftMargin;
    rec.Top = 5 + i * (m.NewsHeight + m.MarginWid);
    rec.width = m.PaintWidth - 20;
    rec.Height = m.NewsHeight;
    rec.VqNewsRec = news;
    rec.SortXh = static_cast<int32_t>(first + i + 1);
    FormNewsCells(rec, m, measure);
    recs.push_back(std::move(rec));
  }
  return recs;
}

TVqNewsCellDrawRec* GetVqNewsCellDrawRecIn(TVqNewsDrawRec& rec, int32_t cellType) {
  for (auto& cell : rec.CellDrawRecs)
    if (cell.CellType == cellType) return &cell;
  return nullptr;
}

TNewsHit NewsCellAt(const std::vector<TVqNewsDrawRec>& recs, int x, int y) {
  for (size_t i = 0; i < recs.size(); ++i) {
    if (!recs[i].CellRect().Contains(x, y)) continue;
    const auto& cells = recs[i].CellDrawRecs;
    for (size_t c = 0; c < cells.size(); ++c)
      if (cells[c].CellRect().Contains(x, y)) return {static_cast<int>(i), static_cast<int>(c)};
    return {static_cast<int>(i), -1};
  }
  return {};
}

bool NewsCellOpens(const TVqNewsCellDrawRec& cell) {
  return cell.CellType == nctTitle || cell.CellType == nctPicture;
}

std::vector<std::string> NewsDrawnLines(const std::vector<std::string>& lines, int firstY,
                                        int lineHeight, int cellHeight) {
  std::vector<std::string> drawn;
  int y = firstY;
  for (size_t k = 0; k < lines.size(); ++k) {
    bool last = k + 1 == lines.size();
    if (!last && y + lineHeight > cellHeight) {
      drawn.push_back(ShortenNewsLine(lines[k]));
      break;
    }
    drawn.push_back(lines[k]);
    y += lineHeight + 4;
  }
  return drawn;
}

int NewsSearchItemAt(int32_t itemCount, int itemHeight, int width, int x, int y) {
  if (itemHeight <= 0 || y < 0 || x < 10 || x >= width - 10) return -1;
  int index = y / itemHeight;
  return index < itemCount ? index : -1;
}

bool IsNewsWebAddress(std::string_view url) {
  auto startsWith = [url](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    return true;
  };
  return startsWith("http://") || startsWith("https://");
}

// -- Classify list ----------------------------------------------------------------------------

TNewsClassifyItemPlaces NewsClassifyItemPlaces(const TNewsRect& cell, int pictureWidth, int pictureHeight,
                                               int textWidth, int textHeight) {
  TNewsClassifyItemPlaces p;
  const int height = cell.Bottom - cell.Top;
  p.PictureX = cell.Left + 15;
  p.PictureY = cell.Top + (height - pictureHeight) / 2;
  p.TextX = cell.Left + pictureWidth + 19;
  p.TextY = cell.Top + (height - textHeight) / 2;
  p.BadgeX = p.TextX + textWidth + 5;
  p.BadgeY = p.TextY - 5;
  return p;
}
