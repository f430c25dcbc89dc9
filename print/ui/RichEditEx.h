// TRichEditEx, the rich-text control of rich-text pages over QTextEdit: the kind of the next
// undo and redo step (typing, delete, drag and drop, cut, paste), find and replace dialogs with
// forward and backward search, character ranges with the rich edit's line-break characters,
// line positions by the control's wrapping, and the formatting the editor window applies
// (font, style, colour, alignment, bullets, first-line indent, line spacing).
// Positions count UTF-16 characters; a paragraph end counts one.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextEdit>
#include <string>
#include <vector>

#include "platform/gfx/GdiTypes.h"
#include "print/tables/RichEditTable.h"

class TFindDialog;
class TReplaceDialog;

// Search options (bits).
enum TRichSearchOption : unsigned { stWholeWord = 1, stMatchCase = 2, stBackward = 4, stSetSelection = 8 };
using TRichSearchType = unsigned;

// Where a find dialog of rectangle `dialog` goes so that it leaves the found text
// (`text`, screen coordinates, already 20 pixels taller) visible: unchanged unless the dialog
// covers the text's top-left or bottom-right corner; then above the text when there is room,
// else below it when that stays on a screen of `screenHeight`.
QPoint PlaceFindDialog(const QRect& dialog, const QRect& text, int screenHeight);

// Paragraph alignment as the editor window sets it.
enum class TParaAlign { Left, Center, Right };

class TRichEditEx : public QTextEdit, public IRichEditControl {
  Q_OBJECT
public:
  explicit TRichEditEx(QWidget* parent = nullptr);
  ~TRichEditEx() override;

  // IRichEditControl: the text, the selection, read-only, paste and the step kinds.
  QTextDocument* Document() override { return document(); }
  QTextCursor TextCursor() const override { return textCursor(); }
  void SetTextCursor(const QTextCursor& cursor, bool scrollCaret) override;
  void SetReadOnly(bool value) override { setReadOnly(value); }

  // Selects StartPos..EndPos (clamped to the text); scrolls the caret into view when asked.
  void SetSelection(int StartPos, int EndPos, bool ScrollCaret);
  int SelStart() const;
  int SelLength() const;
  // Number of characters (paragraph ends count one; the last paragraph has none).
  int TextLength() const;
  // The characters StartPos..EndPos (EndPos < 0: to the end) in UTF-8, a paragraph end as "\r"
  // and a soft line break as "\r\n" (RichTextRange).
  std::string GetTextRange(int StartPos, int EndPos) const;
  // The first character of a display line (−1: the caret's line); −1 past the last line.
  int GetLineIndex(int line) const;
  // The length of the display line holding character `index` (−1: the caret's), without its
  // line break.
  int GetLineLength(int index) const;
  // The display line and column of the caret, both from 0.
  QPoint CaretPos() const;
  // Replaces the selection with `text`: "\r\n", "\r" or "\n" end a paragraph, "\v" is a soft
  // line break.
  void ReplaceSel(const QString& text);

  // -- Undo and redo --
  bool CanUndo() const;
  bool CanRedo() const;
  bool CanPaste() const override;
  // TUndoName of the next undo and redo step.
  int32_t UndoName() const override;
  int32_t RedoName() const override;
  // One step back or forward, keeping the step kinds in line.
  void Undo();
  void Redo();
  // Cut, paste and delete of the selection with their step kinds.
  void CutSel();
  void PasteSel();
  void DeleteSel();
  // Forgets every undo and redo step (after the content was loaded).
  void ClearUndo();

  // -- Searching --
  // A last search dialog holds a text that is not empty.
  bool CanFindNext() const;
  // Makes the dialog on first use (taking over the other dialog's search text), sets the texts
  // given (not empty), shows it and returns it. The control owns the dialogs.
  TFindDialog* FindDialog(const QString& SearchStr = {});
  TReplaceDialog* ReplaceDialog(const QString& SearchStr = {}, const QString& ReplaceStr = {});
  // The last dialog's search again, without moving the dialog; false when there is none.
  bool FindNext();
  // Searches `SearchStr` from StartPos over |Length| characters (backwards with stBackward);
  // the position found or −1. With stSetSelection the find is selected and scrolled to.
  int FindText(const QString& SearchStr, int StartPos, int Length, TRichSearchType Options);
  // Runs the search of a dialog: down from the selection's end, or up from its start. Calls
  // the not-found hook when asked and nothing is found; moves the dialog off the find when
  // asked. True when found.
  bool SearchFromDialog(TFindDialog* dialog, bool moveDialog, bool notFoundHook);
  // The replace dialog's buttons: replace the selection when it is the search text, then
  // search on; replace every occurrence in the text as one undo step (their count).
  bool ReplaceFromDialog(TReplaceDialog* dialog);
  int ReplaceAllFromDialog(TReplaceDialog* dialog);
  TFindDialog* LastFind() const noexcept { return FLastFind; }
  TFindDialog* FindDialogMade() const noexcept { return FFindDialog; }
  TReplaceDialog* ReplaceDialogMade() const noexcept { return FReplaceDialog; }
  // The viewport position of a character's top-left corner.
  QPoint GetCharPos(int index) const;
  // The margins between the control's edges and its text (the paper margins), in pixels.
  QMargins TextMargins() const { return viewportMargins(); }
  void SetTextMargins(const QMargins& margins) { setViewportMargins(margins); }
  // Paste special is not offered: false.
  bool PasteSpecialDialog() { return false; }

  // -- Formatting of the selection and its paragraphs --
  void SetSelFontName(const QString& name);
  void SetSelFontSize(int points);
  void SetSelBold(bool on);
  void SetSelItalic(bool on);
  void SetSelUnderline(bool on);
  void SetSelColor(TColor color);
  void SetParaAlignment(TParaAlign align);
  TParaAlign ParaAlignment() const;
  void SetParaBullet(bool on);
  bool ParaBullet() const;
  // The first line's indent from the left edge of the text in points; setting it moves the
  // paragraph's lines with it (the hanging part keeps its offset).
  int ParaFirstIndent() const;
  void SetParaFirstIndent(int points);
  // Line spacing as a multiple of single spacing (1, 1.5, 2).
  void SetLineSpacing(double factor);
  double LineSpacing() const;
  QString SelFontName() const;
  int SelFontSize() const;
  bool SelBold() const;
  bool SelItalic() const;
  bool SelUnderline() const;

signals:
  // A search from a dialog found nothing (the editor window says so).
  void FindTextNotFound(const QString& text);

protected:
  // Called when a find or replace dialog closes; does nothing here.
  virtual void DoCloseFindDialog(TFindDialog* dialog);
  // Called when a search from a dialog finds nothing: signals FindTextNotFound.
  virtual void DoFindTextNotFound(TFindDialog* dialog);

  void keyPressEvent(QKeyEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

private:
  void SetUpDialog(TFindDialog* dialog, const TFindDialog* other);
  void PrepareDialog(TFindDialog* dialog, const QString& SearchStr);
  void DialogClosed(TFindDialog* dialog);
  void StepAdded();
  void Reconcile() const;
  // Runs `edit` with `kind` as the kind of the step it adds.
  template <class F>
  void WithKind(TUndoName kind, F&& edit);

  TFindDialog* FLastFind = nullptr;
  TFindDialog* FFindDialog = nullptr;
  TReplaceDialog* FReplaceDialog = nullptr;
  // A step's kind and the document's undo count at its end.
  struct TStep {
    int State;
    TUndoName Kind;
  };
  TUndoName FPendingKind = unUnknown;
  mutable std::vector<TStep> FUndoSteps;
  mutable std::vector<TStep> FRedoSteps;
};

// The control of the editor window; it adds nothing.
class TRichEdit : public TRichEditEx {
  Q_OBJECT
public:
  using TRichEditEx::TRichEditEx;
};
