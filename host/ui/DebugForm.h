// TDebugForm, the macro editor and debugger window: tabbed source editors with the macro
// highlighting, an outline of functions and procedures, compile and save (.MAS, .MAC, .BTN,
// .HTM), breakpoints in the gutter, run, pause, stop, trace into and over, run to the caret
// line, the output pane, value hints and the evaluate dialog. A host attaches its interpreter
// (IDebugForm); alone the window runs a TSupperMacro of its own.
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QMainWindow>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "host/ObjDebugMacro.h"
#include "macro/lang/Macro.h"
#include "host/ui/MacroDebugTools.h"
#include "host/ui/MacroSyntax.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class THintExtend;
class TMacroLexer;
class TFindReplaceDlg;

// One source editor; its file's full path is its hint text (empty for a file never saved).
class TMacroEditor : public QsciScintilla {
public:
  explicit TMacroEditor(QWidget* parent);
  const std::string& FileName() const noexcept { return FFileName; }
  void SetFileName(std::string name) { FFileName = std::move(name); }
  // The text as lines without line breaks, and back.
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  // The lines (from 1) that hold a breakpoint mark.
  std::vector<int32_t> BreakLines() const;

private:
  std::string FFileName;
};

class TDebugForm : public QMainWindow, public IDebugForm {
public:
  // Mark numbers of the editors: the run line and a breakpoint.
  static constexpr int kRunMark = 16;
  static constexpr int kBreakMark = 18;

  explicit TDebugForm(QWidget* parent = nullptr);
  ~TDebugForm() override;

  // -- IDebugForm ------------------------------------------------------------------------------
  void SetMacro(TMacro* macro) override;
  TMacro* Macro() const override { return FMacro; }
  void SetBreak() override;
  void LoadMasFromFile(const std::string& fileName) override;
  void Show() override;
  void Close() override;
  bool Visible() const override { return isVisible(); }

  // -- Files and editors -----------------------------------------------------------------------
  // The open editors in tab order.
  const std::vector<TMacroEditor*>& SourceList() const noexcept { return FSourceList; }
  TMacroEditor* CurrentEditor() const noexcept { return mwEdit; }
  int CurrentIndex() const;
  // The full file name of the editor at the index; empty when out of range.
  std::string GetFileName(int index) const;
  // The index of the open editor of that name (without folder and extension, any case), else
  // of a new tab with NAME.MAS as given or in the interpreter's library folder; -1 for none.
  int AppendFile(const std::string& name);
  void SelectTab(int index);
  const std::string& CurFName() const noexcept { return FCurFName; }
  int CurLineNum() const noexcept { return FCurLineNum; }
  // Adds words to the highlighter's keywords (upper-cased).
  void AppendKeyWords(const std::vector<std::string>& words);
  const TMacroKeywordSet& Keywords() const noexcept { return FKeywords; }

  // -- Commands (tool bar buttons and keys) ----------------------------------------------------
  void NewFile();
  void OpenFile();
  // Save (Ctrl+S): to the editor's file, or as save as without one. False when nothing was saved.
  bool SaveFile();
  bool SaveFileAs();
  // Saves the current editor under the name; the extension decides what is written.
  void SaveToFile(const std::string& fileName);
  // Closes the current tab after the save question; false when the user cancelled.
  bool CloseCurrentTab();
  void Compile();
  void RunCmd();
  void PauseCmd();
  void StopCmd();
  void TraceIntoCmd();
  void TraceOverCmd();
  void RunToCursorCmd();
  void EvaluateCmd();
  void ShowFind();
  void ShowReplace();
  void FindNext();
  void FindPrevious();
  // Searches the current editor; a beep for an empty text or when nothing is found.
  bool Find(const QString& text, bool backwards, bool matchCase, bool wholeWord);
  // Replaces the next match, or every match; a beep when nothing was replaced.
  int Replace(const QString& text, const QString& with, bool matchCase, bool wholeWord, bool all);
  void LineCommand(TLineCommand command);
  // Toggles a breakpoint on the line (from 1) of the current editor, as a gutter click does.
  void ToggleBreakpoint(int line);
  // The hint over a point of the current editor's text area; sets `showID` to its position.
  std::string HintAt(int x, int y, int& showID);

  // -- What the window shows -------------------------------------------------------------------
  QPlainTextEdit* OutputPane() const noexcept { return FOutput; }
  std::vector<std::string> OutputLines() const;
  QTreeWidget* Outline() const noexcept { return FTree; }
  // Rebuilds the outline from the current editor at once (edits rebuild it when they settle).
  void RefreshOutline();
  QAction* Action(const char* name) const;
  QTabBar* Tabs() const noexcept { return FTabs; }
  QString StatusText(int panel) const;
  THintExtend* HintExtend1() const noexcept { return FHint; }
  // Shows the run line CurLineNum of the file CurFName (opened and selected when needed).
  void DisplayCurLine();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  class TOutWindow;

  TMacroEditor* CreateEditor();
  void AddTab(TMacroEditor* editor, const QString& caption);
  void BuildActions();
  void BuildLayout();
  void RefreshStatus();
  void RefreshButtons();
  void SetButtons(const TRunButtons& b);
  void RefreshLineColours(TMacroEditor* editor);
  void AddOutput(const std::string& line);
  bool PrepareRun();
  void DoRun();
  // Stops a run in progress (also a paused one); it ends at its next line.
  void StopRun();
  // Asks "文件 X 已改变，是否保存？" for a modified editor; false for Cancel.
  bool AskSave(int index);
  void RequestOutline();
  void OnRunning(TMacro& sender, int32_t line);
  void OnPause(TMacro& sender, int32_t line);
  void OnMacError(TMacro& sender);
  void GutterClick(int margin, int line);
  void DropFiles(const QStringList& files);
  void RunGuarded(const std::function<void()>& command);

  // The attached interpreter and what it had before it was attached.
  TMacro* FMacro = nullptr;
  std::unique_ptr<TMacro> FOwnMacro;
  IMacroOutWindow* FSaveOutWindow = nullptr;
  bool FSaveDebug = false;
  int32_t FSaveOnRunInv = 1;
  TMacro::TOnRunEvent FSaveOnRuning, FSaveOnPause;
  TMacro::TMacroNotifyEvent FSaveOnMacError;

  TMacroEditor* mwEdit = nullptr;
  TMacroEditor* mwEdit0 = nullptr;
  std::string FCurFName;
  std::vector<TMacroEditor*> FSourceList;
  int FNewFileNum = 2;
  bool FCtrlKPress = false;
  int FCurLineNum = -1;
  int FRunMarkLine = -1;  // the line (from 0) of the run mark in the current editor; -1 hidden

  TMacroKeywordSet FKeywords;
  TMacroLexer* FLexer = nullptr;
  THintExtend* FHint = nullptr;
  std::unique_ptr<TOutWindow> FOutWindow;
  QPlainTextEdit* FOutput = nullptr;
  QTreeWidget* FTree = nullptr;
  QTabBar* FTabs = nullptr;
  QStackedWidget* FStack = nullptr;
  QLabel* FStatus[4] = {};
  QTimer* FOutlineTimer = nullptr;
  TFindReplaceDlg* FFindDlg = nullptr;
  TFindReplaceDlg* FReplaceDlg = nullptr;
  TRunButtons FButtons;
  int64_t FLastEvents = 0;     // steady-clock ms of the last event processing during a run
  uint32_t FRunningTick = 0;   // lines since the clock was last read
  int32_t FArmedFiles = 0;     // the interpreter's file count when the breakpoints were armed
};

// Creates the window for a host: hidden, without owner.
std::unique_ptr<IDebugForm> CreateDebugForm();
