// Pictures of a workbook: how callers encode anchor positions, which kind of picture a file
// holds, and the bitmap file form of a device-independent bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sheetserver/book/Workbook.h"

namespace sheetserver {

// The placement of a picture from the four values a caller sends (1-based rows and columns):
// a value v > 0 is row or column v with an offset of 0.05 of a cell; v <= 0 carries
// n = -v = 1024 × (row or column) + k: row or column n div 1024, offset (n mod 1024) / 1000.
// When all four are positive the end offsets are 0 and the picture is sized with the cells;
// otherwise every decoded offset is used and the picture keeps its size. Raises ESheetError
// for a position outside the sheet.
TSheetPicture DecodePictureAnchor(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol);

// The store type of a picture file's bytes (PNG, JPEG, EMF, or a BMP file as a bitmap);
// raises ESheetError for anything else.
TPictureType DetectPictureType(std::string_view bytes);

// A picture's bytes as its store type wants them: a BMP file loses its 14-byte file header.
std::string PictureBytesForStore(TPictureType type, std::string bytes);

// The bitmap file (BMP) of a device-independent bitmap: its file header added. Raises
// ESheetError when the bytes are no bitmap.
std::string DibToBmpFile(std::string_view dib);

// File extension and content type of a stored picture in a package.
std::string_view PictureExtension(TPictureType type);
std::string_view PictureContentType(TPictureType type);

}  // namespace sheetserver
