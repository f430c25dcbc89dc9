#include "tables/ui/XhFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


constexpr const char* kCaption = "自动编号方案";
constexpr const char* kWarningCaption = "警告";
constexpr const char* kLevelLabels[kXhLevels] = {"1 级", "2 级", "3 级", "4 级", "5 级",
                                                 "6 级", "7 级", "8 级", "≥9级"};
constexpr const char* kStyleHint = "采用第6种即“甲乙丙丁”及之后的的所有方案为循环使用方式";

// Geometry of the level grid: the heading row, then one row per level.
constexpr int kGridTop = 130;
constexpr int kRowStep = 28;
constexpr int kColLevel = 16, kColPrefix = 64, kColStyle = 144, kColSuffix = 336, kColContain = 418,
              kColReStart = 488;

void Show(std::string_view text, TMsgDlgType type) {
  MessageBoxService()->MessageBox(std::string(text), type == TMsgDlgType::mtInformation ? kCaptionTip : kWarningCaption,
                                  TMsgDlgButtons::mbOK, type);
}

}  // namespace

TXhFrm::TXhFrm(QWidget* parent) : QDialog(parent), FSaved(std::make_unique<TSavedXhSchemes>()) {
  setWindowTitle(Q(kCaption));
  setFont(DialogFont());
  setFixedSize(568, 426);
  BuildOptions();
  BuildLevels();
  AutoSJCk = new QCheckBox(Q("编号自动缩进"), this);
  AutoSJCk->setGeometry(16, 390, 120, 22);
  AutoSJCk->setChecked(true);
  OKBtn = new QPushButton(Q("确定"), this);
  OKBtn->setGeometry(392, 388, 75, 25);
  OKBtn->setEnabled(false);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(Q("取消"), this);
  CancelBtn->setGeometry(476, 388, 75, 25);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  FillSchemeBox();
  // Tab order: the scheme options, the levels row by row, the indent switch, OK, Cancel.
  QWidget* previous = delschemeBtn;
  for (int i = 0; i < kXhLevels; ++i) {
    for (QWidget* w : std::initializer_list<QWidget*>{qzEdit[i], xhCb[i], hzEdit[i], ctCB[i], cbReS[i]}) {
      if (!w) continue;
      setTabOrder(previous, w);
      previous = w;
    }
  }
  setTabOrder(previous, AutoSJCk);
  setTabOrder(AutoSJCk, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
}

TXhFrm::~TXhFrm() = default;

void TXhFrm::BuildOptions() {
  auto* group = new QGroupBox(Q("方案选项"), this);
  group->setGeometry(8, 6, 552, 98);
  auto* label = new QLabel(Q("方案名："), group);
  label->setGeometry(10, 24, 58, 22);
  schemeCB = new QComboBox(group);
  schemeCB->setGeometry(68, 24, 150, 22);
  Edit1 = new QLineEdit(group);
  Edit1->setGeometry(226, 24, 150, 22);
  Edit1->setPlaceholderText(Q("输入方案名"));
  // Spaces cannot be typed into a scheme name.
  Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^ ]*")), Edit1));
  Edit1->installEventFilter(this);
  label->setBuddy(Edit1);
  saveSchemeBtn = new QPushButton(Q("保存方案"), group);
  saveSchemeBtn->setGeometry(384, 23, 76, 24);
  saveSchemeBtn->setToolTip(Q("将当前方案保存到系统中"));
  saveSchemeBtn->setEnabled(false);
  delschemeBtn = new QPushButton(Q("删除方案"), group);
  delschemeBtn->setGeometry(466, 23, 76, 24);
  delschemeBtn->setEnabled(false);
  auto* note = new QLabel(Q("注：下拉加载已存方案，输入方案名保存当前方案，如果当前选择方案为自定义方案，保存会覆盖原方案."), group);
  note->setGeometry(10, 52, 532, 38);
  note->setWordWrap(true);
  setTabOrder(schemeCB, Edit1);
  setTabOrder(Edit1, saveSchemeBtn);
  setTabOrder(saveSchemeBtn, delschemeBtn);
  connect(schemeCB, &QComboBox::currentIndexChanged, this, Guarded([this](int index) {
    if (!FFilling) SchemeSelected(index);
  }));
  // Choosing an item moves the focus back to the name box.
  connect(schemeCB, &QComboBox::activated, this, Guarded([this](int) { Edit1->setFocus(); }));
  connect(Edit1, &QLineEdit::textEdited, this, Guarded(this, &TXhFrm::NameEdited));
  connect(saveSchemeBtn, &QPushButton::clicked, this, Guarded(this, &TXhFrm::SaveScheme));
  connect(delschemeBtn, &QPushButton::clicked, this, Guarded(this, &TXhFrm::DeleteScheme));
}

void TXhFrm::BuildLevels() {
  const std::pair<const char*, int> headings[] = {{"级别", kColLevel}, {"前缀", kColPrefix}, {"序号样式", kColStyle},
                                                  {"后缀", kColSuffix}, {"含上级", kColContain}, {"连续编号", kColReStart}};
  for (const auto& [text, x] : headings) (new QLabel(Q(text), this))->setGeometry(x, kGridTop - 22, 70, 18);
  QStringList styles;
  for (std::string_view caption : XhStyleCaptions) styles << Q(caption);
  for (int i = 0; i < kXhLevels; ++i) {
    const int y = kGridTop + i * kRowStep;
    levelLabels[i] = new QLabel(Q(kLevelLabels[i]), this);
    levelLabels[i]->setGeometry(kColLevel, y, 44, 22);
    qzEdit[i] = new QLineEdit(this);
    qzEdit[i]->setGeometry(kColPrefix, y, 72, 22);
    qzEdit[i]->setToolTip(Q("全为0时，表示编号长度用0在前面补足"));
    if (i > 0) qzEdit[i]->setText(QStringLiteral("."));
    xhCb[i] = new QComboBox(this);
    xhCb[i]->setGeometry(kColStyle, y, 184, 22);
    xhCb[i]->addItems(styles);
    xhCb[i]->setCurrentIndex(kXhStyleDecimal);
    xhCb[i]->setToolTip(Q(kStyleHint));
    hzEdit[i] = new QLineEdit(this);
    hzEdit[i]->setGeometry(kColSuffix, y, 72, 22);
    if (i == 0) continue;
    ctCB[i] = new QCheckBox(Q("包含"), this);
    ctCB[i]->setGeometry(kColContain, y, 60, 22);
    ctCB[i]->setToolTip(Q("本级编号包含上级"));
    ctCB[i]->setChecked(true);
    connect(ctCB[i], &QCheckBox::toggled, this, Guarded([this, i](bool on) { ContainToggled(i, on); }));
    cbReS[i] = new QCheckBox(Q("续编"), this);
    cbReS[i]->setGeometry(kColReStart, y, 60, 22);
    cbReS[i]->setToolTip(Q("勾上后全表拉通连续编号；\n不勾选则每节从1开始编"));
  }
}

void TXhFrm::FillSchemeBox() {
  FFilling = true;
  schemeCB->clear();
  for (int32_t i = 0; i < FSaved->Count(); ++i) schemeCB->addItem(Q(FSaved->Name(i)));
  schemeCB->setCurrentIndex(-1);
  FFilling = false;
}

void TXhFrm::ContainToggled(int row, bool on) {
  if (on) return;
  for (int i = row + 1; i < kXhLevels; ++i) ctCB[i]->setChecked(false);
}

void TXhFrm::ShowScheme(TAutoxhEdit& scheme) {
  FFilling = true;
  Edit1->setText(Q(scheme.SchemeName));
  schemeCB->setCurrentIndex(FSaved->IndexOf(scheme.SchemeName));
  FFilling = false;
  AutoSJCk->setChecked(scheme.AutoIndent);
  while (scheme.Count() > kXhLevels) scheme.Delete(scheme.Count() - 1);
  while (scheme.Count() < kXhLevels) {
    auto level = std::make_unique<TxhEditRec>();
    level->Deep = scheme.Count() + 1;
    scheme.AddItem(std::move(level));
  }
  for (int i = 0; i < kXhLevels; ++i) {
    const TxhEditRec* level = scheme.Level(i);
    if (!level) continue;
    qzEdit[i]->setText(Q(level->PreFix));
    xhCb[i]->setCurrentIndex(level->xhStyle >= 0 && level->xhStyle < kXhStyleCount ? level->xhStyle : -1);
    hzEdit[i]->setText(Q(level->SufFix));
    if (i == 0) continue;
    const QSignalBlocker block(ctCB[i]);  // showing a scheme is no click
    ctCB[i]->setChecked(level->Contain);
    cbReS[i]->setChecked(level->ReStart);
  }
}

void TXhFrm::ReadScheme(TAutoxhEdit& scheme) const {
  scheme.Clear();
  for (int i = 0; i < kXhLevels; ++i) {
    auto level = std::make_unique<TxhEditRec>();
    level->Deep = i + 1;
    level->PreFix = S(qzEdit[i]->text());
    level->xhStyle = xhCb[i]->currentIndex();
    level->SufFix = S(hzEdit[i]->text());
    if (i > 0) {
      level->Contain = ctCB[i]->isChecked();
      level->ReStart = cbReS[i]->isChecked();
    }
    scheme.AddItem(std::move(level));
  }
  scheme.SchemeName = S(Edit1->text());
  scheme.AutoIndent = AutoSJCk->isChecked();
}

void TXhFrm::SchemeSelected(int index) {
  delschemeBtn->setEnabled(index >= 0 && FSaved->Editable(index));
  if (index < 0 || index >= FSaved->Count()) return;
  // The window shows a copy: the saved scheme changes only when it is saved.
  TAutoxhEdit shown;
  shown.AssignFrom(FSaved->List().Scheme(index));
  ShowScheme(shown);
}

void TXhFrm::NameEdited(const QString& text) {
  const int index = FSaved->IndexOf(S(text));
  if (index != schemeCB->currentIndex()) {
    FFilling = true;
    schemeCB->setCurrentIndex(index);
    FFilling = false;
    SchemeSelected(index);
    Edit1->setText(text);
  }
  saveSchemeBtn->setEnabled(!TrimStr(S(text)).empty());
}

bool TXhFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Edit1 && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
      const int index = FSaved->IndexOf(S(Edit1->text()));
      if (index >= 0) schemeCB->setCurrentIndex(index);
      schemeCB->setFocus();
      schemeCB->showPopup();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TXhFrm::SaveScheme() {
  std::string name = TrimStr(S(Edit1->text()));
  if (name.empty()) name = kXhUnnamed;
  TAutoxhEdit scheme;
  ReadScheme(scheme);
  int32_t index = -1;
  const TSavedXhSchemes::TResult result = FSaved->Save(name, scheme, index);
  if (result == TSavedXhSchemes::TResult::Refused) {
    Show(kXhSaveRefused, TMsgDlgType::mtWarning);
    return;
  }
  // A new name is in the list now, also when the file could not be written.
  FillSchemeBox();
  if (result == TSavedXhSchemes::TResult::Failed) {
    Show(kXhSaveFailed, TMsgDlgType::mtWarning);
    return;
  }
  Show(XhSavedMessage(name), TMsgDlgType::mtInformation);
  schemeCB->setCurrentIndex(index);
}

void TXhFrm::DeleteScheme() {
  int index = schemeCB->currentIndex();
  if (index < 0) {
    index = FSaved->IndexOf(S(Edit1->text()));
    if (index < 0) return;
    schemeCB->setCurrentIndex(index);
  }
  if (!FSaved->Editable(index)) {
    Show(kXhDeleteRefused, TMsgDlgType::mtWarning);
    return;
  }
  const std::string name = FSaved->Name(index);
  if (MessageBoxService()->MessageBox(XhDeleteQuestion(name), kWarningCaption, TMsgDlgButtons::mbOKCancel,
                                      TMsgDlgType::mtWarning) != TModalResult::mrOk)
    return;
  const TSavedXhSchemes::TResult result = FSaved->Delete(index);
  FillSchemeBox();
  const int next = index < FSaved->Count() ? index : FSaved->Count() - 1;
  schemeCB->setCurrentIndex(next);
  if (result == TSavedXhSchemes::TResult::Failed) Show(kXhSaveFailed, TMsgDlgType::mtWarning);
}

bool EditAutoXhPlan(TAutoxhEdit& scheme, const std::string& caption) {
  if (scheme.Count() == 0) scheme.CreateDefault();
  scheme.SchemeName.clear();
  TXhFrm window;
  if (!caption.empty()) window.setWindowTitle(Q(caption));
  TAutoxhEdit shown;
  shown.AssignFrom(&scheme);
  window.ShowScheme(shown);
  window.OKBtn->setEnabled(true);
  if (window.exec() != QDialog::Accepted) return false;
  window.ReadScheme(scheme);
  scheme.SchemeName.clear();
  return true;
}
