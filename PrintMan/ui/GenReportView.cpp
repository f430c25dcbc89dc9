#include "PrintMan/ui/GenReportView.h"
#include "PrintMan/ui/DesignForm.h"
#include "PrintMan/ui/PreViewForm.h"
#include "PrintMan/ui/InputFomulaDlg.h"
#include "PrintMan/ui/MakePrintDef.h"
#include "PrintMan/ui/PrintSelectForm.h"

#include "PrintMan/ui/PrintManUi.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <filesystem>
#include <optional>

#include "PrintMan/reports/DesignReport.h"
#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/ui/InputMacDlg.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/WindsorContainer.h"
#include "biddata/ui/TableStyleDlg.h"
#include "PrintMan/reports/GenReportViewSlot.h"
#include "base/core/services/LogServer.h"
#include "platform/process/Bindings.h"
#include "platform/ScopeExit.h"
#include "print/devices/LineBreaking.h"
#include "tables/grid/CellDisplay.h"
#include "tables/records/TableStyleDraw.h"
#include "base/ui/kit/GuardedSlot.h"


namespace printman {

namespace {

TDataAlign ToDataAlign(THorzAlign h) noexcept {
  return h == halCenter ? tdaMid : h == halRight ? tdaRight : tdaLeft;
}

// A fixed cell: the gradient title of the table grids, highlighted on the current row or
// column while the view has the focus.
void DrawHeaderCell(TGenReportBase& report, TCanvas& canvas, IGridView* grid, int Col, int Row, const TRect& Rect) {
  const bool highlight = grid && grid->Focused() && report.IdCurFixedCell() &&
                         (Row == grid->Row() || Col == grid->Col());
  DrawGradientTitle(canvas, grid, report.GetDisplayData(Row, Col), Row, highlight, Rect, Col);
}

}  // namespace

std::string WrapReportCellText(TCanvas& canvas, std::string_view text, int width) {
  if (text.empty() || canvas.TextWidth("墨") >= width) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Each paragraph breaks where a printed cell's text breaks (never before «]» or inside a
  // word or a number), measured in the cell's font; its own line ends are kept as they are.
  print_text::TParagraphLines lines;
  const auto widthOf = [&canvas](uint32_t, std::string_view ch) { return canvas.TextWidth(ch); };
  for (size_t from = 0;;) {
    const size_t end = std::min(text.find_first_of("\r\n", from), text.size());
    const std::string_view para = text.substr(from, end - from);
    size_t at = 0;
    for (const size_t start : lines.Break(para, width, false, widthOf)) {
      out.append(para.substr(at, start - at));
      out += '\n';
      at = start;
    }
    out.append(para.substr(at));
    if (end == text.size()) break;
    from = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    out.append(text.substr(end, from - end));
  }
  return out;
}

void DrawReportCellText(TCanvas& canvas, const TRect& R, bool wrap, TVertAlign v, THorzAlign h, std::string text,
                        bool autoSplit) {
  const int W = R.Right - R.Left + 1;
  const int H = R.Bottom - R.Top + 1;
  if (wrap) text = WrapReportCellText(canvas, text, W - 8);
  const bool split = (wrap || autoSplit) && !text.empty();
  const std::vector<std::string_view> lines = SplitCellLines(text, split);
  const int n = split ? static_cast<int>(lines.size()) : 0;
  if (n < 2) {
    const TSize size = canvas.TextExtent(text);
    const int x = h == halLeft ? 4 : h == halCenter ? (W - size.cx) / 2 : h == halRight ? W - size.cx - 4 : 0;
    const int y = v == valTop ? 4 : v == valBottom ? H - size.cy - 4 : (H - size.cy) / 2;
    canvas.TextRect(R, R.Left + x, R.Top + y, text);
    return;
  }
  const int e = std::abs(canvas.Font().Height) + 1;
  const int top = v == valTop ? 4 : v == valBottom ? H - n * e - 4 : (H - n * e) / 2;
  for (int j = 0; j < n; ++j) {
    const std::string_view line = lines[j];
    const int lw = (h == halCenter || h == halRight) ? canvas.TextWidth(line) : 0;
    const int x = h == halLeft ? e / 4 : h == halCenter ? (W - lw) / 2 : h == halRight ? W - lw - e / 4 : 0;
    if (j == 0) {
      canvas.TextRect(R, R.Left + x, R.Top + top, line);
    } else {
      canvas.TextOut(R.Left + x, R.Top + top + j * e, line);
    }
  }
}

void DrawReportCell(TGenReportBase& report, TCanvas& canvas, IGridView* grid, int Col, int Row, const TRect& Rect,
                    TGridDrawState State, bool& logged) {
  try {
    const int fixedCols = grid ? grid->FixedCols() : 1;
    const int fixedRows = grid ? grid->FixedRows() : 1;
    if (Col < fixedCols || Row < fixedRows) {
      DrawHeaderCell(report, canvas, grid, Col, Row, Rect);
      return;
    }
    printman::TCell* cell = report.GetCell(Col, Row);
    std::string text = report.GetDisplayData(Row, Col);
    bool wrap = false;
    if (cell) {
      wrap = cell->IsWrap();
      const TFont& f = cell->Font();
      canvas.Font().Name = f.Name;
      canvas.Font().Style = f.Style;
      canvas.Font().SetSize(f.Size());
      canvas.Font().Color = f.Color;
      if (static_cast<uint32_t>(cell->Color()) > 2) canvas.Brush().Color = cell->Color();
    }
    if (grid && report.IdCurFixedCell() && (State & gdFixed) && (grid->Col() == Col || grid->Row() == Row))
      canvas.Brush().Color = report.CurFixedColor();
    TColor cf = canvas.Font().Color, cb = canvas.Brush().Color;
    if (report.GetDisplayColor(Row, Col, cf, cb)) {
      canvas.Font().Color = cf;
      canvas.Brush().Color = cb;
    }
    bool defaultDraw = true;
    report.DoBeforeDrawCell(grid, cell, Col, Row, Rect, State, text, defaultDraw);
    if (!defaultDraw) return;

    const THorzAlign h = Row == 0 ? halCenter : Col == 0 ? halRight : cell ? cell->AlignH() : halLeft;
    const TVertAlign v = cell ? cell->AlignV() : valCenter;
    if (cell && (cell->IsCheckBox() || cell->IsRadio())) {
      canvas.Brush().Style = bsSolid;
      canvas.FillRect(Rect);
      const size_t comma = text.find(',');
      const std::string_view head = std::string_view(text).substr(0, comma);
      const std::string_view tail =
          comma == std::string::npos ? std::string_view() : std::string_view(text).substr(comma + 1);
      if (cell->IsCheckBox()) {
        DrawCheckCell(canvas, Rect, ToDataAlign(h), head, tail);
      } else {
        DrawRadioCell(canvas, Rect, ToDataAlign(h), tail, head);
      }
      return;
    }
    DrawReportCellText(canvas, Rect, wrap, v, h, std::move(text), report.AutoSplitCell());
  } catch (const std::exception& e) {
    if (!logged) {
      logged = true;
      TLogUtils::Warn("", "DrawReportCell", e.what());
    }
  }
}

}  // namespace printman

TGenReportView::TGenReportView(QWidget* parent) : TGridTableView(parent) {}

TGenReportView::~TGenReportView() {
  OnGetCellFont = nullptr;
}

void TGenReportView::BindTable(TGridTable* table) {
  if (FReport) OnGetCellFont = nullptr;
  FReport = nullptr;
  TGridTableView::BindTable(table);
  auto* report = dynamic_cast<TGenReportBase*>(table);
  if (!report) return;
  FReport = report;
  OnGetCellFont = [report](TObject*, int c, int r, TFont& font) {
    if (const printman::TCell* cell = report->GetCell(c, r)) {
      const int ppi = font.PixelsPerInch;
      font = cell->Font();
      font.PixelsPerInch = ppi;
      font.SetSize(cell->Font().Size());
    }
  };
  OnGetCellStyle = [report](TObject*, int c, int r, TCellStyle& style) {
    if (const printman::TCell* cell = report->GetCell(c, r)) style = cell->Style();
  };
  OnDrawCell = [this, report](TObject*, int c, int r, const TRect& rect, TGridDrawState state) {
    if (TCanvas* canvas = Canvas()) printman::DrawReportCell(*report, *canvas, this, c, r, rect, state, FLoggedThisPaint);
  };
  OnRowSized = [this, report](TObject*) {
    report->OnRowSized();
    TakeRowSizes();
  };
  OnColSized = [this, report](TObject*) {
    report->OnColSized();
    TakeColSizes();
  };
}

void TGenReportView::mousePressEvent(QMouseEvent* event) {
  GuardedCall([&] {
    if (FReport) {
      FSelBefore[0] = FReport->SelRlType();
      FSelBefore[1] = FReport->SelRow();
      FSelBefore[2] = FReport->SelCol();
    }
    TGridTableView::mousePressEvent(event);
  });
}

void TGenReportView::mouseReleaseEvent(QMouseEvent* event) {
  GuardedCall([&] {
    {
      FUserSizing = GridState();
      auto reset = platform::ScopeExit([this] { FUserSizing = gsNormal; });
      TGridTableView::mouseReleaseEvent(event);
    }
    if (!FReport || event->button() != Qt::LeftButton) return;
    const int type = FReport->SelRlType(), row = FReport->SelRow(), col = FReport->SelCol();
    if (type == FSelBefore[0] && row == FSelBefore[1] && col == FSelBefore[2]) return;
    if (type == 1 && row >= FixedRows() && row < RowCount() && row != Row())
      SetCurrentCell(std::max(Col(), FixedCols()), row);
    else if (type == 2 && col >= FixedCols() && col < ColCount() && col != Col())
      SetCurrentCell(col, std::max(Row(), FixedRows()));
  });
}

void TGenReportView::paintEvent(QPaintEvent* event) {
  FLoggedThisPaint = false;
  TGridTableView::paintEvent(event);
}

// The grid tells that some size changed, not which: the ones that differ from the stored
// sizes are the dragged ones.
void TGenReportView::TakeRowSizes() {
  if (!FReport || FReport->InSizing() || FUserSizing != gsRowSizing) return;
  FReport->SetInSizing(true);
  auto clear = platform::ScopeExit([this] { FReport->SetInSizing(false); });
  const int last = std::min(FReport->GetRowCount(), RowCount() - 1);
  for (int r = 1; r <= last; ++r) {
    const int stored = FReport->StoredRowSize(r);
    const int shown = RowHeights(r);
    if (shown != (stored == 0 ? TGenReportBase::kDefaultRowHeight : stored)) FReport->SetRowSize(r, shown);
  }
}

void TGenReportView::TakeColSizes() {
  if (!FReport || FReport->InSizing() || FUserSizing != gsColSizing) return;
  FReport->SetInSizing(true);
  auto clear = platform::ScopeExit([this] { FReport->SetInSizing(false); });
  const int last = std::min(FReport->GetColCount(), ColCount() - 1);
  for (int c = 1; c <= last; ++c)
    if (ColWidths(c) != FReport->StoredColSize(c)) FReport->SetColSize(c, ColWidths(c));
}

std::unique_ptr<IGridView> MakeGenReportView(ITableView* owner) {
  return std::make_unique<TGenReportView>(dynamic_cast<QWidget*>(owner));
}

namespace {

// The table style dialog's templates: the catalogue entry of a template file, read once its
// folder was listed (a folder not listed in this run, nor kept in the catalogue's cache, is
// listed now).
std::optional<std::string> StyleTemplateTable(const std::string& fileName) {
  ComPtr<IDesignReport> catalogue = WindsorContainer().Resolve<IDesignReport>();
  if (!catalogue) return std::nullopt;
  TPrintTreeTblRec* entry = catalogue->GetDsgReportEx(fileName);
  if (!entry) {
    catalogue->GetDsgReports(IncludeBackslash(std::filesystem::path(fileName).parent_path().string()), 1);
    entry = catalogue->GetDsgReportEx(fileName);
  }
  if (!entry) return std::nullopt;
  return entry->RefTable;
}

}  // namespace

void InstallTableStyleServices(TBindings& bindings) {
  bindings.Bind<BStyleTemplateCatalogue>(StyleTemplateTable);
  bindings.Bind<BStyleMacroTextEditor>([](std::vector<std::string>& lines) { return EditMacroText(lines); });
}

void InstallPrintManUi(TBindings& bindings) {
  bindings.Bind<BGenReportViewFactory>(TGenReportViewFactory(MakeGenReportView));
  printman::InstallPreviewLaunchers(bindings);
  bindings.Bind<printman::BParamDatePicker>(printman::TParamDatePickerFactory(printman::MakeParamDatePicker));
  bindings.Bind<printman::BFomulaEditor>(printman::TFomulaEditor(EditFomula));
  printman::InstallPrintSelect(bindings);
  InstallDesigner(bindings);
  InstallTableStyleServices(bindings);
}
