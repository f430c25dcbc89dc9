// TRichEditTable, the rich-text page (table type 4007, files ".PRTF"): one formatted text kept
// as RTF bytes, with its own page setup. Its view is the editor window of print/ui, which the
// page reaches through IRichTextEditView and its text control through IRichEditControl; with no
// window open, the page works on a hidden text document of its own. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "doc/app/BaseTable.h"
#include "print/devices/PageInfo.h"

class QTextCursor;
class QTextDocument;
class TRichEditTable;

// Kind of the next undo or redo step of a text control.
enum TUndoName : int32_t { unUnknown = 0, unTyping = 1, unDelete = 2, unDragDrop = 3, unCut = 4, unPaste = 5 };
// "键入", "删除", "拖动", "剪切", "粘贴" for the kinds 1 to 5 (taken modulo 128); empty otherwise.
std::string UndoNameText(int32_t kind);

// The text control of the editor window as the page sees it.
class IRichEditControl {
public:
  virtual ~IRichEditControl() = default;
  // The control's text (owned by the control), laid out at the control's width.
  virtual QTextDocument* Document() = 0;
  // The selection and caret.
  virtual QTextCursor TextCursor() const = 0;
  virtual void SetTextCursor(const QTextCursor& cursor, bool scrollCaret) = 0;
  virtual void SetReadOnly(bool value) = 0;
  virtual bool CanPaste() const = 0;
  // Kinds of the next undo and redo steps (TUndoName).
  virtual int32_t UndoName() const = 0;
  virtual int32_t RedoName() const = 0;
};

// The editor window (the page's view) as the page sees it.
class IRichTextEditView : public ITableView {
public:
  // The window's text control; owned by the window.
  virtual IRichEditControl* RichEdit() = 0;
  // The control's text changed since it was loaded or taken.
  virtual bool TextChanged() const = 0;
  virtual void SetTextChanged(bool value) = 0;
  // Remembers the page and enables the formatting controls unless it is read-only.
  virtual void SetTable(TRichEditTable* table) = 0;
  // The formatting tool bar (`FontTooBar`); owned by the window.
  virtual ITableView* FontTooBar() = 0;
  // Shows or hides the window's own tool bars (`DockToolBar`).
  virtual void SetDockToolBarVisible(bool visible) = 0;
  // `BtnUndo` ... `btnSearch` visible when level > 1; `Toolbar971` hidden; the formatting bar
  // indented 10 when level > 0; the status bar visible when level > 0.
  virtual void SimpleToolBar(int32_t level) = 0;
};

// Makes the editor window of a page (print/ui binds it); without one the page has no view.
struct BRichTextEditViewFactory {
  using Type = std::function<std::unique_ptr<IRichTextEditView>(ITableView* owner)>;
  static constexpr std::string_view Name = "RichTextEditViewFactory";
  static Type Default() { return {}; }
};

// Status bits of the page's status set.
enum : int { kRichStatusHideToolBar = 0, kRichStatusLocalToolBar = 1 };

class TRichEditTable : public TBaseTable {
  LUMTREX_CLASS(TRichEditTable, TBaseTable)
public:
  static constexpr int32_t kTableType = 4007;
  static constexpr int32_t kPrintNumber = 4001;
  static std::string_view StaticTableTypeName() { return "文本编辑"; }
  // No text, the default page setup (A4, margins 1.5 cm).
  explicit TRichEditTable(TDoc* doc);
  ~TRichEditTable() override;
  static TObject* CreateInstance(TObject* owner);

  // -- Forms ----------------------------------------------------------------------------------
  // The page header, int32 n, n bytes of RTF, the page setup. Takes the text from an open
  // editor window first.
  void SaveToStream(TStream& stream) const override;
  // Reads that form; the page setup only from versions above 2000. A stream of another kind
  // raises "错误的文件类型" before anything changes.
  void LoadFromStream(TStream& stream) override;
  // Copies the text and page setup of another rich-text page, then the base part.
  void AssignFrom(const TDataPageBase* source) override;
  // The base part, then the page setup is cleared.
  void ClearAll() override;
  // A ".PRTF" file into a fresh page that is taken over when complete; raises "错误的文件类型"
  // for another kind of file and a read error for a short one.
  void LoadFromFile(const std::string& fileName);
  // Writes the ".PRTF" file aside and renames it; raises on failure.
  void SaveToFile(const std::string& fileName);

  // -- View -----------------------------------------------------------------------------------
  std::unique_ptr<ITableView> CreateView(ITableView* owner) override;
  void SetView(ITableView* view) override;
  void FormView() override;
  ITableView* GetToolBarControl() override;
  void SetViewTitle() override;
  void SimpleToolBar(int32_t level);

  // -- Edit commands --------------------------------------------------------------------------
  bool BtnEnabled(uint8_t btn) override;
  int32_t SelectAll() override;
  bool HaveSelected() override;
  bool GetCanUndo() override;
  bool GetCanRedo() override;
  bool GetCanPaste() override;
  std::string GetUndoMessage() override;
  std::string GetRedoMessage() override;
  void Undo() override;
  void ReDo() override;
  // Formatting of the control's selection; nothing without a control or on a read-only page.
  void FontNameChange(const std::string& name);
  void FontSizeChange(int32_t size);
  void FontBoldClick(bool down);
  void FontItalicClick(bool down);
  void FontUnderClick(bool down);
  void TextLeftClick();
  void TextMidClick();
  void TextRightClick();
  // `color` is 0x00BBGGRR.
  void TextColorClick(uint32_t color);

  // -- Text -----------------------------------------------------------------------------------
  // The RTF bytes; none when the page has no text.
  const std::optional<std::string>& RichText() const noexcept { return FRichText; }
  // Replaces the text (none: no text); the next view forming loads it.
  void SetRichText(std::optional<std::string> rtf);
  // Takes the text from the editor window when it changed there (see the .cpp).
  void TakeTextFromControl();
  // Loads the text into the editor's control when it is newer.
  void LoadTextToControl();
  // False when the page has no text; else writes the RTF bytes to the file (aside, renamed).
  bool SaveToRTF(const std::string& fileName);
  // Loads the file's bytes as the text; a file that cannot be read leaves an empty text and
  // answers false.
  bool LoadFromRTF(const std::string& fileName);
  // Replaces the selection (pos >= 0: the empty range at pos) with `txt` in the editor's control,
  // else in the hidden text, whose content then becomes the page's text.
  bool InsertText(int32_t pos, const std::string& txt);
  // The text of the range from the control, else from the hidden text; a paragraph end gives
  // "\r", a soft line break "\r\n".
  std::string GetTextRange(int32_t start, int32_t end);
  // The control's line start and line length; -1 without an editor window.
  int32_t GetLineIndex(int32_t line);
  int32_t GetLineLength(int32_t index);
  // "LOADRTF", "SAVERTF", "INSERTTEXT", "GETTEXTRANGE", "GETLINEINDEX", "GETLINELENGTH"; other
  // names and argument counts go to the base table.
  bool ExpGetFunc(const std::string& name, TVarList& params, Variant& value) override;

  // A text document with the page's text (the editor's text taken first), for layout and
  // printing, laid out at `textWidth` (layout units; < 0: no wrapping); owned by the caller.
  // Raises "RTF格式错误" for a text that cannot be read.
  std::unique_ptr<QTextDocument> CreateTextDocument(double textWidth = -1);

  TPageInfo& Paper() noexcept { return FPaper; }
  IRichEditControl* REdit() const noexcept { return FREdit; }
  bool NewTextHave() const noexcept { return FNewTextHave; }
  bool InMacro() const noexcept { return FInMacro; }

private:
  IRichTextEditView* EditView() const;
  // The control's document, or none.
  QTextDocument* ControlDocument() const;
  // The hidden text: made on first need from the page's text, again after the text was
  // replaced by anything but itself.
  QTextDocument& HiddenDocument();
  bool CanFormat() const;

  std::optional<std::string> FRichText;
  IRichEditControl* FREdit = nullptr;
  bool FNewTextHave = false;
  bool FInMacro = false;
  std::unique_ptr<QTextDocument> FTmpREdit;
  bool FTmpStale = true;
  int32_t FTmpSelPos = 0;  // the hidden text's caret
  TPageInfo FPaper;
};
