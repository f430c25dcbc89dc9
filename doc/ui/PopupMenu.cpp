#include "doc/ui/PopupMenu.h"

#include <QMenu>

#include "doc/app/BaseTable.h"
#include "base/ui/kit/QtText.h"
#include "base/ui/kit/GuardedSlot.h"

namespace {


void AddItems(TTableMenuItem& parent, QMenu& menu, const TMenuImages& images) {
  for (int i = 0; i < parent.Count(); ++i) {
    TTableMenuItem* item = parent.Item(i);
    if (!item->Visible) continue;
    if (item->Caption == "-") {
      menu.addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = menu.addMenu(Q(item->Caption));
      sub->setEnabled(item->Enabled);
      AddItems(*item, *sub, images);
      continue;
    }
    QAction* action = menu.addAction(Q(item->Caption));
    action->setEnabled(item->Enabled);
    action->setCheckable(item->Checked);
    action->setChecked(item->Checked);
    if (images && item->ImageIndex >= 0) action->setIcon(images(item->ImageIndex));
    QObject::connect(action, &QAction::triggered, Guarded([item] { item->Click(); }));
  }
}

}  // namespace

void BuildQtPopupMenu(TTablePopupMenu& source, QMenu& menu, const TMenuImages& images) {
  menu.clear();
  source.Popup();
  AddItems(source.Items, menu, images);
}
