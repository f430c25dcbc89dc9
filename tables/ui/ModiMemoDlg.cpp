#include "tables/ui/ModiMemoDlg.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "base/core/settings/SysIni.h"
#include "tables/grid/GridMemo.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


constexpr const char* kSizeSection = "Users\\MemoDlg";
constexpr int kMinWidth = 300;
constexpr int kMinHeight = 200;

}  // namespace

TMemoPanel::TMemoPanel(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

void TMemoPanel::DockInto(ITableView* site) {
  auto* parent = dynamic_cast<QWidget*>(site);
  if (!parent) return;
  setParent(parent);
  if (parent->layout()) parent->layout()->addWidget(this);
}

TModiMemoDlg::TModiMemoDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(Q("输入备注"));
  setFont(DialogFont());
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setMinimumSize(kMinWidth, kMinHeight);

  PanelMemo = new TMemoPanel(this);
  PanelMemo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  BitBtn1 = new QPushButton(Q("确认"), this);
  BitBtn2 = new QPushButton(Q("放弃"), this);
  BitBtn1->setDefault(true);
  connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] { BitBtn1Click(); }));
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  auto* main = new QVBoxLayout(this);
  main->addWidget(PanelMemo, 1);
  main->addLayout(buttons);
  setTabOrder(PanelMemo, BitBtn1);
  setTabOrder(BitBtn1, BitBtn2);

  const int width = RegSysIni().ReadInteger(kSizeSection, "Width", kDesignedWidth);
  const int height = RegSysIni().ReadInteger(kSizeSection, "Height", kDesignedHeight);
  resize(std::max(width, kMinWidth), std::max(height, kMinHeight));
  PlaceCentred(*this, QRect());
}

TModiMemoDlg::~TModiMemoDlg() {
  ReleaseTable();
  SaveSettingsQuietly([this] {
    RegSysIni().WriteInteger(kSizeSection, "Width", width());
    RegSysIni().WriteInteger(kSizeSection, "Height", height());
  });
}

void TModiMemoDlg::Load(TBaseTable* table) {
  ReleaseTable();
  FTable = table;
  if (FTable) FTable->DockToWindow(PanelMemo, true);
}

void TModiMemoDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!FTable) return;
  FTable->OnEnter();
  if (auto* view = dynamic_cast<QWidget*>(FTable->View())) view->setFocus(Qt::OtherFocusReason);
}

void TModiMemoDlg::done(int result) {
  ReleaseTable();
  QDialog::done(result);
}

void TModiMemoDlg::BitBtn1Click() {
  if (FTable) {
    FTable->SetCalculated(false);
    FTable->ReCalc();
  }
  accept();
}

// The page's view is the page's: it goes before the panel it sits in.
void TModiMemoDlg::ReleaseTable() {
  if (!FTable) return;
  TBaseTable* table = std::exchange(FTable, nullptr);
  table->FreeView();
}

// Each edit gets a dialog of its own, gone when the edit ends, so nothing of the page (which
// the caller may free) stays behind in a window.
bool EditRemarkInDialog(TBaseTable& page) {
  TModiMemoDlg dialog;
  dialog.Load(&page);
  return dialog.exec() == QDialog::Accepted;
}
