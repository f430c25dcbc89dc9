// TDataPageBase, one named table of a document: its identity (class ID, names), status and
// attribute words, free attributes, its own macro, copying, change notification, messages to
// other pages and recalculation by levels, and its stream, XML and file forms. Every table
// class of the system descends from it. Beside it: the raw page that keeps pages of
// unregistered classes byte for byte, and the page record that carries a page of any class
// inside another stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Data.h"
#include "macro/lang/Express.h"
#include "platform/process/Bindings.h"
#include "platform/objects/Interface.h"

class TDoc;
class TDataPacket;
class IMemoManager;
class TTblExpCalc;

// Header of pages and documents.
struct TTableHead {
  std::string FileID;
  int32_t Version = 0;
  std::string Name;
  int32_t Attrib = 0;  // bit 0: read only
};

// The message passed by reference between pages, documents and projects; receivers may write
// results into it. Integer parameters are pointer-sized; objects travel only in `obj`, never
// in a posted window message.
struct TDocMessage {
  int32_t msg = 0;
  intptr_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0;
  double ap1 = 0, ap2 = 0, ap3 = 0, ap4 = 0, ap5 = 0;
  std::string sp1, sp2, sp3, sp4, sp5;
  TObject* obj = nullptr;
  ComPtr<IInterface> Intf;
};

// The framework's own message codes.
enum TDocMessageCode : int32_t {
  DM_WHOAMI = 1,
  DM_RECALC = 2,
  DM_BEFORERECALC = 3,
  DM_CALCDONE = 4,
  DM_DOCQUERY = 5,
  DM_ANSTEXT = 7,
  DM_SOUTEXT = 8,
  DM_EXPTEXT = 9,
};

// Page status bits (bits 0 to 23 of the status word).
enum TPageStatusBit { psIsHide = 0, psIsDisVisible = 1, psEnPreLoad = 2, psIsSelected = 3 };

// Free attributes as "NAME=value" lines: the name is upper-cased on writing and found ignoring
// letter case; an empty value removes the line; a missing name reads as empty.
void SetAttribLine(std::vector<std::string>& lines, std::string_view name, std::string_view value);
std::string GetAttribLine(const std::vector<std::string>& lines, std::string_view name);

// The version every page writes at least.
inline constexpr int32_t kPageMinVersion = 2000;
// The file tag of the base page.
inline constexpr std::string_view kPageFileID = "DEFVQ";

// Makes the interpreter a page of `doc` owns: the fullest interpreter (TSupperMacro), its XML
// functions on the XML cache of the document's set (XmlCacheOf).
std::unique_ptr<TMacro> NewPageMacro(const TDoc* doc);

class TDataPageBase : public TData {
  LUMTREX_CLASS(TDataPageBase, TData)
public:
  explicit TDataPageBase(TDoc* doc);
  ~TDataPageBase() override;
  // Page classes are created by the class registry with their document as owner.
  static TObject* CreateInstance(TObject* owner);
  // Class-level facts (see TPageClassTraits): the display name and a class this one depends on.
  static std::string_view StaticTableTypeName() { return "基本表格"; }
  static const TClassInfo* StaticDependTable() { return nullptr; }

  // -- Virtual operations, in slot order ------------------------------------------------------
  // After creation or load: runs the macro function "INITIAL" when there is one.
  virtual bool Initial();
  virtual bool FisrtAppend();
  virtual void AssignFrom(const TDataPageBase* source);
  virtual void AssignStyle(const TDataPageBase* source);
  virtual void CloneFrom(const TDataPageBase* source);
  virtual void CopyMemoBuffer(class IMemoManagerBuffer* dest, IMemoManagerBuffer* source,
                              bool newGuids);
  virtual std::unique_ptr<TDataPageBase> Clone();
  virtual void ReCalc();
  virtual void SetChanged(bool changed);
  virtual void ClearAll();
  virtual void AppIdle();
  virtual std::string CheckTableData();
  virtual TDataPacket* GetKeyData(std::string_view key);
  virtual void PutKeyData(std::string_view key, const TDataPacket* source);
  virtual void SetCalculated(bool value);
  virtual void ReCalcTable();
  virtual std::string TranslateName(std::string_view name);
  virtual bool GetReadOnly() const;
  virtual void SetReadOnly(bool value);
  virtual int32_t DispatchMsg(TDataPageBase* sender, TDocMessage& message);
  virtual void BeforeReCalc();
  virtual void SendCalcDoneMsg();
  virtual void DoAfterReCalc();
  virtual void AfterAloneLoad();
  virtual void SetMacroList(const std::vector<std::string>& lines);
  virtual TDataPageBase* GetSubTable(int index);
  virtual int32_t GetTableCount();
  virtual std::string GetPrintFile() const;
  virtual int32_t GetPrintNum() const;
  virtual void SetParentDoc(TDoc* doc);
  virtual void StatusSetChanged(int bit, bool value);
  virtual IMemoManager* GetMemoManager() const;
  virtual IMemoManager* GetAttribManager() const;
  virtual IMemoManager* GetModifyManager() const;
  virtual bool GetAnsText(std::string& text);
  virtual bool GetExpText(std::string& text);
  virtual bool GetSouText(std::string& text);
  // A value the page's scripts and expressions know by name; none in the base.
  virtual bool ExpGetValue(const std::string& name, Variant& value);
  // The page's script functions; a name answers only for the argument counts it takes.
  virtual bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value);
  virtual void AfterLoadHeader();
  virtual int32_t GetCalcLevel() const;
  virtual void SetCalcLevel(int32_t value);

  // -- Forms ----------------------------------------------------------------------------------
  // The page stream form; descendants write their data after the base's fields.
  void SaveToStream(TStream& stream) const override;
  // Reads the base fields; raises EReadError "错误的文件类型" with the stream put back when the
  // tag is not the page's own. Leaves PacketVersionInStream as the page's version says for the
  // descendant's records (callers hold a TPacketSwitchGuard around a top-level load).
  void LoadFromStream(TStream& stream) override;
  // The XML form: the fields of XmlFields.
  void XMLEnCode(platform::XmlNode node) const override;
  void XMLDecode(platform::XmlNode node) override;
  // The page's own fields in their XML order (the stream form, which depends on the version it
  // carries, is written out in SaveToStream and LoadFromStream).
  template <class V>
  static void XmlFields(V& v);
  // Writes the page alone into a file (aside, then renamed); false after a failure, which is
  // reported through the message box service ("表格保存失败: " + the file + the reason in
  // brackets), or, with `why`, not shown: `why` receives the reason.
  bool SaveToAloneFile(const std::string& fileName, std::string* why = nullptr) const;
  // False when the file is missing or cannot be read; nothing is shown (`why`, when given,
  // receives the reason).
  bool LoadFromAloneFile(const std::string& fileName, std::string* why = nullptr);
  // Reads the page from a file that may start with a template header ("GCMB100", description,
  // class ID). Raises "文件未找到！<file>" or "表格类型错误!".
  void LoadPageFile(const std::string& fileName);

  // -- Identity, status and attributes --------------------------------------------------------
  TTableHead Head;
  std::string TableName;
  std::string Filter;
  std::string DefaultExt;
  TDocMessage FMessage;

  int32_t TableType() const noexcept { return FTableType; }
  void SetTableType(int32_t type) noexcept { FTableType = FTableTypeSub = type; }
  int32_t TableTypeSub() const noexcept { return FTableTypeSub; }
  void SetTableTypeSub(int32_t sub) noexcept { FTableTypeSub = sub; }
  void SetTableName(std::string_view name) { TableName = name; }
  uint32_t Status() const noexcept { return FStatus & 0xFFFFFF; }
  void SetStatus(uint32_t value) noexcept { FStatus = (FStatus & 0xFF000000u) | (value & 0xFFFFFF); }
  int Group() const noexcept { return static_cast<int>(FStatus >> 24); }
  void SetGroup(int value) noexcept {
    FStatus = (FStatus & 0xFFFFFFu) | (static_cast<uint32_t>(value & 0xFF) << 24);
  }
  uint32_t StatusWord() const noexcept { return FStatus; }
  bool StatusBit(TPageStatusBit bit) const noexcept { return (FStatus >> bit) & 1; }
  void SetStatusBit(TPageStatusBit bit, bool on) noexcept;
  uint32_t StatusSetValue() const noexcept { return FStatusSet; }
  void SetStatusSetValue(uint32_t v) noexcept { FStatusSet = v; }
  void SetStatusSetBit(int bit, bool value);
  bool GetStatusSetBit(int bit) const noexcept;
  bool ReadOnly() const { return GetReadOnly(); }
  void SetAttrib(std::string_view name, std::string_view value);
  std::string GetAttrib(std::string_view name) const;
  const std::vector<std::string>& Attribs() const noexcept { return FBgAttribs; }
  void SetMinVersion(int32_t n) noexcept {
    if (FVersion < n) FVersion = n;
  }
  int32_t MinVersion() const noexcept { return FVersion; }
  int32_t LoadingVer() const noexcept { return FLoadingVer; }
  const std::string& PrintFile() const noexcept { return FPrintFile; }
  void SetPrintFile(std::string_view v) { FPrintFile = v; }
  int32_t PrintNum() const noexcept { return FPrintNum; }
  void SetPrintNum(int32_t v) noexcept { FPrintNum = v; }
  int32_t Tag() const noexcept { return FTag; }
  void SetTag(int32_t v) noexcept { FTag = v; }
  int32_t ViewRate() const noexcept { return FViewRate; }
  void SetViewRate(int32_t v) noexcept { FViewRate = v; }
  TDoc* ParentDoc() const noexcept { return FParentDoc; }
  bool Changed() const noexcept { return FChanged; }
  bool Calculated() const noexcept { return FCalculated; }
  bool Calculating() const noexcept { return FCalculating; }
  bool ForceCalc() const noexcept { return FForceCalc; }
  void SetForceCalc(bool v) noexcept { FForceCalc = v; }
  int32_t ChangeMsg() const noexcept { return FChangeMsg; }
  void SetChangeMsg(int32_t v) noexcept { FChangeMsg = v; }
  int32_t ChangeLevel() const noexcept { return FChangeLevel; }
  void SetChangeLevel(int32_t v) noexcept { FChangeLevel = v; }
  int32_t CalcLevel() const { return GetCalcLevel(); }
  std::vector<int32_t>& Response() noexcept { return FResponse; }
  std::function<void(TDataPageBase*)> OnChanged;

  // -- The page's macro ----------------------------------------------------------------------
  const std::vector<std::string>& MacroList() const noexcept { return FMacroList; }
  // The page's interpreter, made when first asked.
  TMacro& Macro() const;
  bool MacroLoaded() const noexcept { return FMacroLoaded; }
  bool HaveMessageMacro() const noexcept { return FHaveMessageMacro; }
  // Compiles the macro list into the page's interpreter.
  void CompileMacroList();
  // Calls a macro function with no arguments when the macro is loaded, not running and has it.
  bool RunMacroIfPresent(std::string_view name);
  // Compiles the macro list again and, when it compiles, runs "AFTERCHANGEMACRO"; false while
  // the page's interpreter is running.
  bool UpdateMacroList();
  // Evaluates an expression on the page (square-bracket remarks and blanks removed, lines
  // joined with "+") in an engine of its own, so evaluations may nest; answers the engine's
  // error number (0 on success).
  int32_t GetExpValueEx(std::string_view text, Variant& value);
  // The same in the page's own engine / in a new engine; an evaluation error gives 0.
  Variant GetValue(std::string_view text);
  Variant GetExpValue(std::string_view text);
  // The page's own expression engine.
  TTblExpCalc& Calc();
  // Names the page's engines do not know: functions go page, document, project ("T$X" skips
  // the page, "{D}X" skips page and document); values go page, document, project.
  bool ResolveFunc(const std::string& name, TVarList& params, Variant& value);
  bool ResolveValue(const std::string& name, Variant& value);
  // Reads macro lines from a file; false (page unchanged) when they do not compile, the file
  // cannot be read or the interpreter is running.
  bool LoadMacro(const std::string& fileName);
  // A function of the page's macro, when the macro is loaded.
  bool CallMacro(std::string_view name, std::span<const Variant> args, Variant& value);
  bool RunMacro(std::string_view name);
  // The function run in a separate interpreter that resolves names as the page does, so it
  // may run while the page's own interpreter is busy.
  bool CallMacroEx(std::string_view name, std::span<const Variant> args, Variant& value);
  // That separate interpreter, owned by the caller.
  std::unique_ptr<TMacro> CreateMacroCopy();

  // -- Undo -----------------------------------------------------------------------------------
  // A step of the whole page (or of one record) in the document's undo store; the redo side is
  // emptied and the document's views are told (3129, no page pointer: a queued message must
  // not carry an object that may be gone). Nothing without a document.
  void AddUndo(const std::string& hint) { AddUndo(hint, nullptr); }
  virtual void AddUndo(const std::string& hint, const TDataPacket* record);
  // Drops the newest undo step.
  virtual void RemoveUndo();
  virtual void BeforeUndoRedo() {}
  // Recalculates the page after it was restored.
  virtual void AfterUndoRedo();

  // -- Messages -------------------------------------------------------------------------------
  int32_t SendMsgTo(int32_t tagType, TDocMessage& message);
  int32_t SendMsgToAll(TDocMessage& message);
  int32_t SendMsgToName(std::string_view tableName, TDocMessage& message);
  int32_t SendMsgToTable(TDataPageBase* dest, TDocMessage& message);
  int32_t SendMsgToChild(TDataPageBase* sender, int32_t tagType, TDocMessage& message);
  int32_t SendMsgToParentDoc(TDocMessage& message);
  // True when the page answers messages addressed to `tagType`: its class ID equals it or the
  // low 16 bits of its sub-type do.
  bool MatchesType(int32_t tagType) const noexcept;

  TDataPageBase* TableByName(std::string_view name);
  TDataPageBase* TableByType(int32_t type);

protected:
  // The other codes go to the page's "OnMessage" macro function.
  int32_t DispatchToMessageMacro(TDataPageBase* sender, TDocMessage& message);
  // Takes the header fields (name, attribute, table name, status, print file and number, tag,
  // attributes, view rate, unique ID, remarks, loading version) and the macro lines of a page
  // that a load has just filled, for loaders that read into a fresh page and keep it only when
  // complete; the page is then neither calculated nor changed.
  void TakeOverHeader(const TDataPageBase& fresh);

  uint32_t FStatus = 0;
  uint32_t FStatusSet = 0;
  int32_t FTableType = 0;
  int32_t FTableTypeSub = 0;
  std::string FPrintFile;
  int32_t FPrintNum = 0;
  int32_t FTag = 0;
  std::vector<std::string> FBgAttribs;
  int32_t FViewRate = 0;
  TDoc* FParentDoc = nullptr;
  std::vector<std::string> FMacroList;
  mutable std::unique_ptr<TMacro> FMacro;
  mutable std::once_flag FMacroMade;
  mutable bool FEmptyListDue = false;  // an empty macro list was compiled before the interpreter was made
  int32_t FVersion = 0;
  int32_t FChangeMsg = 0;
  std::vector<int32_t> FResponse;
  int32_t FCalcLevel = -1;
  int32_t FChangeLevel = -1;
  int32_t FLoadingVer = 0;
  bool FChanged = false;
  bool FCalculated = false;
  bool FCalculating = false;
  bool FForceCalc = false;
  bool FMacroLoaded = false;
  bool FHaveMessageMacro = false;
  std::unique_ptr<TTblExpCalc> FCalc;
  IMemoManager* FMemoManager = nullptr;
  IMemoManager* FAttribManager = nullptr;
  IMemoManager* FModifyManager = nullptr;
};

// The page of a class the program does not know: its complete stream form, kept unchanged so
// the document can be written back without losing it.
class TSaveDataPage : public TDataPageBase {
  LUMTREX_CLASS(TSaveDataPage, TDataPageBase)
public:
  // A raw page keeps its bytes and little else.
  explicit TSaveDataPage(TDoc* doc) : TDataPageBase(doc) {}
  static TObject* CreateInstance(TObject* owner);

  // The page's stream form, byte for byte (held as a plain string: a memory stream would
  // round it up to its 8 KB growth step).
  std::string DataBytes;
  // Keeps `dataSize` bytes of `stream` and shows the stored name and type.
  void LoadDataStream(TStream& stream, int64_t dataSize);
  void SaveToStream(TStream& stream) const override;
  void AssignFrom(const TDataPageBase* source) override;
};

// The page record: int32 class ID (0: no page, nothing follows), int32 body size, the body (the
// page's stream form, through zlib at the fastest level when `compress`).
void WriteDataPageToStream(TStream& stream, const TDataPageBase* page, bool compress);
// The page's record written at the stream's position as the page writes itself (through zlib at
// the fastest level when `compress`, on the way), its size put in after it: the stream must seek
// back within what it was given, and never holds the record whole unless it keeps its bytes.
// Raises EWriteError «报表过大，不能暂存» for a record past the size field's 2 GiB.
void WriteDataPageRecordInPlace(TStream& stream, const TDataPageBase& page, bool compress);
class TZDecompressionStream;

// The body of the page record at a stream's position, read within the record's stated size
// (class ID 0: no body). A record in memory is read where it lies; with `alone` the stream
// holds this record and nothing after it, and a body that runs to its end is read where it lies
// (a record read back from a file part by part); otherwise the body is copied into memory first.
// A compressed body is inflated as it is read. Raises EReadError «错误的文件类型» for a negative
// size. The stream must outlive the body.
class TPageRecordBody {
public:
  TPageRecordBody(TStream& stream, bool compressed, bool alone);
  ~TPageRecordBody();
  TPageRecordBody(const TPageRecordBody&) = delete;
  TPageRecordBody& operator=(const TPageRecordBody&) = delete;

  int32_t ClassID() const noexcept { return FClassID; }
  // The stated size of the body as stored.
  int32_t Size() const noexcept { return FSize; }
  bool Compressed() const noexcept { return FCompressed; }
  // The page's stream form (inflated as it is read, never whole in memory). Its positions are
  // the same on every body of the same record read the same way; a compressed one only moves
  // forward, and its size is the most the record can inflate to, so the counts checked against
  // the bytes left hold less: for records this process wrote itself.
  TStream& Body();
  // The body as stored (compressed or not); not to be read after Body.
  TStream& Stored() noexcept { return *FBody; }

private:
  int32_t FClassID = 0;
  int32_t FSize = 0;
  bool FCompressed = false;
  TMemoryStream FRaw;
  std::optional<TReadOnlyMemoryStream> FInPlace;
  TStream* FBody = nullptr;
  std::unique_ptr<TZDecompressionStream> FInflater;
};

// Reads a page record; an unregistered class gives a raw page. None for class ID 0. The body
// of a record is read inside its stated size. The caller owns the result. With `alone` the
// stream holds this record and nothing after it: a body of the stated size that runs to the
// stream's end is read where it lies instead of copied into memory first (a record read back
// from a file part by part).
std::unique_ptr<TDataPageBase> ReadDataPageFromStream(TStream& stream, TDoc* doc, bool compressed,
                                                      bool alone = false);

// A new page of the class registered with the table type name `typeName` (TObjManager::GetByName)
// when that class is `base` or descends from it and can be created, made for the document `doc`:
// named `name`, hidden unless `visible`, with the label `label` and the print file `printFile`
// where they are given (even empty). None otherwise. The caller owns the result.
std::unique_ptr<TDataPageBase> NewPageOfType(std::string_view typeName, const TClassInfo& base, TDoc* doc,
                                             const std::string& name, const std::optional<std::string>& label,
                                             const std::optional<std::string>& printFile, bool visible);
// As above for no document, with the label and the print file where they are not empty.
std::unique_ptr<TDataPageBase> NewPageOfType(std::string_view typeName, const TClassInfo& base,
                                             const std::string& name, const std::string& label,
                                             const std::string& printFile, bool visible);
