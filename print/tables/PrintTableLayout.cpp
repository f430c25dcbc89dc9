// The layout of cell report tables on a print device: sizing, the title block with the head
// frame, body lines with "@" merges and "$" splits, the page end, the pagination of all lines
// into pages (ScanTable) and the drawing of one page (PrintPage). While a spreadsheet output
// runs (FOutExcel set) the drawing operations hand over to their spreadsheet forms
// (PrintTableExcel.cpp), whose "y" values are row numbers.
#include <algorithm>
#include <cstdlib>

#include "base/core/text/TextHelpers.h"
#include "platform/ScopeExit.h"
#include "print/devices/OutToExcel.h"
#include "print/devices/PageInfo.h"
#include "print/tables/PrintTable.h"
#include "print/devices/PrintUnits.h"
#include "print/devices/Utf8Char.h"

namespace {

using print_text::CharLen;
using print_units::Round;

// The title block in character heights (TextHi).
constexpr double kTitleRowHeight = 2.75;
constexpr double kTitle2RowHeight = 1.75;
constexpr double kTopTextPitch = 1.25;
constexpr double kTitleFontHeight = 2.5;
constexpr double kTitle2FontHeight = 1.75;
// The page-setup line height and its bounds, in character heights.
constexpr double kMinLineHeight = 0.75, kMaxLineHeight = 5.0;
// Title font sizes in %: below the minimum a size is taken as the minimum here (the body font
// setting of the base takes such a size as 100 %).
constexpr int32_t kMinTitleRate = 50, kMaxTitleRate = 200, kDefaultTitleRate = 100;
// The largest gap left between the two top texts when they must share the width.
constexpr int32_t kMaxTopGap = 8;

int32_t I32(double v) { return static_cast<int32_t>(Round(v)); }

// The texts of "$"-separated lines (CR LF counts as "$").
std::vector<std::string> DollarLines(std::string_view text) {
  std::string s(text);
  for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at)) s.replace(at, 2, "$");
  std::vector<std::string> lines;
  SplitStrToList(lines, s, '$');
  return lines;
}

}  // namespace

// -- Sizing --------------------------------------------------------------------------------------

void TPrintTable::SetCanvas(IPrintDevice* device, int32_t pageHeight, int32_t pageWidth) {
  TPrintTableBase::SetCanvas(device, pageHeight, pageWidth);
  FLineHeight = ReadLineHeight();
  LineHi = I32(FLineHeight * TextHi / 4);
  MultiPage(1);
  SizeTitle();
  ReadLayoutSetup();
}

int32_t TPrintTable::ReadLineHeight() const {
  TPageInfo setup;
  GetPageSetup(setup);
  double v = setup.LineHeight;
  v = static_cast<double>(Round(v * 100)) / 100;
  v = std::clamp(v, kMinLineHeight, kMaxLineHeight);
  return I32(v * 4);
}

void TPrintTable::LoadPageSetting() {
  TPrintTableBase::LoadPageSetting();
  if (FDevice) FontHeight = std::abs(FDevice->GetFont().Height);
}

// -- Title block ---------------------------------------------------------------------------------

namespace {

// A font size in % of the page setup, bounded as the title fonts take it.
int32_t TitleRate(int32_t rate) { return std::clamp(rate, kMinTitleRate, kMaxTitleRate); }

}  // namespace

void TPrintTable::ReadLayoutSetup() {
  TPageInfo setup;
  GetPageSetup(setup);
  // The second title's font is set up in the file alone.
  TPageSetupFile file(PrintEnv().PageSetupFile);
  TPageSetupStore& ini = file.Ini();
  const std::string section = PageSetupSection(PageTypeNum);
  TLayoutSetup& s = FLayoutSetup;
  s.TitleName = setup.TitleFontName;
  s.TitleName2 = ini.ReadString(section, "TITLENAME2", "黑体");
  s.HeadName = setup.HeadFontName;
  s.TitleSize = TitleRate(setup.TitleFontRate);
  s.TitleSize2 = TitleRate(ini.ReadInteger(section, "TITLESIZE2", kDefaultTitleRate));
  s.HeadSize = TitleRate(setup.HeadFontRate);
  s.FillLines = setup.Bgmy;
}

void TPrintTable::SplitTopWidths(std::string_view left, std::string_view right, int32_t& wl, int32_t& wr) const {
  wl = MaxLineUnits(left);
  wr = MaxLineUnits(right);
  if (wl + wr < Tablewidth) return;
  const int32_t g = std::min(I32(Tablewidth * 0.1), kMaxTopGap);
  if (2 * wr > Tablewidth)
    wl = wr = (Tablewidth - g) / 2;
  else
    wl = Tablewidth - wr - g;
}

void TPrintTable::GetTopStrings(std::vector<std::string>& left, std::vector<std::string>& right) {
  const std::string l = TransText(FTopDef1.empty() ? topb1 : FTopDef1);
  const std::string r = TransText(FTopDef2.empty() ? topb2 : FTopDef2);
  int32_t wl = 0, wr = 0;
  SplitTopWidths(l, r, wl, wr);
  WrapTextByUnits(l, left, wl);
  WrapTextByUnits(r, right, wr);
}

int32_t TPrintTable::TitleHi0() {
  if (title.empty()) return 0;
  std::vector<std::string> left, right;
  GetTopStrings(left, right);
  const size_t lines = std::max<size_t>({1, left.size(), right.size()});
  return I32(TextHi * (kTitleRowHeight + (title2.empty() ? 0 : kTitle2RowHeight) + kTopTextPitch * double(lines)));
}

int32_t TPrintTable::TitleHi() {
  int32_t bottom = 0;
  for (const auto& c : Cells) bottom = std::max(bottom, c->top + c->height);
  return bottom + TitleHi0();
}

int32_t TPrintTable::PrintHeader(int32_t top) {
  const std::string& l = FTopDef1.empty() ? topb1 : FTopDef1;
  const std::string& r = FTopDef2.empty() ? topb2 : FTopDef2;
  if (FOutExcel) return DrawTitleExcel(top, TransText(topb1), TransText(topb2));
  return DrawTitle(top, TransText(l), TransText(r));
}

int32_t TPrintTable::DrawTitle(int32_t top, std::string_view, std::string_view) {
  if (!FDevice) return top + TitleHi();
  IPrintDevice& dev = *FDevice;
  TFont& font = dev.GetFont();
  const TLayoutSetup& setup = FLayoutSetup;
  int32_t p = top;
  if (!title.empty()) {
    std::vector<std::string> left, right;
    GetTopStrings(left, right);
    const int32_t lh = I32(kTopTextPitch * TextHi), th = I32(kTitleRowHeight * TextHi);
    const int32_t t2 = I32(kTitle2RowHeight * TextHi);
    const int32_t oldHeight = font.Height;
    const TFontStyles oldStyle = font.Style;
    const std::string oldName = font.Name;
    {
      auto restore = platform::ScopeExit([&] {
        font.Style = oldStyle;
        font.Name = oldName;
        font.Height = -I32(TextHi);
      });
      std::string name = dev.TranslateFontName(setup.TitleName);
      font.Name = name.empty() ? "宋体" : name;
      font.Height = -I32(kTitleFontHeight * TextHi * setup.TitleSize / 100);
      font.Style = fsBold;
      int32_t titleWidth = dev.TextWidth(title);
      const double room = Tablewidth - TextHi;
      if (titleWidth > room && titleWidth > 0) {
        font.Height = -static_cast<int32_t>(print_units::Trunc(std::abs(font.Height) * room / titleWidth));
        titleWidth = dev.TextWidth(title);
      }
      DrawTextRect(dev, title, 0, top, Tablewidth, th, ftMid, ftCenter, true);
      // The hit rectangle encloses the title as drawn, centred over the table.
      const int32_t tl = GetPageLeft() + (Tablewidth - titleWidth) / 2 - 2;
      Titlerect[0] = TRect{tl, GetPageTop() + top - 2, tl + titleWidth + 4,
                           GetPageTop() + top - 2 + std::abs(font.Height) + 4};
      if (!title2.empty()) {
        name = dev.TranslateFontName(setup.TitleName2);
        font.Name = name.empty() ? "黑体" : name;
        font.Height = -I32(kTitle2FontHeight * TextHi * setup.TitleSize2 / 100);
        font.Style = fsBold;
        DrawTextRect(dev, title2, 0, top + th, Tablewidth, t2, ftMid, ftCenter, true);
      }
    }
    p = top + th + (title2.empty() ? 0 : t2);
    const int32_t n = static_cast<int32_t>(std::max(left.size(), right.size()));
    const int32_t h = std::abs(font.Height);
    auto widest = [&](const std::vector<std::string>& lines) {
      int32_t w = 0;
      for (const auto& s : lines) w = std::max(w, dev.TextWidth(s));
      return w;
    };
    const int32_t pl = GetPageLeft(), pt = GetPageTop();
    Titlerect[1] = TRect{pl + h / 2 - 2, pt + p + h / 2 - 2, 0, 0};
    Titlerect[1].Right = Titlerect[1].Left + widest(left) + 4;
    Titlerect[1].Bottom = Titlerect[1].Top + h * n + 4;
    const int32_t firstWidth = Fields.empty() ? Tablewidth : Fields.front()->Width;
    for (size_t i = 0; i < left.size(); ++i)
      DrawTextRect(dev, left[i], 0, p + (n - int32_t(left.size()) + int32_t(i)) * lh, firstWidth, lh, ftLeft,
                   ftCenter, false);
    const int32_t wr = widest(right);
    Titlerect[2] = TRect{pl + Tablewidth - wr - 2, pt + p - h / 2 - 2, pl + Tablewidth - 2, 0};
    Titlerect[2].Bottom = Titlerect[2].Top + h * n + 4;
    const int32_t lastLeft = Fields.empty() ? 0 : Fields.back()->Left;
    const int32_t lastWidth = Fields.empty() ? Tablewidth : Fields.back()->Width;
    for (size_t j = 0; j < right.size(); ++j)
      DrawTextRect(dev, right[j], lastLeft, p + (n - int32_t(right.size()) + int32_t(j)) * lh, lastWidth, lh,
                   ftRight, ftCenter, false);
    font.Height = oldHeight;
    p += lh * n;
  }
  std::string headName = dev.TranslateFontName(setup.HeadName);
  if (headName.empty()) headName = "宋体";
  TransCells(Cells);
  DrawCells(p, Cells, true, headName, setup.HeadSize);
  if (!title.empty() && DrawEage && !Cells.empty()) {
    int32_t u = FPageHeight, b = 0;
    for (const auto& c : Cells) {
      u = std::min(u, c->top + p);
      b = std::max(b, c->top + c->height + p);
    }
    if (FHeaderAddHeight > 0) u += I32(FHeaderAddHeight * TextHi / 4);
    dev.GetPen().Width = DoublePenWidth();
    DevMoveTo(Tablewidth, b);
    DevLineTo(Tablewidth, u);
    DevLineTo(0, u);
    DevLineTo(0, b);
    dev.GetPen().Width = SinglePenWidth();
    DevMoveTo(0, b);
    DevLineTo(Tablewidth, b);
  }
  return top + TitleHi();
}

void TPrintTable::TransCells(TCellList& list) {
  for (auto& c : list) c->text = TransText(c->Caption());
}

void TPrintTable::DrawCells(int32_t top, TCellList& list, bool relative, std::string_view name, int32_t size) {
  if (!FDevice) return;
  IPrintDevice& dev = *FDevice;
  TFont& font = dev.GetFont();
  font.Height = -I32(TextHi * size / 100);
  if (!FontName.empty()) font.Name = name.empty() ? FontName : std::string(name);
  const TPrintLineWidths widths = LineWidths();
  for (auto& c : list) {
    if (AutoSplitStr && c->Caption().find('$') == std::string::npos)
      c->text = WrapCellText(dev, c->Caption(), c->width);
    const int32_t y = GetPageTop() + ((relative || c->ftop < 0) ? top : 0);
    c->Draw(dev, y, GetPageLeft(), Designing, widths);
  }
}

void TPrintTable::CutTextToWidth(IPrintDevice& device, std::string_view text, int32_t limit, std::string& head,
                                 std::string& rest) {
  int32_t sum = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t n = CharLen(text, i);
    sum += device.TextWidth(text.substr(i, n));
    if (sum > limit) {
      head.assign(text.substr(0, i));
      rest.assign(text.substr(i));
      return;
    }
    i += n;
  }
  head.assign(text);
  rest.clear();
}

int32_t TPrintTable::WrapToWidth(IPrintDevice& device, int32_t width, std::vector<std::string>& list,
                                 std::string_view text) {
  list.clear();
  std::string s(text);
  for (size_t at = s.find("\r\n"); at != std::string::npos; at = s.find("\r\n", at)) s.replace(at, 2, "\n");
  std::vector<std::string> pieces;
  SplitStrToList(pieces, s, s.find('$') != std::string::npos && s.find('\n') == std::string::npos ? '$' : '\n');
  if (pieces.empty()) pieces.emplace_back();
  std::string head, rest;
  for (std::string& piece : pieces) {
    std::string cur = std::move(piece);
    while (device.TextWidth(cur) > width && !cur.empty()) {
      CutTextToWidth(device, cur, width, head, rest);
      // A first character wider than the width still takes a line of its own.
      if (head.empty()) {
        const size_t n = CharLen(cur, 0);
        head = cur.substr(0, n);
        rest = cur.substr(n);
      }
      list.push_back(head);
      cur = rest;
    }
    list.push_back(std::move(cur));
  }
  return static_cast<int32_t>(list.size());
}

std::string TPrintTableBase::WrapCellText(IPrintDevice& device, std::string_view text, int32_t width) {
  std::vector<std::string> lines;
  TPrintTable::WrapToWidth(device, static_cast<int32_t>(print_units::Trunc(width * 0.9)), lines, text);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "\r\n";
    out += lines[i];
  }
  return out;
}

std::string TPrintTable::WrapCellText(IPrintDevice& device, std::string_view text, int32_t width) {
  return TPrintTableBase::WrapCellText(device, text, width);
}

TDataField* TPrintTable::FieldAt(int32_t x, int32_t y) {
  if (y - GetPageTop() <= TitleHi()) return nullptr;
  for (auto& f : Fields)
    if (f->Visible && std::abs(x - GetPageLeft() - f->Left) < f->Width) return f.get();
  return nullptr;
}

// -- Body lines ----------------------------------------------------------------------------------

bool TPrintTable::IsMergeText(std::string_view text, TFieldAlign* align) {
  if (text.empty() || text[0] != '@') return false;
  if (align) {
    const char c = text.size() > 1 ? text[1] : 0;
    *align = (c == 'L' || c == 'l') ? ftLeft : (c == 'R' || c == 'r') ? ftRight : ftMid;
  }
  return true;
}

namespace {
const std::string& TextAt(const std::vector<std::string>& texts, size_t i) {
  static const std::string empty;
  return i < texts.size() ? texts[i] : empty;
}
}  // namespace

TDataField TPrintTable::GetMergedField(size_t n, const std::vector<std::string>& texts) {
  TDataField f;
  const TDataField& src = *Fields[n];
  f.Visible = src.Visible, f.Align = src.Align, f.Width = src.Width, f.Left = src.Left, f.FCol = src.FCol;
  f.FWidth = src.FWidth, f.FLeft = src.FLeft, f.FNum = src.FNum, f.Name = src.Name;
  Fields[n]->Merged = false;
  for (size_t k = n + 1; k < Fields.size(); ++k) {
    TDataField& next = *Fields[k];
    if (!next.Visible) continue;
    TFieldAlign align = ftMid;
    if (!IsMergeText(TextAt(texts, k), &align)) break;
    f.Width += next.Width;
    next.Merged = true;
    f.Align = align;
  }
  return f;
}

int32_t TPrintTable::CountMergeTexts(size_t n, const std::vector<std::string>& texts, TFieldAlign& align) const {
  int32_t count = 0;
  align = Fields[n]->Align;
  for (size_t k = n + 1; k < Fields.size(); ++k) {
    if (!Fields[k]->Visible) continue;
    TFieldAlign a = ftMid;
    if (!IsMergeText(TextAt(texts, k), &a)) break;
    ++count;
    align = a;
  }
  return count;
}

bool TPrintTable::CtrlDrawsLine(std::string_view ctrl, int32_t n) {
  if (n < 1 || static_cast<size_t>(n) > ctrl.size()) return true;
  const char c = ctrl[static_cast<size_t>(n - 1)];
  return c != 'N' && c != 'n';
}

int32_t TPrintTable::LineHeightStr(const std::vector<std::string>& texts) {
  for (auto& f : Fields) f->Merged = false;
  if (!FDevice) return LineHi;
  const int32_t half = FontHeight / 2;
  bool twoLines = false;
  for (size_t n = 0; n < Fields.size(); ++n) {
    if (!Fields[n]->Visible || IsMergeText(TextAt(texts, n))) continue;
    const TDataField f = GetMergedField(n, texts);
    const std::string& t = TextAt(texts, n);
    if (!twoLines && !t.empty() && FDevice->TextWidth(t) > f.Width - half) twoLines = true;
  }
  return twoLines ? LineHi + FontHeight : LineHi;
}

int32_t TPrintTable::BodyLineHeight(const std::vector<std::string>& texts) {
  if (FCurLineHeight < 0) return LineHeightStr(texts);
  for (auto& f : Fields) f->Merged = false;
  return FCurLineHeight;
}

int32_t TPrintTable::DrawStringsEx(int32_t top, const std::vector<std::string>& texts, bool drawBottom,
                                   std::string_view ctrl) {
  if (FOutExcel) return DrawStringsExcel(top, texts, drawBottom);
  if (!FDevice) return top + LineHi;
  const int32_t h = BodyLineHeight(texts);
  for (size_t n = 0; n < Fields.size(); ++n) {
    const std::string& text = TextAt(texts, n);
    if (!Fields[n]->Visible || IsMergeText(text)) continue;
    const TDataField f = GetMergedField(n, texts);
    const int32_t k = LineBreakPos(text);
    const bool line = CtrlDrawsLine(ctrl, static_cast<int32_t>(n) + 1);
    if (k == 0) {
      DrawCellText(f, h, top, text);
    } else {
      const int32_t h1 = h / 2;
      DrawCellText(f, h1, top, std::string_view(text).substr(0, static_cast<size_t>(k - 1)));
      DrawCellText(f, h - h1, top + h1, std::string_view(text).substr(static_cast<size_t>(k)));
      if (line) {
        FDevice->GetPen().Width = SinglePenWidth();
        DevMoveTo(f.Left, top + h1);
        DevLineTo(f.Left + f.Width, top + h1);
      }
    }
    if (line) {
      FDevice->GetPen().Width = SinglePenWidth();
      DevMoveTo(f.Left, top);
      DevLineTo(f.Left + f.Width, top);
    }
  }
  return DrawLineFrame(top, h, false);
}

int32_t TPrintTable::DrawLineFrame(int32_t top, int32_t h, bool drawTop) {
  if (FOutExcel) {
    FOutExcel->SetRowHeights(top, ExcelHeight(h));
    return top + 1;
  }
  if (!FDevice) return top + h;
  FDevice->GetPen().Width = DoublePenWidth();
  DevMoveTo(0, top + h);
  DevLineTo(0, top);
  DevMoveTo(Tablewidth, top);
  DevLineTo(Tablewidth, top + h);
  FDevice->GetPen().Width = SinglePenWidth();
  if (drawTop) {
    DevMoveTo(0, top);
    DevLineTo(Tablewidth, top);
  }
  for (const auto& f : Fields) {
    if (!f->Visible || f->Merged) continue;
    DevMoveTo(f->Left, top);
    DevLineTo(f->Left, top + h);
  }
  return top + h;
}

void TPrintTable::DrawFullLine(IPrintDevice& device, const TDataField& field, int32_t top, int32_t h,
                               std::string_view text, bool drawTop) {
  DrawCellText(field, h, top, text);
  device.GetPen().Width = DoublePenWidth();
  DevMoveTo(0, top + h);
  DevLineTo(0, top);
  DevMoveTo(field.Width, top);
  DevLineTo(field.Width, top + h);
  device.GetPen().Width = SinglePenWidth();
  if (drawTop) {
    DevMoveTo(0, top);
    DevLineTo(field.Width, top);
  }
}

int32_t TPrintTable::DrawTextLine(int32_t top, std::string_view text, std::string_view ctrl) {
  if (FOutExcel) return DrawTextLineExcel(top, text);
  if (!FDevice) return top + LineHi;
  TDataField f;
  f.Left = 0;
  f.Width = Tablewidth;
  f.Align = ftMid;
  DrawFullLine(*FDevice, f, top, LineHi, text, CtrlDrawsLine(ctrl, 1));
  return top + LineHi;
}

// -- Lines of the table --------------------------------------------------------------------------

TPrintTable::TAddedKind TPrintTable::AddedKind(int32_t i) const {
  const size_t size = FAddLines[static_cast<size_t>(i)].size();
  if (size == Fields.size() + kNewPageValues) return alkNewPage;
  return size == Fields.size() ? alkBody : alkText;
}

int32_t TPrintTable::CalcLineHeight(int32_t n, TTableTotal* total) {
  const int32_t added = AddedLineCount();
  const int32_t d = TotalRecCount - added;
  auto feed = [&](const std::vector<std::string>& texts, int32_t flags) {
    if (!total || !total->HaveTotal()) return;
    if (flags & alfNoTotal)
      total->ClearCurLine();
    else
      total->SetCurLineStrings(texts);
  };
  if (n > d) {
    const int32_t i = n - d - 1;
    if (i < 0 || i >= added) return 0;
    const auto& texts = FAddLines[static_cast<size_t>(i)];
    switch (AddedKind(i)) {
      case alkBody: {
        const int32_t h = LineHeightStr(texts);
        feed(texts, FAddStatus[static_cast<size_t>(i)]);
        return h;
      }
      case alkText:
        return LineHi;
      case alkNewPage: {
        const size_t base = Fields.size();
        TempTitle = texts[base];
        TempMacName = texts[base + 1];
        TempMacPar = texts[base + 2];
        TempSheetName = texts[base + 3];
        return -1;
      }
    }
  }
  if (const std::vector<std::string>* texts = GetRecStrings(n)) {
    const int32_t h = LineHeightStr(*texts);
    feed(*texts, 0);
    return h;
  }
  return RecLineHeight(n, total);
}

int32_t TPrintTable::PrintRecLine(int32_t top, int32_t n) {
  const int32_t added = AddedLineCount();
  const int32_t d = TotalRecCount - added;
  if (n <= d) return PrintLine(top, n);
  const int32_t i = n - d - 1;
  if (i < 0 || i >= added) return top;
  const bool cache = FOutExcel && !FOutExcel->CacheSetBoard();
  if (cache) FOutExcel->SetCacheSetBoard(true);
  auto off = platform::ScopeExit([&] {
    if (cache) FOutExcel->SetCacheSetBoard(false);
  });
  const auto& texts = FAddLines[static_cast<size_t>(i)];
  const std::string& ctrl = FAddLinesCtrl[static_cast<size_t>(i)];
  if (static_cast<size_t>(n) < FLineHeights.size()) FCurLineHeight = FLineHeights[static_cast<size_t>(n)];
  auto forget = platform::ScopeExit([&] { FCurLineHeight = -1; });
  switch (AddedKind(i)) {
    case alkBody:
      return DrawStringsEx(top, texts, (FAddStatus[static_cast<size_t>(i)] & alfNoBottom) == 0, ctrl);
    case alkText:
      return DrawTextLine(top, texts.empty() ? std::string_view{} : std::string_view(texts[0]), ctrl);
    case alkNewPage:
      break;
  }
  return top;
}

// -- Pagination ----------------------------------------------------------------------------------

// A page holds the lines that fit below its head and above its page end; a line that does not
// fit opens the next page. A new-page control line ends the page it is on, and its title,
// macro and sheet belong to the next page. The height of each line is measured once: the
// height found for the next line is carried into the next round.
int32_t TPrintTable::ScanTable() {
  TempTitle.clear();
  TempMacName = DefTempMacName;
  TempMacPar = DefTempMacPar;
  TempSheetName.clear();
  PageCount = 0;
  TotalPages = 0;
  TotalRecCount = (FSetRecCount >= 0 ? FSetRecCount : GetRecCount()) + AddedLineCount();
  int32_t t = TitleHi();
  TTableTotal* total = FTotal.HaveTotal() ? &FTotal : nullptr;
  if (total) total->Initial();
  EnsurePageSlots(0);
  bool fresh = true;
  LineNumInPage = 1;
  GotoNum(0);
  int32_t a = t;
  if (total) total->ClearCurLine();
  FLineHeights.assign(static_cast<size_t>(TotalRecCount) + 1, -1);
  int32_t b = TotalRecCount > 0 ? CalcLineHeight(1, total) : 0;
  if (TotalRecCount > 0) FLineHeights[1] = b;
  auto myLines = [&](int32_t used) { return LineHi > 0 ? std::max(0, (FPageHeight - used) / LineHi) : 0; };
  for (int32_t i = 1; i <= TotalRecCount; ++i) {
    if (fresh) {
      if (PageCount > 0) PageMyLines[static_cast<size_t>(PageCount - 1)] = myLines(a);
      if (!TempMacName.empty()) {
        Variant result;
        const Variant args[] = {Variant(TempMacPar)};
        CallMacroFuncEx(TempMacName, args, result);
        t = TitleHi();
      }
      a = t + (FTotal.HaveSubTotal ? LineHi : 0) + (FTotal.HaveSubTotal2 ? LineHi : 0) + FooterHi();
      fresh = false;
      EnsurePageSlots(PageCount + 1);
      const auto k = static_cast<size_t>(PageCount);
      PageStarts[k] = i;
      SubPageNums[k] = MultiPage(PageCount + 1);
      TotalPages += SubPageNums[k];
      LineNumInPage = 0;
      PageTitles[k] = TempTitle;
      PageMacNames[k] = TempMacName;
      PageMacPars[k] = TempMacPar;
      PageSheetNames[k] = TempSheetName;
      if (total) total->NewPage();
    }
    ++LineNumInPage;
    if (total) {
      total->AddLine();
      total->ClearCurLine();
    }
    Next();
    const bool forced = b < 0;
    const int32_t c = i < TotalRecCount ? CalcLineHeight(i + 1, total) : 0;
    if (i < TotalRecCount) FLineHeights[static_cast<size_t>(i + 1)] = c;
    a += b;
    if (FPageHeight < a + c || forced) {
      fresh = true;
      ++PageCount;
    }
    b = c;
  }
  EnsurePageSlots(PageCount + 1);
  if (!fresh) {
    ++PageCount;
    PageMyLines[static_cast<size_t>(PageCount - 1)] = myLines(a);
  }
  PageStarts[static_cast<size_t>(PageCount)] = TotalRecCount + 1;
  if (PageCount == 0) {
    // The one page of a table without lines starts and ends after the last line.
    PageCount = 1;
    PageStarts[1] = TotalRecCount + 1;
    SubPageNums[0] = 1;
    TotalPages = std::max(TotalPages, 1);
  }
  return PageCount;
}

// -- Page end ------------------------------------------------------------------------------------

int32_t TPrintTable::TextBlockHeight(std::string_view text) {
  if (text.empty()) return 0;
  const int32_t h = FDevice ? std::abs(FDevice->GetFont().Height) : FontHeight;
  const auto dollars = static_cast<int32_t>(std::count(text.begin(), text.end(), '$'));
  return (1 + dollars) * (h + h / 4);
}

int32_t TPrintTable::AddCellsBottom() const {
  int32_t bottom = 0;
  for (const auto& c : FAddCells)
    if (c->ftop < 0) bottom = std::max(bottom, c->top + c->height);
  return bottom;
}

int32_t TPrintTable::FooterHi() {
  const int32_t l = TextBlockHeight(TransText(FBotDef1.empty() ? botb1 : FBotDef1));
  const int32_t r = TextBlockHeight(TransText(FBotDef2.empty() ? botb2 : FBotDef2));
  return std::max({l, r, AddCellsBottom()});
}

int32_t TPrintTable::DrawEnd(int32_t top, std::string_view s, std::string_view s1) {
  if (FOutExcel) return DrawEndExcel(top, s, s1);
  if (!FDevice) return top + LineHi;
  IPrintDevice& dev = *FDevice;
  dev.GetPen().Width = DoublePenWidth();
  DevMoveTo(0, top);
  DevLineTo(Tablewidth, top);
  const int32_t fh = std::abs(dev.GetFont().Height);
  const int32_t q = fh / 4, o = fh + fh / 4;
  const std::vector<std::string> left = s.empty() ? std::vector<std::string>{} : DollarLines(s);
  const std::vector<std::string> right = s1.empty() ? std::vector<std::string>{} : DollarLines(s1);
  const int32_t pl = GetPageLeft(), pt = GetPageTop();
  const int32_t w0 = left.empty() ? 0 : dev.TextWidth(left[0]);
  Titlerect[3] = TRect{pl + 2 * q - 2, pt + top + q - 2, pl + 2 * q - 2 + w0 + 4, pt + top + q - 2 + fh + 4};
  const int32_t firstWidth = Fields.empty() ? Tablewidth : Fields.front()->Width;
  for (size_t k = 0; k < left.size(); ++k)
    DrawTextRect(dev, left[k], 0, top + o / 5 + int32_t(k) * o, firstWidth, o, ftLeft, ftCenter, false);
  const int32_t w1 = right.empty() ? 0 : dev.TextWidth(right[0]);
  const int32_t r1 = pl + Tablewidth - w1 - 2 * q - 2;
  Titlerect[4] = TRect{r1, Titlerect[3].Top, r1 + w1 + 4, Titlerect[3].Bottom};
  const int32_t lastLeft = Fields.empty() ? 0 : Fields.back()->Left;
  const int32_t lastWidth = Fields.empty() ? Tablewidth : Fields.back()->Width;
  for (size_t k = 0; k < right.size(); ++k)
    DrawTextRect(dev, right[k], lastLeft, top + o / 5 + int32_t(k) * o, lastWidth, o, ftRight, ftCenter, false);
  int32_t l = 0;
  if (!s.empty() || !s1.empty()) l = o / 5 + static_cast<int32_t>(std::max(left.size(), right.size())) * o;
  DrawCells(top + l, FAddCells, false, {}, 100);
  return top + LineHi;
}

// -- Pages ---------------------------------------------------------------------------------------

void TPrintTable::PrintPage(int32_t top, int32_t page, int32_t subPage) {
  if (FDevice) {
    TFont& font = FDevice->GetFont();
    font.Name = FontName;
    font.Height = FontSize;
  }
  PageNum = page;
  SubPageNum = subPage;
  if (page < 1 || page > PageCount || static_cast<size_t>(page) >= PageStarts.size()) return;
  const auto k = static_cast<size_t>(page - 1);
  if (FDevice && !PageSheetNames[k].empty()) {
    FDevice->EndSheet();
    FDevice->BeginSheet(PageSheetNames[k]);
  }
  const int32_t first = PageStarts[k], next = PageStarts[k + 1];
  if (ReLoadTable(page, subPage)) SizeTitle();
  ApplyHeaderFooterDefs();
  if (!FWaterMarkFile.empty()) DrawWaterMark(FWaterMarkX, FWaterMarkY, FWaterMarkFile);
  int32_t y = PrintPageHead(top, page);
  if (Fields.empty()) return;
  LoadPageSetting();
  y = PrintPageLines(y, page, first, next, false);
  PageRealHi = y;
  DrawEnd(y, TransText(FBotDef1.empty() ? botb1 : FBotDef1), TransText(FBotDef2.empty() ? botb2 : FBotDef2));
}

// The head of page `page` from `top`: its stored title "T$T2" replaces title and title2 while
// the head is drawn, and its page macro runs first. Returns the y (or row) below the head.
int32_t TPrintTable::PrintPageHead(int32_t top, int32_t page) {
  const auto k = static_cast<size_t>(page - 1);
  const std::string oldTitle = title, oldTitle2 = title2;
  auto restore = platform::ScopeExit([&] {
    title = oldTitle;
    title2 = oldTitle2;
  });
  if (!PageTitles[k].empty()) {
    const size_t at = PageTitles[k].find('$');
    title = PageTitles[k].substr(0, at);
    title2 = at == std::string::npos ? std::string() : PageTitles[k].substr(at + 1);
  }
  if (!PageMacNames[k].empty()) {
    Variant result;
    const Variant args[] = {Variant(PageMacPars[k])};
    CallMacroFuncEx(PageMacNames[k], args, result);
  }
  return PrintHeader(top);
}

// The lines first..next - 1 of page `page`, the filler lines and the totals; returns the y (or
// row) below them.
int32_t TPrintTable::PrintPageLines(int32_t y, int32_t page, int32_t first, int32_t next, bool excel) {
  LineNumInPage = 0;
  GotoNum(first);
  for (int32_t n = first; n < next; ++n) {
    ++LineNumInPage;
    y = PrintRecLine(y, n);
    Next();
  }
  const bool last = page == PageCount;
  if (AutoMy && FLayoutSetup.FillLines) {
    if (excel) {
      const int32_t limit = y + PageMyLines[static_cast<size_t>(page - 1)];
      while (y < limit) y = DrawLineFrame(y, LineHi, DrawBgMyBottom);
    } else {
      int32_t limit = FPageHeight - FooterHi();
      if (FTotal.HaveSubTotal) limit -= LineHi;
      if (FTotal.HaveTotal() && last) limit -= LineHi;
      const std::vector<std::string> empty(Fields.size());
      while (y + LineHi < limit) y = DrawStrings(y, empty, DrawBgMyBottom);
    }
  }
  if (botb2.empty()) botb2 = SysBtJz;
  if (FTotal.HaveTotal()) {
    std::vector<std::string> lines(Fields.size());
    if (FTotal.HaveSubTotal) {
      FTotal.GetSubTotalStrings(page, lines, false);
      y = DrawStrings(y, lines, true);
    }
    if (FTotal.HaveSubTotal2 && !last) {
      FTotal.GetSubTotalStrings(page, lines, true);
      y = DrawStrings(y, lines, true);
    }
    if (last) {
      FTotal.GetTotalStrings(lines);
      y = DrawStrings(y, lines, true);
    }
  }
  return y;
}

int32_t TPrintTable::GetSubPageCount(int32_t page) {
  if (FEnMergePaper) return TPrintTableBase::GetSubPageCount(page);
  if (page < 1 || static_cast<size_t>(page) > SubPageNums.size()) return 1;
  return SubPageNums[static_cast<size_t>(page - 1)];
}

std::string TPrintTable::TransText(std::string_view text) {
  if (PageNum >= 1 && static_cast<size_t>(PageNum) <= SubPageNums.size() &&
      SubPageNums[static_cast<size_t>(PageNum - 1)] > 1 && !text.empty() && text[0] != '=') {
    std::string s(text);
    const std::string p = std::to_string(PageNum), sub = std::to_string(SubPageNum);
    ReplaceField(s, "页", p + "-" + sub + "/" + std::to_string(PageCount));
    ReplaceField(s, "页码", std::to_string(PageNum + PageNumBase) + "-" + sub);
    ReplaceField(s, "原页码", p + "-" + sub);
    return TPrintTableBase::TransText(s);
  }
  return TPrintTableBase::TransText(text);
}
