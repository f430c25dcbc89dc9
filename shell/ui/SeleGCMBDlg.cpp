#include "shell/ui/SeleGCMBDlg.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/core/settings/SysDir.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {
constexpr int kHelpContext = 515;
}

TSeleGCMBDlg::TSeleGCMBDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("选用模板"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  Label2 = new QLabel(QStringLiteral("模板名称"), this);
  ListBox1 = new QListWidget(this);
  ListBox1->setMinimumSize(200, 220);
  Label1 = new QLabel(QStringLiteral("模板说明"), this);
  MBSM = new QLabel(this);
  MBSM->setWordWrap(true);
  MBSM->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  MBSM->setFixedSize(200, 220);
  MBSM->setFrameShape(QFrame::StyledPanel);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  HelpBtn = new QPushButton(QStringLiteral("&帮助"), this);
  HelpBtn->setProperty("HelpContext", kHelpContext);
  BindHelpButton(HelpBtn, kHelpContext);
  OKBtn->setDefault(true);

  auto* left = new QVBoxLayout;
  left->addWidget(Label2);
  left->addWidget(ListBox1);
  auto* right = new QVBoxLayout;
  right->addWidget(Label1);
  right->addWidget(MBSM);
  auto* lists = new QHBoxLayout;
  lists->addLayout(left);
  lists->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);
  auto* all = new QVBoxLayout(this);
  all->addLayout(lists);
  all->addLayout(buttons);
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(ListBox1, &QListWidget::currentRowChanged, this, Guarded([this] { ListBox1Click(); }));
  connect(ListBox1, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox1DblClick(); }));
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  ListBox1->installEventFilter(this);
  setTabOrder(ListBox1, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, HelpBtn);
  ListBox1->setFocus();
}

std::string TSeleGCMBDlg::SelectTemplate(const std::string& ext, const std::vector<std::string>& masks) {
  TSeleGCMBDlg dialog;
  dialog.FillTemplateList(ext, masks);
  return dialog.exec() == QDialog::Accepted ? dialog.SelectedTemplatePath() : std::string();
}

void TSeleGCMBDlg::FillTemplateList(const std::string& ext, const std::vector<std::string>& masks,
                                    const std::string& folder) {
  FFolder = folder.empty() ? SysDir().MbDef() : folder;
  FEntries = ListTemplates(FFolder, ext, masks);
  ListBox1->clear();
  for (const TTemplateEntry& entry : FEntries) ListBox1->addItem(QString::fromStdString(entry.Display));
  ListBox1->setCurrentRow(0);
  ListBox1Click();
}

std::string TSeleGCMBDlg::SelectedTemplatePath() const {
  const int row = ListBox1->currentRow();
  if (row < 0 || row >= static_cast<int>(FEntries.size())) return {};
  return TemplateEntryPath(FFolder, FEntries[static_cast<size_t>(row)]);
}

void TSeleGCMBDlg::ListBox1Click() {
  const std::string path = SelectedTemplatePath();
  if (!path.empty()) MBSM->setText(QString::fromStdString(TemplateDescription(path)));
  OKBtn->setEnabled(ListBox1->currentRow() >= 0);
}

void TSeleGCMBDlg::ListBox1DblClick() {
  if (ListBox1->currentRow() < 0) return;
  hide();
  accept();
}

bool TSeleGCMBDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      ListBox1DblClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
