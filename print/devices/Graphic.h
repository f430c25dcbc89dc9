// A picture as report pages draw it: its kind (bitmap, metafile, PNG, JPEG), its stream form
// (the bytes a file of that kind holds) and, for every kind but the metafile, the decoded
// image. Metafiles cannot be drawn here; their bytes only pass through to spreadsheets.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>

// The kinds, numbered as the spreadsheet device records them.
enum TGraphicKind : int32_t { gkBitmap = 2, gkMetafile = 3, gkPng = 4, gkJpeg = 5 };

inline constexpr const char* kUnsupportedGraphic = "不支持的图片格式";

class TGraphic {
public:
  // An empty graphic.
  TGraphic() = default;
  // A bitmap holding `image`; a null image gives an empty graphic.
  TGraphic(QImage image);  // NOLINT: a plain image is a graphic wherever one is asked for

  // A graphic from the bytes of a picture file, its kind told by the leading bytes (PNG, JPEG,
  // BMP, enhanced metafile). Empty bytes give an empty graphic. Raises Exception
  // kUnsupportedGraphic for any other content or a picture that does not decode.
  static TGraphic FromBytes(std::string bytes);
  // FromBytes over the file's content; raises when it cannot be read.
  static TGraphic LoadFromFile(const std::string& path);

  bool Empty() const noexcept { return FBytes.empty() && FImage.isNull(); }
  TGraphicKind Kind() const noexcept { return FKind; }
  // The decoded picture; raises kUnsupportedGraphic for a metafile.
  const QImage& Image() const;
  // The stream form: the bytes given, or a BMP file of an image given as such.
  std::string StreamBytes() const;

private:
  TGraphicKind FKind = gkBitmap;
  std::string FBytes;
  QImage FImage;
};
