#include "PrintMan/reports/UserDefReport.h"

#include <cmath>

#include "base/core/records/RecordFields.h"
#include "base/core/records/XmlValues.h"
#include "base/core/text/NumberHelpers.h"
#include "base/core/text/TextHelpers.h"
#include "PrintMan/reports/CellFormat.h"
#include "doc/model/Doc.h"
#include "platform/files/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/Exception.h"

namespace printman {
namespace {

// Rounds to the nearest integer, halves to the even neighbour.
int32_t RoundEven(double x) { return static_cast<int32_t>(std::nearbyint(x)); }

// The version gates of the template's own fields.
constexpr int32_t kVerSourceFields = 2002;
constexpr int32_t kVerOptionsPaper = 2003;
constexpr int32_t kVerPrintDef = 2004;
constexpr int32_t kVerSubHz = 2005;
constexpr int32_t kVerBottomType = 2006;
constexpr int32_t kVerAttribItems = 2007;
constexpr int32_t kVerRanges = 2008;

void NormaliseFonts(TPageHeadFootBase& hf) {
  for (TFontEx* f : {&hf.FontLeft, &hf.FontMid, &hf.FontRight}) f->FontName = NormaliseHeadFootFont(f->FontName);
}

}  // namespace

std::string NormaliseHeadFootFont(std::string_view name) {
  static const std::string kSong = "宋体";
  if (name == "方正姚体") return kSong;
  std::u16string wide = platform::Utf8ToUtf16(name);
  if (wide.size() < 2) return kSong;
  const char16_t first = wide[0] == u'@' ? wide[1] : wide[0];
  if (first < 0x4E00 || first > 0x9FA5) return kSong;
  return std::string(name);
}

int32_t GetLogicSize(int32_t pixels) { return RoundEven(pixels / 12.0 * 32 + 0.5); }
int32_t GetScreenSize(int32_t units) { return RoundEven(units / 32.0 * 12 + 0.5); }

// -- TCellRowRpt ------------------------------------------------------------------------------

TCellRowRpt::TCellRowRpt() {
  SetMinVersion(kRowVersion);
}

void TCellRowRpt::SaveToStream(TStream& s) const {
  TCellRow::SaveToStream(s);
  StreamWriteInt(s, Height());
  StreamWriteStr(s, DataSource);
  StreamWriteStr(s, DataSourceLabel);
  StreamWriteInt(s, DataSourceType);
  StreamWriteInt(s, Level);
  StreamWriteInt(s, PageType);
}

void TCellRowRpt::LoadFromStream(TStream& s) {
  TCellRow::LoadFromStream(s);
  int32_t height = 0;
  if (LoadVersion() > 1000) StreamReadInt(s, height);
  std::string source, label;
  int32_t type = 0, level = 0, pageType = 0;
  StreamReadStr(s, source);
  StreamReadStr(s, label);
  StreamReadInt(s, type);
  StreamReadInt(s, level);
  StreamReadInt(s, pageType);
  SetHeight(height);
  DataSource = std::move(source);
  DataSourceLabel = std::move(label);
  DataSourceType = type;
  Level = level;
  PageType = pageType;
}

void TCellRowRpt::AssignFrom(const TDataPacket* source) {
  if (const auto* row = ObjectAs<TCellRowRpt>(source); row && row != this) {
    DataSource = row->DataSource;
    DataSourceLabel = row->DataSourceLabel;
    DataSourceType = row->DataSourceType;
    Level = row->Level;
    PageType = row->PageType;
  }
  TCellRow::AssignFrom(source);
}

void TCellRowRpt::Clear() {
  TCellRow::Clear();
  DataSource.clear();
  DataSourceLabel.clear();
  DataSourceType = 0;
  Level = 0;
  PageType = kNoPageType;
  DefNode = nullptr;
}

void TCellRowRpt::XMLEnCode(platform::XmlNode e) const {
  TCellRow::XMLEnCode(e);
  XmlWriteAttr(e, "DataSource", DataSource);
  XmlWriteAttr(e, "DataSourceLabel", DataSourceLabel);
  XmlWriteAttrInt(e, "DataSourceType", DataSourceType);
  XmlWriteAttrInt(e, "Level", Level);
  XmlWriteAttrInt(e, "PageType", PageType);
}

void TCellRowRpt::XMLDecode(platform::XmlNode e) {
  TCellRow::XMLDecode(e);
  DataSource = XmlReadAttr(e, "DataSource");
  DataSourceLabel = XmlReadAttr(e, "DataSourceLabel");
  DataSourceType = 0;
  Level = 0;
  PageType = 0;
  XmlReadAttrInt(e, "DataSourceType", DataSourceType);
  XmlReadAttrInt(e, "Level", Level);
  XmlReadAttrInt(e, "PageType", PageType);
}

// -- TCellRangeRpts ---------------------------------------------------------------------------

TCellRangeRpts::TCellRangeRpts() { SetNewRecordClass<TCellRangeRpt>(); }

TCellRangeRpt* TCellRangeRpts::Find(int32_t col, int32_t row) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (auto* r = Range(i); r && r->Contains(col, row)) return r;
  return nullptr;
}

// -- TUserDefReportBase -----------------------------------------------------------------------

TUserDefReportBase::TUserDefReportBase(TDoc* doc) : TGenReportBase(doc) {
  Filter = "用户定义报表[*.uRpt]|*.uRpt";
  DefaultExt = ".uRpt";
  Head.FileID = "UDRPT";
  Head.Version = 101;
  Head.Name = "用户定义报表";
  TableName = "UDRPT";
  SetTableType(kTableType);
  SetAutoSplitCell(true);
  SetEnabledRangeEdit(true);
  Paper.Initial();
  NormaliseFonts(Paper.PageHead);
  NormaliseFonts(Paper.PageFoot);
  Paper.StartPageNum = 1;
  SetMinVersion(kStreamVersion);
  // Rows made before this class was complete are of the base row class: make them anew.
  const int rows = GetRowCount();
  SetRowCount(0);
  SetRowCount(rows);
}

TUserDefReportBase::~TUserDefReportBase() = default;

TObject* TUserDefReportBase::CreateInstance(TObject* owner) {
  return new TUserDefReportBase(ObjectAs<TDoc>(owner));
}

const TClassInfo& TUserDefReportBase::GetCellRowClass() const { return TCellRowRpt::StaticClass(); }

TCellRowRpt* TUserDefReportBase::RowRpt(int n) const { return ObjectAs<TCellRowRpt>(GetRow(n)); }

void TUserDefReportBase::SaveToStream(TStream& s) const {
  TGenReportBase::SaveToStream(s);
  const int32_t version = std::max(MinVersion(), Head.Version);
  FDataSource.SaveToStream(s);
  StreamWriteStr(s, TemplateSource);
  StreamWriteStr(s, Title);
  StreamWriteInt(s, WaterMarkX);
  StreamWriteInt(s, WaterMarkY);
  StreamWriteStr(s, WaterMarkFile);
  if (version >= kVerOptionsPaper) {
    StreamWriteInt(s, Options);
    Paper.SaveToStream(s);
  }
  if (version >= kVerSourceFields) {
    StreamWriteBool(s, HzTable);
    StreamWriteStr(s, FLName);
    StreamWriteStr(s, XgTable);
    StreamWriteStr(s, FunName);
    StreamWriteStr(s, Memo);
    StreamWriteBool(s, SysSource);
    StreamWriteBool(s, IsFxb);
  }
  if (version >= kVerPrintDef) StreamWriteStr(s, PrintDef);
  if (version >= kVerSubHz) StreamWriteBool(s, SubHzTable);
  if (version >= kVerBottomType) StreamWriteInt(s, BottomType);
  if (version >= kVerAttribItems) AttribItems.SaveToStream(s);
  if (version >= kVerRanges) RangeDefs.SaveToStream(s);
}

void TUserDefReportBase::ReadOwnFields(TStream& s, int32_t version) {
  FDataSource.LoadFromStream(s);
  StreamReadStr(s, TemplateSource);
  StreamReadStr(s, Title);
  StreamReadInt(s, WaterMarkX);
  StreamReadInt(s, WaterMarkY);
  StreamReadStr(s, WaterMarkFile);
  if (version >= kVerOptionsPaper) {
    StreamReadInt(s, Options);
    Paper.LoadFromStream(s);
    NormaliseFonts(Paper.PageHead);
    NormaliseFonts(Paper.PageFoot);
  }
  if (version >= kVerSourceFields) {
    StreamReadBool(s, HzTable);
    StreamReadStr(s, FLName);
    StreamReadStr(s, XgTable);
    StreamReadStr(s, FunName);
    StreamReadStr(s, Memo);
    StreamReadBool(s, SysSource);
    StreamReadBool(s, IsFxb);
  }
  PrintDef.clear();
  if (version >= kVerPrintDef) StreamReadStr(s, PrintDef);
  if (version >= kVerSubHz) StreamReadBool(s, SubHzTable);
  if (version >= kVerBottomType) StreamReadInt(s, BottomType);
  if (version >= kVerAttribItems) AttribItems.LoadFromStream(s);
  RangeDefs.ClearItems();
  if (version >= kVerRanges) RangeDefs.LoadFromStream(s);
}

void TUserDefReportBase::LoadFromStream(TStream& s) {
  const bool runInitial = !PacketSwitches.SuppressPageInitial;
  // The scratch template starts as a copy of this one, so that the fields an older file lacks
  // keep their values.
  TUserDefReportBase fresh(nullptr);
  fresh.CopyOwn(*this);
  {
    TPacketSwitchGuard switches;
    PacketSwitches.SuppressPageInitial = true;
    fresh.ReadReportStream(s);
    fresh.ReadOwnFields(s, fresh.LoadingVer());
  }
  TakeOverReport(fresh);
  TakeOverOwn(fresh);
  if (runInitial) Initial();
}

void TUserDefReportBase::CopyOwn(const TUserDefReportBase& from) {
  Title = from.Title;
  TemplateSource = from.TemplateSource;
  FDataSource.AssignFrom(&from.FDataSource);
  WaterMarkX = from.WaterMarkX;
  WaterMarkY = from.WaterMarkY;
  WaterMarkFile = from.WaterMarkFile;
  Options = from.Options;
  Paper.AssignFrom(&from.Paper);
  HzTable = from.HzTable;
  FLName = from.FLName;
  XgTable = from.XgTable;
  FunName = from.FunName;
  PrintDef = from.PrintDef;
  Memo = from.Memo;
  SysSource = from.SysSource;
  IsFxb = from.IsFxb;
  SubHzTable = from.SubHzTable;
  BottomType = from.BottomType;
  AttribItems.AssignFrom(&from.AttribItems);
  RangeDefs.AssignFrom(&from.RangeDefs);
}

// The scratch template's fields are taken by copy: they are small next to the grid.
void TUserDefReportBase::TakeOverOwn(TUserDefReportBase& fresh) { CopyOwn(fresh); }

template <class V>
void TUserDefReportBase::XmlFields(V& v) {
  using Self = TUserDefReportBase;
  v.Packet("DataSource", &Self::FDataSource);
  v.Elem("TemplateSource", &Self::TemplateSource);
  v.Attr("Title", &Self::Title);
  v.Attr("WaterMarkX", &Self::WaterMarkX);
  v.Attr("WaterMarkY", &Self::WaterMarkY);
  v.Attr("WaterMarkFile", &Self::WaterMarkFile);
  v.Attr("Options", &Self::Options);
  v.Attr("HzTable", &Self::HzTable);
  v.Attr("FLName", &Self::FLName);
  v.Attr("XgTable", &Self::XgTable);
  v.Attr("FunName", &Self::FunName);
  v.Attr("PrintDef", &Self::PrintDef);
  v.Attr("Memo", &Self::Memo);
  v.Attr("SysSource", &Self::SysSource);
  v.Attr("IsFxb", &Self::IsFxb);
  v.Packet("Paper", &Self::Paper);
  v.Attr("SubHzTable", &Self::SubHzTable);
  v.Attr("BottomType", &Self::BottomType);
  v.List("AttribItems", &Self::AttribItems);
  v.List("RangeDefs", &Self::RangeDefs);
}

void TUserDefReportBase::XMLEnCode(platform::XmlNode node) const {
  TGenReportBase::XMLEnCode(node);
  record_fields::TXmlWriter<TUserDefReportBase> v(*this, node);
  XmlFields(v);
}

void TUserDefReportBase::XMLDecode(platform::XmlNode node) {
  TGenReportBase::XMLDecode(node);
  record_fields::TXmlReader<TUserDefReportBase> v(*this, node);
  XmlFields(v);
}

void TUserDefReportBase::AssignFrom(const TDataPageBase* source) {
  if (const auto* other = ObjectAs<TUserDefReportBase>(source); other && other != this) {
    CopyOwn(*other);
    FileName = other->FileName;
  }
  TGenReportBase::AssignFrom(source);
}

void TUserDefReportBase::ClearAll() {
  TGenReportBase::ClearAll();
  Title.clear();
  TemplateSource.clear();
  FDataSource.Clear();
  WaterMarkX = WaterMarkY = 0;
  WaterMarkFile.clear();
  Options = 0;
  HzTable = SubHzTable = SysSource = IsFxb = false;
  FLName.clear();
  XgTable.clear();
  FunName.clear();
  PrintDef.clear();
  Memo.clear();
  Paper.Clear();
  BottomType = 0;
  AttribItems.Clear();
  RangeDefs.Clear();
}

bool TUserDefReportBase::SaveReportToFile(const std::string& fileName) const {
  TUserDefReportBase copy(nullptr);
  copy.AssignFrom(this);
  return copy.SaveToAloneFile(fileName);
}

platform::XmlNode TUserDefReportBase::GetRootNode(const platform::XmlDocument& document) {
  for (auto n = document.Node().FirstChild(); n; n = n.NextSibling())
    if (n.IsElement() && n.Name() == "VqDataPacket") return n;
  return {};
}

void TUserDefReportBase::LoadTemplate(const std::string& fileName) {
  platform::XmlDocument document;
  const std::optional<std::string> bytes = platform::ReadWholeFile(fileName);
  // An unreadable or ill-formed sample gives no root.
  if (!bytes) return;
  try {
    document.LoadBytes(*bytes);
  } catch (const std::exception&) {
    return;
  }
  platform::XmlNode root = GetRootNode(document);
  if (!root) return;
  TNodeValueItem tree;
  tree.LoadFromXml(root, {}, 0);
  FDataSource.AssignFrom(&tree);
  TemplateSource = document.Text();
}

int32_t TUserDefReportBase::PageNum() const {
  const std::string hex = StrToMD5Hex(FileName.empty() ? Title : FileName);
  return static_cast<int32_t>(static_cast<uint32_t>(std::stoul(hex.substr(hex.size() - 8), nullptr, 16)));
}

TCellRangeRpt* TUserDefReportBase::FindRangeRow(int32_t row) {
  for (int32_t c = 1; c <= GetColCount(); ++c)
    if (auto* r = FindRange(c, row)) return r;
  return nullptr;
}

TCellRowRpt* TUserDefReportBase::GetDataSourceRow(int32_t row) const {
  for (int32_t r = std::min(row, const_cast<TUserDefReportBase*>(this)->GetRowCount()); r >= 1; --r)
    if (auto* rec = RowRpt(r); rec && !rec->DataSource.empty()) return rec;
  return nullptr;
}

TNodeValueItem* TUserDefReportBase::ResolveDefNode(int32_t row) {
  std::string path;
  int32_t wanted = -1;
  for (int32_t r = std::min(row, GetRowCount()); r >= 1; --r) {
    TCellRowRpt* rec = RowRpt(r);
    if (!rec || rec->DataSource.empty()) continue;
    if (wanted >= 0 && rec->Level + 1 != wanted) continue;
    path = path.empty() ? rec->DataSource : rec->DataSource + "." + path;
    wanted = rec->Level;
  }
  if (path.empty()) return &FDataSource;
  if (wanted > 0) path = FDataSource.Name + "." + path;
  return FDataSource.GetNode(path);
}

// -- Number formats of printed cells ------------------------------------------------------------

std::string TransRealFormat(std::string_view text, std::string_view format) {
  return TransRealFormat(text, ParseFormat(format));
}

std::string TransRealFormat(std::string_view text, const TParsedFormat& f) {
  double x = StrToFloatSafe(text);
  std::string result;
  if (f.Rmb) {
    // An empty text is an amount the field does not hold: it prints the zero text (nothing by
    // default), never «零圆整»; a figure of 0 is an amount and reads 零圆整.
    result = text.empty() ? f.ZeroText : MoneyToChsUpper(RoundFloat(f.Decimals, x));
  } else {
    if (f.Percent) x *= 100;
    if (x == 0) result = f.ZeroText;
    else if (f.StripZeros) result = FloatToStrDec(f.Decimals, x);
    else result = FormatFloatZero(0, f.Decimals, x);
  }
  if (result.empty() || result == f.ZeroText) return result;
  const char first = result.front();
  if (!(first == '-' || first == '.' || (first >= '0' && first <= '9'))) return result;
  if (f.Percent) result += '%';
  if (f.Thousands) {
    // The integer part, after a leading minus sign, gets a separator between groups of three
    // digits; a result without "." is grouped as well (1234 prints 1,234).
    const size_t start = result.front() == '-' ? 1 : 0;
    size_t end = result.find('.');
    if (end == std::string::npos) end = result.find('%');
    if (end == std::string::npos) end = result.size();
    std::string grouped = result.substr(0, start);
    const size_t digits = end - start;
    for (size_t i = 0; i < digits; ++i) {
      if (i > 0 && (digits - i) % 3 == 0) grouped += ',';
      grouped += result[start + i];
    }
    grouped += result.substr(end);
    result = std::move(grouped);
  }
  if (x < 0 && f.Parentheses) result = "(" + result.substr(1) + ")";
  return result;
}

}  // namespace printman
