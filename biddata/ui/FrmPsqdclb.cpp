#include "biddata/ui/FrmPsqdclb.h"

#include <QVBoxLayout>

#include "base/ui/controls/SplitterEx.h"
#include "biddata/ui/BidFrameForms.h"
#include "biddata/ui/QdXmmxbView.h"

namespace {

constexpr TColor kPsqdclPanelColor = 0xFBF0E6;
constexpr int kMargin = 4;

}  // namespace

TFrmPsqdclb::TFrmPsqdclb(QWidget* parent) : QWidget(parent) {
  setObjectName("FrmPsqdclb");
  resize(1040, 583);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(15);
  setFont(font);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  layout->setSpacing(kMargin);

  FPanel1 = NewBidPanel(this, "Panel1", kPsqdclPanelColor);
  layout->addWidget(FPanel1, 1);

  FSplitterEx1 = new TSplitterEx(this);
  FSplitterEx1->setObjectName("SplitterEx1");
  FSplitterEx1->SetAlign(TAlign::alBottom);
  FSplitterEx1->SetThickness(9);
  FSplitterEx1->BtnStatus = true;
  FSplitterEx1->OnSizeBtnClick = [this](TSplitterEx*) { SplitterEx1SizeBtnClick(); };
  layout->addWidget(FSplitterEx1);

  FPnlBot = NewBidPanel(this, "pnlBot", kPsqdclPanelColor);
  FPnlBot->setFixedHeight(200);
  FSplitterEx1->Control = FPnlBot;
  layout->addWidget(FPnlBot);
}

TFrmPsqdclb::~TFrmPsqdclb() {
  if (TPsqdclFrame* frame = FTbl) {
    FTbl = nullptr;
    frame->FormDestroyed(this);
  }
}

void TFrmPsqdclb::DockInto(ITableView* site) { DockWidgetInto(this, site); }

ITableView* TFrmPsqdclb::Panel1() { return FPanel1; }
ITableView* TFrmPsqdclb::PnlBot() { return FPnlBot; }
bool TFrmPsqdclb::BotVisible() const { return !FPnlBot->isHidden(); }
void TFrmPsqdclb::SetBotVisible(bool visible) { FPnlBot->setVisible(visible); }
bool TFrmPsqdclb::Splitter1Visible() const { return !FSplitterEx1->isHidden(); }
void TFrmPsqdclb::SetSplitter1Visible(bool visible) { FSplitterEx1->setVisible(visible); }
bool TFrmPsqdclb::Splitter1BtnStatus() const { return FSplitterEx1->BtnStatus; }
void TFrmPsqdclb::SetSplitter1BtnStatus(bool on) {
  FSplitterEx1->BtnStatus = on;
  FSplitterEx1->update();
}

// The splitter sits above the panel in the layout, so it needs no moving when the panel shows.
void TFrmPsqdclb::SplitterEx1SizeBtnClick() {
  const bool visible = FPnlBot->isHidden();
  FPnlBot->setVisible(visible);
  SetSplitter1BtnStatus(visible);
}

std::unique_ptr<IFrmPsqdclb> MakeFrmPsqdclb(ITableView* owner) {
  return std::make_unique<TFrmPsqdclb>(dynamic_cast<QWidget*>(owner));
}
