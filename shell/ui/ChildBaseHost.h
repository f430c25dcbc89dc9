// TMDIChildBaseHost, the Qt window of a document window core: a plain widget that the main
// window docks into its project-data panel. It owns the core, gives it a caption, a site for
// table views and the auto-save timer (Timer2, 60000 ms), asks it before closing, and lets it
// choose templates through the template choice dialog.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "shell/ChildBaseForm.h"

class QAction;
class QTimer;
class TViewSite;

class TMDIChildBaseHost : public QWidget, public IChildWindow {
  Q_OBJECT
public:
  explicit TMDIChildBaseHost(QWidget* parent = nullptr);
  ~TMDIChildBaseHost() override;

  // Adopts the core, connects it to this window and completes its construction.
  void SetCore(std::unique_ptr<TMDIChildBaseForm> core);
  TMDIChildBaseForm* Core() const noexcept { return FCore.get(); }

  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;
  void SetAutoSaveTimer(bool enabled, int32_t intervalMs) override;
  ITableView* ViewSite() override;
  void CloseWindow() override;
  void NotifyMainWindow(int32_t msg) override;
  // The focused control: a line or text edit is an edit box, a drawn grid a grid.
  TFocusKind FocusKind() const override;
  void EditBoxOp(TEditOp op) override;
  void GridEditorOp(TEditOp op) override;

  // Named actions: the action's design name (objectName) goes to the core's action table;
  // Execute answers whether the core handled it, Update sets enabled and check mark.
  bool ExecuteAction(QAction* action);
  bool UpdateAction(QAction* action);

  QTimer* Timer2;
  TViewSite* ViewSiteWidget;

signals:
  // A private message for the main window (40968 after an auto-save asked for a save).
  void MainWindowNotice(int msg);

protected:
  // Closing asks the core to save changes first; Cancel keeps the window.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::unique_ptr<TMDIChildBaseForm> FCore;
  // The key event last seen and its receiver, to tell a new key from one passed on to a parent.
  const QEvent* FLastKey = nullptr;
  QPointer<QWidget> FLastReceiver;
};
