#include "shell/ui/ZivFilerChildHost.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "doc/Doc.h"
#include "platform/ScopeExit.h"
#include "tables/ui/GroupViews.h"

namespace {

// The tree's and panels' colour.
const QColor kPanelColour(0xE6, 0xF0, 0xFB);

TDoc* DocOf(const QTreeWidgetItem* item) {
  return item ? static_cast<TDoc*>(item->data(0, Qt::UserRole).value<void*>()) : nullptr;
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TZivFilerChildHost::TZivFilerChildHost(QWidget* parent) : TMDIChildBaseHost(parent) {
  ViewSiteWidget->hide();
  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  layout()->addWidget(Splitter1);

  auto* left = new QWidget(Splitter1);
  left->setObjectName("Panel1");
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
    connect(button, &QToolButton::clicked, this, [this, tag] { ShowTreeToLevel(tag); });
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
          [this](QTreeWidgetItem* item, QTreeWidgetItem*) { TreeNodeChanged(item); });

  PageControl1 = new QTabWidget(Splitter1);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setMovable(true);
  PageControl1->setDocumentMode(true);
  PageControl1->addTab(new TViewSite(PageControl1), QString::fromUtf8("工程信息"));
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int) {
    if (!FInTabChange && Frm()) Frm()->PageControlChange();
  });
  connect(PageControl1->tabBar(), &QTabBar::tabMoved, this, [this](int from, int to) {
    if (Frm()) Frm()->TabMoved(from, to);
  });
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setSizes({240, 1000});

  SetCore(std::make_unique<TZivFilerChildFrm>(this, this));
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
