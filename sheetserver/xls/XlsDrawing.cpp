#include "sheetserver/xls/XlsDrawing_p.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

#include "sheetserver/book/SheetTypes.h"

namespace sheetserver {
namespace {

// Record types of OfficeArt.
enum : uint16_t {
  oaDggContainer = 0xF000,
  oaBStoreContainer = 0xF001,
  oaDgContainer = 0xF002,
  oaSpgrContainer = 0xF003,
  oaSpContainer = 0xF004,
  oaFDGG = 0xF006,
  oaFBSE = 0xF007,
  oaFDG = 0xF008,
  oaFSPGR = 0xF009,
  oaFSP = 0xF00A,
  oaFOPT = 0xF00B,
  oaClientAnchor = 0xF010,
  oaClientData = 0xF011,
  oaBlipEmf = 0xF01A,
  oaBlipJpeg = 0xF01D,
  oaBlipPng = 0xF01E,
  oaBlipDib = 0xF01F,
  oaSplitMenuColors = 0xF11E,
};

constexpr uint32_t kShapesPerCluster = 1024;
constexpr uint16_t kPictureFrame = 75;  // shape type of a picture
constexpr size_t kPictureShapeSize = 8 + 16 + (8 + 12) + (8 + 18) + 8;
constexpr size_t kGroupShapeSize = 8 + (8 + 16) + (8 + 8);

// The head of an OfficeArt record.
void Header(TBiffBuffer& out, uint16_t version, uint16_t instance, uint16_t type, uint32_t length) {
  out.U16(static_cast<uint16_t>(version | (instance << 4)));
  out.U16(type);
  out.U32(length);
}

// Properties of a shape (FOPT): id and value.
void Property(TBiffBuffer& out, uint16_t id, uint32_t value) {
  out.U16(id);
  out.U32(value);
}

// A 128-bit identity of a picture's bytes, the same for equal bytes.
std::string PictureUid(const std::string& bytes) {
  uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull ^ bytes.size();
  for (unsigned char c : bytes) {
    a = (a ^ c) * 0x100000001B3ull;
    b = (b ^ c) * 0x100000001B3ull + 0x9E3779B97F4A7C15ull;
  }
  std::string uid(16, '\0');
  for (int i = 0; i < 8; ++i) {
    uid[i] = static_cast<char>(a >> (8 * i));
    uid[8 + i] = static_cast<char>(b >> (8 * i));
  }
  return uid;
}

int32_t Le32At(const std::string& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                              static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24);
}

// The blip record of a stored picture: its identity and bytes; a metafile deflated behind its
// metafile header (bounds, size in EMU, both sizes).
std::string BlipRecord(const TStoredPicture& p) {
  const std::string uid = PictureUid(p.Bytes);
  TBiffBuffer out;
  if (p.Type == TPictureType::Emf) {
    uLongf packedSize = compressBound(static_cast<uLong>(p.Bytes.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(p.Bytes.data()),
                  static_cast<uLong>(p.Bytes.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
      throw ESheetError("A metafile picture cannot be compressed");
    packed.resize(packedSize);
    int32_t bounds[4] = {0, 0, 0, 0}, frame[4] = {0, 0, 0, 0};
    if (p.Bytes.size() >= 40)  // the metafile's header: bounds in device units, frame in 0.01 mm
      for (int i = 0; i < 4; ++i) {
        bounds[i] = Le32At(p.Bytes, 8 + 4 * i);
        frame[i] = Le32At(p.Bytes, 24 + 4 * i);
      }
    Header(out, 0, 0x3D4, oaBlipEmf, static_cast<uint32_t>(16 + 34 + packed.size()));
    out.Append(uid);
    out.U32(static_cast<uint32_t>(p.Bytes.size()));
    for (int32_t v : bounds) out.I32(v);
    out.I32(static_cast<int32_t>((static_cast<int64_t>(frame[2]) - frame[0]) * 360));
    out.I32(static_cast<int32_t>((static_cast<int64_t>(frame[3]) - frame[1]) * 360));
    out.U32(static_cast<uint32_t>(packed.size()));
    out.U8(0x00);  // deflated
    out.U8(0xFE);  // no filter
    out.Append(packed);
    return out.Bytes;
  }
  const uint16_t type = p.Type == TPictureType::Png ? oaBlipPng : p.Type == TPictureType::Jpeg ? oaBlipJpeg : oaBlipDib;
  const uint16_t instance = p.Type == TPictureType::Png ? 0x6E0 : p.Type == TPictureType::Jpeg ? 0x46A : 0x7A8;
  Header(out, 0, instance, type, static_cast<uint32_t>(17 + p.Bytes.size()));
  out.Append(uid);
  out.U8(0xFF);
  out.Append(p.Bytes);
  return out.Bytes;
}

// The store types of the format: Windows and Macintosh.
std::pair<uint8_t, uint8_t> BlipTypes(TPictureType t) {
  switch (t) {
    case TPictureType::Emf: return {2, 4};
    case TPictureType::Png: return {6, 6};
    case TPictureType::Jpeg: return {5, 5};
    case TPictureType::Dib: return {7, 7};
  }
  return {0, 0};
}

uint16_t Fraction(double offset, int units) {
  const long v = std::lround(std::clamp(offset, 0.0, 1.0) * units);
  return static_cast<uint16_t>(std::min<long>(v, units - 1));
}

}  // namespace

// Each drawing takes whole clusters of 1024 shape numbers, the first cluster being 1; its group
// shape has the first number of its first cluster.
TXlsDrawings::TXlsDrawings(const TWorkbook& book) : FBook(book) {
  FEntryOf.assign(book.Pictures.size() + 1, 0);
  FDrawings.resize(book.SheetCount());
  uint32_t drawings = 0;
  for (size_t s = 0; s < book.SheetCount(); ++s) {
    const TSheet& sheet = book.Sheet(s);
    if (sheet.Pictures.empty()) continue;
    for (const TSheetPicture& p : sheet.Pictures) {
      if (p.PicId < 1 || p.PicId > book.Pictures.size()) throw ESheetError("A placed picture is missing from the store");
      uint32_t& entry = FEntryOf[p.PicId];
      if (entry == 0) {
        FStore.push_back(p.PicId);
        FPlacements.push_back(0);
        entry = static_cast<uint32_t>(FStore.size());
      }
      ++FPlacements[entry - 1];
    }
    TDrawing& d = FDrawings[s];
    d.Id = ++drawings;
    d.Shapes = static_cast<uint32_t>(sheet.Pictures.size() + 1);
    d.FirstShape = (FClusters + 1) * kShapesPerCluster;
    FClusters += (d.Shapes + kShapesPerCluster - 1) / kShapesPerCluster;
  }
}

void TXlsDrawings::AppendDrawingGroup(TBiffBuffer& out) const {
  std::vector<std::string> blips;
  size_t storeSize = 0;
  for (uint32_t id : FStore) {
    blips.push_back(BlipRecord(FBook.Pictures[id - 1]));
    storeSize += 8 + 36 + blips.back().size();
  }
  uint32_t lastShape = 0, shapes = 0, drawings = 0;
  for (const TDrawing& d : FDrawings)
    if (d.Id) {
      lastShape = d.FirstShape + d.Shapes - 1;
      shapes += d.Shapes;
      ++drawings;
    }
  const size_t fdggSize = 8 + 16 + 8 * FClusters;
  const size_t optSize = 8 + 3 * 6, colorsSize = 8 + 16;
  const size_t storeRecord = 8 + storeSize;

  TBiffBuffer g;
  g.Bytes.reserve(8 + fdggSize + storeRecord + optSize + colorsSize);
  Header(g, 0xF, 0, oaDggContainer, static_cast<uint32_t>(fdggSize + storeRecord + optSize + colorsSize));
  Header(g, 0, 0, oaFDGG, static_cast<uint32_t>(fdggSize - 8));
  g.U32(lastShape + 1);
  g.U32(FClusters + 1);
  g.U32(shapes);
  g.U32(drawings);
  for (const TDrawing& d : FDrawings) {
    if (!d.Id) continue;
    for (uint32_t left = d.Shapes; left > 0;) {
      const uint32_t inCluster = std::min(left, kShapesPerCluster);
      g.U32(d.Id);
      g.U32(inCluster);
      left -= inCluster;
    }
  }
  Header(g, 0xF, static_cast<uint16_t>(FStore.size()), oaBStoreContainer, static_cast<uint32_t>(storeSize));
  for (size_t i = 0; i < FStore.size(); ++i) {
    const TStoredPicture& p = FBook.Pictures[FStore[i] - 1];
    const auto [win, mac] = BlipTypes(p.Type);
    Header(g, 2, win, oaFBSE, static_cast<uint32_t>(36 + blips[i].size()));
    g.U8(win);
    g.U8(mac);
    g.Append(std::string_view(blips[i]).substr(8, 16));  // the blip's identity
    g.U16(0xFF);
    g.U32(static_cast<uint32_t>(blips[i].size()));
    g.U32(FPlacements[i]);
    g.U32(0);  // no delay stream: the blip follows
    g.Zeros(4);
    g.Append(blips[i]);
  }
  // Default shape properties and the colours of the split menus, as spreadsheet programs keep them.
  Header(g, 3, 3, oaFOPT, 18);
  Property(g, 0x00BF, 0x00080008);
  Property(g, 0x0181, 0x08000041);
  Property(g, 0x01C0, 0x08000040);
  Header(g, 0, 4, oaSplitMenuColors, 16);
  g.U32(0x0800000D);
  g.U32(0x0800000C);
  g.U32(0x08000017);
  g.U32(0x100000F7);
  out.ContinuedRecord(biff::rtMsoDrawingGroup, g.Bytes);
}

// The first MSODRAWING record opens the drawing (its length counting every shape to come) and
// holds the group shape and the first picture; each later picture has an MSODRAWING record
// of its own. Every picture's shape is followed by its OBJ record.
void TXlsDrawings::AppendSheetDrawing(TBiffBuffer& out, size_t sheetIndex) const {
  const TDrawing& d = FDrawings[sheetIndex];
  if (!d.Id) return;
  const TSheet& sheet = FBook.Sheet(sheetIndex);
  const size_t pictures = sheet.Pictures.size();
  const size_t groupSize = 8 + kGroupShapeSize + pictures * kPictureShapeSize;

  size_t record = out.BeginRecord(biff::rtMsoDrawing);
  Header(out, 0xF, 0, oaDgContainer, static_cast<uint32_t>(16 + groupSize));
  Header(out, 0, static_cast<uint16_t>(d.Id), oaFDG, 8);
  out.U32(d.Shapes);
  out.U32(d.FirstShape + d.Shapes - 1);
  Header(out, 0xF, 0, oaSpgrContainer, static_cast<uint32_t>(groupSize - 8));
  Header(out, 0xF, 0, oaSpContainer, static_cast<uint32_t>(kGroupShapeSize - 8));
  Header(out, 1, 0, oaFSPGR, 16);
  out.Zeros(16);
  Header(out, 2, 0, oaFSP, 8);
  out.U32(d.FirstShape);
  out.U32(0x0005);  // group, patriarch

  for (size_t i = 0; i < pictures; ++i) {
    const TSheetPicture& p = sheet.Pictures[i];
    if (i > 0) record = out.BeginRecord(biff::rtMsoDrawing);
    Header(out, 0xF, 0, oaSpContainer, static_cast<uint32_t>(kPictureShapeSize - 8));
    Header(out, 2, kPictureFrame, oaFSP, 8);
    out.U32(d.FirstShape + 1 + static_cast<uint32_t>(i));
    out.U32(0x0A00);  // has an anchor, has a shape type
    Header(out, 3, 2, oaFOPT, 12);
    Property(out, 0x4104, FEntryOf[p.PicId]);  // the picture: a store entry
    const uint32_t rgb = p.FillColor;
    Property(out, 0x0181, ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
    Header(out, 0, 0, oaClientAnchor, 18);
    out.U16(p.SizeFixed ? 0x0002 : 0x0000);
    out.U16(static_cast<uint16_t>(p.From.Col));
    out.U16(Fraction(p.From.ColOffset, 1024));
    out.U16(static_cast<uint16_t>(p.From.Row));
    out.U16(Fraction(p.From.RowOffset, 256));
    out.U16(static_cast<uint16_t>(p.To.Col));
    out.U16(Fraction(p.To.ColOffset, 1024));
    out.U16(static_cast<uint16_t>(p.To.Row));
    out.U16(Fraction(p.To.RowOffset, 256));
    Header(out, 0, 0, oaClientData, 0);
    out.EndRecord(record);

    // OBJ: the common object data (a picture, its number, locked and printed), the clipboard
    // format, the picture flags and the end.
    const size_t obj = out.BeginRecord(biff::rtObj);
    out.U16(0x15);
    out.U16(18);
    out.U16(8);
    out.U16(static_cast<uint16_t>(i + 1));
    out.U16(0x6011);
    out.Zeros(12);
    out.U16(0x07);
    out.U16(2);
    out.U16(0xFFFF);
    out.U16(0x08);
    out.U16(2);
    out.U16(0x0001);
    out.U32(0);
    out.EndRecord(obj);
  }
}

}  // namespace sheetserver
