#include "biddata/ui/FrmQdInfo.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "base/ui/controls/SplitterEx.h"
#include "biddata/ui/BidFrameForms.h"
#include "biddata/ui/QdXmmxbView.h"

namespace {

constexpr TColor kQdInfoPanelColor = 0xFBF0E6;

QVBoxLayout* ColumnLayout(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

QHBoxLayout* RowLayout(QWidget* owner) {
  auto* layout = new QHBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

}  // namespace

QLabel* NewCaptionBar(QWidget* parent, const char* name, const char* caption) {
  auto* bar = new QLabel(QString::fromUtf8(caption), parent);
  bar->setObjectName(QString::fromUtf8(name));
  bar->setFixedHeight(20);
  bar->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return bar;
}

QPlainTextEdit* NewReadOnlyMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(QString::fromUtf8(name));
  memo->setReadOnly(true);
  return memo;
}

TFrmQdInfo::TFrmQdInfo(QWidget* parent) : QWidget(parent) {
  setObjectName("FrmQdInfo");
  resize(660, 448);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  auto* layout = ColumnLayout(this);

  FPanel1 = NewBidPanel(this, "Panel1", kQdInfoPanelColor);
  layout->addWidget(FPanel1, 1);

  FSplitterEx1 = new TSplitterEx(this);
  FSplitterEx1->setObjectName("SplitterEx1");
  FSplitterEx1->SetAlign(TAlign::alBottom);
  FSplitterEx1->SetThickness(7);
  FSplitterEx1->OnSizeBtnClick = [this](TSplitterEx*) { SplitterEx1SizeBtnClick(); };
  layout->addWidget(FSplitterEx1);

  FPnlBot = new QWidget(this);
  FPnlBot->setObjectName("pnlBot");
  FPnlBot->setFixedHeight(160);
  FSplitterEx1->Control = FPnlBot;
  layout->addWidget(FPnlBot);
  auto* bottom = RowLayout(FPnlBot);

  FPnlXmtz = new QWidget(FPnlBot);
  FPnlXmtz->setObjectName("pnlXmtz");
  auto* xmtz = ColumnLayout(FPnlXmtz);
  xmtz->addWidget(NewCaptionBar(FPnlXmtz, "Panel6", " 项目特征"));
  FMmoXmtz = NewReadOnlyMemo(FPnlXmtz, "mmoXmtz");
  xmtz->addWidget(FMmoXmtz, 1);
  bottom->addWidget(FPnlXmtz, 1);

  FSplitterEx2 = new TSplitterEx(FPnlBot);
  FSplitterEx2->setObjectName("SplitterEx2");
  FSplitterEx2->SetAlign(TAlign::alRight);
  FSplitterEx2->OnSizeBtnClick = [this](TSplitterEx*) { SplitterEx2SizeBtnClick(); };
  bottom->addWidget(FSplitterEx2);

  FPnlGznr = new QWidget(FPnlBot);
  FPnlGznr->setObjectName("pnlGznr");
  FPnlGznr->setFixedWidth(284);
  FSplitterEx2->Control = FPnlGznr;
  auto* gznr = ColumnLayout(FPnlGznr);
  gznr->addWidget(NewCaptionBar(FPnlGznr, "Panel4", " 工作内容"));
  FMmoGznr = NewReadOnlyMemo(FPnlGznr, "mmoGznr");
  gznr->addWidget(FMmoGznr, 1);
  bottom->addWidget(FPnlGznr);

  // A new form shows neither memo until the frame forms it.
  FPnlBot->hide();
  FPnlGznr->hide();
}

TFrmQdInfo::~TFrmQdInfo() {
  // The item table's view inside Panel1 belongs to the table: the frame frees it while the
  // panel still exists.
  if (TGcsjFrame* frame = FTbl) {
    FTbl = nullptr;
    frame->FormDestroyed(this);
  }
}

void TFrmQdInfo::DockInto(ITableView* site) { DockWidgetInto(this, site); }

ITableView* TFrmQdInfo::Panel1() { return FPanel1; }

bool TFrmQdInfo::BotVisible() const { return !FPnlBot->isHidden(); }
void TFrmQdInfo::SetBotVisible(bool visible) { FPnlBot->setVisible(visible); }
bool TFrmQdInfo::GznrVisible() const { return !FPnlGznr->isHidden(); }
void TFrmQdInfo::SetGznrVisible(bool visible) { FPnlGznr->setVisible(visible); }
void TFrmQdInfo::SetSplitter1BtnStatus(bool on) {
  FSplitterEx1->BtnStatus = on;
  FSplitterEx1->update();
}
void TFrmQdInfo::SetSplitter2BtnStatus(bool on) {
  FSplitterEx2->BtnStatus = on;
  FSplitterEx2->update();
}
void TFrmQdInfo::SetXmtzText(const std::string& text) { FMmoXmtz->setPlainText(QString::fromStdString(text)); }
void TFrmQdInfo::SetGznrText(const std::string& text) { FMmoGznr->setPlainText(QString::fromStdString(text)); }

// The splitter sits above the panel in the layout, so it needs no moving when the panel shows.
void TFrmQdInfo::SplitterEx1SizeBtnClick() {
  const bool visible = FPnlBot->isHidden();
  FPnlBot->setVisible(visible);
  SetSplitter1BtnStatus(visible);
  if (FTbl) FTbl->ViewXmtz = visible;
}

void TFrmQdInfo::SplitterEx2SizeBtnClick() {
  const bool visible = FPnlGznr->isHidden();
  FPnlGznr->setVisible(visible);
  SetSplitter2BtnStatus(visible);
  if (FTbl) FTbl->ViewGznr = visible;
}

std::unique_ptr<IFrmQdInfo> MakeFrmQdInfo(ITableView* owner) {
  return std::make_unique<TFrmQdInfo>(dynamic_cast<QWidget*>(owner));
}
