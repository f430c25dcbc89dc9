// The small windows around the batch print dialog: the two-level progress window of a batch
// run (TDblProgressFrm, the IDblProgress of the run), the whole-output options
// (TFrmPrintAllOption), the spreadsheet output mode (TOutFileForm), the folder picker of
// per-report workbooks (TSelectSavePathDlg) and the choice of unit projects a report
// selection is copied to (TPrintSelSynDwgc, SelectSyncDocs).
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "PrintMan/batch/BatchIntf.h"

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeView;
class TPrintRptsTbl;
class TPrintRptsTblRec;
class TViewSite;
class TDoc;

namespace printman {

// Window message that advances the detail bar by one.
inline constexpr int32_t kMsgProgressStep = 2235;

// -- Progress --------------------------------------------------------------------------------
class TDblProgressFrm : public QDialog, public IDblProgress {
  Q_OBJECT
public:
  explicit TDblProgressFrm(QWidget* parent = nullptr);
  ~TDblProgressFrm() override;

  void Show(const TDblProgressShow& show) override;
  void SetText(std::string_view text) override;
  void SetMaster(int32_t position) override;
  void SetDetail(int32_t position) override;
  void SetDetailMax(int32_t maximum) override;
  bool CanStop() override { return FCanStop; }
  void Close() override;
  // Window message 2235: the detail bar one step on.
  void StepDetail();
  // The timer's work: "用时:" and the time since shown.
  void TimerTick();

  // Milliseconds of a steady clock; tests put their own.
  std::function<int64_t()> Clock;

  QLabel* TitleLabel = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* lbMaster = nullptr;
  QProgressBar* pBarMaster = nullptr;
  QLabel* lbDetail = nullptr;
  QProgressBar* pBarDetail = nullptr;
  QPushButton* btnStop = nullptr;
  QPushButton* btnOk = nullptr;
  QTimer* Timer1 = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void Pump();
  int64_t FStartTime = 0;
  bool FCanStop = false;
};

// -- Whole-output options --------------------------------------------------------------------
class TFrmPrintAllOption : public QDialog {
  Q_OBJECT
public:
  explicit TFrmPrintAllOption(QWidget* parent = nullptr);
  // Boxes from the options; "保持数字格式" from System\Print OutExcelNumString (default true).
  void Load(const TBatchOptions& options);
  // Boxes into the options; OutExcelNumString stored.
  void Store(TBatchOptions& options);
  void CBAllClick();

  QCheckBox* CBAll = nullptr;
  QCheckBox* chkAutoPages = nullptr;
  QSpinBox* StartNum = nullptr;
  QLineEdit* edTotal = nullptr;
  QCheckBox* CBGcID = nullptr;
  QCheckBox* CBNoPage = nullptr;
  QCheckBox* OutExcelNum = nullptr;
  QPushButton* btnSetupYmYj = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CancelBtn = nullptr;
  TPrintRptsTblRec* CurRptsRec = nullptr;
};

// -- Spreadsheet output mode -----------------------------------------------------------------
inline constexpr int32_t kOutMerged = 0;     // "合并为一个文件"
inline constexpr int32_t kOutPerReport = 1;  // "按目录输出单个文件"

class TOutFileForm : public QDialog {
  Q_OBJECT
public:
  explicit TOutFileForm(QWidget* parent = nullptr);
  // -1 when cancelled, else the chosen item; the flags take the boxes on OK.
  int32_t RunDlg(bool& noPage, bool& gcID);

  QListWidget* CmdList = nullptr;
  QCheckBox* CBGcID = nullptr;
  QCheckBox* CBNoPage = nullptr;
  QCheckBox* OutExcelNum = nullptr;
  QPushButton* OkButton = nullptr;
};

// -- Folder picker ---------------------------------------------------------------------------
class TSelectSavePathDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSelectSavePathDlg(QWidget* parent = nullptr);
  // The chosen folder with a trailing "/", or empty when cancelled.
  std::string RunSaveDlg(const std::string& firstFolder, const std::string& projectName);
  // The folder the tree shows now.
  std::string TreeFolder() const;
  void SetTreeFolder(const std::string& folder);
  // What a confirmation answers (and stores).
  std::string Confirm();

  QFileSystemModel* Model = nullptr;
  QTreeView* Tree = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QLineEdit* edGcmc = nullptr;
};

// -- Copy a selection to unit projects -------------------------------------------------------
class TPrintSelSynDwgc : public QDialog {
  Q_OBJECT
public:
  explicit TPrintSelSynDwgc(QWidget* parent = nullptr);
  ~TPrintSelSynDwgc() override;

  TPrintRptsTbl& List() { return *FPrintRptsTbl; }

  QPushButton* BtnAll = nullptr;
  QPushButton* BtnNone = nullptr;
  QPushButton* BtnInvert = nullptr;
  QPushButton* BtnFast = nullptr;
  QPushButton* OkBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  TViewSite* Site = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<TDoc> FDoc;
  TPrintRptsTbl* FPrintRptsTbl = nullptr;
};

// True when confirmed; `chosen` then holds the dialog's rows with their ticks.
bool SelectSyncDocs(const std::string& souDocGuid, const TPrintRptsTbl& docs, TPrintRptsTbl& chosen);

// The fast-select menu of documents from the application's macros ("GetFastSelectMenus"):
// the item captions; empty when the macros give none.
std::vector<std::string> FastSelectMenuItems();
// The GUID text of the documents for an item ("GetFastSelectItems").
std::string FastSelectItemGuids(const std::string& caption, int32_t tag);

}  // namespace printman
