#include "biddata/ui/TableStyleDlg.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/core/files/FileHelpers.h"
#include "base/core/services/LogServer.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/model/StyleDialogService.h"
#include "biddata/model/TableSetup.h"
#include "doc/model/Doc.h"
#include "platform/text/NumberText.h"
#include "tables/SearchFile.h"
#include "tables/grid/GridTable.h"
#include "tables/ui/GridTableView.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

constexpr const char* kTitle = "表格样式定义";
constexpr const char* kFatal = "致命错误, 立即退出程序";
constexpr const char* kColorSection = "USERCOLOR";
constexpr const char* kHistoryKey = "History\\TableStyle";
constexpr int kHistoryCount = 30;  // "TJ0" .. "TJ29"
constexpr int kEnterKey = 13;

QColor StyleColor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
uint32_t StyleFromQColor(const QColor& c) {
  return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
         (static_cast<uint32_t>(c.blue()) << 16);
}

// Custom colours are kept as the colour value in hexadecimal (0x00BBGGRR).
std::optional<uint32_t> ParseColor(const std::string& text) {
  auto value = platform::TryStrToInt64("$" + text);
  if (!value || *value < 0 || *value > 0xFFFFFFFF) return std::nullopt;
  return static_cast<uint32_t>(*value);
}
std::string ColorText(uint32_t c) { return QString::number(c, 16).toUpper().toStdString(); }

std::string ColorKey(size_t i) { return std::string("Color") + static_cast<char>('A' + i); }

QIcon ColorIcon(uint32_t color) {
  QPixmap pixmap(14, 14);
  pixmap.fill(StyleColor(color));
  QPainter painter(&pixmap);
  painter.setPen(Qt::gray);
  painter.drawRect(0, 0, 13, 13);
  return QIcon(pixmap);
}

// Blanks and control characters trimmed from both ends.
QString TrimmedText(const QString& text) {
  qsizetype first = 0, last = text.size();
  while (first < last && text[first] <= QChar(' ')) ++first;
  while (last > first && text[last - 1] <= QChar(' ')) --last;
  return text.mid(first, last - first);
}

// The plain editor of macro lines, used when no macro text dialog is installed.
bool EditLinesPlain(QWidget* parent, std::vector<std::string>& lines) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("宏定义"));
  auto* edit = new QPlainTextEdit(&dialog);
  QStringList text;
  for (const std::string& line : lines) text << QString::fromStdString(line);
  edit->setPlainText(text.join('\n'));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  dialog.resize(560, 420);
  if (dialog.exec() != QDialog::Accepted) return false;
  lines.clear();
  for (const QString& line : edit->toPlainText().split('\n')) lines.push_back(line.toStdString());
  return true;
}

void LogFailure(const std::string& text) {
  if (auto log = GetLogServer()) log->Error("", kTitle, text);
}

}  // namespace

TTableStyleDlg::TTableStyleDlg(QWidget* parent)
    : QDialog(parent),
      FRefTableOf(Bindings().Get<BStyleTemplateCatalogue>()),
      FEditMacroText(Bindings().Get<BStyleMacroTextEditor>()) {
  setWindowTitle(QString::fromUtf8(kTitle));
  Label1 = new QLabel(QStringLiteral("显示字段"), this);
  Panel1 = new QFrame(this);
  Panel1->setFrameShape(QFrame::StyledPanel);
  SetupView = new TGridTableView(Panel1);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->addWidget(SetupView);

  cbSearch = new QComboBox(this);
  cbSearch->setEditable(true);
  cbSearch->setInsertPolicy(QComboBox::NoInsert);
  cbSearch->setCompleter(nullptr);
  SearchBtn = new QPushButton(QStringLiteral("搜索"), this);

  Label3 = new QLabel(QStringLiteral("颜色定义"), this);
  CBColor = new QComboBox(this);
  ColorLB = new QFrame(this);
  ColorLB->setFrameShape(QFrame::Box);
  ColorLB->setAutoFillBackground(true);
  ColorLB->setMinimumSize(40, 22);
  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setText(QStringLiteral("..."));
  ColorDialog1 = new QColorDialog(this);
  LBXH = new QLabel(QStringLiteral("选项设定"), this);
  CBXH = new QListWidget(this);
  Label2 = new QLabel(QStringLiteral("打印定义"), this);
  CBPrintFile = new QComboBox(this);
  CBPrintFile->setEditable(true);
  CBPrintFile->setInsertPolicy(QComboBox::NoInsert);
  CBPrintFile->view()->setMinimumWidth(360);  // the drop-down is wider than the box
  Label4 = new QLabel(QStringLiteral("预定义号"), this);
  PrintNum = new QLineEdit(this);

  SetMacroBtn = new QPushButton(QStringLiteral("宏定义"), this);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  HelpBtn = new QPushButton(QStringLiteral("帮助"), this);
  BindHelpButton(HelpBtn, 0);
  OKBtn->setDefault(true);
  Label3->setBuddy(CBColor);
  LBXH->setBuddy(CBXH);
  Label2->setBuddy(CBPrintFile);
  Label4->setBuddy(PrintNum);

  auto* left = new QVBoxLayout;
  left->addWidget(Label1);
  left->addWidget(Panel1, 1);
  auto* search = new QHBoxLayout;
  search->addWidget(cbSearch, 1);
  search->addWidget(SearchBtn);
  left->addLayout(search);

  auto* right = new QGridLayout;
  right->addWidget(Label3, 0, 0, 1, 3);
  right->addWidget(CBColor, 1, 0);
  right->addWidget(ColorLB, 1, 1);
  right->addWidget(SpeedButton1, 1, 2);
  right->addWidget(LBXH, 2, 0, 1, 3);
  right->addWidget(CBXH, 3, 0, 1, 3);
  right->addWidget(Label2, 4, 0, 1, 3);
  right->addWidget(CBPrintFile, 5, 0, 1, 3);
  right->addWidget(Label4, 6, 0, 1, 3);
  right->addWidget(PrintNum, 7, 0, 1, 3);
  right->setRowStretch(3, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(SetMacroBtn);
  buttons->addStretch(1);
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addWidget(HelpBtn);

  auto* body = new QHBoxLayout;
  body->addLayout(left, 3);
  body->addLayout(right, 2);
  auto* main = new QVBoxLayout(this);
  main->addLayout(body, 1);
  main->addLayout(buttons);
  resize(760, 480);

  connect(OKBtn, &QPushButton::clicked, this, Guarded([this] { OKBtnClick(); }));
  connect(CancelBtn, &QPushButton::clicked, this, Guarded([this] { CancelBtnClick(); }));
  connect(SpeedButton1, &QToolButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
  connect(CBColor, &QComboBox::currentIndexChanged, this, Guarded([this] { CBColorChange(); }));
  connect(CBPrintFile, &QComboBox::currentTextChanged, this, Guarded([this] { CBPrintFileChange(); }));
  connect(cbSearch, &QComboBox::editTextChanged, this, Guarded([this] { cbSearchChange(); }));
  connect(SearchBtn, &QPushButton::clicked, this, Guarded([this] { SearchBtnClick(); }));
  connect(SetMacroBtn, &QPushButton::clicked, this, Guarded([this] { SetMacroBtnClick(); }));
  cbSearch->lineEdit()->installEventFilter(this);
  FormCreate();
}

TTableStyleDlg::~TTableStyleDlg() { FormDestroy(); }

void TTableStyleDlg::FormCreate() {
  FTableSetup = std::make_unique<TTableSetup>(nullptr);
  FTableSetup->SetShowGrid(SetupView);
  SearchFile1 = std::make_unique<TSearchFile>();
  SearchFile1->OnFindFile = [this](TSearchFile*, const std::string& file) { SearchFile1FindFile(file); };
  SearchFile1->OnEndSearch = [this](TSearchFile*) { SearchFile1EndSearch(); };
  TmpDoc = std::make_unique<TDoc>();
  NewTable.reset();

  for (size_t k = 0; k < FCustomColors.size(); ++k) {
    FCustomColors[k] = SysIni().ReadString(kColorSection, ColorKey(k), "");
    if (auto color = ParseColor(FCustomColors[k]))
      QColorDialog::setCustomColor(static_cast<int>(k), StyleColor(*color));
  }
  SetMacroBtn->setEnabled(RegSysIni().ReadBoolean("System", "Develope", false));
  CBXH->setEnabled(RegSysIni().ReadBoolean("System", "TableStyleEnabled", false));
  CBPrintFile->setCompleter(nullptr);

  for (int n = 0; n < kHistoryCount; ++n) {
    std::string text = RegSysIni().ReadString(kHistoryKey, "TJ" + std::to_string(n), "");
    if (!text.empty()) cbSearch->addItem(QString::fromStdString(text));
  }
  cbSearch->insertItem(0, QString());
  cbSearch->setCurrentIndex(0);
}

void TTableStyleDlg::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  if (FTableSetup) FTableSetup->SetShowGrid(nullptr);
  NewTable.reset();
  TmpDoc.reset();
  for (size_t k = 0; k < FCustomColors.size(); ++k)
    if (!FCustomColors[k].empty()) SysIni().WriteString(kColorSection, ColorKey(k), FCustomColors[k]);
  FTableSetup.reset();
  for (int n = 1; n < kHistoryCount; ++n) {
    const std::string text = n < cbSearch->count() ? cbSearch->itemText(n).toStdString() : std::string();
    RegSysIni().WriteString(kHistoryKey, "TJ" + std::to_string(n), text);
  }
}

void TTableStyleDlg::SetTable(TGridTable& table) {
  FTable = &table;
  CBXH->clear();
  const std::vector<std::string>& names = table.StatusNames();
  LBXH->setVisible(!names.empty());
  CBXH->setVisible(!names.empty());
  for (size_t i = 0; i < names.size(); ++i) {
    auto* item = new QListWidgetItem(QString::fromStdString(names[i]), CBXH);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(table.GetStatusSetBit(static_cast<int>(i)) ? Qt::Checked : Qt::Unchecked);
  }

  FTableSetup->FormDataRecs(table);

  NewTable.reset();
  NewTable = table.ClassType().CreateAs<TGridTable>(TmpDoc.get());
  NeedAddField = table.Fields().Count() < NewTable->Fields().Count();
  if (NeedAddField)
    for (int i = table.Fields().Count(); i < NewTable->Fields().Count(); ++i)
      FTableSetup->AddFieldTo(*NewTable->Fields().Items(i));
  FTableSetup->SetViewTitle();
  FTableSetup->FormView();

  // The working copy: a failing initialisation is reported and the dialog stays usable.
  bool initialised = false;
  try {
    NewTable->AssignFrom(&table);
    if (table.ParentDoc()) NewTable->SetParentDoc(table.ParentDoc());
    initialised = NewTable->Initial();
    if (!initialised) LogFailure("工作副本初始化失败: " + table.TableName);
  } catch (const std::exception& e) {
    LogFailure("工作副本初始化失败: " + table.TableName + ": " + e.what());
  }
  if (!initialised) MessageBoxService()->MessageBox(kFatal, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);

  table.SaveColorDef();
  NewTable->LoadColorDef();
  CBColor->blockSignals(true);
  CBColor->clear();
  for (const TColorDefEntry& entry : NewTable->ColorDef())
    CBColor->addItem(ColorIcon(entry.Color), QString::fromStdString(entry.Name));
  CBColor->blockSignals(false);
  CBColor->setCurrentIndex(CBColor->count() > 0 ? 0 : -1);
  CBColorChange();

  StartTemplateSearch();
  CBPrintFile->setCurrentText(QString::fromStdString(table.PrintFile()));
  CBPrintFileChange();
}

// -- Report templates ---------------------------------------------------------------------------

void TTableStyleDlg::StartTemplateSearch() {
  CBPrintFile->blockSignals(true);
  CBPrintFile->clear();
  CBPrintFile->addItem(QString());
  CBPrintFile->setCurrentIndex(0);
  CBPrintFile->blockSignals(false);
  FReportDir = ReportFolder();
  SearchFile1->FilePath = FReportDir;
  SearchFile1->FileName = "*.pRpt";
  SearchFile1->IncludeSub = true;
  SearchFile1->StartSearch();
}

void TTableStyleDlg::SearchFile1FindFile(const std::string& fileName) {
  if (!FRefTableOf || !FTable) return;
  std::optional<std::string> refTable;
  try {
    refTable = FRefTableOf(fileName);
  } catch (const std::exception& e) {
    LogFailure(fileName + ": " + e.what());
  }
  if (!refTable || *refTable != FTable->TableName) return;
  std::string relative = fileName;
  if (relative.compare(0, FReportDir.size(), FReportDir) == 0) relative.erase(0, FReportDir.size());
  CBPrintFile->addItem(QString::fromStdString(relative));
}

void TTableStyleDlg::SearchFile1EndSearch() {
  if (!FTable) return;
  const int index = CBPrintFile->findText(QString::fromStdString(FTable->PrintFile()));
  if (index >= 0) CBPrintFile->setCurrentIndex(index);
  CBPrintFileChange();
  PrintNum->setText(QString::number(FTable->PrintNum()));
}

void TTableStyleDlg::CBPrintFileChange() {
  const bool enabled = TrimmedText(CBPrintFile->currentText()).isEmpty();
  PrintNum->setEnabled(enabled);
  QPalette palette = PrintNum->palette();
  palette.setColor(QPalette::Base, this->palette().color(enabled ? QPalette::Base : QPalette::Button));
  PrintNum->setPalette(palette);
  CBPrintFile->setToolTip(CBPrintFile->currentText());
}

// -- Colours ------------------------------------------------------------------------------------

void TTableStyleDlg::SetSampleColor(uint32_t color) {
  FSampleColor = color;
  QPalette palette = ColorLB->palette();
  palette.setColor(QPalette::Window, StyleColor(color));
  ColorLB->setPalette(palette);
}

void TTableStyleDlg::CBColorChange() {
  if (!NewTable) return;
  const int index = CBColor->currentIndex();
  if (index >= 0 && index < static_cast<int>(NewTable->ColorDef().size()))
    SetSampleColor(NewTable->ColorDef()[static_cast<size_t>(index)].Color);
}

void TTableStyleDlg::SpeedButton1Click() {
  if (!NewTable) return;
  const int index = CBColor->currentIndex();
  if (index >= 0 && index < static_cast<int>(NewTable->ColorDef().size())) {
    ColorDialog1->setCurrentColor(StyleColor(FSampleColor));
    if (ColorDialog1->exec() == QDialog::Accepted) {
      const uint32_t chosen = StyleFromQColor(ColorDialog1->selectedColor().isValid() ? ColorDialog1->selectedColor()
                                                                                 : ColorDialog1->currentColor());
      SetSampleColor(chosen);
      NewTable->ColorDef()[static_cast<size_t>(index)].Color = chosen;
      CBColor->setItemIcon(index, ColorIcon(chosen));
    }
    // The dialog's custom colours that were set or changed are kept.
    for (size_t k = 0; k < FCustomColors.size(); ++k) {
      const QColor custom = QColorDialog::customColor(static_cast<int>(k));
      if (!FCustomColors[k].empty() || custom != QColor(Qt::white)) FCustomColors[k] = ColorText(StyleFromQColor(custom));
    }
  }
  NewTable->FormView();
}

// -- Search ---------------------------------------------------------------------------------------

void TTableStyleDlg::cbSearchChange() {
  SearchBtn->setText(QStringLiteral("搜索"));
  FTableSetup->SetStartPos(0);
}

void TTableStyleDlg::cbSearchExit() {
  const QString text = cbSearch->currentText();
  if (cbSearch->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) return;
  cbSearch->blockSignals(true);
  cbSearch->insertItem(1, text);
  cbSearch->setEditText(text);
  cbSearch->blockSignals(false);
}

void TTableStyleDlg::cbSearchKeyUp(int key) {
  if (key != kEnterKey) return;
  cbSearchExit();
  SearchBtnClick();
}

void TTableStyleDlg::SearchBtnClick() {
  if (FTableSetup->SearchRecBy(cbSearch->currentText().toStdString())) SearchBtn->setText(QStringLiteral("下一个"));
}

bool TTableStyleDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == cbSearch->lineEdit()) {
    if (event->type() == QEvent::FocusOut) cbSearchExit();
    if (event->type() == QEvent::KeyRelease) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) cbSearchKeyUp(kEnterKey);
    }
  }
  return QDialog::eventFilter(watched, event);
}

// -- Macro text -----------------------------------------------------------------------------------

void TTableStyleDlg::SetMacroBtnClick() {
  if (!NewTable) return;
  std::vector<std::string> lines = NewTable->MacroList();
  const bool confirmed = FEditMacroText ? FEditMacroText(lines) : EditLinesPlain(this, lines);
  if (confirmed) NewTable->SetMacroList(lines);
}

// -- Closing --------------------------------------------------------------------------------------

void TTableStyleDlg::OKBtnClick() {
  if (!FTable) {
    accept();
    return;
  }
  TGridTable& table = *FTable;
  if (NeedAddField) {
    std::unique_ptr<TGridTable> fresh = table.ClassType().CreateAs<TGridTable>(nullptr);
    for (int i = table.Fields().Count(); i < fresh->Fields().Count(); ++i) {
      std::unique_ptr<TTableField> column = table.NewField();
      column->AssignFrom(*fresh->Fields().Items(i));
      table.Fields().Add(std::move(column));
    }
  }
  FTableSetup->CopyDataToTable(table);
  for (int i = 0; i < CBXH->count(); ++i) table.SetStatusSetBit(i, CBXH->item(i)->checkState() == Qt::Checked);
  table.SetPrintFile(CBPrintFile->currentText().toStdString());
  table.SetPrintNum(platform::TryStrToInt(PrintNum->text().toStdString()).value_or(0));
  if (NewTable) {
    NewTable->SaveColorDef();
    table.LoadColorDef();
    table.SetMacroList(NewTable->MacroList());
  }
  accept();
}

void TTableStyleDlg::CancelBtnClick() { reject(); }

// -- Entry points ---------------------------------------------------------------------------------

bool ShowTableStyleDlg(TGridTable& table) {
  TTableStyleDlg dialog;
  dialog.SetTable(table);
  return dialog.exec() == QDialog::Accepted;
}

namespace {

class TStyleDialogService : public ITableStyleDialog {
public:
  TStyleDialogResult Show(TGenTblBase& table) override {
    return ShowTableStyleDlg(table) ? TStyleDialogResult::Confirmed : TStyleDialogResult::Cancelled;
  }
};

}  // namespace

ITableStyleDialog& TableStyleDialogService() {
  static TStyleDialogService service;
  return service;
}

bool StyleTableCommand(TBaseTable* page) {
  auto* table = ObjectAs<TGridTable>(page);
  if (!table || !ShowTableStyleDlg(*table)) return false;
  TDocMessage message;
  message.msg = BTM_STYLECHANGED;
  table->DispatchMsg(nullptr, message);
  return true;
}
