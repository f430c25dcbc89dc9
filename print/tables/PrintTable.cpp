#include "print/tables/PrintTable.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "base/core/services/LogServer.h"
#include "base/core/streams/Streams.h"
#include "base/core/text/TextHelpers.h"
#include "host/ObjDebugMacro.h"
#include "macro/funcs/SupperMacro.h"
#include "platform/Exception.h"
#include "platform/files/FileLookup.h"
#include "print/devices/OutToExcel.h"
#include "print/devices/PrintUnits.h"
#include "print/tables/StreamItems_p.h"
#include "print/devices/Utf8Char.h"

namespace {

using print_text::CharLen;
using print_units::Round;

constexpr const char* kWrongFileType = "错误的文件类型";
// The height of a head cell that Add creates, in quarter units.
constexpr int32_t kAddCellHeight = 7;
// The smallest stream forms of a cell and of a field (old form), for checking stored counts.
constexpr int64_t kMinCellStreamSize = 30;
constexpr int64_t kMinFieldStreamSize = 15;

// -- The compiled "PRINT" library ----------------------------------------------------------------
// Every cell report table runs its macros on an interpreter with the main macro "PRINT" of the
// system folder. The library is compiled once per file and modification time, and each table
// takes a copy of the compiled lines.

struct TPrintLibrary {
  std::filesystem::file_time_type Time;
  uintmax_t Size = 0;
  std::unique_ptr<TMacro> Macro;
  bool Loaded = false;
};

std::mutex gLibraryLock;

std::map<std::string, TPrintLibrary>& Libraries() {
  static std::map<std::string, TPrintLibrary> libraries;
  return libraries;
}

// The file "PRINT" loads from in `folder` (compiled, source, button file, as the interpreter
// looks for them); none when there is none.
std::optional<std::filesystem::path> PrintLibraryFile(const std::string& folder) {
  for (const char* name : {"PRINT.MAC", "PRINT.MAS", "PRINT.BTN"})
    if (auto found = platform::FindFileNoCase(folder, name)) return found;
  return std::nullopt;
}

// Gives `target` the main macro "PRINT" of `folder`; false when there is none or it does not
// load.
bool LoadPrintLibrary(TMacro& target, const std::string& folder) {
  if (folder.empty()) return false;
  const auto file = PrintLibraryFile(folder);
  if (!file) return false;
  std::error_code ec;
  const auto time = std::filesystem::last_write_time(*file, ec);
  const uintmax_t size = std::filesystem::file_size(*file, ec);
  std::lock_guard lock(gLibraryLock);
  TPrintLibrary& library = Libraries()[file->string()];
  if (!library.Macro || library.Time != time || library.Size != size) {
    auto macro = std::make_unique<TMacro>();
    macro->SetLibdir(folder);
    library.Loaded = macro->LoadMainMacro("PRINT");
    library.Macro = std::move(macro);
    library.Time = time;
    library.Size = size;
  }
  if (!library.Loaded) return false;
  target.AssignFrom(*library.Macro);
  return true;
}

using print_stream::ReadItems;
using print_stream::WriteItems;

}  // namespace

std::string TooManyPagesText() {
  return "报表页数超过" + std::to_string(kMaxPrintPages) + "页的上限";
}

// -- Construction --------------------------------------------------------------------------------

TPrintTable::TPrintTable(TDoc* doc)
    : TPrintTableBase(doc),
      FPrintMacro(std::make_unique<TSupperMacro>()),
      FObjMacro(std::make_unique<TObjDebugMacro>()) {
  Filter = "FN*.FMT";
  Head.FileID = "TITLE";
  TableName = "PRTBT";
  SetTableType(0);
  FontName = "宋体";
  FLineHeight = 7;
  PageNumBase = 0;
  FObjMacro->SetMacro(FPrintMacro.get());
  TPrintTable::SetPrintEnv(DefaultPrintEnv());
}

void TPrintTable::SetPrintEnv(std::shared_ptr<const TPrintEnv> env) {
  TPrintTableBase::SetPrintEnv(std::move(env));
  const TPrintEnv& e = PrintEnv();
  FObjMacro->SetEnv(e.MacroHost);
  FPrintMacro->SetXmlMan(FObjMacro->Env().XmlManager);
  SysBtJz = e.Settings.TableFooter;
  FAutoSaveTitle = e.Settings.AutoSaveTitle;
  // The library is taken once per system folder: macros a print definition added later stay.
  if (e.SystemDir != FLibraryDir) {
    FLibraryDir = e.SystemDir;
    FPrintMacro->SetLibdir(FLibraryDir);
    FMacroLoad = LoadPrintLibrary(*FPrintMacro, FLibraryDir);
  }
}

TPrintTable::~TPrintTable() { FObjMacro->SetMacro(nullptr); }

TObject* TPrintTable::CreateInstance(TObject* owner) { return new TPrintTable(ObjectAs<TDoc>(owner)); }

bool TPrintTable::Initial() {
  CallMacroFunc("PRINTDEF" + std::to_string(PageTypeNum));
  return TPrintTableBase::Initial();
}

void TPrintTable::Print(TPrintRun& run, bool printRange, int32_t fromPage, int32_t toPage, bool quiet) {
  Designing = false;
  TPrintTableBase::Print(run, printRange, fromPage, toPage, quiet);
}

TObjDebugMacro* TPrintTable::GetObjMacro() { return FObjMacro.get(); }

// -- Slots with a base answer -----------------------------------------------------------------

int32_t TPrintTable::MultiPage(int32_t) { return 1; }
int32_t TPrintTable::GetLineHeight(int32_t) { return LineHi; }
void TPrintTable::Next() {}
void TPrintTable::GotoNum(int32_t) {}
int32_t TPrintTable::GetRecCount() { return 1; }
int32_t TPrintTable::RecLineHeight(int32_t n, TTableTotal*) { return GetLineHeight(n); }
bool TPrintTable::AfterEditCell() { return true; }
void TPrintTable::DoNewPage() {}
const std::vector<std::string>* TPrintTable::GetRecStrings(int32_t) { return nullptr; }
void TPrintTable::DrawHead(IPrintDevice&) {}

// Body lines, the title block, the page end and pagination are in PrintTableLayout.cpp, their
// spreadsheet forms in PrintTableExcel.cpp.
int32_t TPrintTable::DrawStrings(int32_t top, const std::vector<std::string>& texts, bool drawBottom) {
  return DrawStringsEx(top, texts, drawBottom, {});
}
int32_t TPrintTable::PrintLine(int32_t top, int32_t n) { return top + GetLineHeight(n); }

int32_t TPrintTable::LogStrHeight(std::string_view text, int32_t wid) {
  if (Fields.empty() || !FDevice) return FLineHeight;
  return FDevice->TextWidth(text) > wid - FDevice->GetFontHeight() / 2 ? FLineHeight + 4 : FLineHeight;
}

int32_t TPrintTable::DrawCellText(const TDataField& field, int32_t height, int32_t top, std::string_view text) {
  if (FDevice) DrawTextRect(*FDevice, text, field.Left, top, field.Width, height, field.Align, ftCenter, true);
  return top + height;
}

void TPrintTable::DrawSplitText(IPrintDevice& device, const TDataField& field, int32_t top, int32_t height,
                                std::string_view text) {
  const int32_t k = LineBreakPos(text);
  if (k == 0) {
    DrawTextRect(device, text, field.Left, top, field.Width, height, field.Align, ftCenter, true);
    return;
  }
  const int32_t h1 = height / 2;
  DrawTextRect(device, text.substr(0, static_cast<size_t>(k - 1)), field.Left, top, field.Width, h1, field.Align,
               ftCenter, true);
  DrawTextRect(device, text.substr(static_cast<size_t>(k)), field.Left, top + h1, field.Width, h1, field.Align,
               ftCenter, true);
  device.GetPen().Width = SinglePenWidth();  // the thin pen (text drawing resets the pen)
  DevMoveTo(field.Left, top + h1);
  DevLineTo(field.Left + field.Width, top + h1);
}

// -- Sizing --------------------------------------------------------------------------------------

void TPrintTable::SizeTitle() {
  const double unit = TextWid / 4;
  Tablewidth = static_cast<int32_t>(Round(fwidth * unit));
  for (auto& f : Fields) {
    f->Left = static_cast<int32_t>(Round(f->FLeft * unit));
    f->Width = static_cast<int32_t>(Round((f->FLeft + f->FWidth) * unit)) - f->Left;
  }
  for (size_t i = 0; i < Fields.size(); ++i) {
    if (Fields[i]->Visible) continue;
    Tablewidth -= Fields[i]->Width;
    for (size_t j = i + 1; j < Fields.size(); ++j) Fields[j]->Left -= Fields[i]->Width;
  }
  SizeCells(Cells);
  SizeCells(FAddCells);
}

void TPrintTable::SizeCells(TCellList& list) {
  const double across = TextWid / 4, down = TextHi / 4;
  for (auto& c : list) {
    if (c->FHide) {
      c->FHide = false;
      c->Visible = true;
    }
    c->left = static_cast<int32_t>(Round(across * c->fleft));
    c->width = static_cast<int32_t>(Round((c->fleft + c->fwidth) * across)) - c->left;
    const int32_t d = c->ftop >= 0 ? c->ftop : -c->ftop - 1;
    c->top = static_cast<int32_t>(Round(d * down));
    c->height = static_cast<int32_t>(Round((d + c->fheight) * down)) - c->top;
  }
  TrimCellsForHiddenFields(list);
}

void TPrintTable::TrimCellsForHiddenFields(TCellList& list) {
  for (const auto& f : Fields) {
    if (f->Visible) continue;
    for (auto& c : list) {
      if (!c->Visible) continue;
      if (f->Left >= c->left + c->width) continue;
      if (c->left >= f->Left + f->Width)
        c->left -= f->Width;
      else if (c->left + c->width < f->Left + f->Width)
        c->width = f->Left - c->left;
      else
        c->width -= f->Width;
      if (c->width <= 0) {
        c->Visible = false;
        c->FHide = true;
      }
    }
  }
}

// -- Building ------------------------------------------------------------------------------------

int32_t TPrintTable::AddCell(std::unique_ptr<TTableCell> cell) {
  cell->SetRate(FPageRate);
  Cells.push_back(std::move(cell));
  return static_cast<int32_t>(Cells.size()) - 1;
}

void TPrintTable::SetRate(int32_t rate) {
  FPageRate = rate;
  for (auto& c : Cells) c->SetRate(rate);
}

void TPrintTable::AddField(std::unique_ptr<TDataField> field) { Fields.push_back(std::move(field)); }

TDataField& TPrintTable::Add(int32_t width, TFieldAlign align, int32_t borderType, std::string_view name,
                             std::string_view caption) {
  auto cell = std::make_unique<TTableCell>(TTableCell::CreateCell(fwidth, 0, width, kAddCellHeight, caption));
  if (borderType == 1) {
    cell->SetBound(btDouble, btNone, btDouble, btNone);
  } else if (borderType == 2) {
    cell->SetBound(btDouble, btNone, btSingle, btDouble);
  }
  AddCell(std::move(cell));
  auto field = std::make_unique<TDataField>();
  field->FLeft = fwidth;
  field->FWidth = width;
  field->Name = name;
  field->Align = align;
  fwidth += width;
  Fields.push_back(std::move(field));
  return *Fields.back();
}

TDataField& TPrintTable::AddNum(int32_t width, TFieldAlign align, int32_t borderType, int32_t num,
                                std::string_view caption) {
  TDataField& field = Add(width, align, borderType, {}, caption);
  field.FNum = num;
  return field;
}

TTableCell& TPrintTable::AppendCell(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text) {
  auto cell = std::make_unique<TTableCell>(TTableCell::CreateCell(left, top, width, height, text));
  cell->Align = ftLeft;
  return *Cells[static_cast<size_t>(AddCell(std::move(cell)))];
}

int32_t TPrintTable::AppendAddCell(int32_t top, int32_t left, int32_t width, int32_t height, std::string_view text) {
  auto cell = std::make_unique<TTableCell>(TTableCell::CreateCell(left, top, width, height, text));
  cell->Align = ftLeft;
  cell->SetRate(FPageRate);
  FAddCells.push_back(std::move(cell));
  return kAddCellBase - 1 + static_cast<int32_t>(FAddCells.size());
}

TTableCell* TPrintTable::GetCellByNo(int32_t n) {
  if (n < 0) return nullptr;
  if (n < kAddCellBase) return ValidCell(n) ? Cells[static_cast<size_t>(n)].get() : nullptr;
  const size_t i = static_cast<size_t>(n - kAddCellBase);
  return i < FAddCells.size() ? FAddCells[i].get() : nullptr;
}

void TPrintTable::SetAlign(int32_t n, TFieldAlign align) {
  if (n >= 0 && n < static_cast<int32_t>(Fields.size())) Fields[static_cast<size_t>(n)]->Align = align;
}

bool TPrintTable::ShowField(int32_t n, bool visible) {
  if (n < 0 || n >= static_cast<int32_t>(Fields.size())) return false;
  TDataField& f = *Fields[static_cast<size_t>(n)];
  if (f.Visible == visible) return false;
  f.Visible = visible;
  SizeTitle();
  return true;
}

void TPrintTable::CopyCells(TCellList& dest, const TCellList& source) {
  dest.clear();
  dest.reserve(source.size());
  for (const auto& c : source) {
    auto copy = std::make_unique<TTableCell>();
    copy->AssignFrom(*c);
    dest.push_back(std::move(copy));
  }
}

void TPrintTable::ClearBT(bool onlyBT) {
  CurField = nullptr;
  Cells.clear();
  Fields.clear();
  fwidth = 0;
  if (onlyBT) return;
  FAddLines.clear();
  FAddStatus.clear();
  FAddLinesCtrl.clear();
}

void TPrintTable::AssignDefFrom(TPrintTable& source) {
  fwidth = source.fwidth;
  topb1 = source.topb1, topb2 = source.topb2;
  botb1 = source.botb1, botb2 = source.botb2;
  if (Cells.size() == source.Cells.size()) {
    for (size_t i = 0; i < Cells.size(); ++i) {
      source.Cells[i]->SetCaption(Cells[i]->text);
      Cells[i]->AssignFrom(*source.Cells[i]);
    }
  }
  if (Fields.size() == source.Fields.size())
    for (size_t i = 0; i < Fields.size(); ++i) Fields[i]->AssignFrom(*source.Fields[i]);
}

int32_t TPrintTable::AddBtDef(int32_t left, int32_t top, int32_t hi, std::string_view text, int32_t stat) {
  return FBtDef.AddDef(left, top, hi, text, stat);
}

int32_t TPrintTable::FormBtCells(int32_t top, TCellList& list) {
  const int32_t result = FBtDef.FormCells(top, list, true);
  const size_t n = std::min(Cells.size(), list.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& caption = list[i]->Caption();
    if (!caption.empty() && caption[0] == '=')
      list[i]->SetCaption(GetExpValue(std::string_view(caption).substr(1)).AsString());
  }
  return result;
}

// -- Cell operations -----------------------------------------------------------------------------

int32_t TPrintTable::AppendJoined(std::unique_ptr<TTableCell> cell) { return AddCell(std::move(cell)); }

int32_t TPrintTable::joincell(int32_t n1, int32_t n2, int32_t hi, std::string_view caption) {
  if (!ValidCell(n1) || !ValidCell(n2)) return -1;
  TTableCell& a = *Cells[static_cast<size_t>(n1)];
  TTableCell& b = *Cells[static_cast<size_t>(n2)];
  auto joined = std::make_unique<TTableCell>();
  joined->AssignFrom(a);
  joined->bdtRight = b.bdtRight;
  joined->fheight = a.fheight - hi;
  joined->fwidth = a.fwidth + b.fwidth;
  joined->SetCaption(caption);
  a.ftop += a.fheight - hi;
  a.fheight = hi;
  a.SetBound(btSingle, btNone, btNoChange, btNone);
  b.ftop = a.ftop;
  b.fheight = a.fheight;
  b.SetBound(btSingle, btNone, btSingle, btNoChange);
  return AppendJoined(std::move(joined));
}

int32_t TPrintTable::joincellN(std::span<const int32_t> cells, int32_t hi, std::string_view caption) {
  if (cells.empty()) return -1;
  for (int32_t n : cells)
    if (!ValidCell(n)) return -1;
  const TTableCell& first = *Cells[static_cast<size_t>(cells.front())];
  auto joined = std::make_unique<TTableCell>();
  joined->AssignFrom(first);
  joined->bdtRight = Cells[static_cast<size_t>(cells.back())]->bdtRight;
  int32_t width = 0;
  for (int32_t n : cells) {
    TTableCell& c = *Cells[static_cast<size_t>(n)];
    c.ftop += hi;
    c.fheight -= hi;
    c.SetBound(btSingle, btNone, btNoChange, btNoChange);
    width += c.fwidth;
  }
  joined->fheight = hi;
  joined->fwidth = width;
  joined->SetCaption(caption);
  return AppendJoined(std::move(joined));
}

int32_t TPrintTable::joincellN1(std::span<const int32_t> cells, int32_t count, int32_t hi, std::string_view caption) {
  const size_t n = std::min(cells.size(), static_cast<size_t>(std::max(count, 0)));
  return joincellN(cells.first(n), hi, caption);
}

int32_t TPrintTable::CombineCellN(std::span<const int32_t> cells) {
  if (cells.empty()) return -1;
  for (int32_t n : cells)
    if (!ValidCell(n)) return -1;
  TTableCell& first = *Cells[static_cast<size_t>(cells.front())];
  for (size_t i = 1; i < cells.size(); ++i) {
    TTableCell& c = *Cells[static_cast<size_t>(cells[i])];
    if (&c == &first) continue;
    c.Visible = false;
    first.fwidth += c.fwidth;
    c.fwidth = 0;
  }
  first.bdtRight = Cells[static_cast<size_t>(cells.back())]->bdtRight;
  return cells.front();
}

int32_t TPrintTable::splitcell(int32_t n, int32_t hi, std::string_view caption) {
  if (!ValidCell(n)) return -1;
  TTableCell& c = *Cells[static_cast<size_t>(n)];
  auto upper = std::make_unique<TTableCell>();
  upper->AssignFrom(c);
  upper->fheight = hi;
  upper->SetCaption(caption);
  c.ftop += hi;
  c.fheight -= hi;
  c.SetBound(btSingle, btNone, btNoChange, btNoChange);
  return AppendJoined(std::move(upper));
}

int32_t TPrintTable::VSplitcell(int32_t n, int32_t wid, std::string_view caption) {
  if (!ValidCell(n)) return -1;
  TTableCell& c = *Cells[static_cast<size_t>(n)];
  auto right = std::make_unique<TTableCell>();
  right->AssignFrom(c);
  right->fleft += c.fwidth - wid;
  right->fwidth = wid;
  right->bdtLeft = btSingle;
  right->SetCaption(caption);
  c.fwidth -= wid;
  c.bdtRight = btNone;
  return AppendJoined(std::move(right));
}

// -- Added lines ---------------------------------------------------------------------------------

std::vector<std::string> TPrintTable::SplitLineText(std::string_view text) const {
  std::vector<std::string> pieces;
  SplitStrToList(pieces, text, '|');
  pieces.resize(Fields.size());
  return pieces;
}

void TPrintTable::AppendAddedLine(std::vector<std::string> texts, int32_t flags, std::string ctrl) {
  FAddLines.push_back(std::move(texts));
  FAddStatus.push_back(flags);
  FAddLinesCtrl.push_back(std::move(ctrl));
}

void TPrintTable::AddLine(std::string_view text, int32_t noBottom, int32_t flag, std::string_view ctrl) {
  std::vector<std::string> texts = SplitLineText(text);
  if (texts.size() > 1 && texts[0].starts_with("&&")) {
    texts.pop_back();
    texts[0].erase(0, 2);
  }
  AppendAddedLine(std::move(texts), (flag << 1) | (noBottom != 0 ? alfNoBottom : 0), UpperCaseAscii(ctrl));
}

void TPrintTable::AddLineEx(std::string_view text, int32_t noBottom, int32_t flag, std::string_view ctrl) {
  std::vector<std::string> pieces = SplitLineText(text);
  std::vector<int32_t> widths;
  for (const auto& f : Fields) widths.push_back(f->FWidth);
  if (pieces.size() > 1 && pieces[0].starts_with("&&")) {
    pieces.resize(1);
    pieces[0].erase(0, 2);
    int32_t total = 0;
    for (int32_t w : widths) total += w;
    widths.assign(1, total);
  }
  std::vector<std::vector<std::string>> wrapped(pieces.size());
  size_t lines = 1;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const auto units = static_cast<int32_t>(print_units::Trunc((widths[i] - 2) * 0.99));
    WrapTextByUnits(pieces[i], wrapped[i], units);
    lines = std::max(lines, wrapped[i].size());
  }
  const int32_t shifted = flag << 1;
  const int32_t f = shifted | (noBottom != 0 ? alfNoBottom : 0);
  if (lines == 1) {
    AppendAddedLine(std::move(pieces), f, UpperCaseAscii(ctrl));
    return;
  }
  const std::string none(Fields.size(), 'N');
  for (size_t k = 0; k < lines; ++k) {
    std::vector<std::string> texts(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
      if (k < wrapped[i].size()) texts[i] = wrapped[i][k];
    if (k == 0)
      AppendAddedLine(std::move(texts), (f | alfWrapFirst) & ~alfNoBottom, UpperCaseAscii(ctrl));
    else if (k + 1 < lines)
      AppendAddedLine(std::move(texts), shifted, none);
    else
      AppendAddedLine(std::move(texts), f | alfWrapLast, none);
  }
}

void TPrintTable::AddNewPageLine(std::string_view title, std::string_view macName, std::string_view macPar,
                                 std::string_view sheetName) {
  std::vector<std::string> texts(Fields.size());
  for (std::string_view v : {title, macName, macPar, sheetName}) texts.emplace_back(v);
  AppendAddedLine(std::move(texts), 0, {});
}

// -- Text units ----------------------------------------------------------------------------------

namespace {

// Half-character units of the character starting at text[i].
int32_t CharUnits(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  const bool below129 = c < 0x80 || (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80);
  return below129 ? 2 : 4;
}

std::string TrimRightBlanks(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(0, end));
}

}  // namespace

int32_t TPrintTable::TextUnits(std::string_view text) {
  int32_t units = 0;
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) units += CharUnits(text, i);
  return units;
}

std::string TPrintTable::CutLineByUnits(std::string& text, int32_t width) {
  int32_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) {
    if (text[i] == '$' || text[i] == '\n') {
      std::string line = TrimRightBlanks(std::string_view(text).substr(0, i));
      text.erase(0, i + 1);
      return line;
    }
    count += CharUnits(text, i);
    // The line ends before the character that passes the width; it keeps at least one, so
    // wrapping always moves on.
    if (count > width && i > 0) {
      std::string line = text.substr(0, i);
      text.erase(0, i);
      return line;
    }
  }
  std::string line = std::move(text);
  text.clear();
  return line;
}

int32_t TPrintTable::WrapTextByUnits(std::string_view text, std::vector<std::string>& lines, int32_t width) {
  lines.clear();
  if (width <= 0) {
    lines.emplace_back(text);
    return 1;
  }
  std::string rest(text);
  do {
    lines.push_back(CutLineByUnits(rest, width));
  } while (!rest.empty());
  return static_cast<int32_t>(lines.size());
}

int32_t TPrintTable::MaxLineUnits(std::string_view text) {
  int32_t widest = 0;
  while (true) {
    const size_t cut = text.find_first_of("$\n");
    widest = std::max(widest, TextUnits(text.substr(0, cut)));
    if (cut == std::string_view::npos) return widest;
    text.remove_prefix(cut + 1);
  }
}

int32_t TPrintTable::LineBreakPos(std::string_view text) {
  size_t at = text.find('$');
  if (at == std::string_view::npos) at = text.find('\n');
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at) + 1;
}

// -- Macros --------------------------------------------------------------------------------------

bool TPrintTable::CallMacroFunc(const std::string& name) {
  Variant result;
  return CallMacroFuncEx(name, {}, result);
}

bool TPrintTable::CallMacroFuncEx(const std::string& name, std::span<const Variant> args, Variant& result) {
  return FMacroLoad && RunPrintMacro(*FPrintMacro, *FObjMacro, *this, name, args, result);
}

bool RunPrintMacro(TSupperMacro& macro, TObjDebugMacro& host, TPrintTableBase& table,
                   const std::string& name, std::span<const Variant> args, Variant& result) {
  const size_t slash = name.find_last_of("\\/");
  const std::string func = slash == std::string::npos ? name : name.substr(slash + 1);
  if (macro.GetFuncEnter(func) == 0) {
    macro.LoadMacro(name);
    if (macro.GetFuncEnter(func) == 0) {
      if (const ComPtr<IUsefPrintDefManager>& manager = table.PrintEnv().PrintDefManager) {
        std::string path;
        if (manager->GetMacRealPath(name, path) == 0 && !path.empty()) macro.LoadMacro(path);
      }
    }
    if (macro.GetFuncEnter(func) == 0) return false;
  }
  TDataPageBase* data = table.DataTable();
  if (!table.ParentDoc() && data) table.SetParentDoc(data->ParentDoc());
  host.SetObject(&table);
  host.ClearAlias();
  if (data) host.AddAlias("_DATATABLE", data);
  return host.CallFunc(func, args, result);
}

bool LoadPrintMacroLibrary(TMacro& target, const std::string& folder) { return LoadPrintLibrary(target, folder); }

// -- Spreadsheet and page arrays -----------------------------------------------------------------

std::unique_ptr<TOutToExcelBase> TPrintTable::CreateExcelWriter(int32_t) const {
  return std::make_unique<TOutToExcelXLSRW2>(PrintEnv().ExcelServerSetup);
}

void TPrintTable::EnsurePageSlots(int32_t index) {
  if (index < 0 || index > kMaxPrintPages) throw Exception(TooManyPagesText());
  const auto need = static_cast<size_t>(index) + 1;
  if (PageStarts.size() >= need) return;
  PageStarts.resize(need);
  SubPageNums.resize(need);
  PageTitles.resize(need);
  PageMacNames.resize(need);
  PageMacPars.resize(need);
  PageSheetNames.resize(need);
  PageMyLines.resize(need);
}

// -- Forms ---------------------------------------------------------------------------------------

void TPrintTable::SaveToStream(TStream& s) const {
  TPrintTableBase::SaveToStream(s);
  StreamWriteInt(s, fwidth);
  for (const std::string* text : {&topb1, &topb2, &botb1, &botb2}) StreamWriteStr(s, *text);
  WriteItems(s, Cells);
  WriteItems(s, Fields);
}

void TPrintTable::LoadFromStream(TStream& s) {
  TPrintTableBase::LoadFromStream(s);
  int32_t width = 0;
  StreamReadInt(s, width);
  std::string texts[4];
  for (std::string& text : texts) StreamReadStr(s, text);
  TCellList cells = ReadItems<TTableCell>(s, kMinCellStreamSize);
  TFieldList fields = ReadItems<TDataField>(s, kMinFieldStreamSize);
  fwidth = width;
  topb1 = std::move(texts[0]), topb2 = std::move(texts[1]);
  botb1 = std::move(texts[2]), botb2 = std::move(texts[3]);
  CurField = nullptr;
  Cells = std::move(cells);
  Fields = std::move(fields);
}

void TPrintTable::AssignFrom(const TDataPageBase* source) {
  if (const auto* from = ObjectAs<TPrintTable>(source); from && from != this) {
    fwidth = from->fwidth;
    topb1 = from->topb1, topb2 = from->topb2;
    botb1 = from->botb1, botb2 = from->botb2;
    CopyCells(Cells, from->Cells);
    CurField = nullptr;
    Fields.clear();
    for (const auto& f : from->Fields) {
      auto copy = std::make_unique<TDataField>();
      copy->AssignFrom(*f);
      Fields.push_back(std::move(copy));
    }
  }
  TPrintTableBase::AssignFrom(source);
}
