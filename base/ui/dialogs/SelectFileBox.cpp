#include "base/ui/dialogs/SelectFileBox.h"

#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

#include "base/ui/dialogs/FileDialogs.h"
#include "platform/files/FileLookup.h"
#include "platform/ScopeExit.h"
#include "base/ui/kit/GuardedSlot.h"

TCustomSelectFileBox::TCustomSelectFileBox(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  FEdit = new QLineEdit(this);
  FButton = new QToolButton(this);
  FButton->setAutoRaise(true);  // flat
  FButton->setText(QStringLiteral("…"));
  FButton->setToolTip(QStringLiteral("浏览"));
  FButton->setFocusPolicy(Qt::TabFocus);
  setFocusProxy(FEdit);
  connect(FEdit, &QLineEdit::textChanged, this, Guarded([this] { EditChanged(); }));
  connect(FButton, &QToolButton::clicked, this, Guarded([this] { ClickButton(); }));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  resize(121, FEditHeight);
  AdjustLayout();
}

QString TCustomSelectFileBox::FileName() const { return FEdit->text(); }

void TCustomSelectFileBox::SetFileName(const QString& name) {
  FTextChanging = true;
  FEdit->setText(name);
  FTextChanging = false;
}

QIcon TCustomSelectFileBox::ButtonGrp() const { return FButton->icon(); }

void TCustomSelectFileBox::SetButtonGrp(const QIcon& glyph) {
  FButton->setIcon(glyph);
  FButton->setToolButtonStyle(glyph.isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonIconOnly);
}

void TCustomSelectFileBox::SetEditHeight(int height) {
  FEditHeight = height;
  AdjustLayout();
}

void TCustomSelectFileBox::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  if (!FAdjusting) AdjustLayout();
}

// Edit at the left, as wide as the box less its height; the square button after it; the box
// as high as the edit.
void TCustomSelectFileBox::AdjustLayout() {
  FAdjusting = true;
  const int h = FEditHeight;
  setFixedHeight(h);
  FEdit->setGeometry(0, 0, std::max(0, width() - h), h);
  FButton->setGeometry(FEdit->x() + FEdit->width(), 0, h, h);
  FAdjusting = false;
}

void TCustomSelectFileBox::EditChanged() {
  if (FTextChanging) return;
  FTextChanging = true;
  auto lower = platform::ScopeExit([this] { FTextChanging = false; });
  if (OnTextChange) OnTextChange(this);
  emit TextChanged();
}

void TCustomSelectFileBox::ClickButton() {
  QString chosen = SelectFile();
  if (!chosen.isEmpty()) FEdit->setText(chosen);
  if (OnBtnClick) OnBtnClick(this);
  emit BtnClicked();
}

QString TCustomSelectFileBox::SelectFile() { return {}; }

TFileDialogOptions TCustomSelectFileBox::DialogOptions(bool save) const {
  TFileDialogOptions options;
  options.Title = Title.toStdString();
  options.Filter = Filter.isEmpty() ? std::string(kAllFilesFilter) : Filter.toStdString();
  options.DefaultExt = DefaultExt.toStdString();
  options.InitialDir = InitialDir.toStdString();
  options.OverwritePrompt = save;
  const std::string name = platform::ToLocalPath(FileName().toStdString());
  if (!name.empty() && (UseFileDir || InitialDir.isEmpty())) {
    size_t slash = name.rfind('/');
    options.InitialDir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  }
  if (!name.empty() && name.back() != '/') options.FileName = name;
  return options;
}

QString TOpenFileBox::SelectFile() {
  auto dialog = CreateFileDialog(DialogOptions(false), false, this);
  TFileDialogResult result = RunFileDialog(*dialog);
  return result.Ok ? QString::fromStdString(result.Files.front()) : QString();
}

QString TSaveFileBox::SelectFile() {
  auto dialog = CreateFileDialog(DialogOptions(true), true, this);
  TFileDialogResult result = RunFileDialog(*dialog);
  return result.Ok ? QString::fromStdString(result.Files.front()) : QString();
}
