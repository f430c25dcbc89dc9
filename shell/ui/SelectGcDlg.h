// TSelectGcDLg, the project selection dialog ("选择工程"): the documents of a project as a tree
// with tick boxes over TSelectGcModel, the tick links "全选" and "反选", an optional extra check
// box or edit, and "确定" / "放弃". TSelectGcDialogs opens it for the macro host (SELECTGC,
// SELECTGCLIST) as the ISelectGcDialog service RegisterShellUi puts in the service container.
#pragma once

#include <QDialog>
#include <QIcon>
#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/objects/Interface.h"
#include "shell/SelectGcModel.h"

class IWindsorContainer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class TSelectGcDLg : public QDialog {
  Q_OBJECT
public:
  explicit TSelectGcDLg(QWidget* parent = nullptr);
  ~TSelectGcDLg() override;

  // The model the dialog shows; fill it (options, project, label, end step), then call
  // ShowModel before exec().
  TSelectGcModel Model;
  // Builds the tree and sets captions, panels, extra input and OK from the model.
  void ShowModel();
  // The tree item of a model node, and back (-1 for none).
  QTreeWidgetItem* ItemOf(int32_t node) const;
  int32_t NodeOf(const QTreeWidgetItem* item) const;
  // The extra input text of the check box and the edit (a hidden one counts as it stands).
  std::string ExtraText() const;

  QWidget* Panel3;
  QLabel* Label1;
  QWidget* Panel2;
  QLabel* Label2;  // "全选"
  QLabel* Label3;  // "反选"
  QTreeWidget* TreeView1;
  QCheckBox* CheckBox1;
  QLabel* lbl1;
  QLineEdit* edt1;
  QPushButton* OkBtn;
  QPushButton* BitBtn2;
  QMenu* PopupMenu1;
  QAction* SelAll;
  QAction* UnSel;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // Puts the model's states into the items' pictures and OK's state.
  void Refresh();
  bool MouseOnTree(QEvent* event);
  bool KeyOnTree(QEvent* event);

  // ImageList1: the state pictures 0 to 4.
  std::array<QIcon, 5> ImageList1;
  std::vector<QTreeWidgetItem*> FItems;  // by model node
};

// Opens the dialog modally for the macro host.
class TSelectGcDialogs : public TInterfacedObject, public ISelectGcDialog {
  LUMTREX_CLASS(TSelectGcDialogs, TInterfacedObject, ISelectGcDialog)
public:
  TDoc* ShowSelectProject(TAllDoc* project, const std::string& docKey) override;
  int32_t ShowSelectProjectList(TAllDoc* project, std::vector<std::pair<std::string, TDoc*>>& list,
                                std::string& extraText) override;
};

// Registers TSelectGcDialogs as the ISelectGcDialog service (kSelectGcDialogKey, transient)
// unless the key is registered already.
void RegisterShellUi(IWindsorContainer& container);
