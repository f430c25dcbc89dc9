// The user-defined report template ("用户定义报表", FileID "UDRPT", files ".pRpt" for system
// templates and ".uRpt" for the user's own): a cell grid report whose rows and column ranges
// are bound to the nodes of a data-source tree (NodeValue.h) built from a sample print-data
// document kept in the template. Besides the grid it keeps where its data comes from, its page
// setup, its options (OptionRecs.h), its column ranges and a few layout switches. The print
// path and the catalogue create TUserDefReportBase; its designer side derives from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "PrintMan/reports/GenReportBase.h"
#include "PrintMan/reports/NodeValue.h"
#include "PrintMan/reports/OptionRecs.h"
#include "print/devices/PageInfo.h"

class TPrnTable;

namespace printman {

struct TParsedFormat;

// Page types of template rows (the page-range types of the page model); -1: never printed.
inline constexpr int32_t kNoPageType = -1;
enum TTemplatePageType : int32_t {
  tptHead = 2, tptBody = 3, tptPageBottom = 4, tptBottom = 5, tptNewPage = 6, tptTotal = 7,
  tptSubTotal = 8, tptFullPage = 9
};

// Row flags kept in the row's DataStatus bits.
enum TCellRowRptFlag : int { rfAutoSplit = 0, rfNoAutoSplit = 1, rfNoTotal = 2 };

// One template row: the cells, its height in logical units and the data node it is bound to.
class TCellRowRpt : public TCellRow {
  LUMTREX_CLASS(TCellRowRpt, TCellRow)
public:
  static constexpr int32_t kRowVersion = 1001;
  TCellRowRpt();

  // After the row: Height (from row version 1001 on), DataSource, DataSourceLabel,
  // DataSourceType, Level, PageType.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void AssignFrom(const TDataPacket* source) override;
  // Empties the binding; PageType -1.
  void Clear() override;
  void XMLEnCode(platform::XmlNode element) const override;
  void XMLDecode(platform::XmlNode element) override;

  bool IsAutoSplit() const noexcept { return GetStatusFlag(rfAutoSplit); }
  void SetIsAutoSplit(bool v) noexcept { SetStatusFlag(rfAutoSplit, v); }
  bool IsNoAutoSplit() const noexcept { return GetStatusFlag(rfNoAutoSplit); }
  void SetIsNoAutoSplit(bool v) noexcept { SetStatusFlag(rfNoAutoSplit, v); }
  bool IsNoTotal() const noexcept { return GetStatusFlag(rfNoTotal); }
  void SetIsNoTotal(bool v) noexcept { SetStatusFlag(rfNoTotal, v); }

  std::string DataSource;       // the bound node's Name (path relative to its parent list)
  std::string DataSourceLabel;  // the node's alias
  int32_t DataSourceType = 0;   // the node's type
  int32_t Level = 0;            // the node's level
  int32_t PageType = kNoPageType;
  // The row's definition node while a layout runs; none otherwise.
  TNodeValueItem* DefNode = nullptr;
};

// A column range: template cells whose items come from one data list and flow across columns.
class TCellRangeRpt : public TFieldRecord<TCellRangeRpt> {
  LUMTREX_CLASS(TCellRangeRpt, TDataPacket)
public:
  template <class V>
  static void Fields(V& v) {
    v.Attr("RangeType", &Self::RangeType);
    v.Attr("Top", &Self::Top);
    v.Attr("Left", &Self::Left);
    v.Attr("Bottom", &Self::Bottom);
    v.Attr("Right", &Self::Right);
    v.Attr("DataSource", &Self::DataSource);
    v.Attr("DataSourceLabel", &Self::DataSourceLabel);
    v.Attr("DataSourceType", &Self::DataSourceType);
  }
  bool Contains(int32_t col, int32_t row) const noexcept {
    return Left <= col && col <= Right && Top <= row && row <= Bottom;
  }

  int32_t RangeType = 0;
  int32_t Top = 0, Left = 0, Bottom = 0, Right = 0;
  std::string DataSource;       // dotted path of the list node, root name first
  std::string DataSourceLabel;  // the aliases of that path joined by "/"
  int32_t DataSourceType = 0;
};

class TCellRangeRpts : public TNorDataList {
  LUMTREX_CLASS(TCellRangeRpts, TNorDataList)
public:
  TCellRangeRpts();
  TCellRangeRpt* Range(int32_t i) const { return ItemAs<TCellRangeRpt>(i); }
  // The first range, in list order, that contains the cell; none when there is none.
  TCellRangeRpt* Find(int32_t col, int32_t row) const;
};

// Screen pixels to logical units (about 0.1 mm) and back; halves go to the even neighbour.
int32_t GetLogicSize(int32_t pixels);
int32_t GetScreenSize(int32_t units);

// Options bits.
enum TUserDefOption : int32_t { uoIsTotal2 = 1, uoIsGloabZeroEmpty = 2, uoUseTotalFmtDef = 4 };

class TUserDefReportBase : public TGenReportBase {
  LUMTREX_CLASS(TUserDefReportBase, TGenReportBase)
public:
  static constexpr int32_t kTableType = 1003;
  static constexpr int32_t kStreamVersion = 2008;
  static constexpr int32_t kBaseFontSize = 32;

  explicit TUserDefReportBase(TDoc* doc);
  ~TUserDefReportBase() override;
  static TObject* CreateInstance(TObject* owner);

  const TClassInfo& GetCellRowClass() const override;
  TCellRowRpt* RowRpt(int n) const;

  // -- Forms ----------------------------------------------------------------------------------
  // The grid report, then the data tree, the sample, the title, the watermark, Options, Paper,
  // the source fields, PrintDef, SubHzTable, BottomType, the options and the ranges.
  void SaveToStream(TStream& stream) const override;
  // Reads into a scratch template and takes it over only when everything was read: a short
  // stream or a wrong tag leaves this template unchanged. Fields an older file lacks keep
  // their values, except PrintDef and the ranges, which are emptied.
  void LoadFromStream(TStream& stream) override;
  // After the grid report, the fields of XmlFields.
  void XMLEnCode(platform::XmlNode node) const override;
  void XMLDecode(platform::XmlNode node) override;
  // The template's own fields in their XML order (the stream form, which depends on the
  // version written, is written out in SaveToStream and LoadFromStream).
  template <class V>
  static void XmlFields(V& v);
  void AssignFrom(const TDataPageBase* source) override;
  void ClearAll() override;
  // A copy of this template without a document, saved alone to the file ("表格保存失败" on
  // failure); false when it failed.
  bool SaveReportToFile(const std::string& fileName) const;
  // Test hook: the page version written (lower versions write fewer of the own fields).
  void SetWrittenVersion(int32_t version) noexcept { FVersion = version; }

  // -- Data -----------------------------------------------------------------------------------
  // The first top-level element named exactly "VqDataPacket"; none when there is none.
  static platform::XmlNode GetRootNode(const platform::XmlDocument& document);
  // Loads a sample file: rebuilds the data tree from its root and keeps its whole text;
  // without a root (or an unreadable file) nothing changes.
  void LoadTemplate(const std::string& fileName);
  // The page-setup number: the last four bytes of the MD5 of FileName (of Title without a
  // file name) in code page 936, big-endian, signed.
  int32_t PageNum() const;
  TCellRangeRpt* FindRange(int32_t col, int32_t row) const { return RangeDefs.Find(col, row); }
  // The first range found trying columns 1..ColCount in row `row`.
  TCellRangeRpt* FindRangeRow(int32_t row);
  // The nearest row at or above `row` with a data source; none when there is none.
  TCellRowRpt* GetDataSourceRow(int32_t row) const;
  // The definition node of row `row` by the rows above it (none when the path is not in the
  // tree; the root when no row above is bound).
  TNodeValueItem* ResolveDefNode(int32_t row);

  // -- Layout steps -----------------------------------------------------------------------------
  // Unbound rows take the level of the nearest bound row above; every row gets its definition
  // node. Raises "数据源定义错误:<row> : <DataSource>" for a row whose node is not in the tree.
  void InitialLevel();
  // The total and subtotal definitions of the page model from the last total row (type 7) and
  // the last subtotal row (type 8): a cell "[n]" sums its column with n decimals.
  void AnsysTotal(TPrnTable& pages);
  // Lays the template over the print data below `root` into the page model: rows of a level
  // once per data node of that level, column ranges across their columns, bracketed cells
  // evaluated, merged cells grown over repeated rows; then the totals. Raises
  // "合并单元不能跨类别" for a merge that would continue into another page type, and a clear
  // error naming the row for a column range without a free column.
  void CreatePages(platform::XmlNode root, TPrnTable& pages, bool autoSplitLine);
  // The export path: the layout with the page setup's line height, then pagination at the
  // paper size (one page wide and unbounded when the model is not paged).
  void FormPages(platform::XmlNode root, TPrnTable& pages, bool preProcessBound);
  // The data text laid out into a new page model, or none when it has no "VqDataPacket" root
  // (a text that does not parse has none).
  std::unique_ptr<TPrnTable> CreatePrnTable(std::string_view xmlText, bool preProcessBound, bool noPaged);

  TNodeValueItem& DataSource() noexcept { return FDataSource; }
  const TNodeValueItem& DataSource() const noexcept { return FDataSource; }
  TCellRangeRpts& RangeDefs_() noexcept { return RangeDefs; }

  bool IsTotal2() const noexcept { return Options & uoIsTotal2; }
  bool IsGloabZeroEmpty() const noexcept { return Options & uoIsGloabZeroEmpty; }
  bool UseTotalFmtDef() const noexcept { return Options & uoUseTotalFmtDef; }
  void SetOptionBit(int32_t bit, bool on) noexcept { Options = on ? (Options | bit) : (Options & ~bit); }

  std::string Title;
  std::string TemplateSource;
  int32_t WaterMarkX = 0, WaterMarkY = 0;
  std::string WaterMarkFile;
  bool HzTable = false;
  bool SubHzTable = false;
  std::string FLName;
  std::string XgTable;
  std::string FunName;
  std::string PrintDef;
  std::string Memo;
  bool SysSource = false;
  bool IsFxb = false;
  TPageInfo Paper;
  int32_t Options = 0;
  int32_t BottomType = 0;
  TAttribItems AttribItems;
  TCellRangeRpts RangeDefs;
  std::string FileName;        // not stored
  bool ShowCellColor = false;  // not stored
  int32_t BaseFontSize = 0;    // set while a layout runs; not stored

private:
  void ReadOwnFields(TStream& stream, int32_t version);
  void TakeOverOwn(TUserDefReportBase& fresh);
  void CopyOwn(const TUserDefReportBase& from);

  TNodeValueItem FDataSource;
};

// A printed number in a cell format: decimals, zero text, money capitals, stripped zeros,
// percent, thousands separators and parentheses for negatives. 1234.5 in "#,##0.00" prints
// "1,234.50", -0.125 in "0.00_(%" "(12.50%)", 0 in "0.00;[-]" "-".
std::string TransRealFormat(std::string_view text, std::string_view format);
// The same with the format's parts read before (a layout reads each format once).
std::string TransRealFormat(std::string_view text, const TParsedFormat& format);

// A template's memo starting with this names the report's short name, which its workbook
// sheets carry where the form has no number ("简称=人材机汇总表").
inline constexpr std::string_view kShortNameKey = "简称=";

inline constexpr std::string_view kMergeAcrossTypes = "合并单元不能跨类别";
// The error of a row whose definition node is not in the tree.
inline constexpr std::string_view kDataSourceDefError = "数据源定义错误:";

// Page-head and page-foot font names as the template keeps them: "方正姚体", a name shorter
// than two characters, or one not starting (after an "@") with a CJK ideograph becomes "宋体".
std::string NormaliseHeadFootFont(std::string_view name);

}  // namespace printman
