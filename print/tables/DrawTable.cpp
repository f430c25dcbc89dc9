#include "print/tables/DrawTable.h"

#include <algorithm>
#include <cstdlib>

#include "doc/model/Doc.h"
#include "platform/Exception.h"
#include "print/devices/PrintUnits.h"

namespace {

using print_units::Round;

// A band below this size both ways makes no cell.
constexpr int32_t kMinNewCell = 9;
// How near an edge a point must be to grab it, in pixels.
constexpr int32_t kEdgeGrab = 4;
constexpr int32_t kColEdgeGrab = 3;
// The editor sits this far inside a cell and is this much smaller.
constexpr int32_t kEditorInset = 4, kEditorShrink = 6;
constexpr int32_t kEnterKey = 13;

bool Empty(const TRect& r) { return r.Right <= r.Left && r.Bottom <= r.Top; }

}  // namespace

void TTableCell::DrawFrame(TCanvas& canvas, bool inFrame, int32_t xof, int32_t yof, bool design) const {
  if (!design) return;
  const TRect r{left + xof, top + yof, left + width + xof, top + height + yof};
  const bool worked = Curing;
  canvas.Brush().Color = worked ? BackColor : Selected ? clBlue : BackColor;
  canvas.FillRect(r);
  canvas.Brush().Style = bsClear;
  if (inFrame || worked) {
    canvas.Pen().Color = clBlack;
    canvas.Pen().Width = 3;
    canvas.Rectangle(TRect{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
  } else {
    canvas.Pen().Color = clGray;
    canvas.Pen().Width = 1;
    canvas.Rectangle(r);
  }
  canvas.Brush().Style = bsSolid;
  canvas.Pen().Color = clBlack;
}

TDrawTable::TDrawTable(TDoc* doc) : TPrintTable(doc) { FRate = 1.0; }

TDrawTable::~TDrawTable() = default;

TObject* TDrawTable::CreateInstance(TObject* owner) { return new TDrawTable(ObjectAs<TDoc>(owner)); }

void TDrawTable::LoadFromStream(TStream& stream) {
  TPrintTable::LoadFromStream(stream);
  FCurCell = nullptr;
  FSizeCell = nullptr;
  FSelCells.clear();
  for (auto& c : Cells)
    if (c->Selected) FSelCells.push_back(c.get());
}

bool TDrawTable::ExpGetFunc(const std::string& name, TVarList& params, Variant& value) {
  if (name == "SETDESIGN" && params.size() == 1) {
    const int32_t n = params[0].AsInteger();
    DrawType = n == 0 ? dtNone : n == 1 ? dtDesign : dtDrag;
    value = Variant(int32_t{0});
    return true;
  }
  return TPrintTable::ExpGetFunc(name, params, value);
}

void TDrawTable::ClearBT(bool onlyBT) {
  TPrintTable::ClearBT(onlyBT);
  FCurCell = nullptr;
  FSizeCell = nullptr;
  FSelCells.clear();
}

void TDrawTable::SetCellsOriFontSize() {
  for (auto& c : Cells) c->oriFontSize = static_cast<int32_t>(Round(c->FontSize * 9 / 4.0));
}

double TDrawTable::CalcCell(int32_t) { return 0; }

// -- Body lines with wrapping --------------------------------------------------------------------

int32_t TDrawTable::LineHeightStr(const std::vector<std::string>& texts) {
  for (auto& f : Fields) f->Merged = false;
  if (!FDevice) return LineHi;
  int32_t most = 1;
  std::vector<std::string> lines;
  for (size_t n = 0; n < Fields.size(); ++n) {
    const std::string& text = n < texts.size() ? texts[n] : std::string();
    if (!Fields[n]->Visible || IsMergeText(text)) continue;
    const TDataField f = GetMergedField(n, texts);
    most = std::max(most, WrapToWidth(*FDevice, f.Width - FontHeight / 2, lines, text));
  }
  return most * LineHi;
}

int32_t TDrawTable::LogStrHeight(std::string_view text, int32_t wid) {
  if (!FDevice) return FLineHeight;
  std::vector<std::string> lines;
  const int32_t n = WrapToWidth(*FDevice, wid - std::abs(FDevice->GetFont().Height) / 2, lines, text);
  return std::max(1, n) * FLineHeight;
}

int32_t TDrawTable::DrawStringsEx(int32_t top, const std::vector<std::string>& texts, bool drawBottom,
                                  std::string_view ctrl) {
  if (FOutExcel) return DrawStringsExcel(top, texts, drawBottom);
  if (!FDevice) return top + LineHi;
  const int32_t h = BodyLineHeight(texts);
  for (size_t n = 0; n < Fields.size(); ++n) {
    const std::string& text = n < texts.size() ? texts[n] : std::string();
    if (!Fields[n]->Visible || IsMergeText(text)) continue;
    const TDataField f = GetMergedField(n, texts);
    DrawSplitText(*FDevice, f, top, h, text);
    FDevice->GetPen().Width = SinglePenWidth();
    if (CtrlDrawsLine(ctrl, static_cast<int32_t>(n) + 1)) {
      DevMoveTo(f.Left, top);
      DevLineTo(f.Left + f.Width, top);
    }
  }
  return DrawLineFrame(top, h, false);
}

void TDrawTable::DrawSplitText(IPrintDevice& device, const TDataField& field, int32_t top, int32_t height,
                               std::string_view text) {
  const size_t at = text.find('$');
  if (at == std::string_view::npos) {
    DrawCellText(field, height, top, text);
    return;
  }
  const int32_t h1 = height / 2;
  DrawCellText(field, h1, top, text.substr(0, at));
  DrawCellText(field, height - h1, top + h1, text.substr(at + 1));
  device.GetPen().Width = SinglePenWidth();
  DevMoveTo(field.Left, top + h1);
  DevLineTo(field.Left + field.Width, top + h1);
}

// -- Paint box -----------------------------------------------------------------------------------

void TDrawTable::SetPaintbox(IDesignPaintBox* box) {
  FPaintBox = box;
  SetCellsOriFontSize();
}

int32_t TDrawTable::ToUnits(int32_t pixels) const {
  return TextWid > 0 ? static_cast<int32_t>(Round(pixels * 4 / TextWid)) : 0;
}

void TDrawTable::CellPixels(TTableCell& c) const {
  const double across = TextWid / 4, down = TextHi / 4;
  c.left = static_cast<int32_t>(Round(across * c.fleft));
  c.width = static_cast<int32_t>(Round((c.fleft + c.fwidth) * across)) - c.left;
  const int32_t d = c.ftop >= 0 ? c.ftop : -c.ftop - 1;
  c.top = static_cast<int32_t>(Round(d * down));
  c.height = static_cast<int32_t>(Round((d + c.fheight) * down)) - c.top;
}

TRect TDrawTable::PageRect(const TTableCell& c) const {
  const TRect r = c.CellRect();
  const int32_t dx = GetPageLeft(), dy = GetPageTop();
  return TRect{r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}

void TDrawTable::Draw() {
  if (!FPaintBox) return;
  ++FullRedraws;
  IPrintDevice& dev = FPaintBox->Device();
  if (TCanvas* canvas = dev.GetCanvas()) {
    canvas->Brush().Color = clWhite;
    canvas->Brush().Style = bsSolid;
    canvas->FillRect(TRect{1, 1, FPaintBox->Width() - 2, FPaintBox->Height() - 2});
  }
  for (auto& c : Cells) DrawOneCellOn(dev, *c);
  FPaintBox->Invalidate();
}

void TDrawTable::DrawOneCellOn(IPrintDevice& dev, TTableCell& cell) {
  if (TCanvas* canvas = dev.GetCanvas()) cell.DrawFrame(*canvas, false, GetPageLeft(), GetPageTop(), true);
  cell.Draw(dev, GetPageTop(), GetPageLeft(), true, LineWidths());
}

void TDrawTable::DrawOneCell(TTableCell& cell) {
  if (!FPaintBox) return;
  DrawOneCellOn(FPaintBox->Device(), cell);
  FPaintBox->Invalidate();
}

// -- Cells ---------------------------------------------------------------------------------------

TTableCell* TDrawTable::NewCell(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const int32_t dx = right - left, dy = bottom - top;
  if (std::abs(dx) < kMinNewCell && std::abs(dy) < kMinNewCell) return nullptr;
  auto cell = std::make_unique<TTableCell>();
  cell->left = std::min(left, right);
  cell->top = std::min(top, bottom);
  cell->width = std::abs(dx) + 1;
  cell->height = std::abs(dy) + 1;
  cell->fleft = ToUnits(cell->left);
  cell->ftop = ToUnits(cell->top);
  cell->fwidth = ToUnits(cell->width);
  cell->fheight = ToUnits(cell->height);
  cell->FontStyle = FFontStyle;
  cell->FontName = FFontName;
  cell->oriFontSize = FFontSize;
  cell->Align = FTextAlign;
  cell->SetBound(FTopLine, FBottomLine, FLeftLine, FrightLine);
  cell->FontColor = FFontColor;
  cell->BackColor = FBackColor;
  return Cells[static_cast<size_t>(AddCell(std::move(cell)))].get();
}

TTableCell* TDrawTable::GetDragCell(int32_t x, int32_t y) {
  const int32_t px = x - GetPageLeft(), py = y - GetPageTop();
  for (auto& c : Cells)
    if (c->Visible && px > c->left && px < c->left + c->width && py > c->top && py < c->top + c->height)
      return c.get();
  return nullptr;
}

TTableCell* TDrawTable::GetEditCell(int32_t x, int32_t y) { return GetDragCell(x, y); }

TTableCell* TDrawTable::GetSelectCell(int32_t x, int32_t y) {
  if (DrawType != dtDesign && DrawType != dtDrag) return nullptr;
  const int32_t px = x - GetPageLeft(), py = y - GetPageTop();
  for (auto& c : Cells)
    if (c->Visible && c->Select(px, py)) return c.get();
  return nullptr;
}

TTableCell* TDrawTable::GetExpandCell(int32_t x, int32_t y) {
  const int32_t px = x - GetPageLeft(), py = y - GetPageTop();
  for (auto& c : Cells) {
    if (!c->Visible || !c->Select(px, py)) continue;
    const bool right = c->left + c->width - px <= kEdgeGrab;
    const bool bottom = c->top + c->height - py <= kEdgeGrab;
    FExpandtype = right && bottom ? 2 : right ? 0 : bottom ? 1 : -1;
    return c.get();
  }
  FExpandtype = -1;
  return nullptr;
}

void TDrawTable::DragCell(TTableCell& cell, int32_t dx, int32_t dy) {
  cell.left += dx;
  cell.top += dy;
  if (FPaintBox) FPaintBox->SetOutline(PageRect(cell));
}

void TDrawTable::ExpandCell(TTableCell& cell, int32_t dx, int32_t dy) {
  cell.width += dx;
  cell.height += dy;
  if (FPaintBox) FPaintBox->SetOutline(PageRect(cell));
}

void TDrawTable::DragedCell(TTableCell& cell) {
  if (FPaintBox) FPaintBox->SetOutline({});
  cell.ftop = ToUnits(cell.top);
  cell.fleft = ToUnits(cell.left);
  CellPixels(cell);
  DrawOneCell(cell);
  FDraging = false;
}

void TDrawTable::ExpandedCell(TTableCell& cell) {
  if (FPaintBox) FPaintBox->SetOutline({});
  cell.fwidth = ToUnits(cell.width);
  cell.fheight = TextWid > 0 ? static_cast<int32_t>(print_units::Trunc(cell.height * 4 / TextWid)) : 0;
  CellPixels(cell);
  DrawOneCell(cell);
  if (FEditing && FPaintBox)
    FPaintBox->ShowEditor(TRect{cell.left + GetPageLeft() + kEditorInset, cell.top + GetPageTop() + kEditorInset,
                                cell.left + GetPageLeft() + kEditorInset + cell.width - kEditorShrink,
                                cell.top + GetPageTop() + kEditorInset + cell.height - kEditorShrink},
                          cell.FontName, cell.FontStyle, static_cast<int32_t>(Round(cell.oriFontSize * FRate)),
                          FPaintBox->EditorText());
  FExpanding = false;
}

void TDrawTable::SetEditCell(TTableCell& cell) {
  if (cell.ReadOnly || !FPaintBox) return;
  const int32_t l = cell.left + GetPageLeft() + kEditorInset, t = cell.top + GetPageTop() + kEditorInset;
  FPaintBox->ShowEditor(TRect{l, t, l + cell.width - kEditorShrink, t + cell.height - kEditorShrink}, cell.FontName,
                        cell.FontStyle, static_cast<int32_t>(Round(cell.oriFontSize * FRate)), cell.Caption());
  FEditing = true;
}

void TDrawTable::EditEdCell(TTableCell& cell) {
  if (FPaintBox) {
    cell.SetCaption(FPaintBox->EditorText());
    FPaintBox->HideEditor();
  }
  FEditing = false;
  if (DrawType == dtDesign)
    Draw();
  else
    DrawOneCell(cell);
  AfterEditCell();
}

std::vector<TTableCell*>& TDrawTable::GetSelectedCells() {
  FSelCells.clear();
  for (auto& c : Cells)
    if (c->Selected) FSelCells.push_back(c.get());
  return FSelCells;
}

void TDrawTable::ReDrawSelectedCell(bool selected) {
  for (TTableCell* c : FSelCells) {
    c->Selected = selected;
    DrawOneCell(*c);
  }
}

void TDrawTable::ClearSelection() {
  for (auto& c : Cells)
    if (c->Selected) {
      c->Selected = false;
      DrawOneCell(*c);
    }
  FSelCells.clear();
}

void TDrawTable::UpdateSelection(TTableCell& cell, uint32_t shift) {
  if (shift & dsCtrl) {
    if (!cell.Selected) FSelCells.push_back(&cell);
    ReDrawSelectedCell(true);
    return;
  }
  if (cell.Selected) return;
  ClearSelection();
  FSelCells.push_back(&cell);
  ReDrawSelectedCell(true);
}

void TDrawTable::SetCellFont(TTableCell& cell, std::string_view name, int32_t size, TFontStyles style, TColor color) {
  cell.FontName = name;
  cell.oriFontSize = size;
  FFontStyle = style;
  FFontColor = color;
}

void TDrawTable::GetCellFont(const TTableCell& cell, std::string& name, int32_t& size, TFontStyles& style,
                             TColor& color) const {
  name = cell.FontName;
  size = cell.oriFontSize;
  style = FFontStyle;
  color = FFontColor;
}

void TDrawTable::SetSelCellsFontName(std::string_view name) {
  for (TTableCell* c : FSelCells) c->FontName = name;
  ReDrawSelectedCell(true);
}

void TDrawTable::SetSelCellsFontSize(int32_t size) {
  for (TTableCell* c : FSelCells) c->oriFontSize = size;
  ReDrawSelectedCell(true);
}

void TDrawTable::SetSelCellsFontColor(TColor color) {
  for (TTableCell* c : FSelCells) c->FontColor = color;
  ReDrawSelectedCell(true);
}

void TDrawTable::SetSelCellsFontStyle(TFontStyles style, bool addStyle) {
  for (TTableCell* c : FSelCells) c->FontStyle = addStyle ? (c->FontStyle | style) : (c->FontStyle & ~style);
  ReDrawSelectedCell(true);
}

void TDrawTable::SetSelCellsAlign(TFieldAlign align) {
  for (TTableCell* c : FSelCells) c->Align = align;
  ReDrawSelectedCell(true);
}

void TDrawTable::SetSelCellsBound(TBoundType bound, int32_t whereBound) {
  for (TTableCell* c : FSelCells) {
    switch (whereBound) {
      case 0: c->bdtTop = bound; break;
      case 1: c->bdtBottom = bound; break;
      case 2: c->bdtLeft = bound; break;
      case 3: c->bdtRight = bound; break;
      default: break;
    }
  }
  ReDrawSelectedCell(true);
}

void TDrawTable::SetCellBound(TTableCell& cell, TBoundType top, TBoundType bottom, TBoundType left, TBoundType right) {
  cell.SetBound(top, bottom, left, right);
  DrawOneCell(cell);
}

bool TDrawTable::GetCellBound(const TTableCell& cell, TBoundType& top, TBoundType& bottom, TBoundType& left,
                              TBoundType& right) const {
  top = cell.bdtTop, bottom = cell.bdtBottom, left = cell.bdtLeft, right = cell.bdtRight;
  return true;
}

void TDrawTable::SetCellTextAlign(TTableCell& cell, TFieldAlign align) {
  cell.Align = align;
  DrawOneCell(cell);
}

bool TDrawTable::GetCellTextAlign(const TTableCell& cell, TFieldAlign& align) const {
  align = cell.Align;
  return true;
}

void TDrawTable::DelSelCells() {
  for (size_t i = Cells.size(); i-- > 0;) {
    if (!Cells[i]->Selected) continue;
    if (Cells[i].get() == FCurCell) FCurCell = nullptr;
    if (Cells[i].get() == FSizeCell) FSizeCell = nullptr;
    Cells.erase(Cells.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (FPaintBox) FPaintBox->HideEditor();
  FEditing = false;
  FSelCells.clear();
  Draw();
}

// -- Columns and titles --------------------------------------------------------------------------

bool TDrawTable::GetColSize(int32_t x, int32_t y) {
  if (DrawType != dtDrag) return false;
  for (auto& c : Cells) {
    if (!c->Visible) continue;
    const int32_t edge = c->left + c->width + GetPageLeft();
    if (std::abs(edge - x) <= kColEdgeGrab && y >= c->top + GetPageTop() && y <= c->top + c->height + GetPageTop()) {
      FSizeCell = c.get();
      return true;
    }
  }
  return false;
}

bool TDrawTable::ColSize(int32_t x, int32_t) {
  if (!FPaintBox) return false;
  if (FSizeCell)
    FPaintBox->SetOutline(TRect{x, FSizeCell->top + GetPageTop(), x + 1, GetPageTop() + PageRealHi});
  FOldX = x;
  return true;
}

bool TDrawTable::ColSized(int32_t x, int32_t) {
  if (FPaintBox) FPaintBox->SetOutline({});
  if (!FSizeCell) return true;
  int32_t delta = x - FMouseX;
  if (delta < 0 && -delta > FSizeCell->width - kEdgeGrab) return true;
  delta = ToUnits(delta);
  fwidth += delta;
  std::vector<bool> visible;
  for (auto& f : Fields) {
    visible.push_back(f->Visible);
    f->Visible = true;
  }
  SizeTitle();
  const int32_t edge = FSizeCell->left + FSizeCell->width;
  for (auto& c : Cells) {
    if (c->left + c->width >= edge && c->left < edge)
      c->fwidth += delta;
    else if (c->left >= edge)
      c->fleft += delta;
  }
  for (auto& f : Fields) {
    if (f->Left + f->Width >= edge && f->Left < edge)
      f->FWidth += delta;
    else if (f->Left >= edge)
      f->FLeft += delta;
  }
  for (size_t i = 0; i < Fields.size(); ++i) Fields[i]->Visible = visible[i];
  SizeTitle();
  if (FPaintBox) {
    ++FullRedraws;
    IPrintDevice& dev = FPaintBox->Device();
    if (TCanvas* canvas = dev.GetCanvas()) {
      canvas->Brush().Color = clWindow;
      canvas->FillRect(TRect{0, 0, FPaintBox->Width(), FPaintBox->Height()});
    }
    Designing = true;
    if (FDevice && PageCount > 0) PrintPage(0, std::max(PageNum, 1), std::max(SubPageNum, 1));
    if (TCanvas* canvas = dev.GetCanvas()) {
      const int32_t w = FPaintBox->Width(), h = FPaintBox->Height();
      canvas->Pen().Width = 1;
      canvas->Pen().Color = clBlack;
      canvas->MoveTo(0, 0), canvas->LineTo(w - 2, 0), canvas->LineTo(w - 2, h - 2), canvas->LineTo(0, h - 2),
          canvas->LineTo(0, 0);
      canvas->Pen().Color = clGray;
      canvas->MoveTo(w - 1, 1), canvas->LineTo(w - 1, h - 1), canvas->LineTo(1, h - 1);
      canvas->Pen().Color = clBlack;
    }
    if (FEditing && FCurCell)
      FPaintBox->ShowEditor(TRect{FCurCell->left + GetPageLeft() + kEditorInset,
                                  FCurCell->top + GetPageTop() + kEditorInset,
                                  FCurCell->left + GetPageLeft() + kEditorInset + FSizeCell->width - kEditorShrink,
                                  FCurCell->top + GetPageTop() + kEditorInset + FCurCell->height - kEditorShrink},
                            FCurCell->FontName, FCurCell->FontStyle,
                            static_cast<int32_t>(Round(FCurCell->oriFontSize * FRate)), FPaintBox->EditorText());
    FPaintBox->Invalidate();
  }
  return true;
}

int32_t TDrawTable::GetPosition(int32_t x, int32_t y) {
  FEditTitle = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(Titlerect.size()); ++i) {
    const TRect& r = Titlerect[static_cast<size_t>(i)];
    if (Empty(r)) continue;
    if (x >= r.Left && x <= r.Right && y >= r.Top && y <= r.Bottom) {
      FEditTitle = i;
      break;
    }
  }
  return FEditTitle;
}

void TDrawTable::SetEditPosition(int32_t pos) {
  if (pos < 0 || pos > 4 || !FPaintBox) return;
  const std::string* texts[] = {&title, &topb1, &topb2, &botb1, &botb2};
  FEditTitle = pos;
  FPaintBox->ShowEditor(Titlerect[static_cast<size_t>(pos)], "宋体", 0, std::abs(FontSize), *texts[pos]);
  FEditing = true;
}

bool TDrawTable::EditedTitle() {
  std::string* texts[] = {&title, &topb1, &topb2, &botb1, &botb2};
  if (FEditTitle >= 0 && FEditTitle <= 4 && FPaintBox) *texts[FEditTitle] = FPaintBox->EditorText();
  FEditing = false;
  FEditTitle = -1;
  if (FPaintBox) FPaintBox->HideEditor();
  return true;
}

void TDrawTable::EditedAll() {
  if (!FEditing) return;
  if (FCurCell && FEditTitle < 0)
    EditEdCell(*FCurCell);
  else if (FEditTitle >= 0)
    EditedTitle();
}

void TDrawTable::HideField() {
  if (!CurField) return;
  CurField->Visible = false;
  CurField = nullptr;
  SizeTitle();
}

void TDrawTable::ShowHideField() {
  for (auto& f : Fields) f->Visible = true;
  SizeTitle();
}

// -- Events --------------------------------------------------------------------------------------

void TDrawTable::onMouseDown(TDesignButton button, uint32_t shift, int32_t x, int32_t y) {
  FMouseX = FOldX = x;
  FMouseY = FOldY = y;
  if (button == dbRight) ClearSelection();
  if (FCurCell) FCurCell->Curing = false;
  if (DrawType == dtDrag) {
    if (TTableCell* cell = GetSelectCell(x, y)) {
      cell->Curing = true;
      if (cell != FCurCell) EditedAll();
      FCurCell = cell;
      UpdateSelection(*cell, shift);
    } else if (FEditTitle >= 0 && GetPosition(x, y) < 0) {
      EditedAll();
    }
    if (!GetColSize(x, y)) {
      SetCurField(FieldAt(x, y));
    } else if (button == dbLeft) {
      FColSizeing = true;
      ColSize(x, y);
    }
  } else if (DrawType == dtDesign && !FCanDraw) {
    if (TTableCell* cell = GetExpandCell(x, y)) {
      cell->Curing = true;
      if (cell != FCurCell) EditedAll();
      FCurCell = cell;
      if (FExpandtype == -1 || button != dbLeft) {
        FDraging = true;
        FoldLeft = cell->left;
        FoldTop = cell->top;
      } else {
        FExpanding = true;
      }
      UpdateSelection(*cell, shift);
    }
  }
}

void TDrawTable::onMouseMove(uint32_t shift, int32_t x, int32_t y) {
  const int32_t dx = x - FOldX, dy = y - FOldY;
  if (DrawType == dtDesign && FCanDraw) {
    if (FPaintBox) {
      FPaintBox->SetCursor(dcCross);
      if (shift & dsLeft)
        FPaintBox->SetRubberBand(TRect{std::min(FMouseX, x), std::min(FMouseY, y), std::max(FMouseX, x),
                                       std::max(FMouseY, y)});
    }
  } else if (DrawType == dtDesign) {
    if (FExpanding && FCurCell) {
      ExpandCell(*FCurCell, FExpandtype == 1 ? 0 : dx, FExpandtype == 0 ? 0 : dy);
    } else {
      TTableCell* over = GetExpandCell(x, y);
      if (over && !FDraging && FPaintBox) {
        static constexpr TDesignCursor kCursors[] = {dcSizeWE, dcSizeNS, dcSizeNWSE};
        FPaintBox->SetCursor(FExpandtype < 0 ? dcDefault : kCursors[FExpandtype]);
      }
      if (FDraging && FCurCell)
        DragCell(*FCurCell, dx, dy);
      else if (FExpandtype == -1 && FPaintBox)
        FPaintBox->SetCursor(over ? dcSizeAll : dcDefault);
    }
  } else if (DrawType == dtDrag) {
    if (FColSizeing)
      ColSize(x, y);
    else if (FPaintBox)
      FPaintBox->SetCursor(GetColSize(x, y) ? dcSizeWE : dcDefault);
  }
  FOldX = x;
  FOldY = y;
}

void TDrawTable::onMouseUp(TDesignButton, uint32_t, int32_t x, int32_t y) {
  if (DrawType == dtDrag) {
    if (FColSizeing) {
      FColSizeing = false;
      ColSized(x, y);
    }
  } else if (DrawType == dtDesign && FCanDraw) {
    if (FPaintBox) FPaintBox->SetRubberBand({});
    if (TTableCell* cell = NewCell(FMouseX - GetPageLeft(), FMouseY - GetPageTop(), x - GetPageLeft(),
                                   y - GetPageTop()))
      DrawOneCell(*cell);
  } else if (DrawType == dtDesign && FCurCell) {
    if (FDraging) {
      DragedCell(*FCurCell);
      if (FCurCell->left != FoldLeft || FCurCell->top != FoldTop) {
        Draw();
        DrawOneCell(*FCurCell);
      }
    }
    if (FExpanding) {
      ExpandedCell(*FCurCell);
      Draw();
    }
  }
}

void TDrawTable::onDblClick() {
  if (FCanDraw || (DrawType != dtDesign && DrawType != dtDrag)) return;
  if (TTableCell* cell = GetEditCell(FOldX, FOldY)) {
    FCurCell = cell;
    if (!cell->ReadOnly) SetEditCell(*cell);
    return;
  }
  const int32_t pos = GetPosition(FOldX, FOldY);
  if (pos >= 0) SetEditPosition(pos);
}

void TDrawTable::onKeyUp(int key) {
  if (key != kEnterKey) return;
  if (FEditTitle >= 0)
    EditedTitle();
  else if (FCurCell)
    EditEdCell(*FCurCell);
  if (FPaintBox) FPaintBox->HideEditor();
}

void TDrawTable::PopMenuClick(int32_t tag, bool& checked) {
  if (tag != 1) return;
  checked = !checked;
  FCanDrag = checked;
}
