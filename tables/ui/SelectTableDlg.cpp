#include "tables/ui/SelectTableDlg.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "base/core/records/PacketSwitches.h"
#include "base/core/services/UiServices.h"
#include "base/core/settings/SysDir.h"
#include "base/core/text/TextHelpers.h"
#include "doc/app/BaseTable.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "doc/model/SjDoc.h"
#include "base/ui/kit/CjkFonts.h"
#include "tables/groups/GroupBase.h"
#include "tables/groups/TableDialogs.h"
#include "tables/ui/GroupViews.h"
#include "tables/ui/InNameDlg.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


// The file's name without folder and extension.
std::string BareName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

QFont SelectSongFont() {
  QFont font = DialogFont();
  font.setPixelSize(12);
  return font;
}

constexpr int kTableRecordRole = Qt::UserRole;

}  // namespace

TSelectTableDlg::TSelectTableDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("选择添加表格"));
  setFixedSize(469, 331);
  setFont(SelectSongFont());
  Label2 = new QLabel(QStringLiteral("表格名称"), this);
  Label2->move(8, 12);
  TableName = new QLineEdit(this);
  TableName->setGeometry(60, 8, 157, 20);
  Label2->setBuddy(TableName);
  Label3 = new QLabel(QStringLiteral("显示标签"), this);
  Label3->move(228, 12);
  DspLabel = new QLineEdit(this);
  DspLabel->setGeometry(280, 8, 181, 20);
  Label3->setBuddy(DspLabel);
  PanelView = new QFrame(this);
  PanelView->setGeometry(8, 36, 209, 249);
  PanelView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  auto* panelLayout = new QVBoxLayout(PanelView);
  panelLayout->setContentsMargins(1, 1, 1, 1);
  panelLayout->addWidget(new TViewSite);
  TreeView1 = new QTreeWidget(this);
  TreeView1->setGeometry(228, 36, 233, 169);
  TreeView1->setHeaderHidden(true);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setIndentation(19);
  TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  SM = new QLabel(this);
  SM->setGeometry(232, 216, 229, 65);
  SM->setWordWrap(true);
  SM->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  OKBtn = new QPushButton(QStringLiteral("确认"), this);
  OKBtn->setGeometry(92, 296, 77, 25);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("放弃"), this);
  CancelBtn->setGeometry(200, 296, 77, 25);
  HelpBtn = new QPushButton(QStringLiteral("&帮助"), this);
  HelpBtn->setGeometry(306, 296, 77, 25);
  HelpBtn->setEnabled(false);  // there is no help to show
  setTabOrder(TableName, DspLabel);
  setTabOrder(DspLabel, TreeView1);
  setTabOrder(TreeView1, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
  setTabOrder(CancelBtn, HelpBtn);
  connect(OKBtn, &QPushButton::clicked, this, Guarded([this] { OKBtnClick(); }));
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
  // Help context 1102: there is no help file, so the button does nothing.
  connect(TreeView1, &QTreeWidget::currentItemChanged, this,
          Guarded([this](QTreeWidgetItem* item, QTreeWidgetItem*) { TreeView1Change(item); }));
  SearchFile1.FileName = "*.MBT";
  SearchFile1.IncludeSub = false;
  SearchFile1.OnFindFile = [this](TSearchFile*, const std::string& file) { SearchFile1FindFile(file); };
  FormCreate();
}

TSelectTableDlg::~TSelectTableDlg() {
  TreeView1->disconnect(this);
  DropPreview();
  tables.clear();
  TmpDoc.reset();
}

const TTableTypeRec* TSelectTableDlg::RecordOf(const QTreeWidgetItem* item) const {
  if (!item) return nullptr;
  const auto* rec = reinterpret_cast<const TTableTypeRec*>(item->data(0, kTableRecordRole).value<qulonglong>());
  for (const auto& owned : tables)
    if (owned.get() == rec) return rec;
  return nullptr;
}

// One top-level node per registered plain table type (status bit 0 clear), in registry order;
// then the templates found in the template folder, each under its type's node.
void TSelectTableDlg::FormCreate() {
  TmpDoc = std::make_unique<TDoc>();
  SearchFile1.FilePath = SysDir().MbDef();
  const TObjManager& registry = GlobalObjManager();
  for (int i = 0; i <= registry.lastIndex(); ++i) {
    TClassRef cls = registry.GetByIndex(i);
    if (!cls || !cls->InheritsFrom(TBaseTable::StaticClass()) || (registry.GetStatusByIndex(i) & 1)) continue;
    auto rec = std::make_unique<TTableTypeRec>();
    rec->TblClass = cls;
    rec->SM = kBlankTable;
    auto* node = new QTreeWidgetItem(TreeView1);
    node->setText(0, Q(registry.TableTypeNameOf(*cls)));
    node->setData(0, kTableRecordRole, QVariant::fromValue(reinterpret_cast<qulonglong>(rec.get())));
    tables.push_back(std::move(rec));
    BaseNodes.push_back(node);
  }
  SearchFile1.StartSearch();
}

void TSelectTableDlg::SearchFile1FindFile(const std::string& fileName) {
  std::string description;
  const int32_t id = ReadTemplateHeader(fileName, description);
  if (id == 0) return;
  TClassRef cls = GlobalObjManager().GetByID(id);
  if (!cls || !cls->InheritsFrom(TBaseTable::StaticClass())) return;
  auto rec = std::make_unique<TTableTypeRec>();
  rec->TblClass = cls;
  rec->SM = description;
  rec->FileName = fileName;
  const QString typeName = Q(GlobalObjManager().TableTypeNameOf(*cls));
  QTreeWidgetItem* parent = nullptr;
  for (QTreeWidgetItem* base : BaseNodes) {
    if (base->text(0) == typeName) {
      parent = base;
      break;
    }
  }
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView1);
  node->setText(0, Q(BareName(fileName)));
  node->setData(0, kTableRecordRole, QVariant::fromValue(reinterpret_cast<qulonglong>(rec.get())));
  tables.push_back(std::move(rec));
}

void TSelectTableDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (FActivated) return;
  FActivated = true;
  if (QTreeWidgetItem* first = TreeView1->topLevelItem(0)) TreeView1->setCurrentItem(first);
}

void TSelectTableDlg::DropPreview() {
  if (!FNewTable) return;
  FNewTable->SetParentDoc(nullptr);
  FNewTable->FreeView();
  FNewTable.reset();
}

void TSelectTableDlg::TreeView1Change(QTreeWidgetItem* item) {
  const TTableTypeRec* rec = RecordOf(item);
  SM->setText(rec ? Q(rec->SM) : QString());
  DropPreview();
  if (!rec) return;
  if (!rec->FileName.empty()) {
    std::unique_ptr<TObject> loaded;
    {
      TPacketSwitchGuard guard;
      PacketSwitches.SuppressPageInitial = true;  // Initial runs below, once
      loaded = LoadTemplateFile(rec->FileName);
    }
    if (ObjectAs<TBaseTable>(loaded.get())) {
      FNewTable.reset(static_cast<TBaseTable*>(loaded.release()));
      FNewTable->SetParentDoc(TmpDoc.get());
    }
  } else if (rec->TblClass) {
    FNewTable = rec->TblClass->CreateAs<TBaseTable>(TmpDoc.get());
  }
  if (!FNewTable) return;
  auto* site = dynamic_cast<TViewSite*>(PanelView->layout()->itemAt(0)->widget());
  if (ITableView* view = FNewTable->GetView(site)) {
    FNewTable->SetView(view);
    view->DockInto(site);
    view->SetVisible(true);
  }
  if (!FNewTable->Initial()) WarningBoxService()->ShowWarningMsg(kGroupFatalInitial, 0);
  FNewTable->FormView();
  DspLabel->setText(Q(FNewTable->Head.Name));
  TableName->setText(Q(FNewTable->TableName));
}

void TSelectTableDlg::ErrorBox(const char* text) {
  MessageBoxService()->MessageBox(text, kCaptionError, TMsgDlgButtons::mbOK, TMsgDlgType::mtError);
}

void TSelectTableDlg::OKBtnClick() {
  const TTableTypeRec* rec = RecordOf(TreeView1->currentItem());
  if (!rec) return ErrorBox("未选择表格");
  const std::string name = UpperCaseAscii(TrimStr(TableName->text().toStdString()));
  if (name.empty()) return ErrorBox("未定义表格名称");
  if (FDoc && FDoc->TableByName(name)) return ErrorBox("表格名称重复");
  FileName = rec->FileName;
  TName = name;
  FTitle = TrimStr(DspLabel->text().toStdString());
  TableClass = rec->TblClass;
  accept();
}

const TClassInfo* SelectTableTypeDialog(TDoc* doc, std::string& fileName, std::string& tableName,
                                        std::string& title) {
  TSelectTableDlg dlg;
  dlg.SetDoc(doc);
  if (dlg.exec() != QDialog::Accepted) return nullptr;
  fileName = dlg.FileName;
  tableName = dlg.TName;
  title = dlg.FTitle;
  return dlg.TableClass;
}
