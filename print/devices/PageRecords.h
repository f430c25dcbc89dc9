// The records that describe how a report page looks, whatever the output device: a font
// (TFontEx), a page header or footer (TPageHeadFootBase, TPageHeadFoot), a whole page with
// margins, scale, paper, page merging, fonts and spreadsheet rates (TPageInfoBase) and the
// data binding of a report cell (TDataBindDef). Their XML forms put every scalar field in an
// attribute of the record's element (left out when 0, empty or false) and nested records in
// child elements. Beside them stands the translator of header and footer placeholders
// (TTransPrnStr).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/core/records/RecordFields.h"
#include "base/core/settings/SysIni.h"
#include "platform/gfx/Canvas.h"
#include "platform/objects/Interface.h"
#include "platform/text/DateTime.h"

class IPageFieldDevice;

// The bits of TFontEx::FontStyle are the canvas font styles (fsBold, fsItalic, fsUnderline,
// fsStrikeOut).

// One font: face name, size in points, Windows colour value and style bits.
class TFontEx : public TFieldRecord<TFontEx> {
  LUMTREX_CLASS(TFontEx, TDataPacket)
public:
  // FontStyle is a byte in the stream and the attribute "FontStyle" of letters in XML, written
  // after the fields below.
  template <class V>
  static void Fields(V& v) {
    v.Attr("FontName", &Self::FontName);
    v.Attr("FontSize", &Self::FontSize);
    v.Attr("FontColor", &Self::FontColor);
    v.Bin(&Self::FontStyle);
  }

  std::string FontName;
  int32_t FontSize = 0;
  int32_t FontColor = 0;
  uint8_t FontStyle = 0;

  void XMLDecode(platform::XmlNode element) override;
  void XMLEnCode(platform::XmlNode element) const override;
};

// The style bits as letters "B", "I", "U", "S" in that order; and back, each bit set when its
// letter occurs anywhere in the text (letter case significant).
std::string FontStyleToLetters(uint8_t style);
uint8_t FontStyleFromLetters(std::string_view text);

// One page header or footer: three sections (left, centre, right), each with a text that may
// hold placeholders, a font and a picture file.
class TPageHeadFootBase : public TFieldRecord<TPageHeadFootBase> {
  LUMTREX_CLASS(TPageHeadFootBase, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("Enabled", &Self::Enabled);
    v.Attr("Pos", &Self::Pos);
    v.Attr("LineType", &Self::LineType);
    v.Attr("Left", &Self::Left);
    v.Attr("Mid", &Self::Mid);
    v.Attr("Right", &Self::Right);
    v.Packet("FontLeft", &Self::FontLeft);
    v.Packet("FontMid", &Self::FontMid);
    v.Packet("FontRight", &Self::FontRight);
    v.Attr("ImageFileLeft", &Self::ImageFileLeft);
    v.Attr("ImageFileMid", &Self::ImageFileMid);
    v.Attr("ImageFileRight", &Self::ImageFileRight);
  }

  bool Enabled = false;
  int32_t Pos = 0;       // distance from the paper edge in 0.1 mm
  int32_t LineType = 0;  // separator line: 0 none, 1 thin, 2 thick, 3 double
  std::string Left, Mid, Right;
  TFontEx FontLeft, FontMid, FontRight;
  std::string ImageFileLeft, ImageFileMid, ImageFileRight;


  // The INI form: every key is `prefix` followed by its name, in `section` of the store
  // (already pointed at the right file by the caller). Font colours and styles have no INI
  // form; loading leaves them as they are.
  void LoadFromInf(TSettingsStore& ini, std::string_view section, std::string_view prefix);
  void WriteToInf(TSettingsStore& ini, std::string_view section, std::string_view prefix);
};

// The header or footer the print tables create: positioned 1 cm from the edge.
class TPageHeadFoot : public TPageHeadFootBase {
  LUMTREX_CLASS(TPageHeadFoot, TPageHeadFootBase)
public:
  TPageHeadFoot() { Pos = 100; }
};

// The version TPageInfoBase writes; older streams have the landscape byte and no font names.
inline constexpr int32_t kPageInfoVersion = 1010;

// The page description of one report.
class TPageInfoBase : public TFieldRecord<TPageInfoBase> {
  LUMTREX_CLASS(TPageInfoBase, TDataPacket)
public:
  TPageInfoBase();

  // Older streams hold the landscape byte in place of IsPortrait, StartPageNum before the
  // header and footer, and no font names or rates.
  template <class V>
  static void Fields(V& v) {
    const bool current = v.Version() >= kPageInfoVersion;
    v.Attr("Top", &Self::Top);
    v.Attr("Left", &Self::Left);
    v.Attr("Bottom", &Self::Bottom);
    v.Attr("Right", &Self::Right);
    v.Attr("Rate", &Self::Rate);
    v.Attr("IsPortrait", &Self::IsPortrait);
    v.Attr("Bgmy", &Self::Bgmy);
    v.Attr("PaperNum", &Self::PaperNum);
    v.Attr("PaperWidth", &Self::PaperWidth);
    v.Attr("PaperHeight", &Self::PaperHeight);
    v.Attr("VPaperWidth", &Self::VPaperWidth);
    v.Attr("VPaperHeight", &Self::VPaperHeight);
    v.Attr("RowCnt", &Self::RowCnt);
    v.Attr("ColCnt", &Self::ColCnt);
    v.Attr("MergePage", &Self::MergePage);
    v.Attr("MergeUserDef", &Self::MergeUserDef);
    v.Attr("MergeWidth", &Self::MergeWidth);
    v.Attr("EnUserPaper", &Self::EnUserPaper);
    if (!current) v.Bin(&Self::StartPageNum);
    v.Packet("PageHead", &Self::PageHead);
    v.Packet("PageFoot", &Self::PageFoot);
    if (current) v.Attr("StartPageNum", &Self::StartPageNum);
    v.Attr("LineHeight", &Self::LineHeight);
    if (current) {
      v.Attr("TitleFontName", &Self::TitleFontName);
      v.Attr("TitleFontRate", &Self::TitleFontRate);
      v.Attr("FontName", &Self::FontName);
      v.Attr("FontRate", &Self::FontRate);
      v.Attr("HeadFontName", &Self::HeadFontName);
      v.Attr("HeadFontRate", &Self::HeadFontRate);
    }
    v.Attr("ExcelXRate", &Self::ExcelXRate);
    v.Attr("ExcelYRate", &Self::ExcelYRate);
    v.Attr("ExcelPageRate", &Self::ExcelPageRate);
  }

  double Top = 0, Left = 0, Bottom = 0, Right = 0;  // margins in cm
  double Rate = 0;                                  // print scale in percent
  bool IsPortrait = true;
  bool Bgmy = false;  // "表格满页": the table fills the page
  int32_t PaperNum = 0;
  double PaperWidth = 0, PaperHeight = 0;    // printer paper in cm (with EnUserPaper)
  double VPaperWidth = 0, VPaperHeight = 0;  // virtual paper of page merging in cm
  int32_t RowCnt = 0, ColCnt = 0;
  bool MergePage = false;
  bool MergeUserDef = false;
  double MergeWidth = 0;  // overlap of merged sheets in cm
  bool EnUserPaper = false;
  TPageHeadFootBase PageHead, PageFoot;
  int32_t StartPageNum = 0;
  double LineHeight = 0;  // table line height as a multiple of the font height
  std::string TitleFontName;
  int32_t TitleFontRate = 0;
  std::string FontName;
  int32_t FontRate = 0;
  std::string HeadFontName;
  int32_t HeadFontRate = 0;
  int32_t ExcelXRate = 0, ExcelYRate = 0, ExcelPageRate = 0;

  // Reads into a copy first, so a stream that ends early leaves the record as it was; fields
  // an older stream lacks keep their values.
  void LoadFromStream(TStream& stream) override;
  // IsPortrait back to true.
  void Clear() override;
};

// How one report cell binds to the report data tree; the user-defined reports give the fields
// their meaning, this record only stores them.
class TDataBindDef : public TFieldRecord<TDataBindDef> {
  LUMTREX_CLASS(TDataBindDef, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("PropPath", &Self::PropPath);
    v.Attr("Source", &Self::Source);
    v.Attr("Group", &Self::Group);
    v.Attr("ValId", &Self::ValId);
    v.Attr("EnEmpty", &Self::EnEmpty);
    v.Attr("ChkType", &Self::ChkType);
    v.Attr("ChkExpr", &Self::ChkExpr);
    v.Attr("Hint", &Self::Hint);
    v.Attr("Right", &Self::Right);
    v.Attr("UserAttribs", &Self::UserAttribs);
  }

  std::string PropPath;
  std::string Source;
  std::string Group;
  std::string ValId;
  bool EnEmpty = false;
  int32_t ChkType = 0;
  std::string ChkExpr;
  std::string Hint;
  std::string Right;
  std::string UserAttribs;
};

// What the placeholders of printed texts stand for.
struct TPrnPlaceholderValues {
  int32_t PageNum = 0;
  int32_t PageCount = 0;
  int32_t PageNumBase = 0;
  int32_t DefaultTotalPage = 0;  // shown as the total when positive, else PageCount
  TDateTime Date = 0;            // the print date of %年%, %月%, %日%
  TDateTime Time = 0;            // the time of day of %时间%
};

// Replaces the first "%" + name + "%" in the text (letter case significant).
void ReplacePrnField(std::string& text, std::string_view name, std::string_view value);
// Every placeholder replaced at its first occurrence: first the names of the "name=value" lines
// of `pairs` (lines without "=" or with an empty name are passed over), then 页 (page/total),
// 页码 (page + base), 总页数, 原页码, 原总页数, 年, 月, 日 and 时间. With `fields` the page
// numbers and counts become the device's page fields (a fixed total of DefaultTotalPage stays
// a number) and the rest of the text its plain text.
std::string ExpandPrnPlaceholders(std::string text, const std::vector<std::string>& pairs,
                                  const TPrnPlaceholderValues& values, IPageFieldDevice* fields = nullptr);

// Expands the placeholders of header and footer texts.
class ITransPrnStr : public virtual IInterface {
public:
  LUMTREX_INTERFACE(ITransPrnStr, IInterface, "{315C0D4A-0838-4994-9E34-728F226922CF}")
  // The text without every LF that does not follow a CR.
  virtual std::string RemoveBareLF(std::string_view text) = 0;
  // Replaces the first "%" + name + "%" in the text (letter case significant).
  virtual void ReplaceField(std::string& text, std::string_view name, std::string_view value) = 0;
  // Every placeholder expanded: the user's names, then 页, 页码, 总页数, 原页码, 原总页数,
  // 年, 月, 日, 时间.
  virtual std::string TransStr(std::string_view text) = 0;
  virtual int32_t GetDefaultTotalPage() = 0;
  virtual int32_t GetPageCount() = 0;
  virtual int32_t GetPageNum() = 0;
  virtual int32_t GetPageNumBase() = 0;
  virtual std::string GetSysPrintDate() = 0;
  // The replacement table, each line followed by CR LF.
  virtual std::string GetTransTable() = 0;
  virtual void SetDefaultTotalPage(int32_t value) = 0;
  virtual void SetPageCount(int32_t value) = 0;
  virtual void SetPageNum(int32_t value) = 0;
  virtual void SetPageNumBase(int32_t value) = 0;
  virtual void SetSysPrintDate(std::string_view value) = 0;
  // Replaces the whole table, one "name=value" line per entry.
  virtual void SetTransTable(std::string_view text) = 0;
};

class TTransPrnStr : public TInterfacedObject, public ITransPrnStr {
  LUMTREX_CLASS(TTransPrnStr, TInterfacedObject, ITransPrnStr)
public:
  // `transTable` is accepted and not used: callers fill the table with SetTransTable.
  explicit TTransPrnStr(std::string_view transTable = {});

  std::string RemoveBareLF(std::string_view text) override;
  void ReplaceField(std::string& text, std::string_view name, std::string_view value) override;
  std::string TransStr(std::string_view text) override;
  int32_t GetDefaultTotalPage() override { return FDefaultTotalPage; }
  int32_t GetPageCount() override { return FPageCount; }
  int32_t GetPageNum() override { return FPageNum; }
  int32_t GetPageNumBase() override { return FPageNumBase; }
  std::string GetSysPrintDate() override { return FSysPrintDate; }
  std::string GetTransTable() override;
  void SetDefaultTotalPage(int32_t value) override { FDefaultTotalPage = value; }
  void SetPageCount(int32_t value) override { FPageCount = value; }
  void SetPageNum(int32_t value) override { FPageNum = value; }
  void SetPageNumBase(int32_t value) override { FPageNumBase = value; }
  void SetSysPrintDate(std::string_view value) override { FSysPrintDate = value; }
  void SetTransTable(std::string_view text) override;

protected:
  // The last step of TransStr; the text unchanged here, for subclasses to post-process.
  virtual std::string AfterTrans(std::string text);
  // The time of day the placeholder 时间 shows; the clock here, for tests to fix.
  virtual TDateTime CurrentTime();

private:
  std::vector<std::string> FTransTable;
  std::string FSysPrintDate;
  int32_t FDefaultTotalPage = 0;
  int32_t FPageCount = 0;
  int32_t FPageNum = 0;
  int32_t FPageNumBase = 0;
};
