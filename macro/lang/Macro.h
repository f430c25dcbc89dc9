// The MiniMacro interpreter: runs compiled macros (TMacroFile) with variables, arrays, user
// functions and procedures, a call stack, a main file and libraries, object scopes through
// host events (WITH), messages, and the pause, breakpoint and trace controls of the debugger.
// It is an expression engine: expressions of the running lines are evaluated by TExpress, with
// the macro variables and arrays answered by the overrides below. Derived interpreters
// (TAdvMacro, TSupperMacro) add function libraries by overriding GetFuncValue and
// FreeRunObjects.
//
// Failures of a run are error numbers (MacroErrorTexts), never exceptions: ErrorNum,
// ErrorLineNum and ErrorMessage tell what failed, OnMacError reports it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "macro/lang/Express.h"
#include "macro/lang/MacroFile.h"
#include "platform/objects/Variant.h"

// The output window PRINT writes to (a memo control in the GUI).
class IMacroOutWindow {
public:
  virtual ~IMacroOutWindow() = default;
  // Adds one line of text at the end.
  virtual void AddLine(const std::string& line) = 0;
};

// An object a run opens and the end of the run closes (text files, data tables of the function
// libraries). Destroying it closes it.
class TMacroRunObject {
public:
  virtual ~TMacroRunObject() = default;
};
// Objects opened by a run; a handle is a position from 1, a closed object leaves its slot empty.
using TRunObjectList = std::vector<std::unique_ptr<TMacroRunObject>>;

class TMacro : public TExpress {
public:
  // Sender and the source line number.
  using TOnRunEvent = std::function<void(TMacro& sender, int32_t lineNum)>;
  // Sender, the object reference's text; set Sucess when the object was opened.
  using TOnWithEvent = std::function<void(TMacro& sender, const std::string& objName, bool& sucess)>;
  // Sender; set Sucess when the object was closed.
  using TOnEndWithEvent = std::function<void(TMacro& sender, bool& sucess)>;
  // Sender, message, buttons, title, help count; set Done and retCode to answer the message.
  using TOnMessageEvent =
      std::function<void(TMacro& sender, const std::string& msg, const std::string& buttons,
                         const std::string& title, int32_t helpCount, bool& done, std::string& retCode)>;
  using TMacroNotifyEvent = std::function<void(TMacro& sender)>;

  // One macro variable: its full upper-case name and its value.
  struct TVarRec {
    std::string fname;
    Variant v;
  };

  // The name of the main program's procedure.
  static constexpr std::string_view kMainProcName = "$MAIN$";
  // The title of the built-in message box when the macro gives none.
  static constexpr std::string_view kDefaultMsgTitle = "墨岚软件";

  // One empty main file, which is current; no variables, arrays or breakpoints.
  TMacro();
  ~TMacro() override;

  // -- Running ---------------------------------------------------------------------------------

  // Runs the main program from its first line; true when it ended without error. While another
  // run of this interpreter is in progress: error 13 and false. A failure raised inside a line
  // (a value that does not convert, a host handler's error) ends the run with error 3 and its
  // message; only a failure of the OnMacError or OnRunEnd handler itself reaches the caller.
  bool Run();
  // Run, then the value of "$MAIN$_RESULT". False and `value` empty when the run failed; error
  // 1 when it succeeded without a result.
  bool RunFunc(Variant& value);
  // Runs the named function or procedure with the arguments and returns its result variable
  // (the name with "_RESULT") in `value`. Failure and a missing result as for RunFunc; error 5
  // when no loaded file has the function.
  bool CallFunc(std::string_view name, std::span<const Variant> args, Variant& value);

  // -- Variables and arrays --------------------------------------------------------------------

  // Sets the variable of the upper-cased name (the running procedure's private one when it
  // exists, else the plain one, which is created when missing).
  void AddGloabVar(std::string_view name, const Variant& value);
  // While a run is in progress, sets the running procedure's private variable of that name.
  void UpdatePrivateVar(std::string_view name, const Variant& value);
  // The value of the variable with exactly the upper-cased name; empty when there is none.
  Variant GetGloabVar(std::string_view name) const;
  // While a run is in progress, the value of the running procedure's private variable of that
  // name; otherwise, and when missing, empty.
  Variant GetPrivateVar(std::string_view name) const;
  // Removes every variable and every array.
  void ClearVarTable();
  // The elements of the running procedure's private array of that name, else of the plain
  // array; nullptr when neither exists. The list belongs to the interpreter.
  TVarList* FindArray(std::string_view name);
  // Creates the array with `count` empty elements unless FindArray finds one; true.
  bool AddArray(std::string_view name, int32_t count);
  // Resizes the array (FindArray) to the list's count and stores the texts; returns the count,
  // -1 when there is no such array.
  int32_t SetArrayList(std::string_view name, const std::vector<std::string>& list);
  // Empties the list and adds the text of every element of the array; returns the count, -1
  // when there is no such array. Raises EConvertError for an element without a text form.
  int32_t GetArrayList(std::string_view name, std::vector<std::string>& list);
  // Kept for callers of the variable lists; they leave the list as it is.
  void GetGloabVarList(std::vector<std::string>& list) const;
  void GetPrivateVarList(std::vector<std::string>& list) const;

  // -- Loading (the main file is number 1, libraries follow in load order) --------------------

  // Compiles the source lines into the main file, which becomes current; ErrorNum and
  // ErrorLineNum become the compilation's and OnMacError is raised on error.
  void SetMacros(const std::vector<std::string>& lines);
  // The current file's name becomes the upper-cased value.
  void SetMacroName(std::string_view name);
  // Loads the library of that name unless a file of that name is loaded: NAME.MAC in the
  // library folder, NAME.MAC as given, then the same for ".MAS" and ".BTN" (names found
  // ignoring case). A compiled file that cannot be read sets error 10; a source sets the
  // compilation's error. True when a file of that name is loaded afterwards.
  bool LoadMacro(std::string_view name);
  // Unloads the libraries and loads the named file as the main file; false (the main file
  // keeps its lines, without a name) when it cannot be loaded.
  bool LoadMainMacro(std::string_view name);
  // Unloads every file but the main file, which becomes current.
  void ClearLib();
  // Appends a copy of the compiled macro to the loaded files.
  void AppendMacroFile(const TMacroFile& file);
  // Replaces the loaded files by copies of the other interpreter's; the first becomes current.
  void AssignFrom(const TMacro& other);
  // The entry of a function: its line in the current file when it has one, else the line in
  // the first loaded file that has it with that file's number in the high 16 bits; 0 when no
  // file has it.
  int32_t GetFuncEnter(std::string_view name) const;
  // Fills a pick list from a macro function given the name of an empty array "__PickItems":
  // the list is emptied; when no run is in progress and the function exists, every variable
  // and array is removed, the function is called, and on success the texts of the array's
  // elements are added. Returns the list's count.
  int32_t GetItems(std::vector<std::string>& list, std::string_view funcName);

  // The number of loaded files, and file `number` (from 1); nullptr when out of range.
  int32_t MacroFileCount() const noexcept { return static_cast<int32_t>(FMacroList.size()); }
  const TMacroFile* MacroFile(int32_t number) const noexcept;
  // The current file and its number.
  const TMacroFile* CurMacroFile() const noexcept { return MacroFile(FCurMacroNum); }
  int32_t CurMacroNum() const noexcept { return FCurMacroNum; }
  // Makes a loaded file current; false when `file` is not one of the loaded files.
  bool SetCurMacroFile(const TMacroFile* file) noexcept;

  // -- Line mapping ----------------------------------------------------------------------------

  // The source position of the next line to run: its source line number with its file number
  // in the high 16 bits; 0 when there is no such line.
  int32_t RunLineNum() const noexcept;
  // The name of the file that holds the next line; empty when there is none.
  std::string RunFileName() const;

  // -- Debugging controls (positions carry the file number in the high 16 bits) -------------

  void Pause() noexcept { FFlags.pause = true; }
  void Resume() noexcept { FFlags.pause = false; }
  // Only while paused: steps to the next source line, into calls.
  void TraceInto() noexcept;
  // Only while paused: steps to the next source line, over calls.
  void TraceOver() noexcept;
  // Only while paused: SetRunTo, then resume when it was accepted.
  bool RunTo(std::string_view fileName, int32_t sourceLine);
  // The first compiled line of that source line in the named file becomes the run-to target;
  // false for an unknown file or line.
  bool SetRunTo(std::string_view fileName, int32_t sourceLine);
  void ClearRunTo() noexcept { FBreakPoint = -1; }
  // Toggles the breakpoint of the first compiled line of that source line (and of the test
  // after it on an ELSEIF line); false for an unknown file or line.
  bool ToggleBreak(std::string_view fileName, int32_t sourceLine);
  // Whether the first compiled line of that source line is a breakpoint.
  bool IsBreak(std::string_view fileName, int32_t sourceLine) const;
  void ClearBreak() noexcept { FBreaks.clear(); }
  // The breakpoint positions.
  const std::vector<int32_t>& Breaks() const noexcept { return FBreaks; }
  // The run-to target; -1 for none.
  int32_t RunToTarget() const noexcept { return FBreakPoint; }

  // -- Messages --------------------------------------------------------------------------------

  // The message path of MsgBox and the MESSAGE function: OnMessage when it answers, else the
  // message box with the buttons "O", "OC", "YN", "YNC", "ARI" or "RC" (any other: OK) under
  // the title (kDefaultMsgTitle when empty). Returns "O", "C", "A", "R", "I", "Y" or "N" for
  // the button pressed, empty otherwise.
  std::string MacroMessage(const std::string& msg, const std::string& buttons,
                           const std::string& title, int32_t helpCount);

  // -- Extension points (slot order) -----------------------------------------------------------

  // Macro variables first, then the constants.
  bool GetVarValue(const std::string& name, Variant& value) override;
  // The element of a macro array (exactly one index, from 1); empty when there is none.
  void GetArrayValue(const std::string& name, TVarList& para, Variant& value) override;
  // The base function library (BaseFuncLib.h), then the inherited OnGetFunc.
  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override;
  // The interpreter's version: "1.1.0".
  virtual void GetMacroVersion(std::string& version);
  // Called after every run: closes and frees what the run left open. Overrides call it.
  virtual void FreeRunObjects();
  // Shows a message with an OK button through the message path.
  virtual void MsgBox(const std::string& message, const std::string& title);

  // -- Properties ------------------------------------------------------------------------------

  // "%s Error(%d): %s" CR LF "%s": the current file's name, the line (the source line of the
  // current line when one ran since the last compilation, else ErrorLineNum), the error's text
  // and the expression engine's message.
  std::string ErrorMessage() const;
  int32_t ErrorLineNum() const noexcept { return FErrLineNum; }
  bool Runing() const noexcept { return FFlags.runing; }
  // A host clears it to stop a run after the line in progress.
  void SetRuning(bool value) noexcept { FFlags.runing = value; }
  bool Pausing() const noexcept { return FFlags.pause; }
  bool Debug() const noexcept { return FFlags.debug; }
  void SetDebug(bool value) noexcept { FFlags.debug = value; }
  int32_t OnRunInv() const noexcept { return FOnRunInv; }
  // Values below 1 are stored as 1.
  void SetOnRunInv(int32_t value) noexcept;
  bool AutoClearGlobe() const noexcept { return FAutoClearGlobe; }
  void SetAutoClearGlobe(bool value) noexcept { FAutoClearGlobe = value; }
  bool AutoClearPrivate() const noexcept { return FAutoClearPrivate; }
  void SetAutoClearPrivate(bool value) noexcept { FAutoClearPrivate = value; }
  bool AutoClearLib() const noexcept { return FAutoClearLib; }
  void SetAutoClearLib(bool value) noexcept { FAutoClearLib = value; }
  const std::string& Libdir() const noexcept { return FLibdir; }
  // Stores the folder with a trailing separator (the empty text stays empty) and gives it to
  // every loaded file.
  void SetLibdir(std::string_view dir);
  const std::string& AppVersion() const noexcept { return FVersion; }
  void SetAppVersion(std::string_view version) { FVersion = version; }
  // The output window of PRINT (not owned); nullptr for none.
  IMacroOutWindow* OutWindow() const noexcept { return FMemo; }
  void SetOutWindow(IMacroOutWindow* window) noexcept { FMemo = window; }
  // The running procedure's name.
  const std::string& CurProcName() const noexcept { return FCurProc->name; }

  // Events.
  const TOnRunEvent& OnRuning() const noexcept { return FOnRuning; }
  void SetOnRuning(TOnRunEvent handler) { FOnRuning = std::move(handler); }
  const TOnRunEvent& OnPause() const noexcept { return FOnPause; }
  void SetOnPause(TOnRunEvent handler) { FOnPause = std::move(handler); }
  const TOnRunEvent& OnStop() const noexcept { return FOnStop; }
  void SetOnStop(TOnRunEvent handler) { FOnStop = std::move(handler); }
  const TMacroNotifyEvent& OnMacError() const noexcept { return FOnMacError; }
  void SetOnMacError(TMacroNotifyEvent handler) { FOnMacError = std::move(handler); }
  const TMacroNotifyEvent& OnRunEnd() const noexcept { return FOnRunEnd; }
  void SetOnRunEnd(TMacroNotifyEvent handler) { FOnRunEnd = std::move(handler); }
  const TOnWithEvent& OnWith() const noexcept { return FOnWith; }
  void SetOnWith(TOnWithEvent handler) { FOnWith = std::move(handler); }
  const TOnEndWithEvent& OnEndWith() const noexcept { return FOnEndWith; }
  void SetOnEndWith(TOnEndWithEvent handler) { FOnEndWith = std::move(handler); }
  const TOnMessageEvent& OnMessage() const noexcept { return FOnMessage; }
  void SetOnMessage(TOnMessageEvent handler) { FOnMessage = std::move(handler); }
  // Kept for hosts; the interpreter never raises it.
  const TGetFuncValueEvent& OnDoFunc() const noexcept { return FOnDoFunc; }
  void SetOnDoFunc(TGetFuncValueEvent handler) { FOnDoFunc = std::move(handler); }
  const TGetVarValueEvent& OnGetValue() const noexcept { return FOnGetValue; }
  const TGetFuncValueEvent& OnGetFunc() const noexcept { return FOnGetFunc; }

protected:
  friend class TMacroLibAccess;  // the base function library's way to its lists and variables

  struct TArrayRec {
    std::string fname;                // full upper-case name
    std::unique_ptr<TVarList> items;  // the elements, from 1
  };

  // The variables in name order (bytes): their number, the one at a position (from 0), and
  // removing one (its value is released).
  int32_t VarCount() const noexcept { return static_cast<int32_t>(FVarTable.size()); }
  const TVarRec& VarAt(int32_t index) const { return FVarTable[static_cast<size_t>(index)]; }
  void DeleteVar(int32_t index);

  // The arrays; names compared ignoring case. Code that adds or removes entries here directly
  // calls ArraysChanged afterwards, so that lines find their arrays anew.
  std::vector<TArrayRec> ArrayTable;
  void ArraysChanged() noexcept { NamesChanged(); }

  // The interpreter's own variables and arrays for prepared expressions (see TExpress).
  // Overrides of GetVarValue and GetArrayValue are asked for the names these do not find.
  const Variant* FindVarSlot(const std::string& name, TNameSlot& slot) override;
  const Variant* FindElementSlot(const std::string& name, TNameSlot& slot, int32_t index) override;
  // What the function libraries open during a run; closed by FreeRunObjects.
  TRunObjectList FTableList;
  TRunObjectList FFileList;
  TRunObjectList FXmlTableList;

private:
  struct TLoadedFile;
  struct TLineCache;

  // Variables and arrays.
  TVarRec* LookupVar(std::string_view name);
  const TVarRec* LookupVar(std::string_view name) const;
  const TVarRec* FindVarExact(std::string_view prefix, std::string_view name) const;
  Variant& InsertVar(std::string_view prefix, std::string_view name, Variant value);
  void SetVar(std::string_view name, Variant value);
  void RemovePrivates(std::string_view proc);
  void RebuildVarSlots();
  void AddVarSlot(int32_t index);
  TVarList* FindArrayRec(std::string_view prefix, std::string_view name);
  int32_t ArrayIndex(std::string_view prefix, std::string_view name) const;
  TVarList* ElementArray(std::string_view name);
  Variant* Element(std::string_view name, const Variant& index);

  // Names remembered in slots: valid while no variable or array was added or removed
  // (FSlotKey.Gen) and the same procedure runs (FSlotKey.Scope is its number).
  void NamesChanged() noexcept;
  int32_t VarIndex(std::string_view name, TNameSlot& slot);
  void SetVar(std::string_view name, TNameSlot& slot, const Variant& value);
  TVarList* ArrayFor(std::string_view name, TNameSlot& slot);

  // Procedures by number: the running procedure is entered by its number, so calls and returns
  // neither look names up nor allocate.
  struct TProcName;
  const TProcName* Proc(std::string_view name);
  void EnterProc(const TProcName* proc) noexcept;
  void SetCurProcName(std::string_view name);

  // Running.
  bool BeginRun();
  bool RunFrom(int32_t start);
  bool ReadResult(const std::string& resultName, Variant& value);
  void RaiseMacError();
  void RunLoop();
  void WaitWhilePaused(int32_t lineNum);
  template <bool Chain>
  int32_t ExecuteLine(const TMacroLine*& line, TLineCache*& cache, TLineCache* caches, uint32_t lastPosition);
  int32_t ExecuteFirstTime(const TMacroLine& line, TLineCache& cache);
  void FuseLine(TLineCache& cache);
  bool ChainStep() noexcept;
  template <int... Kinds>
  bool ChainTo(const TMacroLine*& line, TLineCache*& cache, TLineCache* caches, uint32_t lastPosition);
  template <bool Chain>
  int32_t ExecJump(const TMacroLine*& line, TLineCache*& cache);
  int32_t ExecParam(const TMacroLine& line, TLineCache& cache);
  int32_t ExecAssign(const TMacroLine& line, TLineCache& cache);
  int32_t ExecTest(const TMacroLine& line, TLineCache& cache);
  int32_t ExecCall(const TMacroLine& line, TLineCache& cache);
  int32_t ExecPrint(const TMacroLine& line, TLineCache& cache);
  int32_t ExecDim(const TMacroLine& line);
  int32_t ExecReturn(const TMacroLine& line, TLineCache& cache);
  int32_t ExecDeclare(const TMacroLine& line, TLineCache& cache);
  int32_t ExecWith(const TMacroLine& line, TLineCache& cache);
  int32_t ExecArrayIndex(const TMacroLine& line, TLineCache& cache);
  int32_t ExecArrayAssign(const TMacroLine& line, TLineCache& cache);
  static void PrepareArguments(TLineCache& cache, std::string_view text);
  static void PrepareNames(TLineCache& cache, std::string_view text);
  int32_t EvalArguments(const TLineCache& cache);

  // Files and positions.
  TLoadedFile* LoadedFile(int32_t number) const noexcept;
  const TMacroLine* LineAt(int32_t number, int32_t pos) const noexcept;
  int32_t FileNumberByName(std::string_view fileName) const;
  int32_t FirstLineOfSource(int32_t number, int32_t sourceLine) const;
  int32_t SourcePosition(int32_t number, int32_t pos) const noexcept;
  int32_t WithFile(int32_t position) const noexcept;
  void ForgetCurrentLine() noexcept;
  void RetireFile(std::unique_ptr<TLoadedFile> file);
  void ReplaceMainFile(std::unique_ptr<TMacroFile> file);

  // Debugging checks inside the run loop.
  bool IsBreakPosition(int32_t position) const noexcept;
  void TraceOverCheck(const TMacroLine& line);
  void AfterLineChecks();

  std::vector<TVarRec> FVarTable;  // the variables, sorted by name in byte order
  struct TVarSlot {
    int32_t index = -1;  // into FVarTable; -1: free
    uint32_t hash = 0;   // of the variable's name
  };
  std::vector<TVarSlot> FVarSlots;  // hash index into FVarTable by name, a power-of-2 size
  struct TProcName {
    std::string name;
    uint32_t hash;  // of the name followed by "_"
    int32_t id;     // the procedure's number
  };
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::deque<TProcName> FProcNames;   // by procedure number; entries never move
  const TProcName* FCurProc = nullptr; // the running procedure's
  std::unordered_map<std::string, int32_t, TNameHash, std::equal_to<>> FProcIds;
  struct TCallFrame {
    int32_t ret;   // the line to go back to, with its file number
    const TProcName* proc;  // the caller
  };
  std::vector<TCallFrame> FCalls;  // call stack
  // Running, debugging, pausing and a change of files side by side: the run loop reads the four
  // at once.
  struct TRunFlags {
    bool runing = false;
    bool debug = false;
    bool pause = false;
    bool filesChanged = false;  // files loaded, unloaded or made current since the run loop looked
  };
  TRunFlags FFlags;
  // Running, neither debugging nor paused, the files as the run loop last saw them.
  bool RunningOnly() const noexcept {
    uint32_t flags;
    std::memcpy(&flags, &FFlags, sizeof flags);
    return flags == std::bit_cast<uint32_t>(TRunFlags{true, false, false, false});
  }
  void FilesChanged() noexcept { FFlags.filesChanged = true; }
  void SetCurMacroNum(int32_t number) noexcept {
    FCurMacroNum = number;
    FilesChanged();
  }
  TVarList FParaList;           // the arguments of the call being made
  int32_t FCurRunLine = 0;      // next line: position in the low, file number in the high 16 bits
  int32_t FErrLineNum = 0;
  std::vector<std::unique_ptr<TLoadedFile>> FMacroList;  // main file, then libraries
  std::vector<std::unique_ptr<TLoadedFile>> FRetired;    // unloaded during a run, freed after it
  int32_t FCurMacroNum = 1;    // number of the current file, from 1
  int64_t FStepCount = 0;      // lines run in this run, from 1
  int64_t FNextRuningStep = 0; // no step before it is a multiple of OnRunInv
  int32_t FCurRunFile = 0;     // file number and position of the line being run (or last run);
  int32_t FCurRunPos = 0;      // FCurRunPos 0: none since the run began or the last compilation
  std::vector<int32_t> FBreaks;
  std::array<Variant, 2> FReg; // evaluated indexes of an element assignment
  TOnMessageEvent FOnMessage;
  int32_t FOnRunInv = 10;
  TMacroNotifyEvent FOnMacError;
  TGetFuncValueEvent FOnDoFunc;
  TOnRunEvent FOnRuning;
  TOnRunEvent FOnStop;
  bool FAutoClearGlobe = true;
  bool FAutoClearPrivate = false;
  bool FAutoClearLib = true;
  std::string FLibdir;
  TOnWithEvent FOnWith;
  TOnEndWithEvent FOnEndWith;
  TMacroNotifyEvent FOnRunEnd;
  std::string FVersion;
  IMacroOutWindow* FMemo = nullptr;
  bool FTrace = false;
  bool FTraceOver = false;
  int32_t FCurSourceLineNum = 0;  // the source position where tracing started
  TOnRunEvent FOnPause;
  int32_t FBreakPoint = -1;       // run-to target; -1 for none
  std::string FNameBuf;           // reused to compose full names
};
