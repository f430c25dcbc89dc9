// The small box shown while a report prints: "正在打印 第 n 页, 共 m 页" and the button "中断",
// which sets the modal result to cancel and hides the box; the print driver polls Cancelled
// after each page.
#pragma once

#include <QDialog>

#include "print/devices/PrintProgress.h"

class QLabel;
class QPushButton;

class TRunPrintDlg : public QDialog, public IPrintProgress {
  Q_OBJECT
public:
  explicit TRunPrintDlg(QWidget* parent = nullptr);

  void SetPageCount(int count) override { FPageCount = count; }
  void SetPageNum(int n) override;
  void SetName(std::string_view name) override;
  bool Cancelled() const override { return result() == QDialog::Rejected && FStopped; }

  QLabel* Label() const { return FLabel; }
  QPushButton* StopButton() const { return FStop; }

private:
  int FPageCount = 0;
  bool FStopped = false;
  QLabel* FLabel = nullptr;
  QPushButton* FStop = nullptr;
};
