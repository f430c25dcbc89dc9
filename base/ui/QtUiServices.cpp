#include "base/ui/QtUiServices.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QUrl>
#include <type_traits>

#include "base/ui/controls/BusyIndicator.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/dialogs/FileDialogs.h"
#include "base/ui/GuiThread.h"
#include "base/ui/dialogs/InPassWordDlg.h"
#include "base/ui/dialogs/RunMsgDlg.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "base/ui/kit/QtText.h"

namespace {

constexpr const char* kAnswerProperty = "lumtrexModalResult";

struct TButtonSpec {
  const char* Caption;
  TModalResult Answer;
};

std::vector<TButtonSpec> ButtonsOf(TMsgDlgButtons buttons) {
  const TButtonSpec ok{"确定", TModalResult::mrOk}, cancel{"取消", TModalResult::mrCancel},
      yes{"是(&Y)", TModalResult::mrYes}, no{"否(&N)", TModalResult::mrNo},
      abort{"中止(&A)", TModalResult::mrAbort}, retry{"重试(&R)", TModalResult::mrRetry},
      ignore{"忽略(&I)", TModalResult::mrIgnore};
  switch (buttons) {
    case TMsgDlgButtons::mbOK: return {ok};
    case TMsgDlgButtons::mbOKCancel: return {ok, cancel};
    case TMsgDlgButtons::mbYesNo: return {yes, no};
    case TMsgDlgButtons::mbYesNoCancel: return {yes, no, cancel};
    case TMsgDlgButtons::mbRetryCancel: return {retry, cancel};
    case TMsgDlgButtons::mbAbortRetryIgnore: return {abort, retry, ignore};
  }
  return {ok};
}

QMessageBox::ButtonRole RoleOf(TModalResult answer) {
  switch (answer) {
    case TModalResult::mrOk: return QMessageBox::AcceptRole;
    case TModalResult::mrYes: return QMessageBox::YesRole;
    case TModalResult::mrNo: return QMessageBox::NoRole;
    case TModalResult::mrCancel: return QMessageBox::RejectRole;
    default: return QMessageBox::ActionRole;
  }
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
  switch (type) {
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}


bool RunInputDialog(const std::string& caption, const std::string& prompt, std::string& value) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setFont(DialogFont());
  dialog.setWindowTitle(Q(caption));
  dialog.setLabelText(Q(prompt));
  dialog.setOkButtonText(QStringLiteral("确定"));
  dialog.setCancelButtonText(QStringLiteral("取消"));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(Q(value));
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue().toStdString();
  return true;
}

QString MimeOf(const std::string& format) {
  return QStringLiteral("application/x-velmoran-clipboard;name=") +
         QString::fromLatin1(QUrl::toPercentEncoding(Q(format)));
}

// A progress window over a TRunMsgDlg; the window dies with it.
class TQtRunMsgWindow : public IRunMsgWindow {
public:
  TQtRunMsgWindow() : FDialog(std::make_unique<TRunMsgDlg>()) {}
  ~TQtRunMsgWindow() override {
    OnGuiThread([this] { FDialog.reset(); });
  }
  void SetName(const std::string& caption) override {
    OnGuiThread([&] { FDialog->SetName(Q(caption)); });
  }
  void SetMax(int32_t maximum) override {
    OnGuiThread([&] { FDialog->SetMax(maximum); });
  }
  void SetProgress(int32_t position) override {
    OnGuiThread([&] { FDialog->SetProgress(position); });
  }
  void SetMsg(const std::string& text) override {
    OnGuiThread([&] { FDialog->SetMsg(Q(text)); });
  }
  void Show() override {
    OnGuiThread([&] {
      FDialog->show();
      FDialog->raise();
    });
  }
  bool Visible() const override {
    return OnGuiThread([&] { return FDialog->isVisible(); });
  }

private:
  std::unique_ptr<TRunMsgDlg> FDialog;
};

// The Chinese dialog font draws "_" a pixel below the line its metrics give it (a descent of one
// pixel), so between wrapped lines an underscore would run into the top of the next line and
// read as a blank: "LumtrexPrinter PD.ini". The box's text is laid out as a text document
// (selectable, so that a user can also copy a file's name out of it) whose lines keep room
// below them; the label fills its document anew whenever it lays its text out, so the room is
// given again each time.
void KeepRoomBelowLines(QLabel& label) {
  label.setTextInteractionFlags(label.textInteractionFlags() | Qt::TextSelectableByMouse);
  auto* document = label.findChild<QTextDocument*>();
  if (!document) return;
  const int room = std::max(2, label.fontMetrics().height() / 4);
  auto give = [document, room] {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
      const QTextBlockFormat format = block.blockFormat();
      if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight && format.lineHeight() == room) continue;
      QTextBlockFormat roomy;
      roomy.setLineHeight(room, QTextBlockFormat::LineDistanceHeight);
      QTextCursor all(document);
      all.select(QTextCursor::Document);
      all.mergeBlockFormat(roomy);
      return;
    }
  };
  QObject::connect(document, &QTextDocument::contentsChanged, &label, give);
  give();
}

}  // namespace

std::unique_ptr<QMessageBox> CreateMessageBox(const std::string& text, const std::string& caption,
                                              TMsgDlgButtons buttons, TMsgDlgType type,
                                              QWidget* parent) {
  auto box = std::make_unique<QMessageBox>(parent);
  box->setFont(DialogFont());
  box->setWindowTitle(Q(caption));
  box->setText(Q(text));
  box->setTextFormat(Qt::PlainText);
  if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    KeepRoomBelowLines(*label);
  }
  box->setIcon(IconOf(type));
  QPushButton* first = nullptr;
  for (const TButtonSpec& entry : ButtonsOf(buttons)) {
    QPushButton* button = box->addButton(QString::fromUtf8(entry.Caption), RoleOf(entry.Answer));
    button->setProperty(kAnswerProperty, static_cast<int>(entry.Answer));
    if (!first) first = button;
    if (entry.Answer == TModalResult::mrCancel ||
        (buttons == TMsgDlgButtons::mbOK && entry.Answer == TModalResult::mrOk))
      box->setEscapeButton(button);
  }
  box->setDefaultButton(first);
  return box;
}

TModalResult MessageBoxAnswer(const QMessageBox& box) {
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return TModalResult::mrNone;
  QVariant answer = clicked->property(kAnswerProperty);
  return answer.isValid() ? static_cast<TModalResult>(answer.toInt()) : TModalResult::mrNone;
}

TModalResult TQtMessageBox::MessageBox(const std::string& text, const std::string& caption,
                                       TMsgDlgButtons buttons, TMsgDlgType type) {
  return OnGuiThread([&] {
    TBusyIndicatorsHidden busy;
    auto box = CreateMessageBox(text, caption, buttons, type, QApplication::activeWindow());
    box->exec();
    TModalResult answer = MessageBoxAnswer(*box);
    // A box closed without a button (the window's close button) answers as Escape would.
    return answer == TModalResult::mrNone ? DefaultMessageBoxAnswer(buttons) : answer;
  });
}

bool TQtInputBoxes::InputQuery(const std::string& caption, const std::string& prompt,
                               std::string& value) {
  return OnGuiThread([&] { return RunInputDialog(caption, prompt, value); });
}

bool TQtInputBoxes::PasswordQuery(const std::string& caption, const std::string& prompt,
                                  std::string& value) {
  return OnGuiThread([&] { return RunInPassWordDlg(caption, prompt, value); });
}

TFileDialogResult TQtFileDialogs::OpenFileDialog(const TFileDialogOptions& options) {
  return OnGuiThread([&] {
    auto dialog = CreateFileDialog(options, false, QApplication::activeWindow());
    return RunFileDialog(*dialog);
  });
}

TFileDialogResult TQtFileDialogs::SaveFileDialog(const TFileDialogOptions& options) {
  return OnGuiThread([&] {
    auto dialog = CreateFileDialog(options, true, QApplication::activeWindow());
    return RunFileDialog(*dialog);
  });
}

std::string TQtFileDialogs::SelectFolder(const std::string& caption,
                                         const std::string& initialDir) {
  return OnGuiThread([&] {
    auto dialog = CreateFolderDialog(caption, initialDir, QApplication::activeWindow());
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
      return std::string();
    return dialog->selectedFiles().front().toStdString();
  });
}

std::unique_ptr<IRunMsgWindow> TQtRunMsgWindows::CreateRunMsgWindow() {
  return OnGuiThread([] { return std::unique_ptr<IRunMsgWindow>(new TQtRunMsgWindow()); });
}

void TQtWarningBoxes::ShowWarningMsg(const std::string& text, int32_t helpContext) {
  OnGuiThread([&] {
    TBusyIndicatorsHidden busy;
    ::ShowWarningMsg(Q(text), helpContext, QApplication::activeWindow());
  });
}

bool TQtWarningBoxes::ShowMsgEx(const std::string& text) {
  return OnGuiThread([&] {
    TBusyIndicatorsHidden busy;
    return ::ShowMsgEx(Q(text), QApplication::activeWindow());
  });
}

void TQtClipboard::SetText(const std::string& text) {
  OnGuiThread([&] { QGuiApplication::clipboard()->setText(Q(text)); });
}

std::string TQtClipboard::GetText() {
  return OnGuiThread([] { return QGuiApplication::clipboard()->text().toStdString(); });
}

bool TQtClipboard::HasFormat(const std::string& format) {
  return OnGuiThread([&] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat(MimeOf(format));
  });
}

void TQtClipboard::SetData(const std::string& format, const std::string& data) {
  OnGuiThread([&] {
    auto* mime = new QMimeData;
    mime->setData(MimeOf(format), QByteArray(data.data(), static_cast<qsizetype>(data.size())));
    QGuiApplication::clipboard()->setMimeData(mime);
  });
}

bool TQtClipboard::GetData(const std::string& format, std::string& data) {
  return OnGuiThread([&] {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !mime->hasFormat(MimeOf(format))) return false;
    QByteArray bytes = mime->data(MimeOf(format));
    data.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
  });
}

void TQtClipboard::Clear() {
  OnGuiThread([] { QGuiApplication::clipboard()->clear(); });
}

void TQtDesktop::BeginBusyCursor() {
  OnGuiThread([] { QApplication::setOverrideCursor(Qt::WaitCursor); });
}

void TQtDesktop::EndBusyCursor() {
  OnGuiThread([] { QApplication::restoreOverrideCursor(); });
}

void TQtDesktop::Beep() {
  OnGuiThread([] { QApplication::beep(); });
}

void TQtDesktop::RequestQuit() {
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}
