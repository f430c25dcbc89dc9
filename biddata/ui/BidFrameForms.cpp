#include "biddata/ui/BidFrameForms.h"

#include <QFocusEvent>
#include <QVBoxLayout>

#include "biddata/frames/BidFrame.h"

namespace {

// The background of frame panels and table views (0x00BBGGRR).
constexpr TColor kFramePanelColor = 0xFBF0E6;

QColor FrameColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QFont FormFont(const char* family, int pixels) {
  QFont font(QString::fromUtf8(family));
  font.setPixelSize(pixels);
  return font;
}

// A layout without margins or spacing that fills `widget`.
QVBoxLayout* FillLayout(QWidget* widget) {
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

// -- Panels and forms ----------------------------------------------------------------------------

TBidViewPanel::TBidViewPanel(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  FillLayout(this);
}

void TBidViewPanel::DockInto(ITableView* site) {
  auto* parent = dynamic_cast<QWidget*>(site);
  if (!parent) return;
  QLayout* layout = parent->layout();
  if (!layout) layout = FillLayout(parent);
  setParent(parent);
  layout->addWidget(this);
}

void TBidViewPanel::SetColor(TColor color) {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, FrameColor(color));
  setPalette(pal);
  setAutoFillBackground(true);
}

void TBidViewPanel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (OnResize) OnResize();
}

TBidFrameForm::TBidFrameForm(QWidget* parent) : QWidget(parent) {
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
  FillLayout(this);
}

void TBidFrameForm::DockForm(ITableView* site) {
  auto* parent = dynamic_cast<QWidget*>(site);
  if (!parent) return;
  QLayout* layout = parent->layout();
  if (!layout) layout = FillLayout(parent);
  setParent(parent);
  setWindowFlags(Qt::Widget);
  layout->addWidget(this);
}

// -- Material information --------------------------------------------------------------------------

TFrmClInfo::TFrmClInfo(QWidget* parent) : TBidFrameForm(parent) {
  setFont(FormFont("宋体", 12));
  Panel1 = new TBidViewPanel(this);
  Panel1->SetColor(kFramePanelColor);
  layout()->addWidget(Panel1);
  pnlClxx = new TBidViewPanel(Panel1);
  Panel1->layout()->addWidget(pnlClxx);
  Splitter1 = new QSplitter(Qt::Vertical, pnlClxx);
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  pnlClxx->layout()->addWidget(Splitter1);
  pnl1 = new TBidViewPanel(Splitter1);
  pnlPbmx = new TBidViewPanel(Splitter1);
  Splitter1->addWidget(pnl1);
  Splitter1->addWidget(pnlPbmx);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  pnlPbmx->resize(pnlPbmx->width(), 189);
  Splitter1->setSizes({400, 189});
  Splitter1->handle(1)->setCursor(Qt::SplitVCursor);
  resize(800, 600);
}

TFrmClInfo::~TFrmClInfo() = default;

// The splitter's handle goes with the mix panel: a hidden panel hides its handle.
void TFrmClInfo::SetMixPanelVisible(bool visible) { pnlPbmx->setVisible(visible); }

// -- Unit-price programs ---------------------------------------------------------------------------

TfrmZhdjjsb::TfrmZhdjjsb(QWidget* parent) : TBidFrameForm(parent) {
  setFont(FormFont("Tahoma", 11));
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setHandleWidth(4);
  Splitter1->setChildrenCollapsible(false);
  layout()->addWidget(Splitter1);
  pnlZhdjjsfl = new TBidViewPanel(Splitter1);
  pnlZhdjjsfl->setFont(FormFont("宋体", 12));
  pnlZhdjjsb = new TBidViewPanel(Splitter1);
  pnlZhdjjsb->setFont(FormFont("宋体", 12));
  Splitter1->addWidget(pnlZhdjjsfl);
  Splitter1->addWidget(pnlZhdjjsb);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({367, 600});
  pnlZhdjjsfl->OnResize = [this] { pnlZhdjjsflResize(); };
  resize(970, 500);
}

TfrmZhdjjsb::~TfrmZhdjjsb() { pnlZhdjjsfl->OnResize = nullptr; }

void TfrmZhdjjsb::pnlZhdjjsflResize() {
  if (!FTbl || !FTbl->Zhdjjsfl()->ShowGrid()) return;
  FitLastGridColumn(*FTbl->Zhdjjsfl(), pnlZhdjjsfl->contentsRect().width());
}

// -- Levelled project information -------------------------------------------------------------------

void TNotesMemo::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (OnExit) OnExit();
}

TfrmGcxxInfo::TfrmGcxxInfo(QWidget* parent) : TBidFrameForm(parent) {
  setFont(FormFont("Tahoma", 11));
  Splitter1 = new QSplitter(Qt::Vertical, this);
  Splitter1->setHandleWidth(3);
  Splitter1->setChildrenCollapsible(false);
  layout()->addWidget(Splitter1);
  pnlGcxx = new TBidViewPanel(Splitter1);
  pnlGcxx->SetColor(kFramePanelColor);
  pnlGcxx->setFont(FormFont("宋体", 11));
  pnlBzsm = new TBidViewPanel(Splitter1);
  pnl1 = new QLabel(QStringLiteral("编制说明："), pnlBzsm);
  pnl1->setFixedHeight(17);
  pnl1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  pnl1->setContentsMargins(4, 0, 0, 0);  // the caption clear of the panel's edge
  mmoBzsm = new TNotesMemo(pnlBzsm);
  pnl1->setBuddy(mmoBzsm);
  pnlBzsm->layout()->addWidget(pnl1);
  pnlBzsm->layout()->addWidget(mmoBzsm);
  Splitter1->addWidget(pnlGcxx);
  Splitter1->addWidget(pnlBzsm);
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setStretchFactor(1, 0);
  Splitter1->setSizes({390, 109});
  pnlGcxx->OnResize = [this] { pnlGcxxResize(); };
  mmoBzsm->OnExit = [this] { mmoBzsmExit(); };
  resize(721, 502);
}

TfrmGcxxInfo::~TfrmGcxxInfo() {
  pnlGcxx->OnResize = nullptr;
  mmoBzsm->OnExit = nullptr;
}

void TfrmGcxxInfo::SetNotesPanelVisible(bool visible) { pnlBzsm->setVisible(visible); }

void TfrmGcxxInfo::SetNotesText(const std::string& text) {
  mmoBzsm->setPlainText(QString::fromStdString(text));
}

std::string TfrmGcxxInfo::NotesText() const { return mmoBzsm->toPlainText().toStdString(); }

void TfrmGcxxInfo::mmoBzsmExit() {
  if (FTbl) FTbl->NotesEdited(NotesText(), mmoBzsm->isEnabled());
}

void TfrmGcxxInfo::pnlGcxxResize() {
  if (!FTbl) return;
  FitGcxxColumns(*FTbl->GcxxTbl(), pnlGcxx->contentsRect().width());
}

std::unique_ptr<IClInfoView> MakeFrmClInfo(ITableView*) { return std::make_unique<TFrmClInfo>(); }
std::unique_ptr<IZhdjjsbView> MakefrmZhdjjsb(ITableView*) { return std::make_unique<TfrmZhdjjsb>(); }
std::unique_ptr<IGcxxInfoView> MakefrmGcxxInfo(ITableView*) { return std::make_unique<TfrmGcxxInfo>(); }
