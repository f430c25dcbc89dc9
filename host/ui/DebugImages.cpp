#include "host/ui/DebugImages.h"

#include <QPainter>
#include <QPixmap>

QIcon GlyphIcon(QColor colour, const QString& glyph, int size, bool round) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(colour.darker(140));
  const QRect box(2, 2, size - 4, size - 4);
  if (round) p.drawEllipse(box);
  else p.drawRoundedRect(box, 3, 3);
  p.setPen(Qt::white);
  QFont f = p.font();
  f.setPixelSize(size / 2 + 1);
  f.setBold(true);
  p.setFont(f);
  p.drawText(box, Qt::AlignCenter, glyph);
  return QIcon(pm);
}
