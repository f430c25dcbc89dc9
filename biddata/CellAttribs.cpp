#include "biddata/CellAttribs.h"

void TCellAttribs::Clear() {
  TFieldRecord::Clear();
  BackColor = kNoBackColor;
  FontColor = kNoFontColor;
  FontSize = kNoFontSize;
  FontStyle = kNoFontStyle;
}
