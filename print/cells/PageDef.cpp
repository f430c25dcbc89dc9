#include "print/cells/PageDef.h"

#include <algorithm>

#include "base/core/records/DataList.h"
#include "base/core/records/PacketXml.h"
#include "base/core/text/TextHelpers.h"
#include "platform/text/NumberText.h"
#include "print/devices/Utf8Char.h"

namespace {

using print_text::CharLen;

// A field a definition item creates: 20 cells wide, left aligned.
constexpr int32_t kNewFieldWidth = 20;

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Cells a text takes: one per character below code 128, two for every other.
int32_t CellWidth(std::string_view text) {
  int32_t cells = 0;
  for (size_t i = 0; i < text.size(); i += CharLen(text, i))
    cells += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
  return cells;
}

// The lines one piece takes wrapped to `limit` cells: a piece that fits is one line; else its
// longest fitting prefix is a line and the rest is wrapped again; a piece whose first character
// does not fit is one line.
int32_t WrappedLines(std::string_view piece, int32_t limit) {
  int32_t lines = 0;
  for (;;) {
    ++lines;
    if (CellWidth(piece) <= limit) return lines;
    size_t end = 0;
    int32_t used = 0;
    while (end < piece.size()) {
      const size_t n = CharLen(piece, end);
      const int32_t w = static_cast<unsigned char>(piece[end]) < 0x80 ? 1 : 2;
      if (used + w > limit) break;
      used += w;
      end += n;
    }
    if (end == 0) return lines;
    piece.remove_prefix(end);
  }
}

// Applies the border code of a definition item to a cell formed from it.
void ApplyBorderCode(TTableCell& cell, const std::string& code, int32_t blockTop, int32_t maxWidth) {
  if (code == "E") {
    cell.SetBound(btNone, btNone, btNone, btNone);
    return;
  }
  if (code.size() == 4) {
    cell.SetBoundS(code);
    return;
  }
  if (code == "F") {
    cell.SetBound(btDouble, btNone, btSingle, btNone);
  } else {
    cell.SetBound(cell.ftop == blockTop ? btDouble : btSingle, btNone, btSingle, btNone);
  }
  if (cell.fleft == 0) cell.bdtLeft = btDouble;
  if (cell.fleft + cell.fwidth >= maxWidth) cell.bdtRight = btDouble;
}

}  // namespace

// -- Forms -------------------------------------------------------------------------------------

void TPageDef::SaveToStream(TStream& stream) const {
  TDataPacket::SaveToStream(stream);
  StreamWriteObjList(stream, FDefs);
}

void TPageDef::LoadFromStream(TStream& stream) {
  TDataPacket::LoadFromStream(stream);
  StreamReadObjList(stream, FDefs, TPageDefRec::StaticClass());
}

void TPageDef::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* from = ObjectAs<TPageDef>(source);
  if (!from || from == this) return;
  CopyObjList(FDefs, from->FDefs, TPageDefRec::StaticClass());
  FCurTop = from->FCurTop, FCurLeft = from->FCurLeft;
  FLastTop = from->FLastTop, FLastLeft = from->FLastLeft;
  FLineTop = from->FLineTop;
  FFields = from->FFields;
  FMaxWidth = from->FMaxWidth, FMaxHeight = from->FMaxHeight;
  FLineHeight = from->FLineHeight;
}

void TPageDef::Clear() {
  TDataPacket::Clear();
  FDefs.Clear();
  FCurTop = FCurLeft = FLastTop = FLastLeft = FLineTop = 0;
  FMaxWidth = FMaxHeight = 0;
}

void TPageDef::XMLEnCode(platform::XmlNode element) const {
  TDataPacket::XMLEnCode(element);
  XmlWriteObjList(element, "Defs", FDefs);
}

void TPageDef::XMLDecode(platform::XmlNode element) {
  TDataPacket::XMLDecode(element);
  XmlReadObjList(element, "Defs", FDefs, TPageDefRec::StaticClass());
}

const TPageDefRec& TPageDef::Def(int32_t index) const {
  return *static_cast<const TPageDefRec*>(FDefs[static_cast<size_t>(index)]);
}

// -- Parsing and placing -----------------------------------------------------------------------

int32_t TPageDef::ParseDefs(std::string_view defs, int32_t& hi) {
  std::vector<std::string> items;
  SplitStrToList(items, defs, '|');
  if (FFields.size() < items.size()) {
    TDataField fresh;
    fresh.FWidth = kNewFieldWidth;
    FFields.resize(items.size(), fresh);
  }
  int32_t offset = 0, needed = 1;
  for (size_t k = 0; k < items.size(); ++k) {
    TDataField& f = FFields[k];
    const std::string& item = items[k];
    const size_t at = item.find('@');
    f.Name = item.substr(0, at);
    f.pardef.clear();
    if (at != std::string::npos) {
      const std::string layout = TrimStr(std::string_view(item).substr(at + 1));
      size_t letter = 0;
      while (letter < layout.size() && !IsAsciiLetter(layout[letter])) ++letter;
      f.FWidth = platform::TryStrToInt(layout.substr(0, letter)).value_or(0);
      std::string rest = layout.substr(letter);
      if (!rest.empty()) {
        switch (rest[0]) {
          case 'L': case 'l': f.Align = ftLeft, rest.erase(0, 1); break;
          case 'M': case 'm': f.Align = ftMid, rest.erase(0, 1); break;
          case 'R': case 'r': f.Align = ftRight, rest.erase(0, 1); break;
          default: break;
        }
      }
      f.pardef = UpperCaseAscii(rest);
    }
    f.FLeft = offset;
    offset += f.FWidth;
    if (hi == 0) needed = std::max(needed, LogStrHeight(f.Name, f.FWidth));
  }
  FFields.resize(items.size());
  if (hi == 0) hi = needed;
  return offset;
}

int32_t TPageDef::AddDef(int32_t left, int32_t top, int32_t hi, std::string_view defs, int32_t /*stat*/) {
  auto rec = std::make_unique<TPageDefRec>();
  rec->Defs = defs;
  int32_t l = left == -1 ? FCurLeft : left == -2 ? FLastLeft : left;
  int32_t t = top == -1 ? FCurTop : top == -2 ? FLastTop : top == 0 ? FLineTop : top;
  if (left == 0) {
    rec->SetStatusFlag(0, true);
    t = FCurTop;
    FLineTop = t;
  }
  rec->Left = l;
  rec->Top = t;
  rec->Wid = ParseDefs(rec->Defs, hi);
  rec->Hi = hi;
  FLastLeft = l;
  FCurLeft = l + rec->Wid;
  FLastTop = t;
  FCurTop = t + hi;
  FMaxWidth = std::max(FMaxWidth, FCurLeft);
  FMaxHeight = std::max(FMaxHeight, FCurTop);
  FDefs.Add(std::move(rec));
  return FCurLeft;
}

int32_t TPageDef::FormCells(int32_t top, std::vector<std::unique_ptr<TTableCell>>& cells, bool clearCells) {
  if (clearCells) cells.clear();
  for (size_t i = 0; i < FDefs.Count(); ++i) {
    const auto& seg = *static_cast<const TPageDefRec*>(FDefs[i]);
    int32_t hi = seg.Hi;
    ParseDefs(seg.Defs, hi);
    for (const TDataField& f : FFields) {
      auto cell = std::make_unique<TTableCell>(
          TTableCell::CreateCell(seg.Left + f.FLeft, seg.Top + top, f.FWidth, seg.Hi, f.Name));
      cell->Align = f.Align;
      ApplyBorderCode(*cell, f.pardef, top, FMaxWidth);
      cells.push_back(std::move(cell));
    }
  }
  return FMaxHeight + top;
}

int32_t TPageDef::LogStrHeight(std::string_view text, int32_t wid) {
  const int32_t limit = wid - 2;
  int32_t lines = 0;
  while (!text.empty()) {
    size_t cut = text.find("\r\n");
    size_t skip = 2;
    if (cut == std::string_view::npos) {
      cut = text.find('$');
      if (cut == std::string_view::npos) cut = text.find('\n');
      skip = 1;
    }
    lines += WrappedLines(text.substr(0, cut), limit);
    text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + skip);
  }
  return std::max(lines, 1);
}
