// THistFileBox: an owner-drawn list whose items may carry a file record (image, a descriptive
// line, modification date and size). The caption sits in the upper half of such an item and
// the descriptive line below it; the hot item (under the mouse) and the selected item are
// painted as a rounded box with a vertical gradient. The list can split captions into aligned
// columns at SplitColWord and size its own width to its content: tables use it so as the
// drop-down pick list of a cell.
#pragma once

#include <QListWidget>
#include <QPixmap>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/kit/UiColor.h"

// The record an item may carry.
struct PFileItem {
  std::string FileName;    // the file the item stands for (not drawn)
  std::string HintText;    // the descriptive line
  std::string FileSize;    // shown after "文件大小："
  std::string ModifyTime;  // shown after "修改日期："
  int32_t ImageIndex = 0;  // image in the list's ImageList
};
using TFileItem = PFileItem*;

class THistFileBox : public QListWidget {
  Q_OBJECT
public:
  explicit THistFileBox(QWidget* parent = nullptr);
  // Frees the records still held (Clear frees them too).
  ~THistFileBox() override;

  std::vector<QPixmap> ImageList;  // images drawn at the left of the items
  TColor HintTextColor = 0x6F6F6F;
  int HintTextSize = 9;
  bool ViewHintText = true;
  bool UseHotCursor = false;
  bool UseHotCaption = false;
  bool SplitCol = false;
  bool UseVSplitLine = false;
  QString SplitColWord = QString(QChar(8));
  bool AutoWidth = false;
  bool DrawExtText = true;
  // The height of every item.
  int ItemHeight = 16;

  // These repaint the list when they change.
  bool UseSplitLine() const { return FUseSplitLine; }
  void SetUseSplitLine(bool on) { SetAndRepaint(FUseSplitLine, on); }
  TColor SplitColor() const { return FSplitColor; }
  void SetSplitColor(TColor c) { SetAndRepaint(FSplitColor, c); }
  TColor SelectStartColor() const { return FSelectStartColor; }
  void SetSelectStartColor(TColor c) { SetAndRepaint(FSelectStartColor, c); }
  TColor SelectEndColor() const { return FSelectEndColor; }
  void SetSelectEndColor(TColor c) { SetAndRepaint(FSelectEndColor, c); }
  TColor SelectBorderColor() const { return FSelectBorderColor; }
  void SetSelectBorderColor(TColor c) { SetAndRepaint(FSelectBorderColor, c); }
  TColor HotStartColor() const { return FHotStartColor; }
  void SetHotStartColor(TColor c) { SetAndRepaint(FHotStartColor, c); }
  TColor HotEndColor() const { return FHotEndColor; }
  void SetHotEndColor(TColor c) { SetAndRepaint(FHotEndColor, c); }
  TColor HotBorderColor() const { return FHotBorderColor; }
  void SetHotBorderColor(TColor c) { SetAndRepaint(FHotBorderColor, c); }

  // Appends an item; the list takes the record over (none: a plain caption).
  void AddItemEx(const QString& caption, TFileItem item);
  // Frees every record, then empties the list.
  void Clear();
  // The record of row `index`, or none.
  TFileItem Record(int index) const;
  // The content width; rebuilds the column widths (each the widest piece of its column + 6).
  // 0 or less gives the list's width.
  int GetBoxWidth();
  // With AutoWidth: the list's width becomes `wid` plus the room of a vertical scroll bar and
  // its thumb, kept within the width constraints.
  void SetBoxWidth(int wid);
  // The column widths of the last measuring.
  const std::vector<int>& ColumnWidths() const { return FColWidths; }
  // The pieces of a caption split at SplitColWord.
  QStringList SplitCaption(const QString& caption) const;

  // The mouse is over an item.
  bool MouseSelected() const { return FHotIndex >= 0; }
  // The mouse is over the caption text of the item under it.
  bool MousePositionCaption() const;
  int HotIndex() const { return FHotIndex; }

  // Paints the background of a hot (hot true) or selected item.
  virtual void DrawItemBack(QPainter& painter, const QRect& rect, bool hot);
  // Draws item `index` in `rect`: the normal look, or the hot-or-selected one.
  void DrawItem(QPainter& painter, int index, const QRect& rect, bool hotOrSelected, bool hot);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  template <class T>
  void SetAndRepaint(T& field, T value) {
    if (field == value) return;
    field = value;
    viewport()->update();
  }
  int CaptionLeft(const QRect& rect) const;
  int CaptionTop(int index, const QRect& rect) const;
  QFont HintFont() const;
  void DrawColumns(QPainter& painter, const QString& caption, const QRect& rect);
  void DrawFileData(QPainter& painter, const PFileItem& item, const QRect& rect);
  void SetHot(int index);

  bool FUseSplitLine = false;
  TColor FSplitColor = 0xEEEEEE;
  TColor FSelectStartColor = 0xFDF4EB;
  TColor FSelectEndColor = 0xFCE5D1;
  TColor FSelectBorderColor = 0xCEA27D;
  TColor FHotStartColor = 0xFEFDFC;
  TColor FHotEndColor = 0xFDF3EB;
  TColor FHotBorderColor = 0xFBB6B8;
  int FCornerSize = 3;
  int FHotIndex = -1;
  QPoint FMousePos{-1, -1};
  std::vector<int> FColWidths;
  std::vector<std::unique_ptr<PFileItem>> FRecords;
};
