/*
 * Keeps the records that describe a printed page (fonts, header and footer, page settings, data
 * bindings) and fills in the %name% fields of print text. The records share one pattern: the
 * TDataPacket part is handled first, then the own fields, for streams, XML, copying and clearing.
 * Stream data carries no field names, so a record's save and load must go through the fields in
 * the same order, while XML finds them by name. Nested records are handled by their own methods,
 * from page settings down to header and footer and on to their fonts. Header and footer can also
 * be kept in an ini section, and TTransPrnStr works on its own, from its table, page numbers and
 * date.
 */
#include "print/PageRecords.h"

#include <algorithm>

#include "base/core/records/XmlValues.h"
#include "base/core/text/TextHelpers.h"
#include "platform/DateTime.h"
#include "platform/NumberText.h"

// -- TFontEx ----------------------------------------------------------------------------------

namespace {

// Ties one style flag to the letter that stands for it in XML.
struct StyleLetter {
  uint8_t bit;
  char letter;
};
// Both conversions below walk this table, so a style added here works in either direction. Its
// order is also the order of the letters written.
constexpr StyleLetter kStyleLetters[] = {
    {fsBold, 'B'}, {fsItalic, 'I'}, {fsUnderline, 'U'}, {fsStrikeOut, 'S'}};

}  // namespace

// Bold plus underline gives "BU", and a style of 0 gives an empty string. Bits without a table
// entry are dropped, so such bits survive the stream form, which stores the raw byte, but not the
// XML form.
std::string FontStyleToLetters(uint8_t style) {
  std::string text;
  for (const StyleLetter& s : kStyleLetters)
    if (style & s.bit) text += s.letter;
  return text;
}

// Looks for each known letter anywhere in the text, so order and repeats do not matter: "SB" and
// "BSB" both give bold plus strikeout. Matching is case-sensitive, unknown letters are ignored,
// and an empty text gives 0.
uint8_t FontStyleFromLetters(std::string_view text) {
  uint8_t style = 0;
  for (const StyleLetter& s : kStyleLetters)
    if (text.find(s.letter) != std::string_view::npos) style |= s.bit;
  return style;
}

// The order here is the stream format, and LoadFromStream reads back in exactly this order. A
// field moved or added on one side only would shift all that follows, including the data of the
// record that contains this font.
void TFontEx::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, FontName);
  StreamWriteInt(s, FontSize);
  StreamWriteInt(s, FontColor);
  StreamWriteByte(s, FontStyle);
}

// Fills the fields in place as they arrive, so a read that throws halfway leaves the earlier
// fields already changed.
void TFontEx::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, FontName);
  StreamReadInt(s, FontSize);
  StreamReadInt(s, FontColor);
  StreamReadByte(s, FontStyle);
}

// A source that is not a TFontEx passes on its TDataPacket part only, and the font fields stay as
// they were.
void TFontEx::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  if (const auto* f = ObjectAs<TFontEx>(source)) {
    FontName = f->FontName;
    FontSize = f->FontSize;
    FontColor = f->FontColor;
    FontStyle = f->FontStyle;
  }
}

void TFontEx::Clear() {
  TDataPacket::Clear();
  FontName.clear();
  FontSize = 0;
  FontColor = 0;
  FontStyle = 0;
}

void TFontEx::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "FontName", FontName);
  XmlReadAttrInt(e, "FontSize", FontSize);
  XmlReadAttrInt(e, "FontColor", FontColor);
  // The style has to go through its letter form because the attribute holds letters such as "BI",
  // not a number. The field is assigned whatever the text holds, so text without a known letter
  // resets the style to 0.
  FontStyle = FontStyleFromLetters(XmlReadAttr(e, "FontStyle"));
}

void TFontEx::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "FontName", FontName);
  XmlWriteAttrInt(e, "FontSize", FontSize);
  XmlWriteAttrInt(e, "FontColor", FontColor);
  XmlWriteAttr(e, "FontStyle", FontStyleToLetters(FontStyle));
}

// -- TPageHeadFootBase ------------------------------------------------------------------------

TPageHeadFootBase::TPageHeadFootBase() = default;

// Each font is written as a complete packet with its own TDataPacket part, between the three texts
// and the three image names. A change to the TFontEx stream layout therefore changes this layout
// too, and that of the page settings, which embed two of these records.
void TPageHeadFootBase::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  StreamWriteBool(s, Enabled);
  StreamWriteInt(s, Pos);
  StreamWriteInt(s, LineType);
  StreamWriteStr(s, Left);
  StreamWriteStr(s, Mid);
  StreamWriteStr(s, Right);
  FontLeft.SaveToStream(s);
  FontMid.SaveToStream(s);
  FontRight.SaveToStream(s);
  StreamWriteStr(s, ImageFileLeft);
  StreamWriteStr(s, ImageFileMid);
  StreamWriteStr(s, ImageFileRight);
}

// Reads straight into the members, in the order used by SaveToStream. TPageInfoBase calls this on
// a temporary copy, which is how its own header and footer stay intact when a read throws.
void TPageHeadFootBase::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadBool(s, Enabled);
  StreamReadInt(s, Pos);
  StreamReadInt(s, LineType);
  StreamReadStr(s, Left);
  StreamReadStr(s, Mid);
  StreamReadStr(s, Right);
  FontLeft.LoadFromStream(s);
  FontMid.LoadFromStream(s);
  FontRight.LoadFromStream(s);
  StreamReadStr(s, ImageFileLeft);
  StreamReadStr(s, ImageFileMid);
  StreamReadStr(s, ImageFileRight);
}

void TPageHeadFootBase::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  if (const auto* h = ObjectAs<TPageHeadFootBase>(source)) {
    Enabled = h->Enabled;
    Pos = h->Pos;
    LineType = h->LineType;
    Left = h->Left;
    Mid = h->Mid;
    Right = h->Right;
    // Fonts are copied through their own AssignFrom so that their TDataPacket part is treated the
    // same way as in any other font copy.
    FontLeft.AssignFrom(&h->FontLeft);
    FontMid.AssignFrom(&h->FontMid);
    FontRight.AssignFrom(&h->FontRight);
    ImageFileLeft = h->ImageFileLeft;
    ImageFileMid = h->ImageFileMid;
    ImageFileRight = h->ImageFileRight;
  }
}

// Resets to zero and empty, which is not the same as the ini defaults: after Clear, Pos and the
// font sizes are 0, while LoadFromInf on a section without these keys gives 100 and 9.
void TPageHeadFootBase::Clear() {
  TDataPacket::Clear();
  Enabled = false;
  Pos = 0;
  LineType = 0;
  Left.clear();
  Mid.clear();
  Right.clear();
  FontLeft.Clear();
  FontMid.Clear();
  FontRight.Clear();
  ImageFileLeft.clear();
  ImageFileMid.clear();
  ImageFileRight.clear();
}

namespace {

// A nested record in child element `name`; a missing child clears the record.
void ReadChildRecord(platform::XmlNode e, std::string_view name, TDataPacket& record) {
  platform::XmlNode child = XmlFindChild(e, name);
  // Clearing comes before decoding so that no value of the earlier record can remain in a field
  // the decode does not set.
  record.Clear();
  if (child) record.XMLDecode(child);
}

}  // namespace

// The plain values are attributes of e itself, while each font is a child element of its own. A
// font whose element is absent ends up cleared and does not keep its former value.
void TPageHeadFootBase::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrBool(e, "Enabled", Enabled);
  XmlReadAttrInt(e, "Pos", Pos);
  XmlReadAttrInt(e, "LineType", LineType);
  XmlReadAttr(e, "Left", Left);
  XmlReadAttr(e, "Mid", Mid);
  XmlReadAttr(e, "Right", Right);
  ReadChildRecord(e, "FontLeft", FontLeft);
  ReadChildRecord(e, "FontMid", FontMid);
  ReadChildRecord(e, "FontRight", FontRight);
  XmlReadAttr(e, "ImageFileLeft", ImageFileLeft);
  XmlReadAttr(e, "ImageFileMid", ImageFileMid);
  XmlReadAttr(e, "ImageFileRight", ImageFileRight);
}

// Adds one child element per font, even for a cleared one, under the names XMLDecode searches for.
// The names are the format: renaming one here alone would make the decoder treat that font as
// missing.
void TPageHeadFootBase::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrBool(e, "Enabled", Enabled);
  XmlWriteAttrInt(e, "Pos", Pos);
  XmlWriteAttrInt(e, "LineType", LineType);
  XmlWriteAttr(e, "Left", Left);
  XmlWriteAttr(e, "Mid", Mid);
  XmlWriteAttr(e, "Right", Right);
  FontLeft.XMLEnCode(XmlAddChild(e, "FontLeft"));
  FontMid.XMLEnCode(XmlAddChild(e, "FontMid"));
  FontRight.XMLEnCode(XmlAddChild(e, "FontRight"));
  XmlWriteAttr(e, "ImageFileLeft", ImageFileLeft);
  XmlWriteAttr(e, "ImageFileMid", ImageFileMid);
  XmlWriteAttr(e, "ImageFileRight", ImageFileRight);
}

namespace {

// Puts the prefix directly before the name with no separator, so several headers or footers can
// share one ini section. With prefix "Head" and name "Pos" the key is "HeadPos".
std::string Key(std::string_view prefix, std::string_view name) {
  std::string key(prefix);
  key += name;
  return key;
}

// Values used by LoadFromInf when a key is absent from the ini section.
constexpr std::string_view kDefaultFontName = "宋体";
constexpr int32_t kDefaultFontSize = 9;
constexpr int32_t kDefaultHeadFootPos = 100;

}  // namespace

// Each setting has a default, so an absent section yields a disabled record with empty texts and
// the default font and position. For the fonts only name and size come from the ini; colour and
// style keep what the record held before the call.
void TPageHeadFootBase::LoadFromInf(TSysIni& ini, std::string_view section,
                                    std::string_view prefix) {
  Enabled = ini.ReadBoolean(section, Key(prefix, "Enabled"), false);
  Pos = ini.ReadInteger(section, Key(prefix, "Pos"), kDefaultHeadFootPos);
  LineType = ini.ReadInteger(section, Key(prefix, "LineType"), 0);
  Left = ini.ReadString(section, Key(prefix, "Left"), "");
  Mid = ini.ReadString(section, Key(prefix, "Mid"), "");
  Right = ini.ReadString(section, Key(prefix, "Right"), "");
  // The ini keys shorten the side to one letter (FontLName, ImageFileL), unlike the XML names
  // FontLeft and ImageFileLeft. They must match WriteToInf exactly, or saved settings would
  // silently fall back to the defaults.
  FontLeft.FontName = ini.ReadString(section, Key(prefix, "FontLName"), kDefaultFontName);
  FontLeft.FontSize = ini.ReadInteger(section, Key(prefix, "FontLSize"), kDefaultFontSize);
  FontMid.FontName = ini.ReadString(section, Key(prefix, "FontMName"), kDefaultFontName);
  FontMid.FontSize = ini.ReadInteger(section, Key(prefix, "FontMSize"), kDefaultFontSize);
  FontRight.FontName = ini.ReadString(section, Key(prefix, "FontRName"), kDefaultFontName);
  FontRight.FontSize = ini.ReadInteger(section, Key(prefix, "FontRSize"), kDefaultFontSize);
  ImageFileLeft = ini.ReadString(section, Key(prefix, "ImageFileL"), "");
  ImageFileMid = ini.ReadString(section, Key(prefix, "ImageFileM"), "");
  ImageFileRight = ini.ReadString(section, Key(prefix, "ImageFileR"), "");
}

// Counterpart of LoadFromInf, with the same section, prefix and key names. Font colour and style
// are not written, so the stream or XML form is needed to carry them.
void TPageHeadFootBase::WriteToInf(TSysIni& ini, std::string_view section,
                                   std::string_view prefix) {
  ini.WriteBoolean(section, Key(prefix, "Enabled"), Enabled);
  ini.WriteInteger(section, Key(prefix, "Pos"), Pos);
  ini.WriteInteger(section, Key(prefix, "LineType"), LineType);
  ini.WriteString(section, Key(prefix, "Left"), Left);
  ini.WriteString(section, Key(prefix, "Mid"), Mid);
  ini.WriteString(section, Key(prefix, "Right"), Right);
  ini.WriteString(section, Key(prefix, "FontLName"), FontLeft.FontName);
  ini.WriteInteger(section, Key(prefix, "FontLSize"), FontLeft.FontSize);
  ini.WriteString(section, Key(prefix, "FontMName"), FontMid.FontName);
  ini.WriteInteger(section, Key(prefix, "FontMSize"), FontMid.FontSize);
  ini.WriteString(section, Key(prefix, "FontRName"), FontRight.FontName);
  ini.WriteInteger(section, Key(prefix, "FontRSize"), FontRight.FontSize);
  ini.WriteString(section, Key(prefix, "ImageFileL"), ImageFileLeft);
  ini.WriteString(section, Key(prefix, "ImageFileM"), ImageFileMid);
  ini.WriteString(section, Key(prefix, "ImageFileR"), ImageFileRight);
}

// -- TPageInfoBase ----------------------------------------------------------------------------

TPageInfoBase::TPageInfoBase() { SetMinVersion(kPageInfoVersion); }

// Writes the newer of the two layouts LoadFromStream understands: orientation as a boolean,
// StartPageNum after the footer, and the title, body and head font settings after LineHeight.
// Anything added or moved here needs the same change in the loader's branch for current data.
void TPageInfoBase::SaveToStream(TStream& s) const {
  TDataPacket::SaveToStream(s);
  for (double v : {Top, Left, Bottom, Right, Rate}) StreamWriteDouble(s, v);
  StreamWriteBool(s, IsPortrait);
  StreamWriteBool(s, Bgmy);
  StreamWriteInt(s, PaperNum);
  for (double v : {PaperWidth, PaperHeight, VPaperWidth, VPaperHeight}) StreamWriteDouble(s, v);
  StreamWriteInt(s, RowCnt);
  StreamWriteInt(s, ColCnt);
  StreamWriteBool(s, MergePage);
  StreamWriteBool(s, MergeUserDef);
  StreamWriteDouble(s, MergeWidth);
  StreamWriteBool(s, EnUserPaper);
  PageHead.SaveToStream(s);
  PageFoot.SaveToStream(s);
  StreamWriteInt(s, StartPageNum);
  StreamWriteDouble(s, LineHeight);
  StreamWriteStr(s, TitleFontName);
  StreamWriteInt(s, TitleFontRate);
  StreamWriteStr(s, FontName);
  StreamWriteInt(s, FontRate);
  StreamWriteStr(s, HeadFontName);
  StreamWriteInt(s, HeadFontRate);
  StreamWriteInt(s, ExcelXRate);
  StreamWriteInt(s, ExcelYRate);
  StreamWriteInt(s, ExcelPageRate);
}

void TPageInfoBase::LoadFromStream(TStream& s) {
  // Everything is read into a copy first, so a stream that ends early leaves this record as
  // it was.
  TPageInfoBase r;
  // Starting from the present values matters for the old layout, which has no title, body or head
  // font settings: those six fields then keep what this record already had.
  r.AssignFrom(this);
  // The qualified call reads the base part only. An unqualified call on r would enter this method
  // again and never end.
  r.TDataPacket::LoadFromStream(s);
  // Pointers are needed here because a list of plain doubles would hold copies, and the values
  // read would be lost. The order must equal that of the list in SaveToStream.
  for (double* v : {&r.Top, &r.Left, &r.Bottom, &r.Right, &r.Rate}) StreamReadDouble(s, *v);
  // Chosen once, after the base part has been read, and then used at every point where the layouts
  // differ: orientation, the place of StartPageNum and the font settings.
  const bool oldLayout = r.LoadVersion() < kPageInfoVersion;
  if (oldLayout) {
    // The old layout stores the opposite sense: 0 means portrait and any other value means
    // landscape. A stored 1 therefore becomes IsPortrait = false.
    uint8_t landscape = 0;
    StreamReadByte(s, landscape);
    r.IsPortrait = landscape == 0;
  } else {
    StreamReadBool(s, r.IsPortrait);
  }
  StreamReadBool(s, r.Bgmy);
  StreamReadInt(s, r.PaperNum);
  for (double* v : {&r.PaperWidth, &r.PaperHeight, &r.VPaperWidth, &r.VPaperHeight})
    StreamReadDouble(s, *v);
  StreamReadInt(s, r.RowCnt);
  StreamReadInt(s, r.ColCnt);
  StreamReadBool(s, r.MergePage);
  StreamReadBool(s, r.MergeUserDef);
  StreamReadDouble(s, r.MergeWidth);
  StreamReadBool(s, r.EnUserPaper);
  // The old layout has StartPageNum before the header and the new one has it after the footer.
  // Exactly one of the two reads runs, and each must stay on its side of the nested records to
  // keep the stream position right.
  if (oldLayout) StreamReadInt(s, r.StartPageNum);
  r.PageHead.LoadFromStream(s);
  r.PageFoot.LoadFromStream(s);
  if (!oldLayout) StreamReadInt(s, r.StartPageNum);
  StreamReadDouble(s, r.LineHeight);
  if (!oldLayout) {
    StreamReadStr(s, r.TitleFontName);
    StreamReadInt(s, r.TitleFontRate);
    StreamReadStr(s, r.FontName);
    StreamReadInt(s, r.FontRate);
    StreamReadStr(s, r.HeadFontName);
    StreamReadInt(s, r.HeadFontRate);
  }
  StreamReadInt(s, r.ExcelXRate);
  StreamReadInt(s, r.ExcelYRate);
  StreamReadInt(s, r.ExcelPageRate);
  // From here on nothing more is read from the stream, so this record changes only after every
  // read has succeeded.
  AssignFrom(&r);
  // Identity, status and load version are carried over one by one, so they end up as the stream
  // gave them and do not depend on what the base AssignFrom chooses to copy.
  FID = r.FID;
  FStatus = r.FStatus;
  FLoadVersion = r.FLoadVersion;
  SetPUniqID(r.PUniqID());
}

void TPageInfoBase::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  const auto* p = ObjectAs<TPageInfoBase>(source);
  // A source of another type has no page settings to give, and copying a record onto itself would
  // change nothing. The base part has already been assigned in both cases.
  if (!p || p == this) return;
  Top = p->Top;
  Left = p->Left;
  Bottom = p->Bottom;
  Right = p->Right;
  Rate = p->Rate;
  IsPortrait = p->IsPortrait;
  Bgmy = p->Bgmy;
  PaperNum = p->PaperNum;
  PaperWidth = p->PaperWidth;
  PaperHeight = p->PaperHeight;
  VPaperWidth = p->VPaperWidth;
  VPaperHeight = p->VPaperHeight;
  RowCnt = p->RowCnt;
  ColCnt = p->ColCnt;
  MergePage = p->MergePage;
  MergeUserDef = p->MergeUserDef;
  MergeWidth = p->MergeWidth;
  EnUserPaper = p->EnUserPaper;
  PageHead.AssignFrom(&p->PageHead);
  PageFoot.AssignFrom(&p->PageFoot);
  StartPageNum = p->StartPageNum;
  LineHeight = p->LineHeight;
  TitleFontName = p->TitleFontName;
  TitleFontRate = p->TitleFontRate;
  FontName = p->FontName;
  FontRate = p->FontRate;
  HeadFontName = p->HeadFontName;
  HeadFontRate = p->HeadFontRate;
  ExcelXRate = p->ExcelXRate;
  ExcelYRate = p->ExcelYRate;
  ExcelPageRate = p->ExcelPageRate;
}

// Portrait is the one setting that does not go to zero, false or empty, so a cleared record
// describes an upright page with no size and no margins.
void TPageInfoBase::Clear() {
  TDataPacket::Clear();
  Top = Left = Bottom = Right = Rate = 0;
  IsPortrait = true;
  Bgmy = false;
  PaperNum = 0;
  PaperWidth = PaperHeight = VPaperWidth = VPaperHeight = 0;
  RowCnt = ColCnt = 0;
  MergePage = MergeUserDef = false;
  MergeWidth = 0;
  EnUserPaper = false;
  PageHead.Clear();
  PageFoot.Clear();
  StartPageNum = 0;
  LineHeight = 0;
  TitleFontName.clear();
  FontName.clear();
  HeadFontName.clear();
  TitleFontRate = FontRate = HeadFontRate = 0;
  ExcelXRate = ExcelYRate = ExcelPageRate = 0;
}

// Decodes directly into this record, without the temporary copy used for streams, and knows no old
// layout: orientation is read as IsPortrait in the same sense as the field.
void TPageInfoBase::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttrFloat(e, "Top", Top);
  XmlReadAttrFloat(e, "Left", Left);
  XmlReadAttrFloat(e, "Bottom", Bottom);
  XmlReadAttrFloat(e, "Right", Right);
  XmlReadAttrFloat(e, "Rate", Rate);
  XmlReadAttrBool(e, "IsPortrait", IsPortrait);
  XmlReadAttrBool(e, "Bgmy", Bgmy);
  XmlReadAttrInt(e, "PaperNum", PaperNum);
  XmlReadAttrFloat(e, "PaperWidth", PaperWidth);
  XmlReadAttrFloat(e, "PaperHeight", PaperHeight);
  XmlReadAttrFloat(e, "VPaperWidth", VPaperWidth);
  XmlReadAttrFloat(e, "VPaperHeight", VPaperHeight);
  XmlReadAttrInt(e, "RowCnt", RowCnt);
  XmlReadAttrInt(e, "ColCnt", ColCnt);
  XmlReadAttrBool(e, "MergePage", MergePage);
  XmlReadAttrBool(e, "MergeUserDef", MergeUserDef);
  XmlReadAttrFloat(e, "MergeWidth", MergeWidth);
  XmlReadAttrBool(e, "EnUserPaper", EnUserPaper);
  // Header and footer are child elements, each with its own font elements inside. If one is
  // absent, that part is cleared and nothing of the earlier header or footer remains.
  ReadChildRecord(e, "PageHead", PageHead);
  ReadChildRecord(e, "PageFoot", PageFoot);
  XmlReadAttrInt(e, "StartPageNum", StartPageNum);
  XmlReadAttrFloat(e, "LineHeight", LineHeight);
  XmlReadAttr(e, "TitleFontName", TitleFontName);
  XmlReadAttrInt(e, "TitleFontRate", TitleFontRate);
  XmlReadAttr(e, "FontName", FontName);
  XmlReadAttrInt(e, "FontRate", FontRate);
  XmlReadAttr(e, "HeadFontName", HeadFontName);
  XmlReadAttrInt(e, "HeadFontRate", HeadFontRate);
  XmlReadAttrInt(e, "ExcelXRate", ExcelXRate);
  XmlReadAttrInt(e, "ExcelYRate", ExcelYRate);
  XmlReadAttrInt(e, "ExcelPageRate", ExcelPageRate);
}

// Uses the same names as XMLDecode. An attribute's position has no meaning in XML, so unlike in
// SaveToStream the order of these calls can change freely.
void TPageInfoBase::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttrFloat(e, "Top", Top);
  XmlWriteAttrFloat(e, "Left", Left);
  XmlWriteAttrFloat(e, "Bottom", Bottom);
  XmlWriteAttrFloat(e, "Right", Right);
  XmlWriteAttrFloat(e, "Rate", Rate);
  XmlWriteAttrBool(e, "IsPortrait", IsPortrait);
  XmlWriteAttrBool(e, "Bgmy", Bgmy);
  XmlWriteAttrInt(e, "PaperNum", PaperNum);
  XmlWriteAttrFloat(e, "PaperWidth", PaperWidth);
  XmlWriteAttrFloat(e, "PaperHeight", PaperHeight);
  XmlWriteAttrFloat(e, "VPaperWidth", VPaperWidth);
  XmlWriteAttrFloat(e, "VPaperHeight", VPaperHeight);
  XmlWriteAttrInt(e, "RowCnt", RowCnt);
  XmlWriteAttrInt(e, "ColCnt", ColCnt);
  XmlWriteAttrBool(e, "MergePage", MergePage);
  XmlWriteAttrBool(e, "MergeUserDef", MergeUserDef);
  XmlWriteAttrFloat(e, "MergeWidth", MergeWidth);
  XmlWriteAttrBool(e, "EnUserPaper", EnUserPaper);
  PageHead.XMLEnCode(XmlAddChild(e, "PageHead"));
  PageFoot.XMLEnCode(XmlAddChild(e, "PageFoot"));
  XmlWriteAttrInt(e, "StartPageNum", StartPageNum);
  XmlWriteAttrFloat(e, "LineHeight", LineHeight);
  XmlWriteAttr(e, "TitleFontName", TitleFontName);
  XmlWriteAttrInt(e, "TitleFontRate", TitleFontRate);
  XmlWriteAttr(e, "FontName", FontName);
  XmlWriteAttrInt(e, "FontRate", FontRate);
  XmlWriteAttr(e, "HeadFontName", HeadFontName);
  XmlWriteAttrInt(e, "HeadFontRate", HeadFontRate);
  XmlWriteAttrInt(e, "ExcelXRate", ExcelXRate);
  XmlWriteAttrInt(e, "ExcelYRate", ExcelYRate);
  XmlWriteAttrInt(e, "ExcelPageRate", ExcelPageRate);
}

// -- TDataBindDef -----------------------------------------------------------------------------

void TDataBindDef::SaveToStream(TStream& s) const {
  // The base part and then this fixed order form the stream layout. Most values are strings, so
  // swapping two of them would still load without an error but put the texts in the wrong fields.
  TDataPacket::SaveToStream(s);
  StreamWriteStr(s, PropPath);
  StreamWriteStr(s, Source);
  StreamWriteStr(s, Group);
  StreamWriteStr(s, ValId);
  StreamWriteBool(s, EnEmpty);
  StreamWriteInt(s, ChkType);
  StreamWriteStr(s, ChkExpr);
  StreamWriteStr(s, Hint);
  StreamWriteStr(s, Right);
  StreamWriteStr(s, UserAttribs);
}

// Must follow SaveToStream field by field, with EnEmpty and ChkType read between the strings at
// the same places.
void TDataBindDef::LoadFromStream(TStream& s) {
  TDataPacket::LoadFromStream(s);
  StreamReadStr(s, PropPath);
  StreamReadStr(s, Source);
  StreamReadStr(s, Group);
  StreamReadStr(s, ValId);
  StreamReadBool(s, EnEmpty);
  StreamReadInt(s, ChkType);
  StreamReadStr(s, ChkExpr);
  StreamReadStr(s, Hint);
  StreamReadStr(s, Right);
  StreamReadStr(s, UserAttribs);
}

// A source of a different type changes only the base part and leaves the binding as it was.
void TDataBindDef::AssignFrom(const TDataPacket* source) {
  TDataPacket::AssignFrom(source);
  if (const auto* d = ObjectAs<TDataBindDef>(source)) {
    PropPath = d->PropPath;
    Source = d->Source;
    Group = d->Group;
    ValId = d->ValId;
    EnEmpty = d->EnEmpty;
    ChkType = d->ChkType;
    ChkExpr = d->ChkExpr;
    Hint = d->Hint;
    Right = d->Right;
    UserAttribs = d->UserAttribs;
  }
}

// After this the binding is empty, with EnEmpty false and ChkType 0. A new field should be reset
// here too, or a reused record would carry its old value along.
void TDataBindDef::Clear() {
  TDataPacket::Clear();
  PropPath.clear();
  Source.clear();
  Group.clear();
  ValId.clear();
  EnEmpty = false;
  ChkType = 0;
  ChkExpr.clear();
  Hint.clear();
  Right.clear();
  UserAttribs.clear();
}

// The attribute names equal the field names and must stay in step with XMLEnCode.
void TDataBindDef::XMLDecode(platform::XmlNode e) {
  TDataPacket::XMLDecode(e);
  XmlReadAttr(e, "PropPath", PropPath);
  XmlReadAttr(e, "Source", Source);
  XmlReadAttr(e, "Group", Group);
  XmlReadAttr(e, "ValId", ValId);
  XmlReadAttrBool(e, "EnEmpty", EnEmpty);
  XmlReadAttrInt(e, "ChkType", ChkType);
  XmlReadAttr(e, "ChkExpr", ChkExpr);
  XmlReadAttr(e, "Hint", Hint);
  XmlReadAttr(e, "Right", Right);
  XmlReadAttr(e, "UserAttribs", UserAttribs);
}

void TDataBindDef::XMLEnCode(platform::XmlNode e) const {
  TDataPacket::XMLEnCode(e);
  XmlWriteAttr(e, "PropPath", PropPath);
  XmlWriteAttr(e, "Source", Source);
  XmlWriteAttr(e, "Group", Group);
  XmlWriteAttr(e, "ValId", ValId);
  XmlWriteAttrBool(e, "EnEmpty", EnEmpty);
  XmlWriteAttrInt(e, "ChkType", ChkType);
  XmlWriteAttr(e, "ChkExpr", ChkExpr);
  XmlWriteAttr(e, "Hint", Hint);
  XmlWriteAttr(e, "Right", Right);
  XmlWriteAttr(e, "UserAttribs", UserAttribs);
}

// -- TTransPrnStr -----------------------------------------------------------------------------

TTransPrnStr::TTransPrnStr(std::string_view /*transTable*/) {}

// Drops each line feed that does not directly follow a carriage return and keeps whole CR LF
// pairs, so "a\r\nb\nc" becomes "a\r\nbc". The check looks at the input, not at the output, so in
// "\r\n\n" the second line feed goes as well. A line feed at the very start has nothing before it
// and is dropped.
std::string TTransPrnStr::RemoveBareLF(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) continue;
    out += text[i];
  }
  return out;
}

// Replaces only the first %name% in the text; later ones stay as they are within one call. A name
// that does not occur leaves the text unchanged. The closing percent sign is part of the search,
// so looking for %页% does not hit %页码%.
void TTransPrnStr::ReplaceField(std::string& text, std::string_view name, std::string_view value) {
  std::string field = "%";
  field += name;
  field += '%';
  size_t at = text.find(field);
  if (at != std::string::npos) text.replace(at, field.size(), value);
}

namespace {

// v in decimal with leading zeros up to `width` digits.
std::string Padded(int v, size_t width) {
  std::string s = std::to_string(v);
  // The comparison guards the unsigned subtraction. 7 with width 2 gives "07", while 123 with
  // width 2 stays "123" and is not cut.
  return s.size() < width ? std::string(width - s.size(), '0') + s : s;
}

}  // namespace

// Expands the fields in a fixed order: first the lines of the table, then the built-in page, date
// and time fields. A table value may therefore itself contain a built-in field, which is filled in
// afterwards, and a table entry with a built-in name takes the first occurrence before the
// built-in value can. An empty source returns at once, without passing through AfterTrans.
std::string TTransPrnStr::TransStr(std::string_view source) {
  if (source.empty()) return {};
  std::string text(source);
  // The print date: the stored text when it reads as a date ("yyyy-M-d"), else today.
  TDateTime date = platform::Today();
  if (!FSysPrintDate.empty())
    if (auto parsed = platform::TryStrToDateTime(FSysPrintDate)) date = *parsed;
  for (const std::string& line : FTransTable) {
    // Only the first equals sign separates name from value, so "a=b=c" sets %a% to "b=c". Lines
    // without one, or with nothing before it, are skipped.
    size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    ReplaceField(text, std::string_view(line).substr(0, eq),
                 std::string_view(line).substr(eq + 1));
  }
  // A positive FDefaultTotalPage overrides the counted pages. With FPageNum 3, FPageNumBase 10,
  // FPageCount 12 and FDefaultTotalPage 20, %页% gives "3/20", %页码% "13", %总页数% "20", %原页码% "3" and
  // %原总页数% "12". With FDefaultTotalPage 0 the totals are all 12.
  const int32_t total = FDefaultTotalPage > 0 ? FDefaultTotalPage : FPageCount;
  const platform::DateParts d = platform::DecodeDateTime(date);
  ReplaceField(text, "页", std::to_string(FPageNum) + "/" + std::to_string(total));
  ReplaceField(text, "页码", std::to_string(FPageNum + FPageNumBase));
  ReplaceField(text, "总页数", std::to_string(total));
  ReplaceField(text, "原页码", std::to_string(FPageNum));
  ReplaceField(text, "原总页数", std::to_string(FPageCount));
  // Year, month and day come from the chosen print date, padded so that 5 March 2024 gives "2024",
  // "03" and "05".
  ReplaceField(text, "年", Padded(d.year, 4));
  ReplaceField(text, "月", Padded(d.month, 2));
  ReplaceField(text, "日", Padded(d.day, 2));
  // The time is taken from CurrentTime and not from the print date, so a stored date is combined
  // with the present time of day.
  ReplaceField(text, "时间", platform::TimeToStr(CurrentTime()));
  return AfterTrans(std::move(text));
}

// Ends every line with CR LF, the last one too. An empty table gives an empty string.
std::string TTransPrnStr::GetTransTable() {
  std::string text;
  for (const std::string& line : FTransTable) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// Replaces the whole table; lines from an earlier call are not kept. The lines are stored as they
// are, and TransStr decides at each use which of them are valid entries.
void TTransPrnStr::SetTransTable(std::string_view text) { FTransTable = SplitLines(text); }

// Last step of TransStr, given the text with its fields already replaced; here it hands the text
// back unchanged.
std::string TTransPrnStr::AfterTrans(std::string text) { return text; }

// Source of the time for the %时间% field; the date fields do not use it.
TDateTime TTransPrnStr::CurrentTime() { return platform::Now(); }
