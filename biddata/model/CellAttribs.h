// TCellAttribs: the display attributes of one cell of a bid row (background and font colour,
// font size and style, hint). The defaults mean "no override": the grid's own colours apply.
#pragma once

#include <cstdint>
#include <string>

#include "base/core/records/RecordFields.h"

// Colours are 0x00BBGGRR.
inline constexpr int32_t kNoBackColor = 0xFFFFFF;
inline constexpr int32_t kNoFontColor = 0;
inline constexpr int32_t kNoFontSize = -1;
inline constexpr int32_t kNoFontStyle = -1;

class TCellAttribs : public TFieldRecord<TCellAttribs> {
  LUMTREX_CLASS(TCellAttribs, TDataPacket)
public:
  // Stream: int32 BackColor, FontColor, FontSize, FontStyle, text HintStr; XML the same names.
  template <class V>
  static void Fields(V& v) {
    v.Elem("BackColor", &Self::BackColor);
    v.Elem("FontColor", &Self::FontColor);
    v.Elem("FontSize", &Self::FontSize);
    v.Elem("FontStyle", &Self::FontStyle);
    v.Elem("HintStr", &Self::HintStr);
  }

  // Back to the defaults, hint emptied.
  void Clear() override;
  // True when the entry is as a new one is: default colours, size and style, no hint, no
  // packet ID, status or unique ID.
  bool IsDefault() const noexcept;
  // The shared entry that stands for every default one (rows keep no default entries).
  static const TCellAttribs& Default();

  int32_t BackColor = kNoBackColor;  // background; kNoBackColor keeps the grid's
  int32_t FontColor = kNoFontColor;  // font colour; kNoFontColor keeps the grid's
  int32_t FontSize = kNoFontSize;    // points; kNoFontSize keeps the grid's
  int32_t FontStyle = kNoFontStyle;  // style bits; kept, not applied by the tables
  std::string HintStr;               // hint of the cell
};
