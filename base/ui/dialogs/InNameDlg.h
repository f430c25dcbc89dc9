// The name dialog ("输入表格名称"): a name typed or picked from a list, for report and
// print-definition windows that name what they save.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/process/Bindings.h"

class QComboBox;
class QLabel;
class QPushButton;

class TInNameDlgExt : public QDialog {
  Q_OBJECT
public:
  explicit TInNameDlgExt(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QComboBox* CBox1 = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QPushButton* HelpButton = nullptr;
  int HelpContext = 0;
};

// Shows the dialog modally; the combo box's text as it stands on OK, "" on any other close.
// An empty caption or prompt keeps the dialog's own.
std::string InputTableName(const std::string& caption, const std::string& prompt,
                           const std::string& def, const std::vector<std::string>* items,
                           int helpContext);
