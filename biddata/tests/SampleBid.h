// The sample bid file of the installation (share/examples/) and files of the same layout with
// other figures: a tender control price of two single projects with four unit projects
// (building and decoration twice, electrical, plumbing), laid out as the shipped node
// dictionary reads it. Every figure is worked out from quantities, resource prices and rates
// in whole cents, so the file's totals agree with its rows: bill items with their quota items
// and quota materials, measures, other items, fees and taxes, the resource summary with its
// mixes, and the cost summaries of the unit projects, the single projects and the project.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sample_bid {

struct TSampleOptions {
  // 0: the shipped sample. Other values change every quantity by up to 20 % and every resource
  // price by up to 10 %, the same for every run with that value, and keep quota quantities to
  // three decimals (a quota's quantity per bill unit a fraction that does not end, 1.654 /
  // 165.39) and the resources' quantities to four.
  uint32_t Seed = 0;
  // Every bill item written this many times over (1 to 1000), for larger bills.
  int Copies = 1;
  // The file's data type (the root's "数据类型", 1 to 8): 4, a tender control price, is the
  // shipped sample. 3, a bill of quantities, leaves out what a bidder prices: unit prices,
  // amounts and rates, the quota items, the cost summaries and the resource lists drawn from
  // the pricing. 5 leaves out the quota items. 6, a bid, carries the bidder's information and
  // 7, a final account, the parties of the contract, the contract price beside the settled
  // total, the specialist work's settled sum and the claims and site instructions, and other
  // items without provisional sums; each names its totals after itself.
  int DataType = 4;
  // A bill of quantities (3) that still holds the prices of the estimate it was made from, as a
  // tenderer's file may: every priced value written as a tender control price writes it.
  bool EstimatePrices = false;

  // Layouts other files of the standard have, each for its own reports to be tried on.
  // 安全文明施工费 with its sub-items (环境保护, 文明施工, 安全施工, 临时设施) as lump-sum measures
  // below it; the measure's amount is theirs.
  bool SafetySubItems = false;
  // 专业工程暂估价 held only by the other items and their specialist work table, not by a line
  // of the unit's cost summary.
  bool SpecialistOnlyInOthers = false;
  // The second single project with two unit projects of one name (and other figures).
  bool TwinUnits = false;
  // Every resource of a quota item listed below it, labour and machines as well as materials.
  bool QuotaLabourAndMachines = false;
  // The tables a final account fills, in a file of any data type: the buildings' claims and
  // site instructions, the specialist work's settled sum and the price both parties confirmed
  // of the materials adjusted by cost information (a final account has them anyway). Outside
  // a final account they stay out of the other items' total, as a tender leaves them.
  bool SettlementTables = false;
  // The price-index adjustment of the plumbing units lists only its changing factors, without
  // a 定值权重A row (the electrical unit keeps its row): both ways files list the weights.
  bool WeightsWithoutFixed = false;
  // Long names of the project and its single projects, which the sheet names must cut, and
  // texts that cite standards with a blank inside the designation («GB 50500-2013»).
  bool LongNames = false;
  // Names and texts as long as real projects have (over LongNames): a project name of 100
  // characters, single-project and unit names of 30 to 35, parties and people of 30 and more,
  // main bill items with long names and several hundred characters of features, materials with
  // long names and specifications, long names of day work, provisional sums, services and the
  // specialist work, and 编制说明 of several pages.
  bool LongTexts = false;
  // A bill item's 管理费 and 利润 each rounded to the cent from its quota items, as pricing
  // programs round them, instead of the two as one figure: the analysis's quota lines then
  // miss the item's 管理费和利润 by a cent where the two roundings go up together.
  bool FeesRoundedApart = false;
  // A final account's 合同总价 as written: empty for an empty attribute, "0", "0.00" ...;
  // `NoContractPrice` leaves the attribute out. Unset: the contract price of the figures.
  std::optional<std::string> ContractPrice = std::nullopt;
  bool NoContractPrice = false;
};

// One entry of the bid archive: its name and its bytes (XML declared and written in GB2312).
struct TEntry {
  std::string Name;
  std::string Bytes;
};

// "Project", then the file of each single project followed by the files of its unit projects.
std::vector<TEntry> BuildSampleEntries(const TSampleOptions& options = {});

// Writes the entries as a ZWQ archive at `path` (written beside it and renamed over it).
// Raises platform::EZipError when it cannot be written.
void WriteSampleZwq(const std::string& path, const TSampleOptions& options = {});

// Writes a ZWQX archive at `zwqxPath` holding the ZWQ file `zwqPath` as "招标控制价.ZWQ".
void WriteSampleZwqx(const std::string& zwqPath, const std::string& zwqxPath);

}  // namespace sample_bid
