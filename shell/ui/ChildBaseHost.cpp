#include "shell/ui/ChildBaseHost.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "shell/ui/SeleGCMBDlg.h"
#include "tables/ui/GroupViews.h"

TMDIChildBaseHost::TMDIChildBaseHost(QWidget* parent) : QWidget(parent) {
  Timer2 = new QTimer(this);
  Timer2->setInterval(kAutoSaveInterval);
  ViewSiteWidget = new TViewSite(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(ViewSiteWidget);
  connect(Timer2, &QTimer::timeout, this, [this] {
    if (FCore) FCore->AutoSaveTimer();
  });
}

TMDIChildBaseHost::~TMDIChildBaseHost() {
  Timer2->stop();
  FCore.reset();
}

void TMDIChildBaseHost::SetCore(std::unique_ptr<TMDIChildBaseForm> core) {
  FCore = std::move(core);
  if (!FCore) return;
  FCore->SetWindow(this);
  FCore->TemplateChooser = [](const std::string& ext) { return TSeleGCMBDlg::SelectTemplate(ext); };
  FCore->AfterConstruction();
}

void TMDIChildBaseHost::SetCaption(const std::string& caption) {
  setWindowTitle(QString::fromStdString(caption));
}

std::string TMDIChildBaseHost::Caption() const { return windowTitle().toStdString(); }

void TMDIChildBaseHost::SetAutoSaveTimer(bool enabled, int32_t intervalMs) {
  Timer2->setInterval(intervalMs);
  if (enabled)
    Timer2->start();
  else
    Timer2->stop();
}

ITableView* TMDIChildBaseHost::ViewSite() { return ViewSiteWidget; }

void TMDIChildBaseHost::CloseWindow() { close(); }

void TMDIChildBaseHost::NotifyMainWindow(int32_t msg) { emit MainWindowNotice(msg); }

void TMDIChildBaseHost::closeEvent(QCloseEvent* event) {
  if (FCore && !FCore->QueryFormClose()) {
    event->ignore();
    return;
  }
  event->accept();
}
