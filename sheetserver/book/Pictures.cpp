#include "sheetserver/book/Pictures.h"

#include <cstring>

namespace sheetserver {
namespace {

uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
void PutLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One coordinate: the 0-based index and the offset into it.
void DecodeOne(int32_t value, int32_t limit, int32_t& index, double& offset, const char* what) {
  int64_t cell;
  if (value > 0) {
    cell = value;
    offset = 0.05;
  } else {
    int64_t n = -static_cast<int64_t>(value);
    cell = n / 1024;
    offset = static_cast<double>(n % 1024) / 1000.0;
    if (offset > 1) offset = 1;
  }
  if (cell < 1 || cell > limit)
    throw ESheetError(std::string("The picture's ") + what + " " + std::to_string(cell) + " is outside the sheet");
  index = static_cast<int32_t>(cell - 1);
}

}  // namespace

TSheetPicture DecodePictureAnchor(int32_t startRow, int32_t startCol, int32_t endRow, int32_t endCol) {
  TSheetPicture p;
  DecodeOne(startRow, kMaxRows, p.From.Row, p.From.RowOffset, "row");
  DecodeOne(startCol, kMaxCols, p.From.Col, p.From.ColOffset, "column");
  DecodeOne(endRow, kMaxRows, p.To.Row, p.To.RowOffset, "row");
  DecodeOne(endCol, kMaxCols, p.To.Col, p.To.ColOffset, "column");
  if (startRow > 0 && startCol > 0 && endRow > 0 && endCol > 0) {
    p.To.RowOffset = 0;
    p.To.ColOffset = 0;
    p.SizeFixed = false;
  } else {
    p.SizeFixed = true;
  }
  return p;
}

TPictureType DetectPictureType(std::string_view b) {
  if (b.size() >= 8 && std::memcmp(b.data(), "\x89PNG\r\n\x1a\n", 8) == 0) return TPictureType::Png;
  if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8 &&
      static_cast<unsigned char>(b[2]) == 0xFF)
    return TPictureType::Jpeg;
  if (b.size() >= 44 && Le32(b, 0) == 1 && std::memcmp(b.data() + 40, " EMF", 4) == 0) return TPictureType::Emf;
  if (b.size() >= 14 + 12 && b[0] == 'B' && b[1] == 'M') return TPictureType::Dib;
  throw ESheetError("The picture is neither PNG, JPEG, EMF nor a bitmap");
}

std::string PictureBytesForStore(TPictureType type, std::string bytes) {
  if (type == TPictureType::Dib && bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') bytes.erase(0, 14);
  return bytes;
}

// The pixel data follows the header and the colour table; the file header says where.
std::string DibToBmpFile(std::string_view dib) {
  auto fault = [] { return ESheetError("The picture is no device-independent bitmap"); };
  if (dib.size() < 12) throw fault();
  uint32_t headerSize = Le32(dib, 0);
  uint32_t bitCount, colorsUsed = 0, compression = 0;
  if (headerSize == 12) {
    bitCount = Le16(dib, 10);
  } else if (headerSize >= 40 && headerSize <= dib.size()) {
    bitCount = Le16(dib, 14);
    compression = Le32(dib, 16);
    colorsUsed = Le32(dib, 32);
  } else {
    throw fault();
  }
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32 &&
      bitCount != 0)
    throw fault();
  uint64_t entrySize = headerSize == 12 ? 3 : 4;
  uint64_t colors = colorsUsed != 0 ? colorsUsed : (bitCount != 0 && bitCount <= 8 ? (1u << bitCount) : 0);
  uint64_t table = colors * entrySize;
  if (headerSize == 40 && (compression == 3 || compression == 6)) table += compression == 3 ? 12 : 16;
  uint64_t offset = 14 + static_cast<uint64_t>(headerSize) + table;
  if (offset > 14 + dib.size()) throw fault();
  std::string out;
  out.reserve(14 + dib.size());
  out += "BM";
  PutLe32(out, static_cast<uint32_t>(14 + dib.size()));
  PutLe32(out, 0);
  PutLe32(out, static_cast<uint32_t>(offset));
  out.append(dib);
  return out;
}

std::string_view PictureExtension(TPictureType type) {
  switch (type) {
    case TPictureType::Emf: return "emf";
    case TPictureType::Png: return "png";
    case TPictureType::Jpeg: return "jpeg";
    case TPictureType::Dib: return "bmp";
  }
  return "bin";
}

std::string_view PictureContentType(TPictureType type) {
  switch (type) {
    case TPictureType::Emf: return "image/x-emf";
    case TPictureType::Png: return "image/png";
    case TPictureType::Jpeg: return "image/jpeg";
    case TPictureType::Dib: return "image/bmp";
  }
  return "application/octet-stream";
}

}  // namespace sheetserver
