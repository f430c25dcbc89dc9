// The vertical list of news classifies: picture, name with news count and unread badge per
// classify; selecting one hands it to the type strip (ClassifySelected). The news panel shows
// one fixed classify and does not create this list; it stands for the classify choice of
// other news windows.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "OnlineUpGrade/VqNewsClient.h"
#include "OnlineUpGrade/ui/VqNewsLayout.h"

class TVqNewsClassifyDrawtbl : public QWidget {
  Q_OBJECT
public:
  static constexpr int32_t TableType = 21618;
  static constexpr const char* TableName = "VQNEWSCLASSIFYRAWTBL";
  explicit TVqNewsClassifyDrawtbl(QWidget* parent = nullptr);
  // "新闻分类".
  static std::string TableTypeName();

  // Command 1 of the news client with `AreaCode` and the nested option into the classifies;
  // then the items are rebuilt and the classify of CurClassifyID selected. False when the
  // service failed (the classifies stay as they were).
  bool GetVqNewsClassifys(const TVqNewsClient& client, std::string_view AreaCode);
  // The classifies shown (owned).
  TVqNewsClassifyList& VqNewsClassifys() { return FVqNewsClassifys; }
  // Rebuilds the items from the classifies.
  void FormVqNewsClassifyDrawRecs();
  // Selects the first item (none when there is none).
  void InitCurRec();
  // Selects the item of CurClassifyID, else the first.
  void ReLocateCurClassifyID();
  int32_t CurClassifyID() const noexcept { return FCurClassifyID; }
  // When `id` differs: stores it and selects its item (none when no classify has it).
  void SetCurClassifyID(int32_t id);
  // Merges newer news into every classify; when `news` is not empty, rebuilds the items,
  // selects the item of CurClassifyID and repaints.
  void AppendLastVqNews(const TVqNewsList& news);
  // One news of `classify` was read: its unread count goes down by one and its item follows.
  void ClassifyNewsRead(TVqNewsClassifyrec* classify);

  const std::vector<TNewsClassifyDrawRec>& Items() const noexcept { return FItems; }
  int CurrentIndex() const noexcept { return FCurrent; }
  int HoverIndex() const noexcept { return FHover; }

  int ItemHeight = 40;
  QColor BackColor{241, 241, 241};
  QColor SelItemColor{64, 163, 240};
  QColor MovItemColor{221, 221, 221};

signals:
  // The selected classify (nil when none) for the type strip.
  void ClassifySelected(TVqNewsClassifyrec* classify);

protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void leaveEvent(QEvent*) override;
  void resizeEvent(QResizeEvent*) override;

private:
  void Select(int index);
  int HitItem(QPoint p) const;
  int IndexOfClassify(int32_t id) const;
  QPixmap Picture(const TNewsClassifyDrawRec& item) const;

  TVqNewsClassifyList FVqNewsClassifys;
  std::vector<TNewsClassifyDrawRec> FItems;
  int FCurrent = -1, FHover = -1;
  int32_t FCurClassifyID = -1;
};
