#include "tables/ui/InNameDlg.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "base/ui/kit/CjkFonts.h"
#include "tables/groups/TableDialogs.h"
#include "base/ui/kit/QtText.h"

namespace {


// The system's dialog font: 宋体 at 12 pixels.
QFont SongFont() {
  QFont font = DialogFont();
  font.setPixelSize(12);
  return font;
}

}  // namespace

TInNameDlg::TInNameDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("输入费用表名称"));
  setFixedSize(382, 106);
  setFont(SongFont());
  Label1 = new QLabel(QStringLiteral("名称"), this);
  Label1->setGeometry(12, 24, 69, 12);
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  Edit1 = new QLineEdit(this);
  Edit1->setGeometry(88, 20, 273, 20);
  Label1->setBuddy(Edit1);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  OKBtn->setGeometry(52, 64, 70, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  CancelBtn->setGeometry(156, 64, 70, 25);
  HelpBtn = new QPushButton(QStringLiteral("帮助"), this);
  HelpBtn->setGeometry(260, 64, 70, 25);
  HelpBtn->setEnabled(false);  // there is no help to show
  setTabOrder(Edit1, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, HelpBtn);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // There is no help file: the help button does nothing.
  Edit1->setFocus();
}

bool ShowInNameDlgQt(const std::string& caption, const std::string& label, const std::string& defaultText,
                     int32_t helpContext, std::string& text) {
  TInNameDlg dlg;
  dlg.HelpContext = helpContext;
  if (!caption.empty()) dlg.setWindowTitle(Q(caption));
  dlg.Label1->setText(Q(label.empty() ? std::string(kInNameDefaultLabel) : label));
  dlg.Edit1->setText(Q(defaultText));
  dlg.Edit1->selectAll();
  if (dlg.exec() != QDialog::Accepted) return false;
  text = dlg.Edit1->text().toStdString();
  return true;
}
