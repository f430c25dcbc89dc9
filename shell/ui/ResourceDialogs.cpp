#include "shell/ui/ResourceDialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <filesystem>

#include "base/core/files/FileHelpers.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/BaseTable.h"
#include "doc/model/SjDoc.h"
#include "platform/files/FileLookup.h"
#include "base/ui/kit/QtText.h"
#include "platform/objects/Guid.h"
#include "base/ui/kit/GuardedSlot.h"
#include "tables/ui/GroupViews.h"

namespace {


std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

constexpr int kTopPanel = 90;
constexpr int kMiddlePanel = 30;
constexpr int kBottomPanel = 45;

}  // namespace

// -- Message box --------------------------------------------------------------------------------

TMessageBoxFrm::TMessageBoxFrm(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  TopPanel = new QWidget(this);
  Picture = new QLabel(TopPanel);
  Picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
  Picture->setGeometry(20, 20, 32, 32);
  PaintBox = new QWidget(TopPanel);
  PaintBox->setAutoFillBackground(true);
  PaintBox->installEventFilter(this);
  MiddlePanel = new QWidget(this);
  auto* label = new QLabel(QStringLiteral("要查看这个错误报告包含的数据，"), MiddlePanel);
  label->setGeometry(60, 6, 200, 20);
  DetailButton = new QPushButton(QStringLiteral("请单击此处"), MiddlePanel);
  DetailButton->setFlat(true);
  DetailButton->setGeometry(262, 4, 110, 22);
  connect(DetailButton, &QPushButton::clicked, this, Guarded(this, &TMessageBoxFrm::ToggleDetail));
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->hide();
  BottomPanel = new QWidget(this);
  for (int i = 0; i < 4; ++i) {
    BtnIndx[i] = new QPushButton(BottomPanel);
    BtnIndx[i]->setObjectName(QStringLiteral("BtnIndx%1").arg(i + 1));
    connect(BtnIndx[i], &QPushButton::clicked, this, Guarded([this, i] {
      FSelBtnIndx = i + 1;
      accept();
    }));
  }
}

void TMessageBoxFrm::Setup(const std::string& caption, const std::string& text, const std::string& detail,
                           int32_t defaultButton, const std::vector<std::string>& captions) {
  setWindowTitle(Q(caption));
  FInfoS = SplitLines(text);
  FErrMsg = SplitLines(detail);
  const QFontMetrics fm(font());
  const int h = fm.boundingRect(QStringLiteral("A")).height();
  std::vector<int32_t> lineWidths, captionWidths;
  for (const auto& line : FInfoS) lineWidths.push_back(fm.horizontalAdvance(Q(line)));
  for (size_t i = 0; i < captions.size() && i < 4; ++i) captionWidths.push_back(fm.horizontalAdvance(Q(captions[i])) + 16);
  if (captionWidths.empty()) captionWidths.push_back(75);
  Layout = LayoutMessageBox(lineWidths, h, captionWidths, static_cast<int32_t>(FErrMsg.size()), defaultButton, kTopPanel,
                            kBottomPanel);
  // The top panel grows with the text so the paint box stays inside it.
  const int top = std::max(kTopPanel, Layout.PaintHeight + 10);
  if (top != kTopPanel)
    Layout = LayoutMessageBox(lineWidths, h, captionWidths, static_cast<int32_t>(FErrMsg.size()), defaultButton, top,
                              kBottomPanel);
  const int w = Layout.FormWidth;
  TopPanel->setGeometry(0, 0, w, top);
  PaintBox->setGeometry(60, std::max(0, (top - Layout.PaintHeight) / 2), Layout.PaintWidth - 60, Layout.PaintHeight);
  MiddlePanel->setGeometry(0, top, w, kMiddlePanel);
  MiddlePanel->setVisible(Layout.DetailPanel);
  Memo->setPlainText(Q(detail));
  const int height = Layout.FormHeight;
  BottomPanel->setGeometry(0, height - kBottomPanel, w, kBottomPanel);
  for (int i = 0; i < 4; ++i) {
    BtnIndx[i]->setText(i < static_cast<int>(captions.size()) ? Q(captions[static_cast<size_t>(i)]) : QString());
    BtnIndx[i]->setGeometry(Layout.ButtonLeft[i], 10, Layout.ButtonWidth, 25);
    BtnIndx[i]->setVisible(Layout.ButtonVisible[i]);
  }
  setFixedSize(w, height);
  QPushButton* focus = BtnIndx[Layout.FocusButton - 1];
  focus->setDefault(true);
  focus->setFocus();
}

bool TMessageBoxFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PaintBox && event->type() == QEvent::Paint) {
    QPainter p(PaintBox);
    p.fillRect(PaintBox->rect(), PaintBox->palette().window());
    p.setFont(font());
    const QFontMetrics fm(font());
    const int h = fm.boundingRect(QStringLiteral("A")).height();
    for (size_t i = 0; i < FInfoS.size(); ++i)
      p.drawText(2, static_cast<int>(i) * (h + 5) + fm.ascent(), Q(FInfoS[i]));
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TMessageBoxFrm::ToggleDetail() {
  const int m = Layout.MemoHeight;
  FDetailShown = !FDetailShown;
  if (FDetailShown) {
    Memo->setGeometry(10, MiddlePanel->geometry().bottom() + 1, width() - 20, m);
    Memo->show();
    BottomPanel->move(0, BottomPanel->y() + m);
    setFixedSize(width(), height() + m);
    DetailButton->setText(QStringLiteral("关闭信息显示"));
  } else {
    Memo->hide();
    BottomPanel->move(0, BottomPanel->y() - m);
    setFixedSize(width(), height() - m);
    DetailButton->setText(QStringLiteral("请单击此处"));
  }
}

int32_t ShowMessageBoxEx(const std::string& caption, const std::string& text, const std::string& detail,
                         int32_t defaultButton, const std::vector<std::string>& captions) {
  TMessageBoxFrm box(QApplication::activeWindow());
  box.Setup(caption, text, detail, defaultButton, captions);
  box.exec();
  return box.SelBtnIndx();
}

// -- Resource manager dialog -------------------------------------------------------------------

TResourceManagerFrm::TResourceManagerFrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("资源管理"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  resize(620, 420);
  auto* outer = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  outer->addLayout(body, 1);

  auto* left = new QVBoxLayout;
  left->addWidget(new QLabel(QStringLiteral("模板名称")));
  const char* captions[] = {"系统模板", "我的模板", "群模板", "共享模板"};
  const char* hints[] = {"选择系统提供的标准工程模板", "选择我自己保存的工程模板", "", ""};
  for (int i = 0; i < 4; ++i) {
    auto* b = new QToolButton;
    b->setText(QString::fromUtf8(captions[i]));
    b->setToolTip(QString::fromUtf8(hints[i]));
    b->setCheckable(true);
    b->setAutoExclusive(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumSize(88, 40);
    const int tag = i + 1;
    connect(b, &QToolButton::clicked, this, Guarded([this, tag] { ShowLocation(tag); }));
    LocationButtons[i] = b;
    left->addWidget(b);
  }
  LocationButtons[0]->setChecked(true);
  LocationButtons[2]->hide();
  LocationButtons[3]->hide();
  left->addStretch(1);
  body->addLayout(left);

  auto* centre = new QVBoxLayout;
  auto* title = new QHBoxLayout;
  edtMbName = new QLineEdit;
  edtMbName->setObjectName(QStringLiteral("edtMbName"));
  // File-name characters cannot be typed.
  edtMbName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\\\*?:\"|<>]*")), edtMbName));
  title->addWidget(edtMbName);
  centre->addLayout(title);
  // The templates in the template table's own grid, docked into Panel4.
  Panel4 = new TViewSite(this);
  Panel4->setMinimumSize(360, 220);
  (new QVBoxLayout(Panel4))->setContentsMargins(0, 0, 0, 0);
  centre->addWidget(Panel4, 1);
  centre->addWidget(new QLabel(QStringLiteral("  模板说明")));
  mmMbsm = new QPlainTextEdit;
  mmMbsm->setMaximumHeight(80);
  centre->addWidget(mmMbsm);
  body->addLayout(centre, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOk = new QPushButton(QStringLiteral("确认"));
  btnCancel = new QPushButton(QStringLiteral("放弃"));
  btnOk->setEnabled(false);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  outer->addLayout(buttons);

  // The dialog is a view of its table: row moves (2050) and double-clicks (2065) reach it.
  FTemplateManagerTbl = std::make_unique<TTemplateManagerTbl>(nullptr);
  FViewHandle = RegisterView(this);
  FTemplateManagerTbl->AddFormView(FViewHandle);
  FTemplateManagerTbl->DockToWindow(Panel4, true);

  connect(edtMbName, &QLineEdit::textChanged, this,
          Guarded([this](const QString& text) { btnOk->setEnabled(!text.trimmed().isEmpty()); }));
  connect(mmMbsm, &QPlainTextEdit::textChanged, this, Guarded([this] {
    if (!FInputData || FShownRow < 0) return;
    const std::string detail = mmMbsm->toPlainText().toStdString();
    Rows[static_cast<size_t>(FShownRow)].Detail = detail;
    if (TTemplateManagerTblRec* rec = FTemplateManagerTbl->Row(FShownRow)) rec->FDetail = detail;
  }));
  connect(btnOk, &QPushButton::clicked, this, Guarded([this] { Confirm(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TResourceManagerFrm::~TResourceManagerFrm() {
  FTemplateManagerTbl->RemoveFormView(FViewHandle);
  UnregisterView(FViewHandle);
  FTemplateManagerTbl->FreeView();
}

void TResourceManagerFrm::ShowLocation(int32_t owner) {
  TTemplateManagerTbl& table = *FTemplateManagerTbl;
  table.FormDataListByMbType(FMbExt, 0, false, 0, std::string(), owner);
  table.FormView();
  // The rows the name and the overwrite question work on, in the table's order.
  Rows.clear();
  Rows.reserve(static_cast<size_t>(table.RecCount()));
  for (int32_t i = 0; i < table.RecCount(); ++i) {
    const TTemplateManagerTblRec* rec = table.Row(i);
    TTemplateRow row;
    row.Name = rec->FName;
    row.NameExt = rec->FNameExt;
    row.LastModDate = rec->FLastModDate;
    row.Detail = rec->FDetail;
    row.GcMcList = rec->FGcMcList;
    row.Level = std::max(rec->deep, 1);
    row.IsFolder = rec->rtype != dtData;
    Rows.push_back(std::move(row));
  }
  FOwnerType = owner;
  FShownRow = -1;
}

void TResourceManagerFrm::OnDocMessage(int32_t msg, intptr_t wParam, intptr_t) {
  if (msg == WM_TPLTMGRRECCHANGED) RowChanged(static_cast<int>(wParam));
  if (msg == WM_MODULESELECTED && FShownRow >= 0 && !Rows[static_cast<size_t>(FShownRow)].IsFolder) Confirm();
}

void TResourceManagerFrm::RowChanged(int gridRow) {
  TTemplateManagerTbl& table = *FTemplateManagerTbl;
  const TStrRec* rec = table.GetRowRec(gridRow);
  FShownRow = -1;
  for (int32_t i = 0; rec && i < table.RecCount(); ++i)
    if (table.Row(i) == rec) FShownRow = i;
  if (FShownRow < 0 || FShownRow >= static_cast<int32_t>(Rows.size())) {
    FShownRow = -1;
    mmMbsm->clear();
    return;
  }
  const TTemplateRow& row = Rows[static_cast<size_t>(FShownRow)];
  edtMbName->setText(Q(row.Name));
  FInputData = false;
  mmMbsm->setPlainText(Q(row.Detail));
  FInputData = true;
}

void TResourceManagerFrm::Confirm() {
  const TTemplateConfirm c = ConfirmTemplateName(Rows, FShownRow, edtMbName->text().toStdString(), [](const std::string& text) {
    switch (MessageBoxService()->MessageBox(text, kCaptionConfirm, TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtWarning)) {
      case TModalResult::mrYes: return 1;
      case TModalResult::mrNo: return 2;
      default: return 0;
    }
  });
  FSelRec = c.SelRow;
  FIsCover = c.IsCover;
  FMbPath = c.MbPath;
  if (c.Result == TConfirmResult::Ok) accept();
  else if (c.Result == TConfirmResult::Cancel) reject();
}

bool RunResourceManager(const std::string& caption, const std::string& ext, std::string& name, std::string& description,
                        std::string& uniqueId, int32_t& owner, int32_t, bool offerSystem) {
  TResourceManagerFrm dlg(QApplication::activeWindow());
  if (!caption.empty()) dlg.setWindowTitle(Q(caption));
  dlg.FMbExt = ext;
  dlg.edtMbName->setText(Q(name));
  if (offerSystem) {
    dlg.ShowLocation(1);
  } else {
    dlg.LocationButtons[0]->hide();
    dlg.LocationButtons[1]->setChecked(true);
    dlg.ShowLocation(2);
  }
  if (dlg.exec() != QDialog::Accepted) return false;
  owner = dlg.FOwnerType;
  uniqueId.clear();
  TTemplateConfirm c;
  c.SelRow = dlg.FSelRec;
  c.IsCover = dlg.FIsCover;
  c.MbPath = dlg.FMbPath;
  name = TemplateResultName(dlg.Rows, c, dlg.edtMbName->text().toStdString());
  description = dlg.mmMbsm->toPlainText().toStdString();
  // Covering a template: the ID the existing template carries.
  if (c.IsCover && c.SelRow >= 0 && c.SelRow < static_cast<int32_t>(dlg.Rows.size()))
    uniqueId = TemplateUniqID(dlg.Lister().MbParDir() + dlg.Rows[static_cast<size_t>(c.SelRow)].NameExt);
  return true;
}

std::string TemplateTargetFile(int32_t owner, const std::string& name, const std::string& ext) {
  const std::string folder = owner == 1 ? IncludeBackslash(platform::ToLocalPath(SysDir().MbDef()))
                                        : IncludeBackslash(platform::ToLocalPath(SysDir().Work())) + "模板/";
  std::string file = folder + platform::ToLocalPath(name);
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) file.resize(dot);
  return file + ext;
}

bool SaveObjectTemplate(TObject* object, const std::string& file, const std::string& description,
                        const std::string& uniqueId) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  // A new template gets an ID of its own; one written over another keeps the other's.
  return SaveTemplateFile(object, file, description,
                          uniqueId.empty() ? platform::GuidToString(platform::NewGuid(), false) : uniqueId);
}

bool SaveTableTemplate(TBaseTable* table, const std::string& caption, const std::string& name, const std::string& ext) {
  if (!table) return false;
  const std::string useExt = ext.empty() ? TemplateFileExt(table) : ext;
  std::string chosen = name, description, uniqueId;
  int32_t owner = 2;
  const bool develop = RegSysIni().ReadBoolean("SYSTEM", "DEVELOPE", false);
  if (!RunResourceManager(caption, useExt, chosen, description, uniqueId, owner, 3, develop)) return false;
  SaveObjectTemplate(table, TemplateTargetFile(owner, chosen, useExt), description, uniqueId);
  return true;
}
