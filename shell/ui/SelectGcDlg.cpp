#include "shell/ui/SelectGcDlg.h"

#include <algorithm>

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>

#include "base/core/services/WindsorContainer.h"
#include "base/ui/kit/CjkFonts.h"
#include "doc/model/Project.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


constexpr int kWidth = 320;
constexpr int kHeight = 430;
constexpr int kMargin = 8;
constexpr int kPanelHeight = 24;
constexpr int kExtraHeight = 28;
constexpr int kButtonTop = kHeight - 36;

// The state pictures: none, ticked, not ticked, partly ticked, locked (a greyed tick).
QIcon StatePicture(int state) {
  if (state == sgsNoBox) return QIcon();
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing, false);
  const bool locked = state == sgsLocked;
  p.setPen(QPen(locked ? QColor(160, 160, 160) : QColor(28, 28, 28), 1));
  p.setBrush(locked ? QColor(225, 225, 225) : QColor(Qt::white));
  p.drawRect(2, 2, 11, 11);
  if (state == sgsPartly) {
    p.fillRect(5, 5, 6, 6, QColor(90, 90, 90));
  } else if (state == sgsTicked || locked) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(locked ? QColor(150, 150, 150) : QColor(20, 20, 20), 2));
    const QPointF tick[] = {{4.5, 8.0}, {7.0, 10.5}, {11.5, 5.0}};
    p.drawPolyline(tick, 3);
  }
  return QIcon(pixmap);
}

QFont SongFont() {
  QFont font = DialogFont();
  font.setPixelSize(12);
  return font;
}

}  // namespace

TSelectGcDLg::TSelectGcDLg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QString::fromUtf8(kSelectGcCaption));
  setFixedSize(kWidth, kHeight);
  setFont(SongFont());
  for (int s = 0; s < 5; ++s) ImageList1[static_cast<size_t>(s)] = StatePicture(s);

  Panel3 = new QWidget(this);
  Panel3->setGeometry(0, 0, kWidth, kPanelHeight);
  Label1 = new QLabel(QString::fromUtf8(kSelectGcCaption), Panel3);
  Label1->setGeometry(kMargin, 4, 220, 16);
  Panel2 = new QWidget(Panel3);
  Panel2->setGeometry(kWidth - 92, 0, 92, kPanelHeight);
  Label2 = new QLabel(QStringLiteral("<a href=\"all\">全选</a>"), Panel2);
  Label2->setGeometry(4, 4, 36, 16);
  Label2->setToolTip(QStringLiteral("全部勾选（Ctrl+A）"));
  Label3 = new QLabel(QStringLiteral("<a href=\"invert\">反选</a>"), Panel2);
  Label3->setGeometry(46, 4, 36, 16);
  Label3->setToolTip(QStringLiteral("反转勾选（Ctrl+Q）"));

  TreeView1 = new QTreeWidget(this);
  TreeView1->setHeaderHidden(true);
  TreeView1->setIndentation(TSelectGcModel::kIndent);
  TreeView1->setIconSize(QSize(16, 16));
  TreeView1->setUniformRowHeights(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setExpandsOnDoubleClick(false);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  TreeView1->installEventFilter(this);
  TreeView1->viewport()->installEventFilter(this);

  CheckBox1 = new QCheckBox(this);
  CheckBox1->hide();
  lbl1 = new QLabel(this);
  lbl1->hide();
  edt1 = new QLineEdit(this);
  edt1->hide();
  lbl1->setBuddy(edt1);

  OkBtn = new QPushButton(QStringLiteral("确定"), this);
  OkBtn->setGeometry(kWidth - 170, kButtonTop, 75, 25);
  OkBtn->setDefault(true);
  OkBtn->setEnabled(false);
  BitBtn2 = new QPushButton(QStringLiteral("放弃"), this);
  BitBtn2->setGeometry(kWidth - 85, kButtonTop, 75, 25);

  PopupMenu1 = new QMenu(this);
  SelAll = PopupMenu1->addAction(QStringLiteral("全选"));
  SelAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  UnSel = PopupMenu1->addAction(QStringLiteral("反选"));
  UnSel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  setTabOrder(TreeView1, CheckBox1);
  setTabOrder(CheckBox1, edt1);
  setTabOrder(edt1, OkBtn);
  setTabOrder(OkBtn, BitBtn2);

  auto tickAll = [this] {
    Model.TickAll();
    Refresh();
  };
  auto invert = [this] {
    Model.Invert();
    Refresh();
  };
  connect(Label2, &QLabel::linkActivated, this, Guarded(tickAll));
  connect(Label3, &QLabel::linkActivated, this, Guarded(invert));
  connect(SelAll, &QAction::triggered, this, Guarded(tickAll));
  connect(UnSel, &QAction::triggered, this, Guarded(invert));
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          Guarded([this](QTreeWidgetItem* current) { Model.SetSelected(NodeOf(current)); }));
  connect(TreeView1, &QWidget::customContextMenuRequested, this, Guarded([this](const QPoint& pos) {
    if (Model.PopupAttached) PopupMenu1->exec(TreeView1->viewport()->mapToGlobal(pos));
  }));
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

TSelectGcDLg::~TSelectGcDLg() = default;

void TSelectGcDLg::ShowModel() {
  setWindowTitle(Q(Model.Caption));
  Label1->setText(Q(Model.LabelText));
  Panel3->setVisible(Model.LabelPanelShown);
  Panel2->setVisible(Model.TickLinksShown);

  TreeView1->clear();
  FItems.clear();
  for (int32_t i = 0; i < static_cast<int32_t>(Model.Nodes().size()); ++i) {
    const TSelectGcModel::TNode& node = Model.Node(i);
    QTreeWidgetItem* item = node.Parent >= 0 ? new QTreeWidgetItem(FItems[static_cast<size_t>(node.Parent)])
                                             : new QTreeWidgetItem(TreeView1);
    item->setText(0, Q(node.Text));
    item->setData(0, Qt::UserRole, i);
    item->setSizeHint(0, QSize(1, TSelectGcModel::kBoxSize));
    FItems.push_back(item);
  }
  TreeView1->setRootIsDecorated(Model.ShowLines());
  TreeView1->expandAll();
  if (QTreeWidgetItem* selected = ItemOf(Model.Selected())) {
    const int32_t keep = Model.Selected();
    TreeView1->setCurrentItem(selected);
    Model.SetSelected(keep);
    TreeView1->scrollToItem(FItems.front(), QAbstractItemView::PositionAtTop);
  }

  const bool extra = Model.CheckShown() || Model.EditShown();
  const int treeTop = Model.LabelPanelShown ? kPanelHeight + 2 : kMargin;
  const int extraTop = kButtonTop - 8 - kExtraHeight;
  TreeView1->setGeometry(kMargin, treeTop, kWidth - 2 * kMargin, (extra ? extraTop : kButtonTop - 8) - treeTop);
  CheckBox1->setVisible(Model.CheckShown());
  CheckBox1->setText(Q(Model.CheckCaption));
  CheckBox1->setChecked(Model.CheckDefault);
  CheckBox1->setGeometry(kMargin, extraTop + 4, kWidth - 2 * kMargin, 20);
  lbl1->setVisible(Model.EditShown());
  edt1->setVisible(Model.EditShown());
  lbl1->setText(Q(Model.EditCaption));
  lbl1->setGeometry(kMargin, extraTop + 6, 90, 16);
  edt1->setText(Q(Model.EditText));
  edt1->setGeometry(kMargin + 94, extraTop + 3, kWidth - 2 * kMargin - 94, 22);
  TreeView1->setFocus();
  Refresh();
}

QTreeWidgetItem* TSelectGcDLg::ItemOf(int32_t node) const {
  return node >= 0 && node < static_cast<int32_t>(FItems.size()) ? FItems[static_cast<size_t>(node)] : nullptr;
}

int32_t TSelectGcDLg::NodeOf(const QTreeWidgetItem* item) const {
  return item ? item->data(0, Qt::UserRole).toInt() : -1;
}

std::string TSelectGcDLg::ExtraText() const {
  return TSelectGcModel::ExtraText(CheckBox1->isChecked(), edt1->text().toStdString());
}

void TSelectGcDLg::Refresh() {
  for (size_t i = 0; i < FItems.size(); ++i) {
    const int state = std::clamp(Model.Node(static_cast<int32_t>(i)).State, 0, 4);
    FItems[i]->setIcon(0, ImageList1[static_cast<size_t>(state)]);
  }
  OkBtn->setEnabled(Model.OkEnabled());
}

bool TSelectGcDLg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView1->viewport() && MouseOnTree(event)) return true;
  if (watched == TreeView1 && KeyOnTree(event)) return true;
  return QDialog::eventFilter(watched, event);
}

// The point goes to the model measured from the left of the node's row: the item's own rect
// starts where the state picture is drawn, (level + 1) × indent from the row's left.
bool TSelectGcDLg::MouseOnTree(QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  QTreeWidgetItem* item = TreeView1->itemAt(mouse->position().toPoint());
  const int32_t node = NodeOf(item);
  if (node < 0) return false;
  if (mouse->button() == Qt::RightButton) {
    TreeView1->setCurrentItem(item);
    return false;
  }
  if (mouse->button() != Qt::LeftButton) return false;
  const QRect rect = TreeView1->visualItemRect(item);
  const QPoint at = mouse->position().toPoint();
  const int x = at.x() - rect.left() + (Model.Node(node).Level + 1) * TSelectGcModel::kIndent;
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (Model.MuchSelect) {
      if (Model.DoubleClick(node)) item->setExpanded(!item->isExpanded());
      Refresh();
      return true;
    }
    // Single choice: the node double-clicked is the one confirmed.
    TreeView1->setCurrentItem(item);
    Model.Click(node, x, at.y() - rect.top());
    Refresh();
    if (Model.OkEnabled()) accept();
    return true;
  }
  Model.Click(node, x, at.y() - rect.top());
  Refresh();
  return false;
}

bool TSelectGcDLg::KeyOnTree(QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
    Model.Space();
    Refresh();
    return true;
  }
  if (!Model.MuchSelect || !(key->modifiers() & Qt::ControlModifier)) return false;
  if (key->key() == Qt::Key_A) Model.TickAll();
  else if (key->key() == Qt::Key_Q) Model.Invert();
  Refresh();
  return true;
}

// -- The service ----------------------------------------------------------------------------------

TDoc* TSelectGcDialogs::ShowSelectProject(TAllDoc* project, const std::string& docKey) {
  TSelectGcDLg dlg;
  dlg.Model.MuchSelect = false;
  dlg.Model.AutoSelChild = false;
  dlg.Model.LoadProject(project);
  dlg.Model.SelectByKey(docKey);
  dlg.Model.LabelText = kSelectGcSingleLabel;
  dlg.Model.EndOptions();
  dlg.ShowModel();
  if (dlg.exec() != QDialog::Accepted) return nullptr;
  const int32_t selected = dlg.Model.Selected();
  return selected >= 0 ? dlg.Model.Node(selected).Doc : nullptr;
}

int32_t TSelectGcDialogs::ShowSelectProjectList(TAllDoc* project, std::vector<std::pair<std::string, TDoc*>>& list,
                                                std::string& extraText) {
  list.clear();
  TSelectGcDLg dlg;
  if (project) dlg.Model.ApplyOptions(project->GetAttrib(kDocSelTmpAttribsName));
  dlg.Model.LoadProject(project);
  dlg.Model.LabelText = kSelectGcListLabel;
  dlg.Model.EndOptions();
  dlg.ShowModel();
  if (dlg.exec() != QDialog::Accepted) return 0;
  list = dlg.Model.TickedDocs();
  extraText = dlg.ExtraText();
  return static_cast<int32_t>(list.size());
}

void RegisterShellUi(IWindsorContainer& container) {
  if (!container.HasService(kSelectGcDialogKey))
    container.AddComponent(kSelectGcDialogKey, ISelectGcDialog::StaticInterface(), TSelectGcDialogs::StaticClass(),
                           lsTransient);
}
