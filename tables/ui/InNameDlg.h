// The name dialog TInNameDlg: one line of text under a caption and a label, with OK, cancel and
// help buttons. ShowInNameDlgQt shows it; the core reaches it through ShowInNameDlg and
// InNameBox (tables/groups/TableDialogs.h) once InstallTablesUi (TablesUi.h) bound it.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/process/Bindings.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TInNameDlg : public QDialog {
  Q_OBJECT
public:
  explicit TInNameDlg(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
  QPushButton* HelpBtn;
  int32_t HelpContext = 0;
};

// Caption (kept when empty), label ("系数" when empty), default text, help context; on OK the
// edit's text.
bool ShowInNameDlgQt(const std::string& caption, const std::string& label, const std::string& defaultText,
                     int32_t helpContext, std::string& text);
