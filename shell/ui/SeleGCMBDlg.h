// TSeleGCMBDlg, the template choice dialog ("选用模板"): the template files of the template
// folder on the left, the chosen one's description on the right, "确认", "放弃" and "&帮助"
// below. A double click or Enter on an entry accepts it.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "shell/TemplateList.h"

class QLabel;
class QListWidget;
class QPushButton;

class TSeleGCMBDlg : public QDialog {
  Q_OBJECT
public:
  explicit TSeleGCMBDlg(QWidget* parent = nullptr);

  // Shows the dialog modally over the template folder (SysDir().MbDef()); the chosen template's
  // path, or empty when the dialog was not closed with "确认".
  static std::string SelectTemplate(const std::string& ext, const std::vector<std::string>& masks = {});

  // Lists the templates of `folder` (the template folder by default), selects the first entry.
  void FillTemplateList(const std::string& ext, const std::vector<std::string>& masks,
                        const std::string& folder = {});
  // The folder joined with the selected entry's real file name; empty when none is selected.
  std::string SelectedTemplatePath() const;

  void ListBox1Click();
  void ListBox1DblClick();

  QLabel* Label2;
  QListWidget* ListBox1;
  QLabel* Label1;
  QLabel* MBSM;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
  std::string MbName;  // kept for compatibility; unused

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  std::string FFolder;
  std::vector<TTemplateEntry> FEntries;
};
