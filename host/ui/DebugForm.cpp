#include "host/ui/DebugForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "base/core/services/MainThreadDispatcher.h"
#include "base/core/services/UiServices.h"
#include "base/core/text/TextHelpers.h"
#include "base/ui/controls/HintExtend.h"
#include "macro/lang/MacroErrors.h"
#include "macro/lang/MacroFile.h"
#include "macro/funcs/SupperMacro.h"
#include "host/ui/DebugImages.h"
#include "host/ui/EValModDlg.h"
#include "host/ui/FindReplaceDlg.h"
#include "host/ui/MacroLexer.h"
#include "platform/files/FileLookup.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/ScreenPlace.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// Marks that colour the run line and the breakpoint lines, and the indicators that draw their
// text white.
constexpr int kRunLineBack = 20;
constexpr int kBreakLineBack = 21;
constexpr int kWhiteText = 8;
constexpr int kTreeImage = 1;


QIcon MakeIcon(QColor colour, const QString& glyph, bool round = false) {
  return GlyphIcon(colour, glyph, 20, round);
}

QPixmap MarkImage(bool runLine) {
  QPixmap pm(12, 12);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  if (runLine) {
    p.setBrush(QColor(0, 160, 0));
    p.setPen(Qt::darkGreen);
    const QPoint arrow[] = {{1, 2}, {10, 6}, {1, 10}};
    p.drawPolygon(arrow, 3);
  } else {
    p.setBrush(QColor(220, 0, 0));
    p.setPen(Qt::darkRed);
    p.drawEllipse(1, 1, 10, 10);
  }
  return pm;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

// -- The output pane as the interpreter's PRINT window ---------------------------------------

class TDebugForm::TOutWindow : public IMacroOutWindow {
public:
  explicit TOutWindow(QPlainTextEdit* memo) : FMemo(memo) {}
  void AddLine(const std::string& line) override { FMemo->appendPlainText(Q(line)); }

private:
  QPlainTextEdit* FMemo;
};

// -- Editor ----------------------------------------------------------------------------------

TMacroEditor::TMacroEditor(QWidget* parent) : QsciScintilla(parent) {
  setUtf8(true);
  setAutoIndent(true);
  setIndentationsUseTabs(false);
  setTabWidth(2);
  setTabIndents(true);
  setBackspaceUnindents(true);
  setEolMode(QsciScintilla::EolWindows);
  setMarginType(1, QsciScintilla::SymbolMargin);
  setMarginWidth(1, 16);
  setMarginSensitivity(1, true);
  setMarginLineNumbers(0, false);
  setMarginWidth(0, 0);
  setAcceptDrops(true);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);
  SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_USERACCESSIBLE);
}

std::vector<std::string> TMacroEditor::Lines() const {
  // The last line of Scintilla's text has no line break; a text ending with one has an empty
  // last line, which SplitLines leaves out.
  return SplitLines(text().toStdString());
}

void TMacroEditor::SetLines(const std::vector<std::string>& lines) {
  std::string all;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) all += "\r\n";
    all += lines[i];
  }
  setText(Q(all));
}

std::vector<int32_t> TMacroEditor::BreakLines() const {
  std::vector<int32_t> lines;
  const unsigned mask = 1u << TDebugForm::kBreakMark;
  for (int line = markerFindNext(0, mask); line >= 0; line = markerFindNext(line + 1, mask))
    lines.push_back(line + 1);
  return lines;
}

// -- Form ------------------------------------------------------------------------------------

TDebugForm::TDebugForm(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("MiniMacro"));
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  QFont font(QStringLiteral("宋体"));
  font.setPixelSize(12);
  setFont(font);
  FLexer = new TMacroLexer(FKeywords, this);
  FHint = new THintExtend(this);
  FHint->OnHintCheck = [this](QObject*, int x, int y, std::string& hint, int& showID) {
    if (showID == 0) hint = HintAt(x, y, showID);
    else showID = (y << 16) | (x & 0xFFFF);
  };
  BuildActions();
  BuildLayout();
  resize(775, 495 + 60);
  PlaceCentred(*this, QRect());

  mwEdit0 = CreateEditor();
  mwEdit0->setText(QStringLiteral("; MiniMacro\r\nPROCEDURE Main\r\n  PRINT \"Hello\"\r\nRETURN\r\n"));
  mwEdit0->setModified(false);
  AddTab(mwEdit0, QStringLiteral("Unit1"));
  SelectTab(0);

  FOwnMacro = std::make_unique<TSupperMacro>();
  SetMacro(FOwnMacro.get());
  RefreshButtons();
}

TDebugForm::~TDebugForm() {
  if (FFindDlg) FFindDlg->hide();
  if (FReplaceDlg) FReplaceDlg->hide();
  StopRun();
  SetMacro(nullptr);
}

std::unique_ptr<IDebugForm> CreateDebugForm() { return std::make_unique<TDebugForm>(); }

QAction* TDebugForm::Action(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void TDebugForm::BuildActions() {
  struct TDef {
    const char* name;
    const char* caption;
    const char* hint;
    QColor colour;
    const char* glyph;
    void (TDebugForm::*slot)();
    bool enabled;
  };
  const TDef fileDefs[] = {
      {"NewBtn", "新建", "新建工程|", QColor(70, 130, 180), "N", &TDebugForm::NewFile, true},
      {"OpenBtn", "打开", "打开工程|", QColor(205, 150, 40), "O", &TDebugForm::OpenFile, true},
      {"SaveBtn", "保存", "保存工程|", QColor(40, 90, 160), "S", nullptr, true},
      {"SaveAsBtn", "另存", "另存工程|", QColor(40, 90, 160), "A", nullptr, true},
      {"CutBtn", "剪切", "剪切|", QColor(120, 120, 120), "X", nullptr, true},
      {"CopyBtn", "拷贝", "拷贝|", QColor(120, 120, 120), "C", nullptr, true},
      {"PasteBtn", "粘贴", "粘贴|", QColor(120, 120, 120), "V", nullptr, false},
      {"UndoBtn", "撤消", "撤消|", QColor(150, 100, 60), "U", nullptr, false},
      {"RedoBtn", "重做", "重做|", QColor(150, 100, 60), "R", nullptr, false},
      {"FindBtn", "查找", "查找|", QColor(90, 60, 150), "F", &TDebugForm::ShowFind, true},
      {"FindNextBtn", "查找下一个", "查找下一个|", QColor(90, 60, 150), "↓", &TDebugForm::FindNext, false},
      {"FindPrevBtn", "查找上一个", "查找上一个|", QColor(90, 60, 150), "↑", &TDebugForm::FindPrevious, false},
      {"ReplaceBtn", "替换", "替换|", QColor(90, 60, 150), "R", &TDebugForm::ShowReplace, true},
  };
  const TDef runDefs[] = {
      {"CompileBtn", "编译", "编译当前文件", QColor(100, 100, 30), "C", &TDebugForm::Compile, true},
      {"RunBtn", "运行", "运行", QColor(0, 150, 0), "▶", &TDebugForm::RunCmd, true},
      {"PauseBtn", "暂停", "暂停", QColor(200, 140, 0), "‖", &TDebugForm::PauseCmd, false},
      {"StopBtn", "结束", "结束运行", QColor(190, 30, 30), "■", &TDebugForm::StopCmd, false},
      {"TraceIntoBtn", "跟踪", "跟踪一步", QColor(30, 110, 190), "↘", &TDebugForm::TraceIntoCmd, true},
      {"TraceOverBtn", "跳过", "跳过一步", QColor(30, 110, 190), "→", &TDebugForm::TraceOverCmd, true},
      {"RunToCursorBtn", "运行到", "运行到当前行", QColor(30, 150, 120), "⇥", &TDebugForm::RunToCursorCmd, true},
      {"EvaluateBtn", "变量", "变量检查", QColor(130, 60, 130), "?", &TDebugForm::EvaluateCmd, true},
  };
  auto* fileBar = addToolBar(QStringLiteral("File"));
  auto* runBar = addToolBar(QStringLiteral("Run"));
  fileBar->setObjectName(QStringLiteral("FileBar"));
  runBar->setObjectName(QStringLiteral("RunBar"));
  auto make = [this](QToolBar* bar, const TDef& d) {
    auto* a = new QAction(MakeIcon(d.colour, QString::fromUtf8(d.glyph), bar->objectName() == "RunBar"),
                          QString::fromUtf8(d.caption), this);
    a->setObjectName(QString::fromLatin1(d.name));
    QString hint = QString::fromUtf8(d.hint);
    a->setToolTip(hint.section('|', 0, 0));
    a->setStatusTip(hint.section('|', 1));
    a->setEnabled(d.enabled);
    if (d.slot) {
      auto slot = d.slot;
      connect(a, &QAction::triggered, this, [this, slot] { RunGuarded([this, slot] { (this->*slot)(); }); });
    }
    bar->addAction(a);
    return a;
  };
  for (const TDef& d : fileDefs) make(fileBar, d);
  for (const TDef& d : runDefs) make(runBar, d);
  auto editorCall = [this](const char* name, std::function<void(TMacroEditor*)> call) {
    connect(Action(name), &QAction::triggered, this, Guarded([this, call] {
      if (!mwEdit) return;
      call(mwEdit);
      mwEdit->setFocus();
      RefreshStatus();
    }));
  };
  connect(Action("SaveBtn"), &QAction::triggered, this, [this] { RunGuarded([this] { SaveFile(); }); });
  connect(Action("SaveAsBtn"), &QAction::triggered, this, [this] { RunGuarded([this] { SaveFileAs(); }); });
  editorCall("CutBtn", [](TMacroEditor* e) { e->cut(); });
  editorCall("CopyBtn", [](TMacroEditor* e) { e->copy(); });
  editorCall("PasteBtn", [](TMacroEditor* e) { e->paste(); });
  editorCall("UndoBtn", [](TMacroEditor* e) { e->undo(); });
  editorCall("RedoBtn", [](TMacroEditor* e) { e->redo(); });
}

void TDebugForm::BuildLayout() {
  auto* split = new QSplitter(Qt::Horizontal, this);
  FTree = new QTreeWidget(split);
  FTree->setHeaderHidden(true);
  FTree->setRootIsDecorated(false);
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, Guarded([this](QTreeWidgetItem* item, int) {
    if (!mwEdit || !item) return;
    const int line = item->data(0, Qt::UserRole).toInt() - 1;
    mwEdit->setFirstVisibleLine(line);
    mwEdit->setCursorPosition(line, 0);
    mwEdit->setFocus();
    RefreshStatus();
  }));
  auto* middle = new QWidget(split);
  auto* box = new QVBoxLayout(middle);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  FTabs = new QTabBar(middle);
  FTabs->setExpanding(false);
  FTabs->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FTabs, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("关闭当前文件"), this, [this] { RunGuarded([this] { CloseCurrentTab(); }); });
    menu.exec(FTabs->mapToGlobal(at));
  });
  connect(FTabs, &QTabBar::currentChanged, this, Guarded([this](int index) {
    if (index >= 0 && index < static_cast<int>(FSourceList.size()) && FSourceList[index] != mwEdit)
      SelectTab(index);
  }));
  FStack = new QStackedWidget(middle);
  box->addWidget(FTabs);
  box->addWidget(FStack);
  FOutput = new QPlainTextEdit(split);
  FOutput->setReadOnly(true);
  FOutWindow = std::make_unique<TOutWindow>(FOutput);
  split->addWidget(FTree);
  split->addWidget(middle);
  split->addWidget(FOutput);
  split->setStretchFactor(1, 1);
  split->setSizes({99, 775 - 99 - 152, 152});
  setCentralWidget(split);

  const int widths[4] = {60, 60, 60, 50};
  for (int i = 0; i < 4; ++i) {
    FStatus[i] = new QLabel(this);
    FStatus[i]->setMinimumWidth(widths[i]);
    FStatus[i]->setAlignment(Qt::AlignCenter);
    FStatus[i]->setFrameShape(QFrame::Panel);
    FStatus[i]->setFrameShadow(QFrame::Sunken);
    statusBar()->addWidget(FStatus[i], i == 3 ? 1 : 0);
  }
  FOutlineTimer = new QTimer(this);
  FOutlineTimer->setSingleShot(true);
  FOutlineTimer->setInterval(250);
  connect(FOutlineTimer, &QTimer::timeout, this, Guarded(this, &TDebugForm::RefreshOutline));
}

TMacroEditor* TDebugForm::CreateEditor() {
  auto* e = new TMacroEditor(FStack);
  e->setLexer(FLexer);
  e->markerDefine(MarkImage(true), kRunMark);
  e->markerDefine(MarkImage(false), kBreakMark);
  e->markerDefine(QsciScintilla::Background, kRunLineBack);
  e->setMarkerBackgroundColor(QColor(0, 0, 255), kRunLineBack);
  e->markerDefine(QsciScintilla::Background, kBreakLineBack);
  e->setMarkerBackgroundColor(QColor(255, 0, 0), kBreakLineBack);
  e->setMarginMarkerMask(1, (1 << kRunMark) | (1 << kBreakMark));
  e->indicatorDefine(QsciScintilla::TextColorIndicator, kWhiteText);
  e->setIndicatorForegroundColor(Qt::white, kWhiteText);
  e->installEventFilter(this);
  e->viewport()->installEventFilter(this);
  connect(e, &QsciScintilla::marginClicked, this,
          Guarded([this](int margin, int line, Qt::KeyboardModifiers) { GutterClick(margin, line); }));
  connect(e, &QsciScintilla::cursorPositionChanged, this, Guarded([this] { RefreshStatus(); }));
  connect(e, &QsciScintilla::modificationChanged, this, Guarded([this] { RefreshStatus(); }));
  connect(e, &QsciScintilla::textChanged, this, Guarded([this, e] {
    if (e == mwEdit) RequestOutline();
    RefreshStatus();
  }));
  return e;
}

void TDebugForm::AddTab(TMacroEditor* editor, const QString& caption) {
  FSourceList.push_back(editor);
  FStack->addWidget(editor);
  const QSignalBlocker block(FTabs);
  FTabs->addTab(caption);
  FTabs->updateGeometry();  // a hidden tab bar does not tell its layout of the new height
}

int TDebugForm::CurrentIndex() const {
  for (size_t i = 0; i < FSourceList.size(); ++i)
    if (FSourceList[i] == mwEdit) return static_cast<int>(i);
  return -1;
}

std::string TDebugForm::GetFileName(int index) const {
  if (index < 0 || index >= static_cast<int>(FSourceList.size())) return {};
  return FSourceList[static_cast<size_t>(index)]->FileName();
}

void TDebugForm::SelectTab(int index) {
  if (index < 0 || index >= static_cast<int>(FSourceList.size())) return;
  if (mwEdit) {
    mwEdit->markerDeleteAll(kRunMark);
    FRunMarkLine = -1;
  }
  mwEdit = FSourceList[static_cast<size_t>(index)];
  FHint->SetControl(mwEdit->viewport());
  mwEdit->viewport()->setMouseTracking(true);
  FStack->setCurrentWidget(mwEdit);
  {
    const QSignalBlocker block(FTabs);
    FTabs->setCurrentIndex(index);
  }
  FCurFName = MacroFileKey(mwEdit->FileName());
  RefreshLineColours(mwEdit);
  RefreshStatus();
  RequestOutline();
  mwEdit->setFocus();
}

void TDebugForm::NewFile() {
  TMacroEditor* e = CreateEditor();
  AddTab(e, QStringLiteral("Unit%1").arg(FNewFileNum++));
  RequestOutline();
}

int TDebugForm::AppendFile(const std::string& name) {
  const std::string key = UpperCaseAscii(name);
  for (size_t i = 0; i < FSourceList.size(); ++i)
    if (MacroFileKey(FSourceList[i]->FileName()) == key) return static_cast<int>(i);
  std::string path = ReplaceExtension(name, ".MAS");
  std::error_code ec;
  auto exists = [&](const std::string& p) {
    return std::filesystem::is_regular_file(platform::ResolvePathNoCase(p), ec);
  };
  if (!exists(path)) {
    if (!FMacro || FMacro->Libdir().empty()) return -1;
    path = FMacro->Libdir() + path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
    if (!exists(path)) return -1;
  }
  std::vector<std::string> lines;
  try {
    lines = ReadSourceLines(path);
  } catch (const std::exception&) {
    return -1;
  }
  TMacroEditor* e = CreateEditor();
  e->hide();
  e->SetLines(lines);
  e->setModified(false);
  e->SetFileName(path);
  e->setCursorPosition(0, 0);
  AddTab(e, Q(MacroBareName(path)));
  return static_cast<int>(FSourceList.size()) - 1;
}

void TDebugForm::OpenFile() {
  TFileDialogOptions o;
  o.DefaultExt = "MAS";
  o.Filter = "墨岚宏源文件(*.mas)|*.mas";
  TFileDialogResult r = FileDialogService()->OpenFileDialog(o);
  if (!r.Ok || r.Files.empty()) return;
  int index = AppendFile(r.Files.front());
  if (index >= 0) SelectTab(index);
}

void TDebugForm::LoadMasFromFile(const std::string& fileName) {
  if (!mwEdit) return;
  try {
    std::vector<std::string> lines = ReadSourceLines(fileName);
    mwEdit->SetLines(lines);
    mwEdit->setModified(false);
    mwEdit->SetFileName(fileName);
    FCurFName = MacroBareName(fileName);
    FTabs->setTabText(CurrentIndex(), Q(FCurFName));
    RequestOutline();
  } catch (const std::exception& e) {
    ShowTipBox(std::string("文件调入失败") + "\r\n" + e.what());
  }
}

bool TDebugForm::SaveFile() {
  if (!mwEdit) return false;
  if (mwEdit->FileName().empty()) return SaveFileAs();
  SaveToFile(mwEdit->FileName());
  return true;
}

bool TDebugForm::SaveFileAs() {
  if (!mwEdit) return false;
  TFileDialogOptions o;
  o.DefaultExt = "MAS";
  o.Filter = "墨岚宏源文件(*.mas)|*.mas|墨岚宏编译文件(*.mac)|*.mac|墨岚外部插件文件(*.btn)|*.btn|HTML文件(*.htm)|*.htm";
  o.FileName = MacroBareName(mwEdit->FileName().empty() ? FTabs->tabText(CurrentIndex()).toStdString()
                                                         : mwEdit->FileName());
  o.OverwritePrompt = true;
  TFileDialogResult r = FileDialogService()->SaveFileDialog(o);
  if (!r.Ok || r.Files.empty()) return false;
  std::string name = r.Files.front();
  if (UpperExtension(name).empty()) {
    static const char* const kExts[] = {".MAS", ".MAC", ".BTN", ".HTM"};
    name += kExts[std::clamp(r.FilterIndex, 1, 4) - 1];
  }
  SaveToFile(name);
  return true;
}

void TDebugForm::SaveToFile(const std::string& fileName) {
  if (fileName.empty() || !mwEdit) return;
  TBusyCursor busy;
  const std::string bare = MacroBareName(fileName);
  mwEdit->SetFileName(ReplaceExtension(fileName, ".MAS"));
  FTabs->setTabText(CurrentIndex(), Q(bare));
  FCurFName = UpperCaseAscii(bare);
  const std::vector<std::string> lines = mwEdit->Lines();
  const std::string ext = UpperExtension(fileName);
  if (ext == ".HTM") {
    // Written straight to the file; the clipboard is left as the user had it.
    WriteAnsiText(fileName, MacroSourceToHtml(lines, FKeywords));
    return;
  }
  WriteSourceLines(mwEdit->FileName(), lines);
  mwEdit->setModified(false);
  if (ext != ".MAC" && ext != ".BTN") return;
  TMacroFile compiled;
  if (FMacro) compiled.SetLibdir(FMacro->Libdir());
  if (int32_t err = compiled.AnsysMacro(lines)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " Error(%d): ", compiled.ErrorLineNum());
    AddOutput(FCurFName + buf + MacroErrorText(err));
    return;
  }
  compiled.SetFileName(bare);
  if (!compiled.SaveToFile(fileName)) throw EWriteError("Cannot write file \"" + fileName + "\".");
}

bool TDebugForm::AskSave(int index) {
  TMacroEditor* e = FSourceList[static_cast<size_t>(index)];
  if (!e->isModified()) return true;
  const std::string name = e->FileName().empty() ? FTabs->tabText(index).toStdString() : e->FileName();
  TModalResult answer = MessageBoxService()->MessageBox("文件 " + name + " 已改变，是否保存？", "警告",
                                                        TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtWarning);
  if (answer == TModalResult::mrCancel || answer == TModalResult::mrNone) return false;
  if (answer == TModalResult::mrYes) {
    TMacroEditor* keep = mwEdit;
    mwEdit = e;
    bool saved = false;
    try {
      saved = SaveFile();
    } catch (...) {
      mwEdit = keep;
      throw;
    }
    mwEdit = keep;
    if (!saved) return false;
  }
  return true;
}

bool TDebugForm::CloseCurrentTab() {
  const int index = CurrentIndex();
  if (index < 0) return false;
  StopRun();
  if (!AskSave(index)) return false;
  if (FSourceList.size() <= 1) return true;
  const int next = index + 1 < static_cast<int>(FSourceList.size()) ? index + 1 : index - 1;
  SelectTab(next);
  TMacroEditor* gone = FSourceList[static_cast<size_t>(index)];
  FSourceList.erase(FSourceList.begin() + index);
  {
    const QSignalBlocker block(FTabs);
    FTabs->removeTab(index);
  }
  FStack->removeWidget(gone);
  gone->deleteLater();
  mwEdit0 = FSourceList.front();
  return true;
}

void TDebugForm::AppendKeyWords(const std::vector<std::string>& words) {
  for (const std::string& w : words) FKeywords.Append(w);
  for (TMacroEditor* e : FSourceList) e->recolor();
}

// -- Interpreter -----------------------------------------------------------------------------

void TDebugForm::SetMacro(TMacro* macro) {
  if (FMacro == macro) return;
  if (FMacro) {
    FMacro->SetOutWindow(FSaveOutWindow);
    FMacro->SetDebug(FSaveDebug);
    FMacro->SetOnRunInv(FSaveOnRunInv);
    FMacro->SetOnRuning(std::move(FSaveOnRuning));
    FMacro->SetOnPause(std::move(FSaveOnPause));
    FMacro->SetOnMacError(std::move(FSaveOnMacError));
  }
  FMacro = macro;
  if (!FMacro) return;
  FSaveOutWindow = FMacro->OutWindow();
  FSaveDebug = FMacro->Debug();
  FSaveOnRunInv = FMacro->OnRunInv();
  FSaveOnRuning = FMacro->OnRuning();
  FSaveOnPause = FMacro->OnPause();
  FSaveOnMacError = FMacro->OnMacError();
  FMacro->SetOutWindow(FOutWindow.get());
  FMacro->SetDebug(true);
  FMacro->SetOnRunInv(1);
  FMacro->SetOnRuning([this](TMacro& m, int32_t line) { OnRunning(m, line); });
  FMacro->SetOnPause([this](TMacro& m, int32_t line) { OnPause(m, line); });
  FMacro->SetOnMacError([this](TMacro& m) { OnMacError(m); });
}

void TDebugForm::SetBreak() {
  if (!FMacro) return;
  std::vector<TEditorBreaks> breaks;
  breaks.reserve(FSourceList.size());
  for (TMacroEditor* e : FSourceList) breaks.push_back({MacroFileKey(e->FileName()), e->BreakLines()});
  ApplyBreaks(*FMacro, breaks);
  FArmedFiles = FMacro->MacroFileCount();
}

// Events are handled every 20 ms of a run rather than after each line, so that a long loop
// under the window runs at nearly its own speed while the window stays responsive.
void TDebugForm::OnRunning(TMacro& sender, int32_t line) {
  // A USES line loaded a library: its tab's breakpoints can be armed now.
  if (sender.MacroFileCount() != FArmedFiles) SetBreak();
  if ((++FRunningTick & 0xFF) == 0) {
    const int64_t now = NowMs();
    if (now - FLastEvents >= 20) {
      FLastEvents = now;
      ProcessPendingEvents();
      RefreshButtons();
    }
  }
  if (FSaveOnRuning) FSaveOnRuning(sender, line);
}

void TDebugForm::OnPause(TMacro& sender, int32_t) {
  if (!isVisible()) Show();
  FCurLineNum = sender.RunLineNum() & 0xFFFF;
  FCurFName = sender.RunFileName();
  DisplayCurLine();
  RefreshButtons();
}

void TDebugForm::OnMacError(TMacro& sender) { AddOutput(sender.ErrorMessage()); }

void TDebugForm::AddOutput(const std::string& line) { FOutWindow->AddLine(line); }

std::vector<std::string> TDebugForm::OutputLines() const {
  return SplitLines(FOutput->toPlainText().toStdString());
}

void TDebugForm::DisplayCurLine() {
  const int index = AppendFile(FCurFName);
  if (index >= 0 && FSourceList[static_cast<size_t>(index)] != mwEdit) SelectTab(index);
  if (!mwEdit) return;
  mwEdit->markerDeleteAll(kRunMark);
  FRunMarkLine = -1;
  if (FCurLineNum >= 1 && FCurLineNum <= mwEdit->lines()) {
    FRunMarkLine = FCurLineNum - 1;
    mwEdit->markerAdd(FRunMarkLine, kRunMark);
    mwEdit->setCursorPosition(FRunMarkLine, 0);
    mwEdit->ensureLineVisible(FRunMarkLine);
    RefreshStatus();
    mwEdit->setFocus();
  }
  RefreshLineColours(mwEdit);
}

// The run line white on blue, breakpoint lines white on red.
void TDebugForm::RefreshLineColours(TMacroEditor* e) {
  if (!e) return;
  e->markerDeleteAll(kRunLineBack);
  e->markerDeleteAll(kBreakLineBack);
  e->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kWhiteText);
  e->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, 0UL, e->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  // The line's text without its line break.
  auto paint = [&](int line, int back) {
    e->markerAdd(line, back);
    const long from = e->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long to = e->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    if (to > from) e->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from), to - from);
  };
  const int runLine = e == mwEdit && FCurLineNum >= 1 ? FCurLineNum - 1 : -1;
  for (int32_t line : e->BreakLines())
    if (line - 1 != runLine) paint(line - 1, kBreakLineBack);
  if (runLine >= 0 && runLine < e->lines()) paint(runLine, kRunLineBack);
}

void TDebugForm::GutterClick(int, int line) {
  if (!mwEdit) return;
  mwEdit->setCursorPosition(line, 0);
  ToggleBreakpoint(line + 1);
}

void TDebugForm::ToggleBreakpoint(int line) {
  if (!mwEdit || line < 1 || line > mwEdit->lines()) return;
  if (mwEdit->markersAtLine(line - 1) & (1u << kBreakMark)) mwEdit->markerDelete(line - 1, kBreakMark);
  else mwEdit->markerAdd(line - 1, kBreakMark);
  if (FMacro) FMacro->ToggleBreak(FCurFName, line);
  RefreshLineColours(mwEdit);
}

bool TDebugForm::PrepareRun() {
  SelectTab(0);
  FMacro->SetDebug(true);
  FMacro->SetMacros(mwEdit->Lines());
  FMacro->SetMacroName(FCurFName);
  const bool failed = FMacro->ErrorNum() != 0;
  SetBreak();
  if (failed) {
    AddOutput("编译失败");
    return false;
  }
  FCurLineNum = FMacro->RunLineNum();
  DisplayCurLine();
  return true;
}

void TDebugForm::DoRun() {
  SetButtons(RunningButtonStates());
  Variant result;
  QPointer<TDebugForm> self(this);
  FLastEvents = NowMs();
  FMacro->RunFunc(result);
  if (!self) return;
  std::string text;
  try {
    text = result.AsString();
  } catch (const std::exception&) {
    text = DebugValueText(result);  // an object's or array's result has no plain text
  }
  AddOutput(text);
  FCurLineNum = 0;
  // The run mark goes from the tab on show; a tab closed during the run is not opened again.
  if (mwEdit) FCurFName = MacroFileKey(mwEdit->FileName());
  DisplayCurLine();
  RefreshButtons();
}

void TDebugForm::RunCmd() {
  if (!FMacro) return;
  if (FMacro->Runing()) {
    // Inside a run (paused, or a key that came through the running event): go on with it.
    FMacro->Resume();
    return;
  }
  FMacro->Resume();
  FMacro->ClearRunTo();
  if (PrepareRun()) DoRun();
}

void TDebugForm::PauseCmd() {
  if (FMacro) FMacro->Pause();
}

void TDebugForm::StopCmd() { StopRun(); }

void TDebugForm::StopRun() {
  if (!FMacro || !FMacro->Runing()) return;
  FMacro->SetRuning(false);
  FMacro->Resume();
}

void TDebugForm::TraceIntoCmd() {
  if (!FMacro) return;
  if (FMacro->Runing()) {
    SetButtons(RunningButtonStates());
    FMacro->TraceInto();
    return;
  }
  FMacro->Pause();
  if (PrepareRun()) DoRun();
}

void TDebugForm::TraceOverCmd() {
  if (!FMacro) return;
  if (FMacro->Runing()) {
    SetButtons(RunningButtonStates());
    FMacro->TraceOver();
    return;
  }
  FMacro->Pause();
  if (PrepareRun()) DoRun();
}

void TDebugForm::RunToCursorCmd() {
  if (!FMacro || !mwEdit) return;
  int line = 0, index = 0;
  mwEdit->getCursorPosition(&line, &index);
  if (FMacro->Runing()) {
    if (FMacro->SetRunTo(FCurFName, line + 1)) {
      SetButtons(RunningButtonStates());
      FMacro->Resume();
    }
    return;
  }
  const std::string file = FCurFName;
  if (!PrepareRun()) return;
  FMacro->Resume();
  FMacro->SetRunTo(file, line + 1);
  DoRun();
}

void TDebugForm::EvaluateCmd() {
  if (FMacro) ShowEValModDlg(FMacro);
}

void TDebugForm::Compile() {
  if (!mwEdit) return;
  TMacroFile compiled;
  if (FMacro) compiled.SetLibdir(FMacro->Libdir());
  if (int32_t err = compiled.AnsysMacro(mwEdit->Lines())) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " Error(%d): ", compiled.ErrorLineNum());
    AddOutput(FCurFName + buf + MacroErrorText(err));
  }
  mwEdit->setFocus();
}

void TDebugForm::SetButtons(const TRunButtons& b) {
  FButtons = b;
  Action("RunBtn")->setEnabled(b.Run);
  Action("PauseBtn")->setEnabled(b.Pause);
  Action("StopBtn")->setEnabled(b.Stop);
  Action("TraceIntoBtn")->setEnabled(b.TraceInto);
  Action("TraceOverBtn")->setEnabled(b.TraceOver);
  Action("RunToCursorBtn")->setEnabled(b.RunToCursor);
}

void TDebugForm::RefreshButtons() {
  TRunButtons b = RunButtonStates(FMacro);
  if (b.Run != FButtons.Run || b.Pause != FButtons.Pause || b.Stop != FButtons.Stop ||
      b.TraceInto != FButtons.TraceInto || b.TraceOver != FButtons.TraceOver ||
      b.RunToCursor != FButtons.RunToCursor)
    SetButtons(b);
}

// -- Status, outline, hints ------------------------------------------------------------------

void TDebugForm::RefreshStatus() {
  if (!mwEdit) return;
  int line = 0, col = 0;
  mwEdit->getCursorPosition(&line, &col);
  FStatus[0]->setText(QStringLiteral("%1:%2").arg(line + 1).arg(col + 1));
  FStatus[1]->setText(mwEdit->isModified() ? QStringLiteral("已更改") : QString());
  FStatus[2]->setText(mwEdit->overwriteMode() ? QStringLiteral("修改") : QStringLiteral("插入"));
  Action("UndoBtn")->setEnabled(mwEdit->isUndoAvailable());
  Action("RedoBtn")->setEnabled(mwEdit->isRedoAvailable());
  Action("PasteBtn")->setEnabled(mwEdit->SendScintilla(QsciScintilla::SCI_CANPASTE) != 0);
}

QString TDebugForm::StatusText(int panel) const {
  return panel >= 0 && panel < 4 ? FStatus[panel]->text() : QString();
}

void TDebugForm::RequestOutline() { FOutlineTimer->start(); }

void TDebugForm::RefreshOutline() {
  FOutlineTimer->stop();
  FTree->clear();
  if (!mwEdit) return;
  static const QIcon icon = MakeIcon(QColor(60, 120, 60), QStringLiteral("f"));
  for (const TOutlineEntry& e : ScanOutline(mwEdit->Lines(), FKeywords)) {
    auto* item = new QTreeWidgetItem(FTree, QStringList(Q(e.Name)));
    item->setIcon(0, icon);
    item->setData(0, Qt::UserRole, e.Line);
    item->setData(0, Qt::UserRole + 1, kTreeImage);
  }
}

std::string TDebugForm::HintAt(int x, int y, int& showID) {
  showID = (y << 16) | (x & 0xFFFF);
  if (!mwEdit || !FMacro) return {};
  // The line under the point must exist; the column is the nearest character's.
  const long lineHeight = std::max(1L, mwEdit->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
  if (y < 0 || mwEdit->firstVisibleLine() + y / lineHeight >= mwEdit->lines()) return {};
  const long pos = mwEdit->SendScintilla(QsciScintilla::SCI_POSITIONFROMPOINT, static_cast<unsigned long>(std::max(x, 0)), static_cast<long>(y));
  if (pos < 0) return {};
  int line = 0, index = 0;
  mwEdit->lineIndexFromPosition(static_cast<int>(pos), &line, &index);
  std::string text = mwEdit->text(line).toStdString();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return DebugHintText(*FMacro, WordAtColumn(text, index + 1));
}

// -- Find and replace ------------------------------------------------------------------------

void TDebugForm::ShowFind() {
  if (!FFindDlg) {
    FFindDlg = new TFindReplaceDlg(false, this);
    FFindDlg->OnFind = [this] {
      auto o = FFindDlg->Options();
      Find(o.Text, o.Backwards, o.MatchCase, o.WholeWord);
    };
  }
  if (mwEdit && mwEdit->hasSelectedText()) FFindDlg->FindText->setText(mwEdit->selectedText());
  FFindDlg->show();
  FFindDlg->raise();
  Action("FindNextBtn")->setEnabled(true);
  Action("FindPrevBtn")->setEnabled(true);
}

void TDebugForm::ShowReplace() {
  if (!FReplaceDlg) {
    FReplaceDlg = new TFindReplaceDlg(true, this);
    FReplaceDlg->OnReplace = [this](bool all) {
      auto o = FReplaceDlg->Options();
      Replace(o.Text, o.ReplaceWith, o.MatchCase, o.WholeWord, all);
    };
  }
  FReplaceDlg->show();
  FReplaceDlg->raise();
}

void TDebugForm::FindNext() {
  if (!FFindDlg) return;
  FFindDlg->SetBackwards(false);
  FFindDlg->OnFind();
}

void TDebugForm::FindPrevious() {
  if (!FFindDlg) return;
  FFindDlg->SetBackwards(true);
  FFindDlg->OnFind();
}

bool TDebugForm::Find(const QString& text, bool backwards, bool matchCase, bool wholeWord) {
  if (!mwEdit) return false;
  bool found = false;
  if (!text.isEmpty()) {
    int line = -1, index = -1;
    if (backwards && mwEdit->hasSelectedText()) {
      int l2 = 0, i2 = 0;
      mwEdit->getSelection(&line, &index, &l2, &i2);
    }
    found = mwEdit->findFirst(text, false, matchCase, wholeWord, false, !backwards, line, index);
  }
  if (!found) DesktopService()->Beep();
  mwEdit->setFocus();
  return found;
}

int TDebugForm::Replace(const QString& text, const QString& with, bool matchCase, bool wholeWord, bool all) {
  if (!mwEdit) return 0;
  int count = 0;
  if (!text.isEmpty()) {
    int line = -1, index = -1;
    if (all) line = index = 0;
    else if (mwEdit->hasSelectedText()) {
      int l2 = 0, i2 = 0;
      mwEdit->getSelection(&line, &index, &l2, &i2);
    }
    mwEdit->beginUndoAction();
    bool found = mwEdit->findFirst(text, false, matchCase, wholeWord, false, true, line, index);
    while (found) {
      mwEdit->replace(with);
      ++count;
      if (!all) break;
      found = mwEdit->findNext();
    }
    mwEdit->endUndoAction();
  }
  if (count == 0) DesktopService()->Beep();
  mwEdit->setFocus();
  return count;
}

// -- Line commands and keys ------------------------------------------------------------------

void TDebugForm::LineCommand(TLineCommand command) {
  if (!mwEdit) return;
  TTextBlock block;
  int l1 = 0, i1 = 0, l2 = 0, i2 = 0;
  if (mwEdit->hasSelectedText()) {
    mwEdit->getSelection(&l1, &i1, &l2, &i2);
  } else {
    mwEdit->getCursorPosition(&l1, &i1);
    l2 = l1;
    i2 = i1;
  }
  block = {l1 + 1, i1 + 1, l2 + 1, i2 + 1};
  const bool hadSelection = mwEdit->hasSelectedText();
  std::vector<std::string> lines = mwEdit->Lines();
  const int first = block.StartLine;
  if (lines.size() < static_cast<size_t>(mwEdit->lines())) lines.resize(static_cast<size_t>(mwEdit->lines()));
  if (!ApplyLineCommand(lines, block, command)) return;
  const int last = block.EndCol <= 1 ? block.EndLine - 1 : block.EndLine;
  mwEdit->beginUndoAction();
  for (int l = first; l <= last; ++l) {
    const std::string& text = lines[static_cast<size_t>(l) - 1];
    mwEdit->setSelection(l - 1, 0, l - 1, mwEdit->text(l - 1).remove(QRegularExpression(QStringLiteral("[\r\n]+$"))).length());
    mwEdit->replaceSelectedText(Q(text));
  }
  mwEdit->endUndoAction();
  if (hadSelection) mwEdit->setSelection(block.StartLine - 1, block.StartCol - 1, block.EndLine - 1, block.EndCol - 1);
  else mwEdit->setCursorPosition(block.StartLine - 1, block.StartCol - 1);
  mwEdit->setModified(true);
  RefreshStatus();
}

bool TDebugForm::eventFilter(QObject* watched, QEvent* event) {
  const bool isEditor = std::find(FSourceList.begin(), FSourceList.end(), watched) != FSourceList.end();
  bool isViewport = false;
  for (TMacroEditor* e : FSourceList)
    if (e->viewport() == watched) isViewport = true;
  if (isViewport && (event->type() == QEvent::DragEnter || event->type() == QEvent::Drop)) {
    auto* drop = static_cast<QDropEvent*>(event);
    if (!drop->mimeData()->hasUrls()) return false;
    if (event->type() == QEvent::DragEnter) {
      drop->acceptProposedAction();
      return true;
    }
    QStringList files;
    for (const QUrl& url : drop->mimeData()->urls())
      if (url.isLocalFile()) files << url.toLocalFile();
    DropFiles(files);
    drop->acceptProposedAction();
    return true;
  }
  if (!isEditor) return QMainWindow::eventFilter(watched, event);
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    if ((ctrl && (key->key() == Qt::Key_K || key->key() == Qt::Key_L || key->key() == Qt::Key_J ||
                  key->key() == Qt::Key_Slash || key->key() == Qt::Key_S || key->key() == Qt::Key_F)) ||
        key->key() == Qt::Key_F3 || key->key() == Qt::Key_F7 || key->key() == Qt::Key_F8 || key->key() == Qt::Key_F9) {
      event->accept();
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonRelease) RefreshStatus();
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool ctrl = key->modifiers() & Qt::ControlModifier;
  const int k = key->key();
  if (k == Qt::Key_Control || k == Qt::Key_Shift || k == Qt::Key_Alt || k == Qt::Key_Meta) return false;
  if (FCtrlKPress) {
    FCtrlKPress = false;
    if (ctrl && k == Qt::Key_L) {
      LineCommand(TLineCommand::Indent);
      return true;
    }
    if (ctrl && k == Qt::Key_J) {
      LineCommand(TLineCommand::Outdent);
      return true;
    }
  }
  if (ctrl && k == Qt::Key_K) {
    FCtrlKPress = true;
    return true;
  }
  auto guarded = [this](void (TDebugForm::*cmd)()) {
    RunGuarded([this, cmd] { (this->*cmd)(); });
    return true;
  };
  if (ctrl && k == Qt::Key_Slash) {
    LineCommand(TLineCommand::Comment);
    return true;
  }
  if (ctrl && k == Qt::Key_S) {
    RunGuarded([this] { SaveFile(); });
    return true;
  }
  if (k == Qt::Key_F3 || (ctrl && k == Qt::Key_F)) return guarded(&TDebugForm::ShowFind);
  if (k == Qt::Key_F9 && Action("RunBtn")->isEnabled()) return guarded(&TDebugForm::RunCmd);
  if (k == Qt::Key_F7 && Action("TraceIntoBtn")->isEnabled()) return guarded(&TDebugForm::TraceIntoCmd);
  if (k == Qt::Key_F8 && Action("TraceOverBtn")->isEnabled()) return guarded(&TDebugForm::TraceOverCmd);
  QTimer::singleShot(0, this, [this] { RefreshStatus(); });
  return false;
}

void TDebugForm::DropFiles(const QStringList& files) {
  for (const QString& f : files) {
    const std::string path = f.toStdString();
    if (UpperExtension(path) != ".MAS") continue;
    std::vector<std::string> lines;
    try {
      lines = ReadSourceLines(path);
    } catch (const std::exception& e) {
      ShowTipBox(std::string("文件调入失败") + "\r\n" + e.what());
      continue;
    }
    TMacroEditor* ed = CreateEditor();
    ed->hide();
    ed->SetLines(lines);
    ed->setModified(false);
    ed->SetFileName(path);
    AddTab(ed, Q(MacroBareName(path)));
  }
}

// Failures of a command reach the user in the error box instead of escaping the event loop.
void TDebugForm::RunGuarded(const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& e) {
    MessageBoxService()->MessageBox(e.what(), kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
  }
}

// -- Window ----------------------------------------------------------------------------------

void TDebugForm::Show() {
  show();
  raise();
}

void TDebugForm::Close() { hide(); }

void TDebugForm::closeEvent(QCloseEvent* event) {
  StopRun();
  for (size_t i = 0; i < FSourceList.size(); ++i) {
    bool keep = false;
    RunGuarded([&] { keep = !AskSave(static_cast<int>(i)); });
    if (keep) {
      event->ignore();
      return;
    }
  }
  event->accept();
}

void TDebugForm::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    RefreshButtons();
    RefreshStatus();
  }
  QMainWindow::changeEvent(event);
}
