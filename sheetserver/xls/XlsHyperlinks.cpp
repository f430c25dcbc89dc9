#include "sheetserver/xls/XlsHyperlinks_p.h"

namespace sheetserver {
namespace {

// A text of a hyperlink: its length in characters with the closing zero, the characters and
// the zero.
void AppendLinkText(TBiffBuffer& out, const std::u16string& text) {
  out.U32(static_cast<uint32_t>(text.size() + 1));
  for (char16_t u : text) out.U16(u);
  out.U16(0);
}

constexpr unsigned char kStdLinkClsid[16] = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                             0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr unsigned char kUrlMonikerClsid[16] = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                                0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr unsigned char kFileMonikerClsid[16] = {0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Hyperlink flags.
enum : uint32_t {
  hlHasMoniker = 0x01,
  hlIsAbsolute = 0x02,
  hlSiteGaveDisplayName = 0x04,
  hlHasLocation = 0x08,
  hlHasDisplayName = 0x10,
  hlMonikerSavedAsString = 0x100,
};

// The file moniker of a path: the "..\" it starts with counted, the path in ASCII (other
// characters as "?") and in full as UTF-16.
void AppendFileMoniker(TBiffBuffer& out, std::u16string path) {
  uint16_t upLevels = 0;
  while (path.size() >= 3 && path[0] == u'.' && path[1] == u'.' && (path[2] == u'\\' || path[2] == u'/')) {
    path.erase(0, 3);
    ++upLevels;
  }
  out.Append(std::string_view(reinterpret_cast<const char*>(kFileMonikerClsid), 16));
  out.U16(upLevels);
  out.U32(static_cast<uint32_t>(path.size() + 1));
  for (char16_t u : path) out.U8(u < 0x80 ? static_cast<uint8_t>(u) : '?');
  out.U8(0);
  out.U16(0xFFFF);
  out.U16(0xDEAD);
  out.Zeros(20);
  out.U32(static_cast<uint32_t>(6 + 2 * path.size()));
  out.U32(static_cast<uint32_t>(2 * path.size()));
  out.U16(3);
  for (char16_t u : path) out.U16(u);
}

bool IsAbsolutePath(const std::u16string& p) {
  return (!p.empty() && (p[0] == u'\\' || p[0] == u'/')) ||
         (p.size() >= 3 && p[1] == u':' && (p[2] == u'\\' || p[2] == u'/'));
}

}  // namespace

// The link object: its version 2, the flags of its kind, the address as the display name, then
// a URL moniker (URL), a file moniker (file), the path as a string (UNC) or the location (a
// place in the workbook).
void AppendHyperlink(TBiffBuffer& out, const THyperlink& link, const TCellArea& a) {
  const std::u16string address = TXlsText(link.Address).Units;
  size_t at = out.BeginRecord(biff::rtHLink);
  for (int32_t v : {a.Row1, a.Row2, a.Col1, a.Col2}) out.U16(static_cast<uint16_t>(v));
  out.Append(std::string_view(reinterpret_cast<const char*>(kStdLinkClsid), 16));
  out.U32(2);
  switch (link.Kind) {
    case THyperlinkKind::Url:
      out.U32(hlHasMoniker | hlIsAbsolute | hlSiteGaveDisplayName | hlHasDisplayName);
      AppendLinkText(out, address);
      out.Append(std::string_view(reinterpret_cast<const char*>(kUrlMonikerClsid), 16));
      out.U32(static_cast<uint32_t>(2 * (address.size() + 1)));
      for (char16_t u : address) out.U16(u);
      out.U16(0);
      break;
    case THyperlinkKind::File:
      out.U32(hlHasMoniker | hlSiteGaveDisplayName | hlHasDisplayName | (IsAbsolutePath(address) ? uint32_t{hlIsAbsolute} : 0u));
      AppendLinkText(out, address);
      AppendFileMoniker(out, address);
      break;
    case THyperlinkKind::Unc:
      out.U32(hlHasMoniker | hlIsAbsolute | hlMonikerSavedAsString | hlSiteGaveDisplayName | hlHasDisplayName);
      AppendLinkText(out, address);
      AppendLinkText(out, address);
      break;
    case THyperlinkKind::Workbook:
      out.U32(hlHasLocation | hlSiteGaveDisplayName | hlHasDisplayName);
      AppendLinkText(out, address);
      AppendLinkText(out, address);
      break;
  }
  out.EndRecord(at);
  if (link.ScreenTip.empty()) return;
  at = out.BeginRecord(biff::rtHLinkTooltip);
  out.U16(biff::rtHLinkTooltip);
  for (int32_t v : {a.Row1, a.Row2, a.Col1, a.Col2}) out.U16(static_cast<uint16_t>(v));
  for (char16_t u : TXlsText(link.ScreenTip).Units) out.U16(u);
  out.U16(0);
  out.EndRecord(at);
}

}  // namespace sheetserver
