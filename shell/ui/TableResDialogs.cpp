#include "shell/ui/TableResDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "base/core/records/PacketSwitches.h"
#include "base/core/services/UiServices.h"
#include "base/ui/dialogs/WarningBoxes.h"
#include "platform/ScopeExit.h"
#include "base/core/settings/SysIni.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "shell/ui/ResourceDialogs.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

constexpr const char* kWarningCaption = "警告";

struct TGroupButton {
  const char* Caption;
  int32_t Tag;
};
constexpr TGroupButton kGroupButtons[4] = {{"系统表格", 1}, {"个人表格", 2}, {"共享表格", 4}, {"群表格", 3}};

// The group buttons of both dialogs, "系统表格" pressed; answers the left column.
QVBoxLayout* AddGroupButtons(QDialog* dialog, QToolButton* (&buttons)[4], QButtonGroup*& group) {
  auto* left = new QVBoxLayout;
  group = new QButtonGroup(dialog);
  group->setExclusive(true);
  for (int i = 0; i < 4; ++i) {
    buttons[i] = new QToolButton(dialog);
    buttons[i]->setText(Q(kGroupButtons[i].Caption));
    buttons[i]->setCheckable(true);
    buttons[i]->setToolButtonStyle(Qt::ToolButtonTextOnly);
    buttons[i]->setMinimumWidth(80);
    buttons[i]->setProperty("tag", kGroupButtons[i].Tag);
    group->addButton(buttons[i], kGroupButtons[i].Tag);
    left->addWidget(buttons[i]);
  }
  buttons[0]->setChecked(true);
  buttons[2]->hide();
  buttons[3]->hide();
  left->addStretch();
  return left;
}

}  // namespace

// -- Table choice dialog -------------------------------------------------------------------------

TNetSelectTablefrm::TNetSelectTablefrm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("选择添加表格"));
  resize(760, 480);
  QButtonGroup* group = nullptr;
  auto* body = new QHBoxLayout;
  QVBoxLayout* left = AddGroupButtons(this, GroupButtons, group);
  body->addLayout(left);

  auto* centre = new QVBoxLayout;
  TreeView1 = new QTreeWidget(this);
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  centre->addWidget(TreeView1, 1);
  SM = new QLabel(this);
  SM->setWordWrap(true);
  centre->addWidget(SM);
  auto* names = new QHBoxLayout;
  auto* nameLabel = new QLabel(QStringLiteral("表格名称"), this);
  TableName = new QLineEdit(this);
  nameLabel->setBuddy(TableName);
  auto* dspLabel = new QLabel(QStringLiteral("显示标签"), this);
  DspLabel = new QLineEdit(this);
  dspLabel->setBuddy(DspLabel);
  names->addWidget(nameLabel);
  TableName->setMinimumWidth(110);
  DspLabel->setMinimumWidth(110);
  names->addWidget(TableName, 1);
  names->addWidget(dspLabel);
  names->addWidget(DspLabel, 1);
  centre->addLayout(names);
  body->addLayout(centre, 1);
  PanelView = new TViewSite(this);
  PanelView->setMinimumWidth(360);
  body->addWidget(PanelView, 2);

  auto* bottom = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("确认"), this);
  btnCancel = new QPushButton(QStringLiteral("放弃"), this);
  btnHelp = new QPushButton(QStringLiteral("&帮助"), this);
  BindHelpButton(btnHelp, 0);
  btnOk->setDefault(true);
  bottom->addStretch();
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  bottom->addWidget(btnHelp);
  auto* root = new QVBoxLayout(this);
  root->addLayout(body, 1);
  root->addLayout(bottom);

  connect(group, &QButtonGroup::idClicked, this, Guarded([this](int tag) { FillTree(tag); }));
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, Guarded([this] { NodeChanged(); }));
  connect(btnOk, &QPushButton::clicked, this, Guarded([this] { Confirm(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TNetSelectTablefrm::~TNetSelectTablefrm() { FreePreview(); }

void TNetSelectTablefrm::FreePreview() {
  if (FPreview && FTempDoc) FTempDoc->DeleteTable(FPreview);
  FPreview = nullptr;
}

void TNetSelectTablefrm::FillTree(int32_t tag) {
  {
    QSignalBlocker block(TreeView1);
    TreeView1->clear();
  }
  FreePreview();
  FTempDoc = std::make_unique<TDoc>(nullptr);
  FChoices = FillTableChoices(tag, GlobalObjManager());
  QSignalBlocker block(TreeView1);
  std::vector<QTreeWidgetItem*> items;
  items.reserve(FChoices.Nodes.size());
  for (size_t i = 0; i < FChoices.Nodes.size(); ++i) {
    const TTableChoiceNode& node = FChoices.Nodes[i];
    auto* item = new QTreeWidgetItem({Q(node.Caption)});
    item->setData(0, Qt::UserRole, node.Entry);
    if (node.Parent >= 0) items[static_cast<size_t>(node.Parent)]->addChild(item);
    else TreeView1->addTopLevelItem(item);
    items.push_back(item);
  }
}

void TNetSelectTablefrm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!TreeView1->currentItem() && TreeView1->topLevelItemCount() > 0)
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
}

const TTableTypeRec* TNetSelectTablefrm::ChosenEntry() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  if (!item) return nullptr;
  const int entry = item->data(0, Qt::UserRole).toInt();
  if (entry < 0 || entry >= static_cast<int>(FChoices.Entries.size())) return nullptr;
  return &FChoices.Entries[static_cast<size_t>(entry)];
}

void TNetSelectTablefrm::NodeChanged() {
  const TTableTypeRec* entry = ChosenEntry();
  if (!entry || !FTempDoc) return;
  SM->setText(Q(entry->SM));
  FreePreview();
  std::unique_ptr<TDataPageBase> made;
  if (!entry->FileName.empty()) {
    const bool suppress = PacketSwitches.SuppressPageInitial;
    PacketSwitches.SuppressPageInitial = true;
    auto restore = platform::ScopeExit([suppress] { PacketSwitches.SuppressPageInitial = suppress; });
    std::unique_ptr<TObject> loaded;
    try {
      loaded = LoadTemplateFile(entry->FileName);
    } catch (const std::exception&) {
      loaded.reset();
    }
    if (ObjectAs<TDataPageBase>(loaded.get())) made.reset(static_cast<TDataPageBase*>(loaded.release()));
  } else {
    const int32_t id = GlobalObjManager().GetClassID(*entry->TblClass);
    made = GlobalObjManager().CreateTable(id, FTempDoc.get());
  }
  auto* table = ObjectAs<TBaseTable>(made.get());
  if (!table) return;
  FPreview = table;
  FTempDoc->AddTable(std::move(made));
  // Docks the view, shows it and runs Initial (a failure is warned about, the dialog goes on).
  table->DockToWindow(PanelView, true);
  DspLabel->setText(Q(table->Head.Name));
  TableName->setText(Q(table->TableName));
}

void TNetSelectTablefrm::Confirm() {
  const std::string message = CheckTableChoice(FDoc, ChosenEntry() != nullptr, TableName->text().toStdString());
  if (!message.empty()) {
    MessageBoxService()->MessageBox(message, kWarningCaption, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
    return;
  }
  accept();
}

TClassRef ChooseNetTable(TDoc* doc, std::string& dspLabel, std::string& tableName, std::string& fileName) {
  TNetSelectTablefrm dlg(QApplication::activeWindow());
  dlg.FDoc = doc;
  dlg.FillTree(1);
  if (dlg.exec() != QDialog::Accepted) return nullptr;
  const TTableTypeRec* entry = dlg.ChosenEntry();
  if (!entry) return nullptr;
  fileName = entry->FileName;
  tableName = ChoiceTableName(dlg.TableName->text().toStdString());
  dspLabel = dlg.DspLabel->text().trimmed().toStdString();
  return entry->TblClass;
}

// -- Table resource dialog -----------------------------------------------------------------------

TUTableResMgrFrm::TUTableResMgrFrm(QWidget* parent)
    : QDialog(parent), FUTableNetMgrTbl(std::make_unique<TUTableNetMgrTbl>()) {
  resize(520, 400);
  auto* body = new QHBoxLayout;
  QButtonGroup* group = nullptr;
  QVBoxLayout* left = AddGroupButtons(this, GroupButtons, group);
  body->addLayout(left);

  auto* centre = new QVBoxLayout;
  auto* nameRow = new QHBoxLayout;
  TableNameLabel = new QLabel(QStringLiteral("表格名称"), this);
  edtTblName = new QLineEdit(this);
  edtTblName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\\\*?:\"|<>]*")), edtTblName));
  TableNameLabel->setBuddy(edtTblName);
  btnAddOld = new QPushButton(QStringLiteral("增加旧表格"), this);
  nameRow->addWidget(TableNameLabel);
  nameRow->addWidget(edtTblName, 1);
  nameRow->addWidget(btnAddOld);
  centre->addLayout(nameRow);
  // The list is the table's own grid, docked into Panel4.
  Panel4 = new TViewSite(this);
  Panel4->setMinimumSize(360, 240);
  centre->addWidget(Panel4, 1);
  body->addLayout(centre, 1);

  auto* bottom = new QHBoxLayout;
  btnOk = new QPushButton(QStringLiteral("确定"), this);
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnOk->setEnabled(false);
  btnOk->setDefault(true);
  bottom->addStretch();
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);

  auto* root = new QVBoxLayout(this);
  root->addLayout(body, 1);
  root->addLayout(bottom);

  // The dialog is a view of its list: row moves reach it as 2051.
  FViewHandle = RegisterView(this);
  FUTableNetMgrTbl->AddFormView(FViewHandle);
  FUTableNetMgrTbl->DockToWindow(Panel4, true);

  connect(group, &QButtonGroup::idClicked, this, Guarded([this](int tag) { ShowList(tag); }));
  connect(edtTblName, &QLineEdit::textChanged, this,
          Guarded([this](const QString& text) { btnOk->setEnabled(!text.trimmed().isEmpty()); }));
  connect(btnAddOld, &QPushButton::clicked, this, Guarded([this] { AddOldTables(); }));
  connect(btnOk, &QPushButton::clicked, this, Guarded([this] { Confirm(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TUTableResMgrFrm::~TUTableResMgrFrm() {
  FUTableNetMgrTbl->RemoveFormView(FViewHandle);
  UnregisterView(FViewHandle);
  FUTableNetMgrTbl->FreeView();
}

void TUTableResMgrFrm::ShowList(int32_t owner) {
  FUTableNetMgrTbl->FormDataList(owner, FTableExt);
  FUTableNetMgrTbl->FormView();
  FOwnerType = owner;
  for (QToolButton* b : GroupButtons)
    if (b->property("tag").toInt() == owner) b->setChecked(true);
  btnAddOld->setVisible(FDlgType == trmLoad && owner == 2);
}

void TUTableResMgrFrm::OnDocMessage(int32_t msg, intptr_t, intptr_t) {
  if (msg != WM_UTBLMGRRECCHANGED) return;
  if (const auto* rec = ObjectAs<TUTableNetMgrTblRec>(FUTableNetMgrTbl->CurRec)) edtTblName->setText(Q(rec->FTableName));
}

void TUTableResMgrFrm::Confirm() {
  const std::string name = Trimmed(edtTblName->text());
  if (name.empty()) return;
  if (FDlgType == trmSave && FUTableNetMgrTbl->FindByName(name)) {
    switch (MessageBoxService()->MessageBox("表格\"" + name + "\"已经存在，覆盖吗？", kWarningCaption,
                                            TMsgDlgButtons::mbYesNoCancel, TMsgDlgType::mtWarning)) {
      case TModalResult::mrYes: accept(); return;
      case TModalResult::mrNo: reject(); return;
      default: return;  // Cancel: back to the dialog
    }
  }
  accept();
}

void TUTableResMgrFrm::AddOldTables() {
  TFileDialogOptions options;
  options.MultiSelect = true;
  options.DefaultExt = FTableExt.size() > 1 && FTableExt[0] == '.' ? FTableExt.substr(1) : FTableExt;
  options.Filter = FFilter;
  const TFileDialogResult chosen = FileDialogService()->OpenFileDialog(options);
  if (!chosen.Ok || !FCurTable) return;
  std::vector<TTableResRow> listed;
  for (int32_t i = 0; i < FUTableNetMgrTbl->RecCount(); ++i) {
    const TUTableNetMgrTblRec* rec = FUTableNetMgrTbl->Row(i);
    listed.push_back({rec->FTableName, rec->FTableNameExt, rec->FModifyTime});
  }
  const int32_t imported = ImportOldTables(chosen.Files, listed, FCurTable->TableType(), [](const std::string& text) {
    return ShowMessageBoxEx(kWarningCaption, text, "", 1, {"是", "全部", "否", "取消"});
  });
  if (imported > 0) ShowList(2);
}

bool RunTableResMgr(TBaseTable* table, const std::string& caption, std::string& name, std::string& uniqueId,
                    int32_t& owner, int32_t mode, bool offerSystem, const std::string& ext, const std::string& filter) {
  TUTableResMgrFrm dlg(QApplication::activeWindow());
  dlg.setWindowTitle(Q(caption));
  dlg.FDlgType = mode;
  dlg.FTableExt = ext;
  dlg.FFilter = filter;
  dlg.FCurTable = table;
  dlg.edtTblName->setText(Q(name));
  if (mode == trmSave && !offerSystem) {
    dlg.GroupButtons[0]->hide();
    dlg.ShowList(2);
  } else {
    if (mode == trmLoad) dlg.edtTblName->setReadOnly(true);
    dlg.ShowList(1);
  }
  if (dlg.exec() != QDialog::Accepted) return false;
  owner = dlg.FOwnerType;
  uniqueId.clear();
  name = Trimmed(dlg.edtTblName->text());
  if (mode == trmLoad)
    if (const auto* rec = ObjectAs<TUTableNetMgrTblRec>(dlg.FUTableNetMgrTbl->CurRec)) {
      uniqueId = rec->UniqIDStr();
      name = rec->FTableNameExt;
    }
  return true;
}

bool SaveTableToRes(TBaseTable* table, const std::string& caption, const std::string& name, const std::string& ext) {
  if (!table) return false;
  const std::string useExt = ext.empty() ? TemplateFileExt(table) : ext;
  std::string chosen = name, uniqueId;
  int32_t owner = 2;
  const bool develop = RegSysIni().ReadBoolean("SYSTEM", "DEVELOPE", false);
  if (!RunTableResMgr(table, caption, chosen, uniqueId, owner, trmSave, develop, useExt, "")) return false;
  const std::string file = TableResFile(owner, chosen, useExt);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
  SaveTemplateFile(table, file, "");
  return true;
}

bool LoadTableFromRes(TBaseTable* table, TDoc* doc, const std::string& ext, const std::string& filter) {
  if (!table) return false;
  const std::string useExt = ext.empty() ? TemplateFileExt(table) : ext;
  std::string name, uniqueId;
  int32_t owner = 1;
  if (!RunTableResMgr(table, kLoadTableCaption, name, uniqueId, owner, trmLoad, true, useExt, filter)) return false;
  return LoadTableFromResFile(table, doc, owner, name);
}
