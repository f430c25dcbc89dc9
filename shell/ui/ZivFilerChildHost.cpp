#include "shell/ui/ZivFilerChildHost.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QHeaderView>
#include <QLayout>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/core/settings/SysIni.h"
#include "base/ui/controls/SplitterEx.h"
#include "biddata/load/BlankProject.h"
#include "biddata/ui/TableStyleDlg.h"
#include "doc/model/Doc.h"
#include "platform/ScopeExit.h"
#include "shell/ui/ResourceDialogs.h"
#include "shell/ui/TableResDialogs.h"
#include "tables/grid/GridTable.h"
#include "tables/groups/GroupBase.h"
#include "tables/groups/TableFrame.h"
#include "tables/ui/GroupViews.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {

// The tree's and panels' colour.
const QColor kPanelColour(0xE6, 0xF0, 0xFB);

TDoc* DocOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TDoc*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

// The document message sent to a table after the table style dialog accepted.
constexpr int32_t kMsgTableStyleChanged = 11006;

// The tree's pictures by TreeNodeImageIndex: open folder, closed folder, document, and the
// read-only folder and document (a lock over them).
QIcon TreeImage(int32_t index) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const bool folder = index == 0 || index == 1 || index == 3;
  if (folder) {
    p.setPen(QColor(0xB0, 0x80, 0x20));
    p.setBrush(QColor(0xF5, 0xC8, 0x4C));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 6, 2);
    if (index == 0) {  // open: the lid tilted forward
      p.setBrush(QColor(0xFB, 0xE0, 0x8A));
      QPolygon lid;
      lid << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 14) << QPoint(1, 14);
      p.drawPolygon(lid);
    }
  } else {
    p.setPen(QColor(0x50, 0x70, 0xA0));
    p.setBrush(Qt::white);
    p.drawRect(3, 1, 10, 14);
    for (int y = 4; y <= 11; y += 3) p.drawLine(5, y, 11, y);
  }
  if (index >= 3) {  // read-only: a small lock
    p.setPen(QColor(0x80, 0x10, 0x10));
    p.setBrush(QColor(0xD0, 0x30, 0x30));
    p.drawRect(9, 10, 6, 5);
    p.setBrush(Qt::NoBrush);
    p.drawArc(10, 7, 4, 6, 0, 180 * 16);
  }
  return QIcon(pixmap);
}

const QIcon& TreeIcon(int32_t index) {
  static const QIcon icons[] = {TreeImage(0), TreeImage(1), TreeImage(2), TreeImage(3), TreeImage(4)};
  return icons[index];
}

}  // namespace

TZivFilerChildHost::TZivFilerChildHost(QWidget* parent) : TMDIChildBaseHost(parent) {
  ViewSiteWidget->hide();
  // The tree panel, the splitter bar whose button hides or shows it, the tabs.
  auto* body = new QWidget(this);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  layout()->addWidget(body);

  auto* left = new QWidget(body);
  left->setObjectName("Panel1");
  left->setFixedWidth(240);
  Panel1 = left;
  left->setAutoFillBackground(true);
  QPalette pal = left->palette();
  pal.setColor(QPalette::Window, kPanelColour);
  left->setPalette(pal);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(2, 2, 2, 2);
  leftLayout->setSpacing(2);
  auto* levels = new QHBoxLayout;
  levels->setSpacing(1);
  const struct { const char* caption; int tag; const char* hint; } kLevels[] = {
      {"1", 0, "显示工程树至层次1"}, {"2", 1, "显示工程树至层次2"},
      {"3", 2, "显示工程树至层次3"}, {"全", 10, ""}};
  for (int i = 0; i < 4; ++i) {
    auto* button = new QToolButton(left);
    button->setText(QString::fromUtf8(kLevels[i].caption));
    button->setToolTip(QString::fromUtf8(kLevels[i].hint));
    button->setAutoRaise(true);
    const int tag = kLevels[i].tag;
    connect(button, &QToolButton::clicked, this, Guarded([this, tag] { ShowTreeToLevel(tag); }));
    levels->addWidget(button);
    LevelButtons[i] = button;
  }
  levels->addStretch();
  leftLayout->addLayout(levels);
  TreeView1 = new QTreeWidget(left);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(19);
  TreeView1->setPalette(pal);
  TreeView1->setStyleSheet("QTreeWidget { background: #E6F0FB; }"
                           "QTreeWidget::item:selected { background: #00A0FF; color: white; }");
  TreeView1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  TreeView1->header()->setStretchLastSection(false);
  leftLayout->addWidget(TreeView1);
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          Guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) { TreeNodeChanged(item); }));
  connect(TreeView1, &QTreeWidget::itemExpanded, this, Guarded([this](QTreeWidgetItem* item) {
    item->setIcon(0, TreeIcon(TreeNodeImage(item)));
  }));
  connect(TreeView1, &QTreeWidget::itemCollapsed, this, Guarded([this](QTreeWidgetItem* item) {
    item->setIcon(0, TreeIcon(TreeNodeImage(item)));
  }));
  // A right click selects the node and opens the tree menu (developer mode).
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TreeView1, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& at) {
    QTreeWidgetItem* node = TreeView1->itemAt(at);
    if (node && Frm() && !Frm()->InSetCurDoc()) TreeView1->setCurrentItem(node);
    if (PopupMenuGcTreePopup(node)) PopupMenuGcTree->popup(TreeView1->viewport()->mapToGlobal(at));
  }));

  SplitterEx1 = new TSplitterEx(body);
  SplitterEx1->setObjectName("SplitterEx1");
  SplitterEx1->SetAlign(TAlign::alLeft);
  SplitterEx1->Control = left;
  SplitterEx1->MinSize = 120;
  SplitterEx1->OnSizeBtnClick = [left](TSplitterEx* bar) { left->setVisible(!bar->BtnStatus); };

  PageControl1 = new QTabWidget(body);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setMovable(true);
  PageControl1->setDocumentMode(true);
  PageControl1->addTab(new TViewSite(PageControl1), QString::fromUtf8("工程信息"));
  connect(PageControl1, &QTabWidget::currentChanged, this, Guarded([this](int) {
    if (!FInTabChange && Frm()) Frm()->PageControlChange();
  }));
  connect(PageControl1->tabBar(), &QTabBar::tabMoved, this, Guarded([this](int from, int to) {
    if (Frm()) Frm()->TabMoved(from, to);
  }));
  // A right click on a tab makes it the current one (as a left click does), so the menu's
  // commands act on the tab clicked; then the tab menu opens (developer mode).
  PageControl1->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(PageControl1, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& at) {
    QTabBar* tabs = PageControl1->tabBar();
    const int tab = tabs->tabAt(tabs->mapFrom(PageControl1, at));
    if (tab >= 0 && tab != PageControl1->currentIndex()) PageControl1->setCurrentIndex(tab);
    if (PopupMenuTabPopup()) PopupMenuTab->popup(PageControl1->mapToGlobal(at));
  }));
  BuildMenus();
  row->addWidget(left);
  row->addWidget(SplitterEx1);
  row->addWidget(PageControl1, 1);

  auto core = std::make_unique<TZivFilerChildFrm>(this, this);
  // "增加新表格..." chooses in the program's table choice dialog.
  core->TableChooser = [](TDoc* doc, std::string& fileName, std::string& tableName, std::string& title) {
    return ChooseNetTable(doc, title, tableName, fileName);
  };
  SetCore(std::move(core));
}

TZivFilerChildHost::~TZivFilerChildHost() = default;

void TZivFilerChildHost::ShowDocTree(const std::vector<TDocTreeNode>& nodes) {
  QSignalBlocker block(TreeView1);
  TreeView1->setUpdatesEnabled(false);
  auto done = platform::ScopeExit([&] { TreeView1->setUpdatesEnabled(true); });
  TreeView1->clear();
  std::vector<QTreeWidgetItem*> items;
  items.reserve(nodes.size());
  for (const TDocTreeNode& node : nodes) {
    QTreeWidgetItem* item = node.Parent < 0 ? new QTreeWidgetItem(TreeView1)
                                            : new QTreeWidgetItem(items[static_cast<size_t>(node.Parent)]);
    item->setText(0, Text(node.Doc->Head.Name));
    item->setData(0, Qt::UserRole, QVariant::fromValue<void*>(node.Doc));
    items.push_back(item);
  }
  for (size_t i = 0; i < nodes.size(); ++i) items[i]->setExpanded(!nodes[i].Collapsed);
  RefreshTreeImages();
}

int32_t TZivFilerChildHost::TreeNodeImage(const QTreeWidgetItem* item) const {
  const TDoc* doc = DocOf(item);
  return TreeNodeImageIndex(item->childCount() > 0, item->isExpanded(), doc && doc->ReadOnly());
}

void TZivFilerChildHost::RefreshTreeImages() {
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) (*it)->setIcon(0, TreeIcon(TreeNodeImage(*it)));
}

bool TZivFilerChildHost::DevelopMode() { return RegSysIni().ReadBoolean("SYSTEM", "DEVELOPE", false); }

void TZivFilerChildHost::BuildMenus() {
  auto add = [](QMenu* menu, const char* caption, auto handler) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    QObject::connect(action, &QAction::triggered, menu, Guarded(handler));
    return action;
  };
  PopupMenuGcTree = new QMenu(this);
  PopupMenuGcTree->setObjectName("PopupMenuGcTree");
  RenameItem = add(PopupMenuGcTree, "重命名(&R)", [this] {
    if (!FMousNode) return;
    TreeView1->setCurrentItem(FMousNode);
    // The edited text stays in the tree; the document keeps its name.
    FMousNode->setFlags(FMousNode->flags() | Qt::ItemIsEditable);
    TreeView1->editItem(FMousNode);
  });
  DeleteGcItem = add(PopupMenuGcTree, "删除工程(&D)", [] {});
  GcSaveItem = add(PopupMenuGcTree, "保存工程...", [this] { Frm()->GcSaveItemClick(nullptr); });
  GcLoadItem = add(PopupMenuGcTree, "调入工程...", [this] { Frm()->GcLoadKeepingID(); });
  GcSaveMBItem = add(PopupMenuGcTree, "保存为模板...", [this] { SaveDocTemplate(); });
  PropertyItem = add(PopupMenuGcTree, "属性...", [] {});

  PopupMenuTab = new QMenu(this);
  PopupMenuTab->setObjectName("PopupMenuTab");
  AddTableItem = add(PopupMenuTab, "增加新表格...", [this] { Frm()->SelectNewTable(); });
  DelTableItem = add(PopupMenuTab, "删除当前表格", [this] { Frm()->DeleteActiveTable(); });
  // The table resource operations on the current table: the saved-table lists of the system
  // and the user, and the template manager.
  TblSaveItem = add(PopupMenuTab, "保存表格...", [this] {
    if (TBaseTable* table = Frm()->CurTable()) SaveTableToRes(table, "保存表格", table->Head.Name, table->DefaultExt);
  });
  TblLoadItem = add(PopupMenuTab, "调入表格...", [this] {
    TBaseTable* table = Frm()->CurTable();
    if (!table || !LoadTableFromRes(table, Frm()->CurDoc(), table->DefaultExt, table->Filter)) return;
    Frm()->SetDataChanged(true);
    if (ActiveTab() >= 0) PageControl1->setTabText(ActiveTab(), Text(table->Head.Name));
  });
  TblSaveMBItem = add(PopupMenuTab, "保存表格模板...", [this] {
    if (TBaseTable* table = Frm()->CurTable()) SaveTableTemplate(table, "保存为表格模板", table->Head.Name, "");
  });
  TblRenameItem = add(PopupMenuTab, "表格更名", [this] { Frm()->RenameActiveTable(); });
  HideTblItem = add(PopupMenuTab, "隐藏表格", [this] { Frm()->HideTableTab(ActiveTab()); });
  ShowTblMenu = PopupMenuTab->addMenu(QString::fromUtf8("显示表格"));
  for (int i = 0; i < kMaxHiddenMenuItems; ++i) {
    HideTbl[i] = ShowTblMenu->addAction(QString::fromUtf8("表") + QString::number(i + 1));
    connect(HideTbl[i], &QAction::triggered, this, Guarded([this, i] {
      if (auto* table = static_cast<TBaseTable*>(HideTbl[i]->data().value<void*>())) Frm()->TblShowTable(table);
    }));
  }
  TblStyleItem = add(PopupMenuTab, "设置表格风格...", [this] {
    TBaseTable* table = Frm()->CurTable();
    if (auto* frame = ObjectAs<TFrameBase>(table)) table = frame->CurTable();
    else if (auto* group = ObjectAs<TGroupBase>(table)) table = group->CurTable();
    auto* grid = ObjectAs<TGridTable>(table);
    if (!grid || !ShowTableStyleDlg(*grid)) return;
    TDocMessage changed;
    changed.msg = kMsgTableStyleChanged;
    grid->DispatchMsg(nullptr, changed);
    grid->SetViewTitle();
    grid->FormView();
  });
}

// "保存为模板...": the document, with its tables, as a template ".MBDX" where the resource manager
// says.
void TZivFilerChildHost::SaveDocTemplate() {
  TDoc* doc = Frm() ? Frm()->CurDoc() : nullptr;
  if (!doc) return;
  std::string name = doc->Head.Name, description, uniqueId;
  int32_t owner = 2;
  if (!RunResourceManager("保存为分项模板", kBidDocTemplateExt, name, description, uniqueId, owner, 2, DevelopMode()))
    return;
  doc->SetIncludeTables(true);
  SaveObjectTemplate(doc, TemplateTargetFile(owner, name, kBidDocTemplateExt), description, uniqueId);
}

bool TZivFilerChildHost::PopupMenuGcTreePopup(QTreeWidgetItem* node) {
  if (!DevelopMode() || !Frm() || Frm()->InSetCurDoc()) return false;
  FMousNode = node;
  int32_t count = 0;
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) ++count;
  const bool top = node && !node->parent();
  const TTreeMenuState state =
      TreeMenuStateFor(Frm()->SjDoc()->ReadOnly(), node != nullptr, count, top && node->childCount() > 0,
                       node && node == TreeView1->topLevelItem(0));
  for (QAction* action : PopupMenuGcTree->actions()) action->setEnabled(true);
  DeleteGcItem->setEnabled(state.CanDelete);
  RenameItem->setEnabled(state.CanRename);
  PopupMenuGcTree->setEnabled(state.Enabled);
  Frm()->TablePopMenuPopup(Frm()->CurTable());
  return true;
}

bool TZivFilerChildHost::PopupMenuTabPopup() {
  if (!Frm()) return false;
  bool anyVisible = false;
  for (int i = 0; i < PageControl1->count() && !anyVisible; ++i) anyVisible = TabTable(i) && TabVisible(i);
  if (anyVisible && !DevelopMode()) return false;
  const TTabMenuState state = Frm()->TabMenuState();
  for (QAction* action : PopupMenuTab->actions()) action->setEnabled(true);
  for (int i = 0; i < kMaxHiddenMenuItems; ++i) {
    const bool used = i < static_cast<int>(state.Hidden.size());
    HideTbl[i]->setVisible(used);
    HideTbl[i]->setData(QVariant::fromValue<void*>(used ? state.Hidden[static_cast<size_t>(i)] : nullptr));
    if (used) HideTbl[i]->setText(Text(state.Hidden[static_cast<size_t>(i)]->Head.Name));
  }
  DelTableItem->setEnabled(state.CanDelete);
  HideTblItem->setEnabled(state.CanHide);
  ShowTblMenu->menuAction()->setEnabled(state.CanShow);
  for (QAction* action : {TblStyleItem, TblSaveItem, TblSaveMBItem, TblLoadItem, TblRenameItem})
    action->setEnabled(state.HasTable);
  PopupMenuTab->setEnabled(state.Enabled);
  return true;
}

void TZivFilerChildHost::SelectTreeDoc(TDoc* doc) {
  QSignalBlocker block(TreeView1);
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it)
    if (DocOf(*it) == doc) {
      TreeView1->setCurrentItem(*it);
      TreeView1->scrollToTop();
      return;
    }
}

void TZivFilerChildHost::TreeNodeChanged(QTreeWidgetItem* item) {
  if (Frm()) Frm()->TreeNodeChanged(DocOf(item));
}

void TZivFilerChildHost::ShowTreeToLevel(int level) {
  std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
    if (item->childCount() > 0) item->setExpanded(depth < level);
    for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
  };
  for (int i = 0; i < TreeView1->topLevelItemCount(); ++i) walk(TreeView1->topLevelItem(i), 0);
  if (QTreeWidgetItem* item = TreeView1->currentItem())
    if (Frm() && DocOf(item) && DocOf(item) != Frm()->CurDoc()) Frm()->SetCurDoc(DocOf(item));
}

std::vector<std::pair<TDoc*, int>> TZivFilerChildHost::TreeDocs() const {
  std::vector<std::pair<TDoc*, int>> docs;
  for (QTreeWidgetItemIterator it(TreeView1); *it; ++it) {
    int depth = 0;
    for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent()) ++depth;
    docs.emplace_back(DocOf(*it), depth);
  }
  return docs;
}

int32_t TZivFilerChildHost::TabCount() const { return PageControl1->count(); }

ITableView* TZivFilerChildHost::TabSite(int32_t index) {
  if (index >= PageControl1->count()) {
    QSignalBlocker block(PageControl1);
    PageControl1->addTab(new TViewSite(PageControl1), QString());
    index = PageControl1->count() - 1;
  }
  return static_cast<TViewSite*>(PageControl1->widget(index));
}

void TZivFilerChildHost::SetTab(int32_t index, const std::string& caption, bool visible, TBaseTable* table) {
  auto* site = static_cast<TViewSite*>(PageControl1->widget(index));
  if (!site) return;
  site->Table = table;
  if (table) PageControl1->setTabText(index, Text(caption));
  QSignalBlocker block(PageControl1);
  PageControl1->setTabVisible(index, visible);
}

TBaseTable* TZivFilerChildHost::TabTable(int32_t index) const {
  auto* site = static_cast<TViewSite*>(PageControl1->widget(index));
  return site ? site->Table : nullptr;
}

bool TZivFilerChildHost::TabVisible(int32_t index) const { return PageControl1->isTabVisible(index); }

void TZivFilerChildHost::SetTabVisible(int32_t index, bool visible) {
  QSignalBlocker block(PageControl1);
  PageControl1->setTabVisible(index, visible);
}

int32_t TZivFilerChildHost::ActiveTab() const { return PageControl1->currentIndex(); }

void TZivFilerChildHost::SetActiveTab(int32_t index) {
  FInTabChange = true;
  auto done = platform::ScopeExit([&] { FInTabChange = false; });
  PageControl1->setCurrentIndex(index);
}
