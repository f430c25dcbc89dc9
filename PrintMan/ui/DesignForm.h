// The report designer "报表设计器": a modal window that edits a copy of a catalogue template in
// the designer view. Closing a changed template asks "数据已被更改，是否保存？": a user saves it
// as his own ".uRpt" in the folder "我的报表" of his report folder (and the owner window, else
// the main window, is told that the reports changed, message 2102); in developer mode the
// system template itself is overwritten.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "doc/model/Data.h"

class QPushButton;
class QWidget;
class TBindings;
class TDoc;
class TUDefRptTblView;

namespace printman {
class TUserDefReport;
}

// The message that tells report lists to reload.
inline constexpr int32_t WM_REPORTSCHANGED = 2102;

class TDesignForm : public QDialog {
  Q_OBJECT
public:
  explicit TDesignForm(QWidget* parent = nullptr);
  ~TDesignForm() override;

  // Opens the designer modally, over the active window, on the catalogue's template `FileName`
  // for the document, at the size it had when last closed (at first most of the screen); true
  // when the template was saved.
  static bool RunFile(const std::string& FileName, TViewHandle OwnerHandle, TDoc* Doc);
  // The size the designer opens at: the one stored when it last closed, else nine tenths of
  // the screen's free area (at least 800 x 560, never more than that area).
  static QSize OpeningSize();
  // Fills the form as RunFile does, without showing it.
  void Open(const std::string& FileName, TViewHandle OwnerHandle, TDoc* Doc);
  // Whether the window may close now (asks and saves as described above).
  bool FormCloseQuery();
  // True once the template was saved.
  bool ClosedOk() const noexcept { return FOk; }
  // «保存»: saves the template (as the close question's Yes does) and stays open; false when
  // nothing was saved.
  bool SaveClick();
  // Stores the window's size for the next opening, then closes.
  void done(int result) override;

  QWidget* ClientPanel = nullptr;
  QPushButton* SaveBtn = nullptr;
  QPushButton* CloseBtn = nullptr;
  printman::TUserDefReport* Table() const noexcept { return DesignTbl.get(); }
  TUDefRptTblView* View() const noexcept { return FView; }
  const std::string& UserPath() const noexcept { return FUserPath; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

private:
  bool SaveUserTemplate();
  // The template saved where it belongs (the system one in developer mode, else the user's).
  bool SaveTemplate();

  std::unique_ptr<printman::TUserDefReport> DesignTbl;
  std::string FUserPath;
  TViewHandle FOwnerHandle = 0;
  TUDefRptTblView* FView = nullptr;
  bool FOk = false;
};

// Binds the preview's designer launcher, the data-node chooser and the cell format dialog of
// the template grid.
void InstallDesigner(TBindings& bindings);
