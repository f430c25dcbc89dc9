#include "print/tables/RichEditTable.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

#include "base/core/records/PacketSwitches.h"
#include "doc/model/Doc.h"
#include "base/core/services/LogServer.h"
#include "base/core/streams/MemoryStreams.h"
#include "base/core/streams/Streams.h"
#include "macro/lang/FuncTable.h"
#include "platform/files/AtomicFile.h"
#include "print/tables/RichTextDocument.h"
#include "print/tables/RichTextRanges.h"

namespace {

constexpr const char* kFileID = "RTEXT";
constexpr int32_t kHeadVersion = 101;
constexpr int32_t kMinSaveVersion = 2001;
// Page versions up to this one carry no page setup.
constexpr int32_t kLastVersionWithoutPaper = 2000;

}  // namespace

std::string UndoNameText(int32_t kind) {
  static const char* const kTexts[] = {"", "键入", "删除", "拖动", "剪切", "粘贴"};
  const int32_t k = kind % 128;
  return k > 0 && k < 6 ? kTexts[k] : "";
}

TRichEditTable::TRichEditTable(TDoc* doc) : TBaseTable(doc) {
  Head.FileID = kFileID;
  Head.Version = kHeadVersion;
  Head.Name = "文本编辑";
  TableName = "TEXT";
  SetTableType(kTableType);
  SetPrintNum(kPrintNumber);
  Filter = "文本编辑数据文件[*.PRTF]|*.PRTF";
  DefaultExt = ".PRTF";
  StatusNames().push_back("隐藏工具条");
  StatusNames().push_back("显示本地工具条");
  SetMinVersion(kMinSaveVersion);
  FPaper.Initial();
}

TRichEditTable::~TRichEditTable() = default;

TObject* TRichEditTable::CreateInstance(TObject* owner) { return new TRichEditTable(ObjectAs<TDoc>(owner)); }

// -- Forms -----------------------------------------------------------------------------------------

void TRichEditTable::SaveToStream(TStream& s) const {
  // Saving takes the text from an open editor first, as copying and exporting do.
  const_cast<TRichEditTable*>(this)->TakeTextFromControl();
  TBaseTable::SaveToStream(s);
  const std::string& bytes = FRichText ? *FRichText : std::string();
  StreamWriteInt(s, static_cast<int32_t>(bytes.size()));
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
  FPaper.SaveToStream(s);
}

void TRichEditTable::LoadFromStream(TStream& s) {
  TBaseTable::LoadFromStream(s);
  int32_t n = 0;
  StreamReadInt(s, n);
  if (n < 0 || n > s.Remaining()) throw EReadError();
  std::string bytes(static_cast<size_t>(n), '\0');
  if (n > 0) s.ReadBuffer(bytes.data(), bytes.size());
  TPageInfo paper;
  paper.Initial();
  paper.LoadFromStream(s);  // always written; read only from pages that have one
  if (LoadingVer() > kLastVersionWithoutPaper) FPaper.AssignFrom(&paper);
  else FPaper.Initial();
  SetRichText(n > 0 ? std::optional<std::string>(std::move(bytes)) : std::nullopt);
}

void TRichEditTable::AssignFrom(const TDataPageBase* source) {
  if (auto* from = const_cast<TRichEditTable*>(ObjectAs<TRichEditTable>(source)); from && from != this) {
    from->TakeTextFromControl();
    SetRichText(from->FRichText && !from->FRichText->empty() ? from->FRichText : std::nullopt);
    FPaper.AssignFrom(&from->FPaper);
  }
  TBaseTable::AssignFrom(source);
}

void TRichEditTable::ClearAll() {
  TBaseTable::ClearAll();
  FPaper.Clear();
}

void TRichEditTable::LoadFromFile(const std::string& fileName) {
  std::optional<std::string> bytes = platform::ReadWholeFile(fileName);
  if (!bytes) throw EFOpenError("Cannot open file \"" + fileName + "\"");
  TMemoryStream s;
  s.WriteBuffer(bytes->data(), bytes->size());
  s.SetPosition(0);
  TRichEditTable fresh(ParentDoc());
  {
    TPacketSwitchGuard guard;
    fresh.LoadFromStream(s);
  }
  TakeOverHeader(fresh);
  SetRichText(fresh.FRichText);
  FPaper.AssignFrom(&fresh.FPaper);
}

void TRichEditTable::SaveToFile(const std::string& fileName) {
  TMemoryStream s;
  {
    TPacketSwitchGuard guard;
    SaveToStream(s);
  }
  if (!platform::WriteFileAtomic(fileName, s.View())) throw EWriteError("Cannot create file \"" + fileName + "\"");
}

// -- View ------------------------------------------------------------------------------------------

IRichTextEditView* TRichEditTable::EditView() const { return dynamic_cast<IRichTextEditView*>(View()); }

QTextDocument* TRichEditTable::ControlDocument() const { return FREdit ? FREdit->Document() : nullptr; }

void TRichEditTable::SetView(ITableView* view) {
  if (view) {
    TBaseTable::SetView(view);
    IRichTextEditView* edit = EditView();
    FREdit = edit ? edit->RichEdit() : nullptr;
    if (FREdit) FREdit->SetReadOnly(ReadOnly());
    LoadTextToControl();
    if (edit) edit->SetTable(this);
    return;
  }
  TakeTextFromControl();
  FREdit = nullptr;
  FNewTextHave = true;
  TBaseTable::SetView(nullptr);
}

void TRichEditTable::FormView() {
  LoadTextToControl();
  TBaseTable::FormView();
}

ITableView* TRichEditTable::GetToolBarControl() {
  IRichTextEditView* edit = EditView();
  if (!edit || GetStatusSetBit(kRichStatusHideToolBar)) return nullptr;
  return edit->FontTooBar();
}

void TRichEditTable::SetViewTitle() {
  if (IRichTextEditView* edit = EditView()) edit->SetDockToolBarVisible(GetStatusSetBit(kRichStatusLocalToolBar));
  TBaseTable::SetViewTitle();
}

void TRichEditTable::SimpleToolBar(int32_t level) {
  if (IRichTextEditView* edit = EditView()) edit->SimpleToolBar(level);
}

// -- Text between the page and the control -----------------------------------------------------------

void TRichEditTable::SetRichText(std::optional<std::string> rtf) {
  FRichText = std::move(rtf);
  FNewTextHave = true;
  FTmpStale = true;
}

// The control's whole content becomes the page's text when it changed there and the page has
// no newer text of its own.
void TRichEditTable::TakeTextFromControl() {
  IRichTextEditView* edit = EditView();
  if (!edit || !FREdit || FNewTextHave || !edit->TextChanged()) return;
  if (QTextDocument* doc = ControlDocument()) {
    FRichText = TextDocumentToRtf(*doc);
    FTmpStale = true;
  }
  edit->SetTextChanged(false);
}

void TRichEditTable::LoadTextToControl() {
  IRichTextEditView* edit = EditView();
  if (!edit || !FREdit || !FNewTextHave) return;
  if (FRichText && !FRichText->empty()) {
    if (QTextDocument* doc = ControlDocument()) {
      try {
        RtfToTextDocument(*FRichText, *doc);
      } catch (const platform::rtf::ERtfError& e) {
        TLogUtils::Error("", "RTF", e.what());  // the control keeps what it shows
      }
    }
  }
  edit->SetTextChanged(false);
  FNewTextHave = false;
}

std::unique_ptr<QTextDocument> TRichEditTable::CreateTextDocument(double textWidth) {
  TakeTextFromControl();
  auto doc = NewRichTextDocument();
  doc->setTextWidth(textWidth);  // before the text goes in: it is laid out once
  if (FRichText && !FRichText->empty()) RtfToTextDocument(*FRichText, *doc);
  return doc;
}

QTextDocument& TRichEditTable::HiddenDocument() {
  if (!FTmpREdit) FTmpREdit = NewRichTextDocument();
  if (FTmpStale) {
    FTmpStale = false;
    FTmpREdit->clear();
    if (FRichText && !FRichText->empty()) {
      try {
        RtfToTextDocument(*FRichText, *FTmpREdit);
      } catch (const platform::rtf::ERtfError& e) {
        TLogUtils::Error("", "RTF", e.what());
      }
    }
  }
  return *FTmpREdit;
}

bool TRichEditTable::SaveToRTF(const std::string& fileName) {
  TakeTextFromControl();
  if (!FRichText || FRichText->empty()) return false;
  return platform::WriteFileAtomic(fileName, *FRichText);
}

bool TRichEditTable::LoadFromRTF(const std::string& fileName) {
  std::optional<std::string> bytes = platform::ReadWholeFile(fileName);
  bool ok = false;
  if (bytes) {
    try {
      (void)platform::rtf::ReadRtf(*bytes);  // a text that cannot be read is not taken
      ok = true;
    } catch (const platform::rtf::ERtfError& e) {
      TLogUtils::Error("", "RTF", fileName + ": " + e.what());
    }
  }
  SetRichText(ok ? std::move(bytes) : std::optional<std::string>(std::string()));
  return ok;
}

bool TRichEditTable::InsertText(int32_t pos, const std::string& txt) {
  if (FREdit && !ReadOnly() && ControlDocument()) {
    QTextCursor cursor = FREdit->TextCursor();
    if (pos >= 0) cursor.setPosition(std::min(pos, RichTextLength(*ControlDocument())));
    RichTextInsert(cursor, txt);
    FREdit->SetTextCursor(cursor, false);
    return true;
  }
  QTextDocument& hidden = HiddenDocument();
  QTextCursor cursor(&hidden);
  cursor.setPosition(std::min(pos >= 0 ? pos : FTmpSelPos, RichTextLength(hidden)));
  RichTextInsert(cursor, txt);
  FTmpSelPos = cursor.position();
  FRichText = TextDocumentToRtf(hidden);
  FNewTextHave = true;  // the hidden text stays in step with the page's
  return true;
}

std::string TRichEditTable::GetTextRange(int32_t start, int32_t end) {
  if (QTextDocument* doc = ControlDocument()) return RichTextRange(*doc, start, end);
  return RichTextRange(HiddenDocument(), start, end);
}

int32_t TRichEditTable::GetLineIndex(int32_t line) {
  QTextDocument* doc = ControlDocument();
  return doc ? RichTextLineIndex(*doc, line) : -1;
}

int32_t TRichEditTable::GetLineLength(int32_t index) {
  QTextDocument* doc = ControlDocument();
  return doc ? RichTextLineLength(*doc, index) : -1;
}

bool TRichEditTable::ExpGetFunc(const std::string& name, TVarList& p, Variant& value) {
  using E = TMacroFuncEntry<TRichEditTable>;
  static const E kFuncs[] = {
      {"LOADRTF", 1, 1, [](TRichEditTable& t, TVarList& a, Variant& v) {
         bool ok = false;
         try {
           ok = t.LoadFromRTF(a[0].AsString());
         } catch (const std::exception& e) {
           TLogUtils::Error("", "LOADRTF", e.what());
         }
         v = Variant(ok);
       }},
      {"SAVERTF", 1, 1, [](TRichEditTable& t, TVarList& a, Variant& v) { v = Variant(t.SaveToRTF(a[0].AsString())); }},
      {"INSERTTEXT", 2, 2, [](TRichEditTable& t, TVarList& a, Variant& v) {
         v = Variant(t.InsertText(a[0].AsInteger(), a[1].AsString()));
       }},
      {"GETTEXTRANGE", 2, 2, [](TRichEditTable& t, TVarList& a, Variant& v) {
         v = Variant(t.GetTextRange(a[0].AsInteger(), a[1].AsInteger()));
       }},
      {"GETLINEINDEX", 1, 1, [](TRichEditTable& t, TVarList& a, Variant& v) { v = Variant(t.GetLineIndex(a[0].AsInteger())); }},
      {"GETLINELENGTH", 1, 1, [](TRichEditTable& t, TVarList& a, Variant& v) {
         v = Variant(t.GetLineLength(a[0].AsInteger()));
       }},
  };
  static const TMacroFuncTable<TRichEditTable> kTable{std::span<const E>(kFuncs)};
  const bool was = FInMacro;
  FInMacro = true;
  bool handled = false;
  try {
    handled = kTable.Call(*this, name, p, value);
  } catch (...) {
    FInMacro = was;
    throw;
  }
  FInMacro = was;
  return handled || TBaseTable::ExpGetFunc(name, p, value);
}

// -- Edit commands ---------------------------------------------------------------------------------

bool TRichEditTable::BtnEnabled(uint8_t btn) {
  if (!FREdit) return false;
  switch (btn) {
    case 0: case 1: case 4: return FREdit->TextCursor().hasSelection();
    case 2: return FREdit->CanPaste();
    case 7: return GetCanUndo();
    case 8: return GetCanRedo();
    default: return false;
  }
}

int32_t TRichEditTable::SelectAll() {
  if (!FREdit) return 0;
  QTextCursor cursor = FREdit->TextCursor();
  cursor.select(QTextCursor::Document);
  FREdit->SetTextCursor(cursor, false);
  return 1;
}

bool TRichEditTable::HaveSelected() { return FREdit && FREdit->TextCursor().hasSelection(); }
bool TRichEditTable::GetCanUndo() { return ControlDocument() && ControlDocument()->isUndoAvailable(); }
bool TRichEditTable::GetCanRedo() { return ControlDocument() && ControlDocument()->isRedoAvailable(); }
bool TRichEditTable::GetCanPaste() { return FREdit && FREdit->CanPaste(); }
std::string TRichEditTable::GetUndoMessage() { return FREdit ? UndoNameText(FREdit->UndoName()) : std::string(); }
std::string TRichEditTable::GetRedoMessage() { return FREdit ? UndoNameText(FREdit->RedoName()) : std::string(); }

bool TRichEditTable::CanFormat() const { return FREdit && ControlDocument() && !ReadOnly(); }

void TRichEditTable::Undo() {
  if (!CanFormat()) return;
  QTextCursor cursor = FREdit->TextCursor();
  ControlDocument()->undo(&cursor);
  FREdit->SetTextCursor(cursor, true);
}

void TRichEditTable::ReDo() {
  if (!CanFormat()) return;
  QTextCursor cursor = FREdit->TextCursor();
  ControlDocument()->redo(&cursor);
  FREdit->SetTextCursor(cursor, true);
}

namespace {

void MergeChar(IRichEditControl& edit, const QTextCharFormat& format) {
  QTextCursor cursor = edit.TextCursor();
  cursor.mergeCharFormat(format);
  edit.SetTextCursor(cursor, false);
}

void SetAlignment(IRichEditControl& edit, Qt::Alignment align) {
  QTextCursor cursor = edit.TextCursor();
  QTextBlockFormat format;
  format.setAlignment(align);
  cursor.mergeBlockFormat(format);
  edit.SetTextCursor(cursor, false);
}

}  // namespace

void TRichEditTable::FontNameChange(const std::string& name) {
  if (!CanFormat()) return;
  QTextCharFormat f;
  f.setFontFamilies({QString::fromStdString(name)});
  MergeChar(*FREdit, f);
}

void TRichEditTable::FontSizeChange(int32_t size) {
  if (!CanFormat() || size <= 0) return;
  QTextCharFormat f;
  f.setFontPointSize(size);
  MergeChar(*FREdit, f);
}

void TRichEditTable::FontBoldClick(bool down) {
  if (!CanFormat()) return;
  QTextCharFormat f;
  f.setFontWeight(down ? QFont::Bold : QFont::Normal);
  MergeChar(*FREdit, f);
}

void TRichEditTable::FontItalicClick(bool down) {
  if (!CanFormat()) return;
  QTextCharFormat f;
  f.setFontItalic(down);
  MergeChar(*FREdit, f);
}

void TRichEditTable::FontUnderClick(bool down) {
  if (!CanFormat()) return;
  QTextCharFormat f;
  f.setFontUnderline(down);
  MergeChar(*FREdit, f);
}

void TRichEditTable::TextLeftClick() {
  if (CanFormat()) SetAlignment(*FREdit, Qt::AlignLeft);
}
void TRichEditTable::TextMidClick() {
  if (CanFormat()) SetAlignment(*FREdit, Qt::AlignHCenter);
}
void TRichEditTable::TextRightClick() {
  if (CanFormat()) SetAlignment(*FREdit, Qt::AlignRight);
}

void TRichEditTable::TextColorClick(uint32_t color) {
  if (!CanFormat()) return;
  QTextCharFormat f;
  f.setForeground(QColor(static_cast<int>(color & 0xFF), static_cast<int>(color >> 8 & 0xFF),
                         static_cast<int>(color >> 16 & 0xFF)));
  MergeChar(*FREdit, f);
}
