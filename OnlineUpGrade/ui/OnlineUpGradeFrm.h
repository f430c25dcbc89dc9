// The upgrade window: connection and check states, one row per module with its target
// version, size and download progress, and, once everything is downloaded and verified, the
// upgrade notes and the hand-off to the separate updater "Renvoly". The upgrade thread reaches
// it only through Sink(), whose calls are queued to the GUI thread as copies.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OnlineUpGrade/OnlineUpGradeThread.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QWidget;

// Size text of the window: above 1 GiB "%.2fGB", above 1 MiB "%.2fMB", from 1024 bytes
// "%.1fKB", from 1 to 1023 "1 KB", 0 or less empty.
std::string FormatFileSize(int64_t bytes);
// Percentage of a progress bar: 100 once `position` reached `maximum`, 0 for a position of 0
// or less, else the nearest whole percent.
int32_t DownloadPercent(int64_t maximum, int64_t position);

// What the hand-off needs from the main window and the installation.
struct TUpgradeHandOff {
  // Closes every document window; true when none is active afterwards.
  std::function<bool()> CloseDocuments;
  // Opens again what CloseDocuments closed, when the updater could not be started after all.
  std::function<void()> ReopenDocuments;
  // The main window's caption and window id (X11 id, 0 without one).
  std::function<std::string()> MainCaption;
  std::function<uint64_t()> MainWindowId;
  std::string ProgramPath;     // the program's full path
  std::string OemVersion;      // empty: the program's file name without extension is sent
  std::string ProgramVersion;  // "Ver" of the program's INI file, default the file version
  std::string UserKey;
  std::string UpdaterPath;     // UpdaterProgramPath()
  std::string UpgradeFolder;   // where the notes file "升级说明.chm" arrives
  std::string SupportUrl;      // "WEBURLUPGRADE", or the maker's page for the OEM version
};

// The nine arguments handed to the updater, each as the updater receives it.
std::vector<std::string> UpdaterArguments(const TUpgradeHandOff& handOff, int64_t processId);

class TOnlineUpGradeFrm : public QDialog {
  Q_OBJECT
public:
  explicit TOnlineUpGradeFrm(QWidget* parent = nullptr);
  ~TOnlineUpGradeFrm() override;

  // The receiver to give the upgrade thread; it outlives neither the form's calls (queued,
  // dropped once the form is gone).
  std::shared_ptr<IUpgradeSink> Sink();
  // The module caption lines (identifier=caption), read when the rows are filled.
  void SetModuleShowList(std::function<std::vector<std::string>()> source) {
    FModuleShowList = std::move(source);
  }
  void SetHandOff(TUpgradeHandOff handOff) { FHandOff = std::move(handOff); }
  const TUpgradeHandOff& HandOff() const noexcept { return FHandOff; }
  // Whether an upgrade service address is set; without one the window says so instead of
  // waiting for a connection that is never made.
  void SetServiceConfigured(bool configured);
  // Internet reachability; by default QNetworkInformation (unknown counts as connected).
  void SetConnectedTest(std::function<bool()> test) { FConnected = std::move(test); }

  // Brings a shown window to the front; otherwise places it at the right of the work area and
  // shows it modally.
  void ShowOnlineUpgradeForm();

  // The three messages of the upgrade thread.
  void WMUpgradeFileList(std::shared_ptr<const TDownLoadFileList> list, int32_t mode);
  void WMUpgradeStatus(int32_t wParam, std::optional<std::string> text, int32_t lParam);
  void WMUpgradeDownState(int32_t state);
  // Shows a state 0..5 with an optional text; without an upgrade service every state shows that
  // there is none.
  void SetCheckStatus(int32_t state, std::optional<std::string> text = std::nullopt);

  void btnUpgradeClick();
  void btnOpenUpgradeMemoClick();
  void btnCancelClick() { close(); }
  // The timer's tick: connection check (Tag 0) or blinking (Tag 1).
  void TimerTick();

  int32_t CheckStatus() const noexcept { return FCheckStatus; }
  const TDownLoadFileList& DownFileList() const noexcept { return *FDownFileList; }
  // The caption of a module identifier: its entry in the module list, else itself.
  std::string GetModuleCaption(const std::string& softClassify) const;

  // Controls, named as the design names them.
  QWidget* MsgPanel;
  QLabel* Image1;
  QLabel* Label1;
  QLabel* MsgText;  // the panel's own text in the full layout
  QWidget* pnl1;
  QTreeWidget* lv1;
  QWidget* pnl3;
  QLabel* lbl1;
  QLabel* lbl2;
  QPushButton* btnOpenUpgradeMemo;
  QWidget* pnl4;
  QPushButton* btnUpgrade;
  QPushButton* btnCancel;
  QTimer* tmr;
  int32_t tmrTag = 0;
  int32_t btnOpenUpgradeMemoTag = 0;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  class TProgressDelegate;
  void FillDownloadList();
  void AddDownloadItem(const TDownLoadFileRec& rec);
  void FullLayout(const std::string& panelText);
  void ListLayout();
  void SetPanelTextColour(const QColor& colour);

  std::unique_ptr<TDownLoadFileList> FDownFileList;
  int32_t FCheckStatus = 0;
  std::function<std::vector<std::string>()> FModuleShowList;
  TUpgradeHandOff FHandOff;
  std::function<bool()> FConnected;
  std::shared_ptr<IUpgradeSink> FSink;
  bool FPanelRed = false;
  bool FServiceConfigured = true;
};

// What the window says when no upgrade service address is set.
inline constexpr const char* kMsgNoUpgradeService = "没有设置在线升级服务地址，不能检查新版本。";
