// The Qt form of a table's popup menu.
#pragma once

#include <QIcon>
#include <cstdint>
#include <functional>

class QMenu;
class TTablePopupMenu;

// The image of an item's image index (a null icon: none).
using TMenuImages = std::function<QIcon(int32_t index)>;

// Fills `menu` from the table's popup menu: a caption "-" becomes a separator; clicks reach
// the items' handlers; the table's popup handler runs before the menu shows. Items with an
// image index take their image from `images` when given.
void BuildQtPopupMenu(TTablePopupMenu& source, QMenu& menu, const TMenuImages& images = {});
