#include "biddata/model/CellAttribs.h"

void TCellAttribs::Clear() {
  TFieldRecord::Clear();
  BackColor = kNoBackColor;
  FontColor = kNoFontColor;
  FontSize = kNoFontSize;
  FontStyle = kNoFontStyle;
}

bool TCellAttribs::IsDefault() const noexcept {
  return BackColor == kNoBackColor && FontColor == kNoFontColor && FontSize == kNoFontSize &&
         FontStyle == kNoFontStyle && HintStr.empty() && ID() == 0 && DataStatus() == 0 && !PUniqID();
}

const TCellAttribs& TCellAttribs::Default() {
  static const TCellAttribs entry;
  return entry;
}
