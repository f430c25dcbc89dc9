// TXhFrm ("自动编号方案"): the serial-number scheme window of the general row table. Nine rows,
// one per level (the ninth for every deeper level), each with a prefix, a number style, a
// suffix and, from level 2 on, "包含" (the parent's number in front) and "续编" (numbering
// runs on through the whole table); the indent switch; and the saved schemes of
// "AutoXHPlan.xml", which can be loaded, saved and deleted (system schemes only in developer
// mode). EditAutoXhPlan opens it on a table's scheme.
#pragma once

#include <QDialog>
#include <array>
#include <memory>
#include <string>

#include "tables/gen/XhScheme.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TXhFrm : public QDialog {
  Q_OBJECT
public:
  // Loads the saved schemes (nothing is shown when they cannot be read); OK is disabled until
  // the window is opened for a scheme.
  explicit TXhFrm(QWidget* parent = nullptr);
  ~TXhFrm() override;

  // Fills the window from the scheme (brought to exactly nine levels first).
  void ShowScheme(TAutoxhEdit& scheme);
  // Rebuilds the scheme from the window: nine levels, the name box's text, the indent switch.
  void ReadScheme(TAutoxhEdit& scheme) const;
  // "保存方案" and "删除方案".
  void SaveScheme();
  void DeleteScheme();
  const TSavedXhSchemes& Saved() const noexcept { return *FSaved; }

  QComboBox* schemeCB = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* saveSchemeBtn = nullptr;
  QPushButton* delschemeBtn = nullptr;
  std::array<QLabel*, kXhLevels> levelLabels{};
  std::array<QLineEdit*, kXhLevels> qzEdit{};
  std::array<QComboBox*, kXhLevels> xhCb{};
  std::array<QLineEdit*, kXhLevels> hzEdit{};
  std::array<QCheckBox*, kXhLevels> ctCB{};   // none for level 1
  std::array<QCheckBox*, kXhLevels> cbReS{};  // none for level 1
  QCheckBox* AutoSJCk = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* CancelBtn = nullptr;

protected:
  // Down or Enter in the name box moves to the saved-scheme box and opens its list.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildOptions();
  void BuildLevels();
  void FillSchemeBox();
  // The saved-scheme box selected `index` (or none).
  void SchemeSelected(int index);
  void NameEdited(const QString& text);
  // "包含" switched off in a row clears it in every deeper row.
  void ContainToggled(int row, bool on);

  std::unique_ptr<TSavedXhSchemes> FSaved;
  bool FFilling = false;
};

// The scheme window for a table's scheme. A scheme without levels becomes the default scheme
// first; its name is cleared. On OK the scheme is rebuilt from the window, its name cleared
// again, and the answer is true; otherwise the scheme keeps its levels. A caption that is not
// empty replaces the window's.
bool EditAutoXhPlan(TAutoxhEdit& scheme, const std::string& caption);
