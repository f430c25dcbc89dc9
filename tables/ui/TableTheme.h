// The table theme over the application's QStyle: check boxes as the style's check-box
// indicator and tree glyphs as the style's branch indicator, so style-drawn tables look like
// the desktop's own controls. InstallTablesUi binds it.
#pragma once

#include "tables/records/TableStyleDraw.h"

class TQStyleTableTheme : public ITableTheme {
public:
  void DrawCheckBox(TCanvas& canvas, const TRect& box, bool ticked, bool mixed, bool disabled) override;
  void DrawTreeGlyph(TCanvas& canvas, const TRect& box, bool expanded) override;
};
