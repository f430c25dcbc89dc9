// The Qt form of a table's popup menu.
#pragma once

class QMenu;
class TTablePopupMenu;

// Fills `menu` from the table's popup menu: a caption "-" becomes a separator; clicks reach
// the items' handlers; the table's popup handler runs before the menu shows.
void BuildQtPopupMenu(TTablePopupMenu& source, QMenu& menu);
