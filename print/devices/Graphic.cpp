#include "print/devices/Graphic.h"

#include <QBuffer>
#include <cstring>

#include "platform/Exception.h"
#include "platform/files/AtomicFile.h"

namespace {

bool StartsWith(const std::string& bytes, std::string_view head) {
  return bytes.size() >= head.size() && std::memcmp(bytes.data(), head.data(), head.size()) == 0;
}

// An enhanced metafile: record type 1 (the header) and the signature " EMF" at offset 40.
bool IsMetafile(const std::string& bytes) {
  return bytes.size() >= 44 && StartsWith(bytes, std::string_view("\x01\0\0\0", 4)) &&
         std::memcmp(bytes.data() + 40, " EMF", 4) == 0;
}

}  // namespace

TGraphic::TGraphic(QImage image) : FImage(std::move(image)) {}

TGraphic TGraphic::FromBytes(std::string bytes) {
  TGraphic g;
  if (bytes.empty()) return g;
  const char* format = nullptr;
  if (StartsWith(bytes, "\x89PNG\r\n\x1a\n")) {
    g.FKind = gkPng;
    format = "PNG";
  } else if (StartsWith(bytes, "\xFF\xD8\xFF")) {
    g.FKind = gkJpeg;
    format = "JPEG";
  } else if (StartsWith(bytes, "BM")) {
    g.FKind = gkBitmap;
    format = "BMP";
  } else if (IsMetafile(bytes)) {
    g.FKind = gkMetafile;
  } else {
    throw Exception(kUnsupportedGraphic);
  }
  if (format) {
    g.FImage = QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), format);
    if (g.FImage.isNull()) throw Exception(kUnsupportedGraphic);
  }
  g.FBytes = std::move(bytes);
  return g;
}

TGraphic TGraphic::LoadFromFile(const std::string& path) {
  std::optional<std::string> bytes = platform::ReadWholeFile(path);
  if (!bytes) throw Exception("无法读取图片文件" + path);
  return FromBytes(std::move(*bytes));
}

const QImage& TGraphic::Image() const {
  if (FKind == gkMetafile) throw Exception(kUnsupportedGraphic);
  return FImage;
}

std::string TGraphic::StreamBytes() const {
  if (!FBytes.empty() || FImage.isNull()) return FBytes;
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  FImage.save(&buffer, "BMP");
  return out.toStdString();
}
