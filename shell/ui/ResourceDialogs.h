// The message box with up to three captioned buttons (TMessageBoxFrm, ShowMessageBoxEx) and the
// resource manager dialog (TResourceManagerFrm) that asks where and under which name a template
// is saved, with SaveTableTemplate, which saves a table as a template through it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "doc/model/Data.h"
#include "shell/ResourceListTables.h"
#include "shell/TableResources.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TViewSite;
class TBaseTable;
class TObject;

class TMessageBoxFrm : public QDialog {
  Q_OBJECT
public:
  explicit TMessageBoxFrm(QWidget* parent = nullptr);
  // Sets caption, text, detail text, default button and captions, and lays the box out.
  void Setup(const std::string& caption, const std::string& text, const std::string& detail, int32_t defaultButton,
             const std::vector<std::string>& captions);
  int32_t SelBtnIndx() const noexcept { return FSelBtnIndx; }

  QWidget* TopPanel;
  QWidget* MiddlePanel;
  QWidget* BottomPanel;
  QLabel* Picture;
  QWidget* PaintBox;
  QPushButton* DetailButton;
  QPlainTextEdit* Memo;
  QPushButton* BtnIndx[4];
  TMessageBoxLayout Layout;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void ToggleDetail();
  std::vector<std::string> FInfoS, FErrMsg;
  int32_t FSelBtnIndx = 0;
  bool FDetailShown = false;
};

// The number (1 to 4) of the button chosen, 0 when the box was closed otherwise.
int32_t ShowMessageBoxEx(const std::string& caption, const std::string& text, const std::string& detail,
                         int32_t defaultButton, const std::vector<std::string>& captions);

class TResourceManagerFrm : public QDialog, public IDocView {
  Q_OBJECT
public:
  explicit TResourceManagerFrm(QWidget* parent = nullptr);
  ~TResourceManagerFrm() override;
  // Lists the templates of the location (1 system, 2 personal) in the template table.
  void ShowLocation(int32_t owner);
  // 2050 (the table's current row moved): the row's name and description; 2065 (a template
  // row double-clicked): confirm.
  void OnDocMessage(int32_t msg, intptr_t wParam, intptr_t lParam) override;
  TTemplateManagerTbl& Templates() noexcept { return *FTemplateManagerTbl; }

  QToolButton* LocationButtons[4];  // 系统模板, 我的模板, 群模板, 共享模板
  TViewSite* Panel4;                // the template table's grid
  QLineEdit* edtMbName;
  QPlainTextEdit* mmMbsm;
  QPushButton* btnOk;
  QPushButton* btnCancel;

  std::string FMbExt;
  int32_t FOwnerType = 1;
  bool FIsCover = false;
  int32_t FSelRec = -1;
  std::string FMbPath;
  std::vector<TTemplateRow> Rows;  // the table's rows, in its order
  TTemplateLister& Lister() noexcept { return FTemplateManagerTbl->Lister(); }

private:
  std::unique_ptr<TTemplateManagerTbl> FTemplateManagerTbl;
  TViewHandle FViewHandle = 0;
  // The template table's grid row `gridRow` became the row shown in the name edit.
  void RowChanged(int gridRow);
  void Confirm();
  int32_t FShownRow = -1;  // the row last shown in the name edit
  bool FInputData = true;
};

// Answers true on OK with the name, description, unique ID ("": none kept) and owner.
bool RunResourceManager(const std::string& caption, const std::string& ext, std::string& name, std::string& description,
                        std::string& uniqueId, int32_t& owner, int32_t templateKind, bool offerSystem);
// The file a template of `name` is saved to: the system template folder for owner 1, else
// "模板/" of the personal work folder, with the extension replaced by `ext`.
std::string TemplateTargetFile(int32_t owner, const std::string& name, const std::string& ext);
// Writes the template (folders made), carrying `uniqueId`, or a new ID when it is empty.
bool SaveObjectTemplate(TObject* object, const std::string& file, const std::string& description,
                        const std::string& uniqueId);
// "保存表格模板...": saves the table as a template where the dialog says; whether confirmed.
bool SaveTableTemplate(TBaseTable* table, const std::string& caption, const std::string& name, const std::string& ext);
