// The print-definition editor "修改报表": the user adjusts a working copy of a print macro's
// definition (title, header and footer texts, parameter values, which fields print, their order
// and nesting) and hands it back with "确定", or keeps it as a named ".pdef" file in the user's
// report folder, registered with the print manager. The parameter and field tables of
// PrintParamTables.h show the copy's parameters and fields.
#pragma once

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "PrintMan/service/PrintParamTables.h"
#include "platform/objects/Interface.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class TDataPageBase;
class TViewSite;
class IPrintManager;
class IGridView;

namespace printman {

inline constexpr const char* kPrnDefCaption = "修改报表";
inline constexpr const char* kAskPrnDefName = "输入打印定义名称";
inline constexpr const char* kAskOverwrite = "文件已存在，是否覆盖?";
inline constexpr const char* kOverwriteCaption = "覆盖选择";
inline constexpr const char* kPrnDefSourceFilter = "打印定义宏文件(*.mas)|*.mas";

class TMakePrintDef : public QDialog {
  Q_OBJECT
public:
  explicit TMakePrintDef(QWidget* parent = nullptr);
  ~TMakePrintDef() override;

  // -- Properties -------------------------------------------------------------------------------
  const std::string& MbFileName() const noexcept { return FMbFileName; }
  // Stores the name with the extension ".mas"; a name whose file does not exist gets the system
  // folder in front.
  void SetMbFileName(const std::string& value);
  const std::string& DefFileName() const noexcept { return FDefFileName; }
  void SetDefFileName(const std::string& value) { FDefFileName = value; }
  TPrnDefRec* UserPrnDef() const noexcept { return FUserPrnDef; }
  // Remembers the caller's definition and copies it into the working copy.
  void SetUserPrnDef(TPrnDefRec* value);
  TDataPageBase* DataTbl() const noexcept { return FDataTbl; }
  void SetDataTbl(TDataPageBase* value) noexcept { FDataTbl = value; }
  const std::string& DefName() const noexcept { return FDefName; }
  // Sets the name, the caption "修改报表-<name>" and whether "保存定义" may be used.
  void SetDefName(const std::string& value, bool enableSave);
  // The print manager of the service container, after PrepareFiles with the system folder.
  ComPtr<IPrintManager> SysPrintManager() const;

  // The working copy and its tables.
  TPrnDefRec& PrnDef() const noexcept { return *FPrnDef; }
  TParamstbl& Params() const noexcept { return *FParams; }
  TField& Fields() const noexcept { return *FFields; }

  // Fills the form from the working copy (and asks the data page for its print variables).
  void UpdateForm();
  // Lays out the memos and the grid columns for the current width.
  void LayoutPanels();
  // The definition file of a name: the user's report folder, the template's base name, "_",
  // the name and ".pdef".
  std::string DefFileOfName(const std::string& name) const;

  // -- Buttons ----------------------------------------------------------------------------------
  void BtnOkClick();
  void BtnCancelClick();
  void BtnSaveClick();
  void BtnSaveAsClick();
  void BtnDefaultClick();
  void BtnSaveSourceClick();
  void BtnViewCodeClick();

  QLineEdit* EdTitle = nullptr;
  QPlainTextEdit* EdTop1 = nullptr;
  QPlainTextEdit* EdTop2 = nullptr;
  QPlainTextEdit* EdBot1 = nullptr;
  QPlainTextEdit* EdBot2 = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnDefault = nullptr;
  QPushButton* BtnViewCode = nullptr;
  QPushButton* BtnSaveAs = nullptr;
  QPushButton* BtnSaveSource = nullptr;
  QPushButton* BtnSave = nullptr;
  IGridView* FParaGrid = nullptr;
  IGridView* FFieldGrid = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void BuildControls();
  void EditChanged();
  void ApplyPrintVars();
  // Writes the working copy's XML to `file` (folder made when missing) and registers it;
  // false after a failure, which is shown with its reason (the previous file stays).
  bool WriteDefFile(const std::string& file);
  void RegisterFile(const std::string& file);
  // The regenerated macro of the template; false (shown) when the template cannot be read.
  bool RegeneratedMacro(bool withDefine, std::vector<std::string>& lines);

  std::unique_ptr<TParamstbl> FParams;
  std::unique_ptr<TField> FFields;
  std::unique_ptr<TPrnDefRec> FPrnDef;
  std::unique_ptr<TParRec> FEmptyParRec;
  bool FInUpdateForm = false;
  std::string FMbFileName;
  std::string FDefFileName;
  TPrnDefRec* FUserPrnDef = nullptr;
  TDataPageBase* FDataTbl = nullptr;
  bool FChanged = false;
  std::string FDefName;

  TViewSite* FParaSite = nullptr;
  TViewSite* FFieldSite = nullptr;
  QWidget* FTopPanel = nullptr;
};

// Shows the editor modally for a print macro `MbFile` (its saved definition `DefFile`), over
// the caller's definition; `LoadDefault` reads the template's own definition first. True when
// closed with "确定" (the caller's definition then holds the edited copy); `DefName` comes back
// as the name in force at closing.
bool EditPrintDef(const std::string& MbFile, const std::string& DefFile, TPrnDefRec& UserPrnDef,
                  std::string& DefName, bool LoadDefault, TDataPageBase* DataTbl);

// Asks for a definition name ("输入打印定义名称", label "名称"): characters that cannot stand in
// a file name cannot be typed. True with the trimmed name on OK.
bool AskPrnDefName(QWidget* parent, std::string& name);

// The Qt date picker of the parameter table (a QDateEdit with a calendar over the cell).
std::unique_ptr<IParamDatePicker> MakeParamDatePicker(IGridView& grid, std::function<void(TDateTime)> changed);

}  // namespace printman
