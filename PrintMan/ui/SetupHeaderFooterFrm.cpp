/*
 * Edits the header, footer and table-edge texts of a report in a modal dialog with one memo per
 * key. EditHeaderFooter loads the texts from the attributes, runs the dialog and writes them back
 * on OK. The event filter records in FCurMemo which memo last had the focus, and the macro and
 * picture buttons insert there. Memos, the names and THeaderFooterTexts share the same key index,
 * so their order must agree.
 */
#include "PrintMan/ui/SetupHeaderFooterFrm.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/core/services/UiServices.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

constexpr const char* kPictureFilter = "Bitmaps (*.bmp)|*.bmp";
// Keys 0 to 5 take pictures, which relies on the header and footer keys coming before the table
// ones.
constexpr int kPageMemos = 6;  // header and footer memos: pictures allowed

QPlainTextEdit* NewMemo(QWidget* parent, const char* name) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(name);
  // Tab moves on to the next memo instead of typing a tab, so the tab order set in the constructor
  // works.
  memo->setTabChangesFocus(true);
  memo->setMinimumSize(150, 48);
  return memo;
}

QPushButton* NewButton(QWidget* parent, const char* caption) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setFocusPolicy(Qt::NoFocus);  // the memo keeps the focus and the caret
  return button;
}

}  // namespace

TSetupHeaderFooterFrm::TSetupHeaderFooterFrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8("页眉页脚"));
  setObjectName("TSetupHeaderFooterFrm");
  static const char* const kNames[hfKeyCount] = {"PHLeft", "PHMid",   "PHRight", "PFLeft",  "PFMid",
                                                 "PFRight", "PTLEFT", "PTRIGHT", "PBLEFT", "PBRIGHT"};
  static const char* const kColumns[3] = {"左", "中", "右"};
  auto* top = new QVBoxLayout(this);
  // Group caption, first key, number of memos.
  const struct {
    const char* caption;
    int first;
    // The counts add up to 3 + 3 + 2 + 2 = 10 memos. Each key needs one, because SetTexts, Texts
    // and the tab order use Memos[k] without a null check.
    int count;
  } groups[] = {{"页眉", hfPhLeft, 3}, {"页脚", hfPfLeft, 3}, {"表头", hfPtLeft, 2}, {"表底", hfPbLeft, 2}};
  for (const auto& g : groups) {
    auto* box = new QGroupBox(QString::fromUtf8(g.caption), this);
    auto* grid = new QGridLayout(box);
    for (int i = 0; i < g.count; ++i) {
      // A group of two has no middle column: i = 0 gives kColumns[0] (左) and i = 1 gives
      // kColumns[2] (右).
      const char* column = g.count == 3 ? kColumns[i] : kColumns[i * 2];
      grid->addWidget(new QLabel(QString::fromUtf8(column), box), 0, i);
      Memos[g.first + i] = NewMemo(box, kNames[g.first + i]);
      grid->addWidget(Memos[g.first + i], 1, i);
      // Without the filter FCurMemo would not follow the focus, and the insert buttons would not
      // know their target.
      Memos[g.first + i]->installEventFilter(this);
    }
    top->addWidget(box);
  }
  auto* macros = new QHBoxLayout;
  PageNoBtn = NewButton(this, "连续页码");
  PageTotalBtn = NewButton(this, "总页码");
  DateBtn = NewButton(this, "日期");
  TimeBtn = NewButton(this, "时间");
  BatchTotalBtn = NewButton(this, "连续总页码");
  OwnPageNoBtn = NewButton(this, "本表页码");
  PictureBtn = NewButton(this, "图片");
  for (QPushButton* b : {PageNoBtn, PageTotalBtn, DateBtn, TimeBtn, BatchTotalBtn, OwnPageNoBtn, PictureBtn})
    macros->addWidget(b);
  top->addLayout(macros);
  connect(PageNoBtn, &QPushButton::clicked, this, Guarded([this] { InsertMacro(kMacroPageNo, false); }));
  connect(PageTotalBtn, &QPushButton::clicked, this, Guarded([this] { InsertMacro(kMacroPageTotal, false); }));
  // The date is the one macro inserted with isDate set; MacroInsertText gets the flag.
  connect(DateBtn, &QPushButton::clicked, this, Guarded([this] { InsertMacro(kMacroDate, true); }));
  connect(TimeBtn, &QPushButton::clicked, this, Guarded([this] { InsertMacro(kMacroTime, false); }));
  connect(BatchTotalBtn, &QPushButton::clicked, this, Guarded([this] { InsertMacro(kMacroBatchTotal, false); }));
  connect(OwnPageNoBtn, &QPushButton::clicked, this, Guarded([this] { InsertMacro(kMacroOwnPageNo, false); }));
  connect(PictureBtn, &QPushButton::clicked, this, Guarded([this] { InsertPicture(); }));

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QString::fromUtf8("注：图片不能输出到Excel"), this));
  bottom->addStretch();
  OkBtn = new QPushButton(QString::fromUtf8("确定"), this);
  CancelBtn = new QPushButton(QString::fromUtf8("放弃"), this);
  OkBtn->setDefault(true);
  bottom->addWidget(OkBtn);
  bottom->addWidget(CancelBtn);
  top->addLayout(bottom);
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Chains the memos in key order, then OK and cancel. The insert buttons take no focus and so
  // stay out of the chain.
  for (int k = 0; k + 1 < hfKeyCount; ++k) setTabOrder(Memos[k], Memos[k + 1]);
  setTabOrder(Memos[hfKeyCount - 1], OkBtn);
  setTabOrder(OkBtn, CancelBtn);
}

bool TSetupHeaderFooterFrm::eventFilter(QObject* watched, QEvent* event) {
  // Losing the focus is not handled, so FCurMemo keeps the last memo while the focus is on OK or
  // cancel. The event still goes on to the base class, and the memo receives it as usual.
  if (event->type() == QEvent::FocusIn)
    for (int k = 0; k < hfKeyCount; ++k)
      if (watched == Memos[k]) {
        FCurMemo = k;
        PictureBtn->setEnabled(k < kPageMemos);
      }
  return QDialog::eventFilter(watched, event);
}

void TSetupHeaderFooterFrm::SetTexts(const THeaderFooterTexts& texts) {
  for (int k = 0; k < hfKeyCount; ++k) Memos[k]->setPlainText(QString::fromStdString(texts[k]));
}

THeaderFooterTexts TSetupHeaderFooterFrm::Texts() const {
  THeaderFooterTexts texts;
  for (int k = 0; k < hfKeyCount; ++k) texts[k] = Memos[k]->toPlainText().toStdString();
  return texts;
}

// MacroInsertText builds the inserted text from the memo's whole present content, not just from
// the macro. The result goes in at the caret and replaces any selected text; a negative FCurMemo
// means there is no target yet.
void TSetupHeaderFooterFrm::InsertMacro(std::string_view macro, bool isDate) {
  if (FCurMemo < 0) return;
  QPlainTextEdit* memo = Memos[FCurMemo];
  const std::string text = MacroInsertText(memo->toPlainText().toStdString(), macro, isDate);
  memo->insertPlainText(QString::fromStdString(text));
  memo->setFocus();
}

void TSetupHeaderFooterFrm::InsertPicture() {
  // Repeats the limit that the event filter applies to the button, so a table memo (key 6 and up)
  // is refused here too.
  if (FCurMemo < 0 || FCurMemo >= kPageMemos) return;
  TFileDialogOptions options;
  options.Filter = kPictureFilter;
  const TFileDialogResult chosen = FileDialogService()->OpenFileDialog(options);
  if (!chosen.Ok || chosen.Files.empty()) return;
  // Only the first chosen file is used, and the memo stores its path, not the image: choosing
  // C:/a.bmp inserts [IMG=C:/a.bmp].
  Memos[FCurMemo]->insertPlainText(QString::fromStdString("[IMG=" + chosen.Files.front() + "]"));
  Memos[FCurMemo]->setFocus();
}

// Cancel returns before WriteHeaderFooters is reached. True means the user pressed OK, even when
// no text was changed.
bool EditHeaderFooter(std::vector<std::string>& attribs, QWidget* parent) {
  TSetupHeaderFooterFrm dialog(parent);
  dialog.SetTexts(ReadHeaderFooters(attribs));
  if (dialog.exec() != QDialog::Accepted) return false;
  WriteHeaderFooters(attribs, dialog.Texts());
  return true;
}
