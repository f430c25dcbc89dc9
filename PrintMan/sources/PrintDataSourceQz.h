// TPrintDataSource_QZ, the program's print data source. It makes a report's print data in one
// of three ways: the report's own macro function "GetPrintData", the built-in
// bill-of-quantities source (a report with SysSource over a project-data frame), or the
// report's named data function (FunName).
//
// The built-in source walks the bill-of-quantities item tables "Q_JJB" and/or "Q_CSB2" of the
// frame's document (divisions, BOQ items, quota items and their material details), builds the
// print model of PntQdModel.h from them under the report's options, and returns the model's
// XML. Functions of the data-source library, when present, add variables to the items
// ("SetQdSourceEx" ...), supply caption lists ("QdbAtrAlias") and add first and last items.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PrintMan/sources/PntQdModel.h"
#include "PrintMan/sources/PrintDataSource.h"
#include "platform/objects/Variant.h"

class TGcsjFrame;
class TQdbRec;
class TRcjRec;

namespace printman {

// The report options of the built-in source, with their defaults.
struct TQdReportOptions {
  bool OnlyZyqd = false;          // "P_OnlyZyqd": only main BOQ items, no divisions
  bool OnlyCheck = false;         // "P_OnlyCheck": subtotals summed from the output items
  std::string Qdnr = "清单内容";  // "P_Qdnr": which item tables
  bool Zyqdbm = false;            // "P_Zyqdbm": "*" after the code of a main BOQ item
  std::string GclXsfs = "按输入显示";  // "P_GclXsfs": how quantities show
  bool IncFb = false;             // "P_IncFb": division items
  bool IncFbxj = false;           // "P_IncFbxj": division subtotals
  std::string Tzgs = "特征";      // "P_Tzgs": what a BOQ item's Tz holds
  bool IncDezc = true;            // "P_IncDezc": quota items
  bool DehHs = false;             // "P_DehHs": " 换" after a noted quota code
  bool DemcHs = false;            // "P_DemcHs": the note after a quota name
  bool DeClIncZc = true, DeClIncSb = true, DeClIncFc = true, DeClIncRg = true, DeClIncJx = true;
  bool DeClIncQt = false;         // the combined material lists by cost category
  bool RecalcQdhj = false;        // "P_RecalcQdhj": BOQ totals from the output quota items
  std::string RgDj;               // "P_RgDj": labour-day price text
  bool OnlyNoZero = false;        // "P_OnlyNoZero": rows with a zero total skipped
  bool OnlyNoZeroFjfy = false;    // "P_OnlyNoZeroFjfy": zero fee rows removed
  std::string XmtzPre;            // "P_XmtzPre": heading of the project features
  std::string GznrPre;            // "P_GznrPre": heading of the work content
  bool FilterEmptyDe = false;     // "P_FilterEmptyDe": empty quota rows skipped
  std::string QdxhRule = "按显示编排";  // "P_QdxhRule": numbering of BOQ items
  std::string DexhRule = "按项目编排";  // "P_DexhRule": numbering of quota items
};

// Caption list kinds (LoadAliasLists).
enum TQdAliasKind : int32_t {
  akTable = 1, akFb = 2, akQd = 3, akDe = 4, akQdCl = 5, akDeCl = 6, akFirst = 7, akLast = 8
};

// The default caption list of a kind (1 to 8); empty for any other kind.
std::string_view DefaultQdAliasList(int32_t kind);

class TPrintDataSource_QZ : public TPrintDataSourceBase {
public:
  static const TPrintDataSourceClass Class;

  explicit TPrintDataSource_QZ(const TPrintEnv& env = *DefaultPrintEnv());
  ~TPrintDataSource_QZ() override;

  // The three ways in order (see the file comment); empty when none applies.
  // The environment gives the library's folder, the headings' settings and the developer dump.
  static TPrintData CreatePrintData(TBaseTable* tbl, const TUserDefReportBase& report,
                                    const TPrintEnv& env = *DefaultPrintEnv());
  // Its XML text.
  static std::string CreatePrintSource(TBaseTable* tbl, const TUserDefReportBase& report,
                                       const TPrintEnv& env = *DefaultPrintEnv());

  // -- The built-in source ------------------------------------------------------------------
  // The option values: defaults (the headings from the environment's settings), then the report's options of the right name and type in
  // order (a later one wins).
  void ReadReportOptions(const TUserDefReportBase& report);
  // The print data of the bill-of-quantities tables of the frame's document. Raises what the
  // building raises (a failed developer dump is only logged).
  std::shared_ptr<platform::XmlDocument> BuildQdPrintData(TGcsjFrame& frame);
  // The same data with its items made one at a time as the layout walks them (LazyDataList.h):
  // the document holds the table's fields, variables and first items and the empty item list;
  // the source goes to the lazy list, which makes the rest.
  static TPrintData LazyQdPrintData(std::unique_ptr<TPrintDataSource_QZ> source, TGcsjFrame& frame);

  // -- The walk item by item ----------------------------------------------------------------
  // Starts the print data of the frame's document: the table's fields and variables and the
  // first items in the model; the rows wait for NextQdItem.
  void BeginQdWalk(TGcsjFrame& frame, TPntQdTable& model);
  // The next data item taken out of the model, finished as the whole model is (analysis
  // figures, fee rows without amount removed); none after the last. An item is finished when
  // the next one starts or the walk ends, as quota rows join the BOQ item before them; at the
  // end come the empty item when there was none, then the last items. Without `walk` only an
  // item already finished is taken, no row walked.
  std::unique_ptr<TPntXmItem> NextQdItem(TPntQdTable& model, bool walk = true);

  // The caption list of a kind: the library's "QdbAtrAlias" when it answers text, else the
  // default list of the kind. An answer equal to the last one of its kind shares its text.
  TPntAlias LoadAliasLists(int32_t kind);
  // Appends the "name=value" pieces of the comma-separated text to the list (trimmed; pieces
  // without "=" ignored; duplicates kept).
  static void ParseVarList(std::string_view text, TPntVarList& list);
  // A new data item at the end of the model.
  static TPntXmItem* AddXmItem(TPntQdTable& model);

  // -- Item builders ------------------------------------------------------------------------
  // `index` is the row's position in the walked item table.
  TPntFbItem* AddFbItem(int32_t index, const TQdbRec& row, TPntXmItem& xm);
  std::unique_ptr<TPntFbXjItem> NewFbXjItem(int32_t index, const TQdbRec& row);
  // Without a row only the caption list is set.
  TPntQdItem* AddQdItem(int32_t index, const TQdbRec* row, TPntXmItem& xm);
  void AddQdMaterials(int32_t index, const TQdbRec& row, TPntQdItem& qd);
  // None when the quota row is not output.
  TPntDeItem* AddDeItem(int32_t index, const TQdbRec& row, TPntQdItem& qd);
  void AddDeMaterials(int32_t index, const TQdbRec& row, TPntDeItem& de);
  // With every character at or below the blank removed, "其他材料费" or "其它材料费".
  static bool IsOtherMaterialName(std::string_view name);
  // Contains "补差".
  static bool IsPriceDiffName(std::string_view name);
  // The cost category of a resource: its Fylb, or for a resource without one what its class
  // (Clfl) says: "人工" "1", "机械" "3", "主材" "4", "设备" "5"; otherwise empty.
  static std::string_view CostCategory(const TRcjRec& m);

  // -- Walk steps ---------------------------------------------------------------------------
  // The next row of the item tables (the current frame's from the second on, then the next
  // table's); false when every row is walked. The counters run on across tables.
  bool WalkRow(TPntQdTable& model);
  // First ("FirstXmList") / last ("LastXmList") items from a hook's XML text; a text that is
  // no well-formed XML or has no such list adds nothing (logged).
  void LoadFirstItems(std::string_view xml, TPntQdTable& model);
  void LoadLastItems(std::string_view xml, TPntQdTable& model);
  // Removes the fee rows whose Dj is 0 from every fee list of the item.
  static void RemoveZeroFeeRows(TPntXmItem& xm);
  // The analysis's figures as it prints them (variables of the elements, see
  // QdAnalysisFigures.cpp): each quota line's quantity per bill unit with the decimals it needs
  // and its amounts, the subtotals of those amounts, the labour-day price, each material's
  // quantity and amount, and the other material cost that makes the materials add up to the
  // material subtotal. `unitLabourPrices` are the labour-day prices of the unit's resources,
  // for items that list no labour.
  static void AddAnalysisFigures(TPntXmItem& xm, const std::vector<double>& unitLabourPrices);

  const TQdReportOptions& Options() const noexcept { return FOptions; }
  bool IsFxb = false;

private:
  // The hook's answer as text when the engine has it and the call succeeded; empty otherwise.
  std::string CallHook(std::string_view name, std::span<const Variant> args);
  // A hook whose answer is a variable list for the element.
  void HookVars(std::string_view name, std::span<const Variant> args, TPntVarList& list);
  void LoadEndItems(std::string_view xml, TPntQdTable& model, bool first);
  // A text of the current frame evaluated by the frame's own calculator; 0 on an error.
  double FrameValue(std::string_view text);
  // The material row of a detail; none when it has none.
  TRcjRec* MaterialOf(const TQdbRec& detail);
  void CloseSubtotals(TPntQdTable& model, size_t downTo);
  // The empty item when the walk made none, the last items; the material lists let go.
  void EndQdWalk(TPntQdTable& model);
  // What the whole model gives each item after the walk.
  void FinishItem(TPntXmItem& xm);
  // The dump of the model for developers (the environment's Develope setting), in its work folder.
  void DumpModel(const TPntQdTable& model) const;
  bool CategoryIncluded(std::string_view category) const;
  // The prices of the labour-day resources of the current frame's document, each once.
  std::vector<double> UnitLabourPrices();

  TQdReportOptions FOptions;
  // The last caption list answered for each kind.
  TPntAlias FLastAlias[akLast + 1];
  TGcsjFrame* FFrame = nullptr;
  std::string FTableName;
  // The open subtotal of each division level (index = level - 2); an entry may be empty.
  std::vector<std::unique_ptr<TPntFbXjItem>> FOpenSubtotals;
  // The provisional sum of each bill item of the document as the bills print it, in cents
  // (bid_provisional::ProvisionalShares): an item's variable FxZgjhj.
  std::map<const TQdbRec*, int64_t> FProvisionalShares;
  // Where the walk over the item tables is.
  struct TQdWalk;
  std::unique_ptr<TQdWalk> FWalk;
};

}  // namespace printman
