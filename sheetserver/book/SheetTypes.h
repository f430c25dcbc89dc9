// The vocabulary of the spreadsheet server: the enumerations its interfaces take, the limits of
// a sheet, and the failure its members raise.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Exception.h"

namespace sheetserver {

// Border line kinds a caller asks for (single is thin).
enum TCellBoundType : int32_t { cbtNone = 0, cbtDouble = 1, cbtSingle = 2, cbtNoChange = 3, cbtMedium = 4, cbtThick = 5 };

enum TPageOrientation : int32_t { potPortrait = 0, potLandscape = 1 };

// Alignment arguments; 0 leaves the alignment as it is.
enum TVHAlignment : int32_t {
  xlGeneral = 1,
  xlFill = 5,
  xlCenterAcrossSelection = 7,
  xlCenter = -4108,
  xlBottom = -4107,
  xlLeft = -4131,
  xlJustify = -4130,
  xlRight = -4152,
  xlTop = -4160,
};

enum TLineBreakStyle : int32_t { xtlbsLF = 0, xtlbsCRLF = 1 };

// Search mode bits.
enum TFindMode : int32_t {
  fmCaseSensitive = 1,
  fmLike = 2,
  fmAtStart = 4,
  fmInclude = 8,
  fmAtEnd = 16,
  fmByCol = 32,
  fmBackward = 64,
};

// The largest sheet the model holds (0-based indexes stay below these).
inline constexpr int32_t kMaxRows = 1048576;
inline constexpr int32_t kMaxCols = 16384;

// Row height and column width the model reports for rows and columns without their own record.
inline constexpr int32_t kDefaultRowHeightTwips = 255;
inline constexpr int32_t kDefaultColWidth = 2500;
// Width of a column record created by taking the column.
inline constexpr int32_t kTakenColWidth = 2499;

// The automatic colour of fonts, borders and fills.
inline constexpr uint8_t kColorAuto = 64;

// A member of the spreadsheet object could not do what it was asked; a file the system did not
// let it write keeps the system's error number.
class ESheetError : public Exception, public TSystemErrorCode {
public:
  explicit ESheetError(const std::string& message, int systemError = 0)
      : Exception(message), TSystemErrorCode(systemError) {}
};

}  // namespace sheetserver
