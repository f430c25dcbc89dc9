/*
 * Edits a print definition on a working copy, FPrnDef, and copies it back to the caller's record
 * only on OK. UpdateForm carries the copy into the controls and EditChanged carries the title and
 * memo texts back, while the field table works directly on the copy's own list. The save buttons
 * write the copy, or the macro generated from it, to files at once, whatever the dialog's end.
 * EditPrintDef sets the record, the template name and the data table first, and calls UpdateForm
 * last, because filling the form depends on them.
 */
#include "PrintMan/ui/MakePrintDef.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "PrintMan/service/PrintManager.h"
#include "PrintMan/preview/PreviewDefs.h"
#include "PrintMan/ui/InputMacDlg.h"
#include "base/core/files/FileHelpers.h"
#include "base/core/services/UiServices.h"
#include "base/core/services/WindsorContainer.h"
#include "base/core/settings/SysDir.h"
#include "base/core/settings/SysIni.h"
#include "base/core/text/TextHelpers.h"
#include "base/ui/kit/CjkFonts.h"
#include "base/ui/dialogs/FileNameFilter.h"
#include "doc/model/DataPage.h"
#include "platform/files/AppPaths.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/Exception.h"
#include "platform/objects/Guid.h"
#include "platform/objects/Variant.h"
#include "tables/grid/GridView.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace printman {

namespace {


namespace fs = std::filesystem;

// Only the last extension goes: "forms/sale.mas" gives "sale", and "a.b.mas" gives "a.b".
std::string BaseNameOf(const std::string& file) { return fs::path(file).stem().string(); }

// The width a grid leaves to its columns: its client width less a vertical scroll bar.
constexpr int kGridSpare = 25;

// The Qt date picker: a QDateEdit with a calendar on the grid's cells.
class TParamDateEdit : public IParamDatePicker {
public:
  TParamDateEdit(QWidget* parent, std::function<void(TDateTime)> changed) {
    FEdit = new QDateEdit(parent);
    FEdit->setCalendarPopup(true);
    FEdit->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    FEdit->hide();
    // The editor is also the connection's context, so the slot that holds this picker goes when
    // the destructor deletes the editor.
    QObject::connect(FEdit, &QDateEdit::dateChanged, FEdit, Guarded([this, changed = std::move(changed)](const QDate& d) {
      // A date set by ShowAt is not the user's choice and is not reported.
      if (FPlacing || !changed) return;
      if (auto value = platform::TryEncodeDate(d.year(), d.month(), d.day())) changed(*value);
    }));
  }
  // The parent widget may have deleted the editor already; the QPointer is then null and the
  // delete does nothing.
  ~TParamDateEdit() override { delete FEdit.data(); }

  void ShowAt(const TRect& cell, TDateTime date) override {
    if (!FEdit) return;
    const platform::DateParts p = platform::DecodeDateTime(date);
    // setDate emits dateChanged before it returns, so the flag has to be up around this one call.
    FPlacing = true;
    FEdit->setDate(QDate(p.year, p.month, p.day));
    FPlacing = false;
    // The rectangle is in the parent's coordinates, and its size is the difference of the edges:
    // 10, 20, 110, 44 gives a box 100 wide and 24 high.
    FEdit->setGeometry(cell.Left, cell.Top, cell.Right - cell.Left, cell.Bottom - cell.Top);
    FEdit->show();
    FEdit->raise();
  }
  void Hide() override {
    if (FEdit) FEdit->hide();
  }
  bool Visible() const override { return FEdit && FEdit->isVisible(); }
  TDateTime Date() const override {
    if (!FEdit) return 0;
    const QDate d = FEdit->date();
    // Zero stands for no date, both here and when the editor is gone.
    return platform::TryEncodeDate(d.year(), d.month(), d.day()).value_or(0);
  }

private:
  QPointer<QDateEdit> FEdit;
  bool FPlacing = false;
};

void ShowError(const std::string& text) {
  MessageBoxService()->MessageBox(text, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

}  // namespace

std::unique_ptr<IParamDatePicker> MakeParamDatePicker(IGridView& grid, std::function<void(TDateTime)> changed) {
  // A grid that is no widget has nothing to carry the editor, so the caller gets none and must
  // allow for it.
  QWidget* widget = dynamic_cast<QWidget*>(&grid);
  if (!widget) return nullptr;
  QWidget* parent = widget;
  // A scroll area paints its contents in the viewport, so the editor has to be a child of that for
  // cell positions to fit and for clipping at its edges.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) parent = area->viewport();
  return std::make_unique<TParamDateEdit>(parent, std::move(changed));
}

// -- The name prompt ------------------------------------------------------------------------------

bool AskPrnDefName(QWidget* parent, std::string& name) {
  QDialog dialog(parent);
  dialog.setWindowTitle(Q(kAskPrnDefName));
  dialog.setFont(DialogFont());
  auto* layout = new QVBoxLayout(&dialog);
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("名称"), &dialog);
  auto* edit = new QLineEdit(&dialog);
  edit->setObjectName(QStringLiteral("NameEdit"));
  ApplyFileNameFilter(*edit);
  label->setBuddy(edit);
  row->addWidget(label);
  row->addWidget(edit, 1);
  layout->addLayout(row);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  layout->addWidget(buttons);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  dialog.resize(320, dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted) return false;
  // The name may still be empty after trimming and the answer true; BtnSaveAsClick does the check
  // for a usable name. Cancelling leaves the caller's string as it was.
  name = TrimStr(S(edit->text()));
  return true;
}

// -- The editor -----------------------------------------------------------------------------------

TMakePrintDef::TMakePrintDef(QWidget* parent)
    : QDialog(parent),
      FParams(std::make_unique<TParamstbl>(nullptr)),
      FFields(std::make_unique<TField>(nullptr)),
      FPrnDef(std::make_unique<TPrnDefRec>()),
      FEmptyParRec(std::make_unique<TParRec>()) {
  setWindowTitle(Q(kPrnDefCaption));
  setFont(DialogFont());
  BuildControls();
  FFields->SetPrnDef(FPrnDef.get());
  // The shared pointer has no owner behind it, so it never deletes the list, which is a part of
  // FPrnDef. The record must therefore outlive the table's use of the list.
  FFields->SetRecs(std::shared_ptr<TDataList>(std::shared_ptr<void>(), &FPrnDef->FieldList));
  FParams->DockToWindow(FParaSite, true);
  FFields->DockToWindow(FFieldSite, true);
  FParaGrid = FParams->ShowGrid();
  FFieldGrid = FFields->ShowGrid();
  if (FParaGrid) {
    // Columns 0 and 2 keep this fixed width; LayoutPanels divides what is left between columns 1
    // and 3.
    FParaGrid->SetColWidths(0, 120);
    FParaGrid->SetColWidths(2, 120);
  }
  // Both source buttons stay hidden unless the setting turns them on.
  const bool viewCode = RegSysIni().ReadBoolean("System\\print", "PrnDefViewCode", false);
  BtnSaveSource->setVisible(viewCode);
  BtnViewCode->setVisible(viewCode);
  resize(760, 560);
}

// FFields points into FPrnDef's field list, so it also has to go while that record still exists.
TMakePrintDef::~TMakePrintDef() {
  // The tables let go of their grids before the widgets go.
  FParams.reset();
  FFields.reset();
}

// Has to run before the tables are docked, since it creates the two sites they dock into.
void TMakePrintDef::BuildControls() {
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  main->addLayout(left, 1);

  FTopPanel = new QWidget(this);
  auto* top = new QGridLayout(FTopPanel);
  top->setContentsMargins(0, 0, 0, 0);
  EdTitle = new QLineEdit(FTopPanel);
  EdTop1 = new QPlainTextEdit(FTopPanel);
  EdTop2 = new QPlainTextEdit(FTopPanel);
  EdBot1 = new QPlainTextEdit(FTopPanel);
  EdBot2 = new QPlainTextEdit(FTopPanel);
  for (QPlainTextEdit* memo : {EdTop1, EdTop2, EdBot1, EdBot2}) {
    memo->setFixedHeight(44);
    memo->setTabChangesFocus(true);
  }
  auto* lTitle = new QLabel(QStringLiteral("标题"), FTopPanel);
  auto* lTop = new QLabel(QStringLiteral("表首"), FTopPanel);
  auto* lBot = new QLabel(QStringLiteral("表尾"), FTopPanel);
  lTitle->setBuddy(EdTitle);
  lTop->setBuddy(EdTop1);
  lBot->setBuddy(EdBot1);
  top->addWidget(lTitle, 0, 0);
  top->addWidget(EdTitle, 0, 1, 1, 2);
  top->addWidget(lTop, 1, 0);
  top->addWidget(EdTop1, 1, 1);
  top->addWidget(EdTop2, 1, 2);
  top->addWidget(lBot, 2, 0);
  top->addWidget(EdBot1, 2, 1);
  top->addWidget(EdBot2, 2, 2);
  top->setColumnStretch(1, 1);
  top->setColumnStretch(2, 1);
  top->setHorizontalSpacing(2);
  left->addWidget(FTopPanel);

  left->addWidget(new QLabel(QStringLiteral("报表参数及选项"), this));
  FParaSite = new TViewSite(this);
  FParaSite->setMinimumHeight(120);
  // With the 3 given to the field table below, spare height is shared 2 to 3.
  left->addWidget(FParaSite, 2);
  left->addWidget(new QLabel(QStringLiteral("可选字段表(拖动可调整打印顺序)"), this));
  FFieldSite = new TViewSite(this);
  left->addWidget(FFieldSite, 3);

  auto* right = new QVBoxLayout;
  main->addLayout(right);
  // Each call appends to the right column, so the order of the calls is the order on screen.
  auto button = [&](const char* caption) {
    auto* b = new QPushButton(Q(caption), this);
    // Keeps Enter with BtnOk, the dialog's one default button.
    b->setAutoDefault(false);
    right->addWidget(b);
    return b;
  };
  BtnOk = button("确定");
  BtnOk->setDefault(true);
  BtnCancel = button("放弃");
  right->addSpacing(16);
  BtnDefault = button("恢复缺省定义");
  BtnViewCode = button("查看宏代码");
  BtnSaveAs = button("另存定义");
  BtnSaveSource = button("存为源文件");
  BtnSave = button("保存定义");
  right->addStretch(1);

  connect(BtnOk, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnOkClick));
  connect(BtnCancel, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnCancelClick));
  connect(BtnDefault, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnDefaultClick));
  connect(BtnViewCode, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnViewCodeClick));
  connect(BtnSaveAs, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnSaveAsClick));
  connect(BtnSaveSource, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnSaveSourceClick));
  connect(BtnSave, &QPushButton::clicked, this, Guarded(this, &TMakePrintDef::BtnSaveClick));
  connect(EdTitle, &QLineEdit::textChanged, this, Guarded([this] { EditChanged(); }));
  for (QPlainTextEdit* memo : {EdTop1, EdTop2, EdBot1, EdBot2})
    connect(memo, &QPlainTextEdit::textChanged, this, Guarded([this] { EditChanged(); }));
}

void TMakePrintDef::SetMbFileName(const std::string& value) {
  fs::path file(value);
  // Whatever extension comes in, the template is a .mas file: "sale.pdef" becomes "sale.mas". If
  // that is not found as given, the system folder is put in front, without a check that the file
  // exists there.
  file.replace_extension(".mas");
  std::string name = file.string();
  if (!name.empty() && !fs::exists(name)) name = IncludeBackslash(SysDir().System()) + name;
  FMbFileName = name;
}

void TMakePrintDef::SetUserPrnDef(TPrnDefRec* value) {
  // Only the pointer is kept, so the caller's record must live until OK has copied into it. With
  // null the working copy stays as it is and OK copies nothing.
  FUserPrnDef = value;
  if (value) FPrnDef->AssignFrom(value);
}

void TMakePrintDef::SetDefName(const std::string& value, bool enableSave) {
  FDefName = value;
  BtnSave->setEnabled(enableSave);
  setWindowTitle(Q(std::string(kPrnDefCaption) + "-" + value));
}

ComPtr<IPrintManager> TMakePrintDef::SysPrintManager() const {
  ComPtr<IPrintManager> manager = WindsorContainer().Resolve<IPrintManager>();
  // The manager is prepared for the system folder on each call, before a caller asks it for paths.
  // The result may be null, which callers test for.
  if (manager) manager->PrepareFiles(SysDir().System(), "");
  return manager;
}

std::string TMakePrintDef::DefFileOfName(const std::string& name) const {
  ComPtr<IPrintManager> manager = SysPrintManager();
  const std::string folder = manager ? manager->GetFileResPath("", 2) : std::string();
  // The template's base name comes first, so equal definition names of different templates do not
  // collide: template "sale.mas" and name "A" give "sale_A.pdef". FMbFileName must be set before.
  return IncludeBackslash(folder) + BaseNameOf(FMbFileName) + "_" + name + ".pdef";
}

// -- Filling and layout -------------------------------------------------------------------------

void TMakePrintDef::UpdateForm() {
  // Setting a text fires EditChanged at once. Without the flag, the new title would trigger a copy
  // of all five controls, and the memos' old texts would overwrite the record's values not yet
  // shown.
  FInUpdateForm = true;
  {
    FParams->LoadParams(FPrnDef->Params, FEmptyParRec.get());
    // The copy's field list may hold new rows after a copy or a reload.
    FFields->SetRecs(std::shared_ptr<TDataList>(std::shared_ptr<void>(), &FPrnDef->FieldList));
    EdTitle->setText(Q(FPrnDef->Title));
    EdTop1->setPlainText(Q(FPrnDef->Top1));
    EdTop2->setPlainText(Q(FPrnDef->Top2));
    EdBot1->setPlainText(Q(FPrnDef->Bot1));
    EdBot2->setPlainText(Q(FPrnDef->Bot2));
    FFields->ReSetLineNum();
    // The alignment and width columns appear only when the definition enables them. This comes
    // before LayoutPanels, which adds up the widths of the columns.
    FPrnDef->EnAlign ? FFields->ShowOrgField(pfAlign) : FFields->HideOrgField(pfAlign);
    FPrnDef->EnWidth ? FFields->ShowOrgField(pfWidth) : FFields->HideOrgField(pfWidth);
    FFields->SetViewTitle();
    FFields->FormView();
    LayoutPanels();
    ApplyPrintVars();
  }
  FInUpdateForm = false;
}

void TMakePrintDef::ApplyPrintVars() {
  if (!FDataTbl) return;
  TVarList none;
  Variant answer;
  if (!FDataTbl->ExpGetFunc("GETPRINTVARS", none, answer)) return;
  std::string text = answer.AsString();
  size_t start = 0;
  // The last line needs no line feed. For "A=1", a line feed and "B=x=2", the text is 9 long: the
  // first line ends at 3, the second starts at 4 and ends at 9, and start becomes 10, which ends
  // the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // Only the first equals sign divides, so "B=x=2" gives the name B and the formula "x=2". Lines
    // without one are skipped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = TrimStr(line.substr(0, eq));
    const std::string formula = TrimStr(line.substr(eq + 1));
    // A line with an empty name or formula leaves the definition's variables alone.
    if (!name.empty() && !formula.empty()) FPrnDef->UpdateVar(name, formula);
  }
}

void TMakePrintDef::LayoutPanels() {
  // The header memos share their row, the footer memos take the same widths.
  // (the top panel's grid layout gives both columns the same stretch, 2 pixels apart).
  if (FParaGrid) {
    const int labels = FParaGrid->ColWidths(0) + FParaGrid->ColWidths(2);
    // With labels of 120 each and a client width of 505, each value column gets (505 - 240 - 25) /
    // 2 = 120. At 300 the result would be 17, so the minimum of 40 applies.
    const int value = std::max(40, (FParaGrid->ClientWidth() - labels - kGridSpare) / 2);
    FParaGrid->SetColWidths(1, value);
    FParaGrid->SetColWidths(3, value);
  }
  if (FFieldGrid) {
    const int nameCol = FFields->GetDisplayNum(pfName);
    // A negative number means the name column is not on display, and then no width is changed.
    if (nameCol >= 0) {
      int others = 0;
      for (int c = 0; c < FFieldGrid->ColCount(); ++c)
        if (c != nameCol) others += FFieldGrid->ColWidths(c);
      // The name column takes the rest: a client width of 600 with 250 used by the others leaves
      // 600 - 250 - 25 = 325, and never less than 60.
      FFieldGrid->SetColWidths(nameCol, std::max(60, FFieldGrid->ClientWidth() - others - kGridSpare));
    }
  }
}

// The grids take their new sizes after the form's own resize: lay out once they have.
void TMakePrintDef::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The form is the context of the queued call, so the call is dropped if the form is destroyed
  // before it runs.
  QMetaObject::invokeMethod(this, [this] { LayoutPanels(); }, Qt::QueuedConnection);
}

void TMakePrintDef::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Queued here too, so that the widths are measured once the event loop has gone on past the
  // showing.
  QMetaObject::invokeMethod(this, [this] { LayoutPanels(); }, Qt::QueuedConnection);
}

void TMakePrintDef::EditChanged() {
  if (FInUpdateForm) return;
  // All five texts are copied whichever control changed; outside UpdateForm the other four already
  // agree with the record.
  FPrnDef->Title = S(EdTitle->text());
  FPrnDef->Top1 = S(EdTop1->toPlainText());
  FPrnDef->Top2 = S(EdTop2->toPlainText());
  FPrnDef->Bot1 = S(EdBot1->toPlainText());
  FPrnDef->Bot2 = S(EdBot2->toPlainText());
}

// -- Buttons --------------------------------------------------------------------------------------

void TMakePrintDef::BtnOkClick() {
  // Copied before accept, so the caller's record is complete when exec returns.
  if (FUserPrnDef) FUserPrnDef->AssignFrom(FPrnDef.get());
  accept();
}

// The working copy is dropped with the form, but definitions already saved to files stay saved.
void TMakePrintDef::BtnCancelClick() { reject(); }

bool TMakePrintDef::WriteDefFile(const std::string& file) {
  try {
    const std::string folder = fs::path(file).parent_path().string();
    // A bare file name has no parent folder and skips the creation.
    if (!folder.empty() && !fs::exists(folder) && !platform::ForceDirectories(folder))
      throw Exception("无法创建文件夹: " + folder);
    FPrnDef->SaveToXMLFile(file);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  // Reached only after a successful save. It stands outside the try block, so an exception from
  // the registration goes on to the caller and is not shown here as a failed save.
  RegisterFile(file);
  return true;
}

void TMakePrintDef::RegisterFile(const std::string& file) {
  ComPtr<IPrintManager> manager = SysPrintManager();
  if (!manager) return;
  TLclFileRec rec;
  rec.SetUniqID(platform::NewGuid());
  // For "sale_A.pdef" the record gets "sale_A" as FileName and the full "sale_A.pdef" as
  // FileNameExt.
  rec.FileName = BaseNameOf(file);
  rec.FileNameExt = fs::path(file).filename().string();
  rec.LocalPath = manager->GetPriFileResPath();
  rec.OwnerType = 2;
  rec.OwnerName.clear();
  rec.ResPath = "\\" + manager->GetResPath();
  manager->UpdateFileRes(rec);
}

void TMakePrintDef::BtnSaveClick() {
  if (FDefFileName.empty()) return;
  WriteDefFile(FDefFileName);
}

void TMakePrintDef::BtnSaveAsClick() {
  std::string name;
  if (!AskPrnDefName(this, name)) return;
  // A name that names no file of its own changes nothing.
  if (!IsUsableFileName(name)) return;
  SetDefName(name, BtnSave->isEnabled());
  const std::string file = DefFileOfName(name);
  // The question comes up only for a file that exists; any answer but yes ends here with nothing
  // written.
  if (fs::exists(file) &&
      MessageBoxService()->MessageBox(kAskOverwrite, kOverwriteCaption, TMsgDlgButtons::mbYesNo,
                                      TMsgDlgType::mtConfirmation) != TModalResult::mrYes)
    return;
  // The target of later saves moves only after the write succeeded; after a failure BtnSaveClick
  // still writes to the former file.
  if (WriteDefFile(file)) FDefFileName = file;
}

void TMakePrintDef::BtnDefaultClick() {
  std::error_code ec;
  // With the error code passed in, a missing file or a failed removal does not throw, and the
  // reload from the template goes on.
  fs::remove(DefFileOfName(kDefaultPrnDef), ec);
  FPrnDef->LoadMbFile(FMbFileName);
  // The reload may have put new rows in the field list, and UpdateForm binds the table to them
  // again.
  UpdateForm();
}

bool TMakePrintDef::RegeneratedMacro(bool withDefine, std::vector<std::string>& lines) {
  try {
    // When this throws, the user has seen the error by the time false is returned, so callers
    // simply stop and do not use the lines.
    FPrnDef->GenPrintMac(FMbFileName, lines, withDefine);
  } catch (const std::exception& e) {
    ShowError(e.what());
    return false;
  }
  return true;
}

void TMakePrintDef::BtnSaveSourceClick() {
  TFileDialogOptions options;
  options.Filter = kPrnDefSourceFilter;
  options.DefaultExt = "mas";
  options.OverwritePrompt = true;
  const TFileDialogResult chosen = FileDialogService()->SaveFileDialog(options);
  if (!chosen.Ok || chosen.Files.empty()) return;
  std::vector<std::string> lines;
  if (!RegeneratedMacro(true, lines)) return;
  std::string text;
  // Each line ends in CR LF, the last one too.
  for (const std::string& line : lines) text += line + "\r\n";
  // The text is converted from UTF-8 to code page 936 before writing. If errno is zero after a
  // failure, EIO supplies the reason shown.
  if (!platform::WriteFileAtomic(chosen.Files.front(), platform::Utf8ToCp936(text)))
    ShowError(WithSystemReason("无法写入文件: " + chosen.Files.front(), errno ? errno : EIO));
}

void TMakePrintDef::BtnViewCodeClick() {
  // Shown read-only in the macro text dialog: no temporary file, nothing handed to another
  // program.
  std::vector<std::string> lines;
  if (!RegeneratedMacro(false, lines)) return;
  TInputMacDlg dialog(this);
  dialog.SetLines(lines);
  // The text cannot be changed here and the dialog's result is ignored, so nothing flows back into
  // the definition.
  dialog.mwEdit->setReadOnly(true);
  dialog.exec();
}

// -- Entry --------------------------------------------------------------------------------------

bool EditPrintDef(const std::string& MbFile, const std::string& DefFile, TPrnDefRec& UserPrnDef,
                  std::string& DefName, bool LoadDefault, TDataPageBase* DataTbl) {
  TMakePrintDef form;
  form.SetUserPrnDef(&UserPrnDef);
  form.SetMbFileName(MbFile);
  form.SetDefFileName(DefFile);
  form.SetDataTbl(DataTbl);
  // The default definition opens with its save button disabled; under another name it can be saved
  // directly.
  form.SetDefName(DefName, DefName != kDefaultPrnDef);
  // Replaces the copy just taken from the caller's record. The template name has to be set by now,
  // as SetMbFileName works out where the file is.
  if (LoadDefault) form.PrnDef().LoadMbFile(form.MbFileName());
  form.UpdateForm();
  const bool ok = form.exec() == QDialog::Accepted;
  // Handed back even after a cancel, because saving under a new name may have changed it.
  DefName = form.DefName();
  return ok;
}

}  // namespace printman
