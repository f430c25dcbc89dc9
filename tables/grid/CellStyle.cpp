#include "tables/grid/CellStyle.h"

#include "base/core/records/XmlValues.h"
#include "base/core/streams/Streams.h"

#include <type_traits>

namespace {
// The attribute names, in field order.
constexpr const char* kByteNames[8] = {"BLeft", "BTop", "BRight", "BBottom", "BLTRB", "BLBRT", "Vert", "Horz"};
constexpr const char* kIntNames[4] = {"OftTop", "OftLeft", "ExtRows", "ExtCols"};

// The one-byte fields in order (the byte types alias their enum fields).
template <typename Style, typename Byte = std::conditional_t<std::is_const_v<Style>, const uint8_t, uint8_t>>
Byte& ByteField(Style& s, int i) {
  Byte* fields[8] = {reinterpret_cast<Byte*>(&s.BLeft),  reinterpret_cast<Byte*>(&s.BTop),
                     reinterpret_cast<Byte*>(&s.BRight), reinterpret_cast<Byte*>(&s.BBottom),
                     reinterpret_cast<Byte*>(&s.BLTRB),  reinterpret_cast<Byte*>(&s.BLBRT),
                     reinterpret_cast<Byte*>(&s.Vert),   reinterpret_cast<Byte*>(&s.Horz)};
  return *fields[i];
}

template <typename Style, typename Int = std::conditional_t<std::is_const_v<Style>, const int32_t, int32_t>>
Int& IntField(Style& s, int i) {
  Int* fields[4] = {&s.OftTop, &s.OftLeft, &s.ExtRows, &s.ExtCols};
  return *fields[i];
}
}  // namespace

void WriteCellStyle(TStream& stream, const TCellStyle& style) {
  uint8_t bytes[kCellStyleSize];
  for (int i = 0; i < 8; ++i) bytes[i] = ByteField(style, i);
  for (int i = 0; i < 4; ++i) {
    const uint32_t v = static_cast<uint32_t>(IntField(style, i));
    for (int b = 0; b < 4; ++b) bytes[8 + i * 4 + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  stream.WriteBuffer(bytes, sizeof bytes);
}

void ReadCellStyle(TStream& stream, TCellStyle& style) {
  uint8_t bytes[kCellStyleSize];
  stream.ReadBuffer(bytes, sizeof bytes);
  TCellStyle read;
  for (int i = 0; i < 8; ++i) ByteField(read, i) = bytes[i];
  for (int i = 0; i < 4; ++i) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= uint32_t(bytes[8 + i * 4 + b]) << (8 * b);
    IntField(read, i) = static_cast<int32_t>(v);
  }
  style = read;
}

void WriteCellForm(TStream& stream, const TCellFormView& form) {
  StreamWriteStr(stream, form.Value);
  StreamWriteStr(stream, form.Format);
  StreamWriteInt(stream, form.Color);
  StreamWriteInt(stream, form.CellType);
  WriteCellStyle(stream, form.Style);
  StreamWriteStr(stream, form.FontName);
  StreamWriteInt(stream, form.FontSize);
  StreamWriteInt(stream, form.FontColor);
  StreamWriteByte(stream, form.FontStyle);
}

void ReadCellForm(TStream& stream, TCellForm& form) {
  StreamReadStr(stream, form.Value);
  StreamReadStr(stream, form.Format);
  StreamReadInt(stream, form.Color);
  StreamReadInt(stream, form.CellType);
  ReadCellStyle(stream, form.Style);
  StreamReadStr(stream, form.FontName);
  StreamReadInt(stream, form.FontSize);
  StreamReadInt(stream, form.FontColor);
  StreamReadByte(stream, form.FontStyle);
}

void CellStyleXMLEnCode(const TCellStyle& style, platform::XmlNode element) {
  for (int i = 0; i < 8; ++i) XmlWriteAttrInt(element, kByteNames[i], ByteField(style, i));
  for (int i = 0; i < 4; ++i) XmlWriteAttrInt(element, kIntNames[i], IntField(style, i));
}

void CellStyleXMLDecode(TCellStyle& style, platform::XmlNode element) {
  TCellStyle read;
  for (int i = 0; i < 8; ++i) {
    int32_t v = 0;
    XmlReadAttrInt(element, kByteNames[i], v);
    ByteField(read, i) = static_cast<uint8_t>(v);
  }
  for (int i = 0; i < 4; ++i) XmlReadAttrInt(element, kIntNames[i], IntField(read, i));
  style = read;
}

bool CellStyleIsDefault(const TCellStyle& style) noexcept {
  auto strong = [](grid::TBoundType t) { return t == grid::btSingle || t == grid::btDouble; };
  return style.BLeft == grid::btSingle && style.BTop == grid::btSingle && !strong(style.BRight) &&
         !strong(style.BBottom);
}
