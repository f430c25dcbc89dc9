// Writes the sample bid file of the installation, or another file of its layout.
//
//   make_sample_bid [--seed N] [--copies N] [--data-type N] [--with-prices] [--safety-items]
//                   [--specialist-in-others] [--twin-units] [--quota-labour] [--settlement-tables]
//                   [--weights-without-fixed] [--long-names] [--long-texts] [--fees-rounded-apart]
//                   [--contract-price TEXT | --no-contract-price] OUT.ZWQ [OUT.ZWQX]
//
// Without options it writes the sample shipped in share/examples/ (regenerate it with
// `build/tools/bid/make_sample_bid share/examples/sample-tender.ZWQ share/examples/sample-tender.ZWQX`).
// --seed changes quantities and prices (and keeps quota quantities to three decimals, resource
// quantities to four, as pricing programs do), --copies repeats every bill item, --data-type makes a
// file of another data type (1 to 8; 4, a tender control price, by default; 3, a bill of
// quantities, without prices; with --with-prices it keeps its estimate's prices, as a tenderer's
// file may; 7, a final account, with its settlement figures). The second name also gets the file
// packed as a ZWQX archive.
// The layouts other files have, for any data type: --safety-items writes 安全文明施工费 with
// its sub-items, --specialist-in-others keeps 专业工程暂估价 out of the unit's cost summary
// (only the other items and their table hold it), --twin-units gives the second single project
// two unit projects of one name, --quota-labour lists labour and machines below the quota items
// with the materials. The tables a generated file leaves empty: --settlement-tables writes, in a
// file of any data type, the claims and site instructions, the specialist work's settled sum and
// the confirmed prices of the cost-information adjustment (a final account has them anyway),
// --weights-without-fixed lists the plumbing units' price-index factors without a 定值权重A row.
// --long-names gives the project and its single projects names too long for sheet names;
// --long-texts gives names and texts as long as real projects have: a project name of 100
// characters, single-project and unit names of 30 to 35 (with --twin-units the twins share theirs),
// parties and people of 30 and more, main bill items with long names and several hundred
// characters of features, long material names and specifications, long names of day work,
// provisional sums and services, and 编制说明 of several pages. A final
// account's contract price is written as --contract-price says (an empty TEXT writes it empty)
// or left out (--no-contract-price). --fees-rounded-apart rounds each bill item's 管理费 and 利润 on
// their own, as pricing programs do, so that some analyses' quota lines miss them by a cent.
#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "biddata/tests/SampleBid.h"

namespace {

constexpr const char* kUsage =
    "usage: make_sample_bid [--seed N] [--copies N] [--data-type N] [--with-prices] [--safety-items]\n"
    "                       [--specialist-in-others] [--twin-units] [--quota-labour] [--settlement-tables]\n"
    "                       [--weights-without-fixed] [--long-names] [--long-texts] [--fees-rounded-apart]\n"
    "                       [--contract-price TEXT | --no-contract-price] OUT.ZWQ [OUT.ZWQX]\n";

// The switches of other layouts (and of a priced bill of quantities) and the option each sets.
struct TLayoutSwitch {
  std::string_view Name;
  bool sample_bid::TSampleOptions::*Option;
};
constexpr TLayoutSwitch kLayoutSwitches[] = {
    {"--safety-items", &sample_bid::TSampleOptions::SafetySubItems},
    {"--specialist-in-others", &sample_bid::TSampleOptions::SpecialistOnlyInOthers},
    {"--twin-units", &sample_bid::TSampleOptions::TwinUnits},
    {"--quota-labour", &sample_bid::TSampleOptions::QuotaLabourAndMachines},
    {"--with-prices", &sample_bid::TSampleOptions::EstimatePrices},
    {"--settlement-tables", &sample_bid::TSampleOptions::SettlementTables},
    {"--weights-without-fixed", &sample_bid::TSampleOptions::WeightsWithoutFixed},
    {"--long-names", &sample_bid::TSampleOptions::LongNames},
    {"--long-texts", &sample_bid::TSampleOptions::LongTexts},
    {"--no-contract-price", &sample_bid::TSampleOptions::NoContractPrice},
    {"--fees-rounded-apart", &sample_bid::TSampleOptions::FeesRoundedApart},
};

std::optional<long> NumberOf(std::string_view text) {
  long n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  sample_bid::TSampleOptions options;
  std::string zwq, zwqx;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--help" || a == "-h") {
      std::cout << kUsage;
      return 0;
    }
    const auto layout = std::find_if(std::begin(kLayoutSwitches), std::end(kLayoutSwitches),
                                     [&](const TLayoutSwitch& s) { return s.Name == a; });
    if (layout != std::end(kLayoutSwitches)) {
      options.*layout->Option = true;
      continue;
    }
    if (a == "--contract-price" && i + 1 < argc) {
      options.ContractPrice = argv[++i];
      continue;
    }
    if ((a == "--seed" || a == "--copies" || a == "--data-type") && i + 1 < argc) {
      std::optional<long> n = NumberOf(argv[++i]);
      if (!n || *n < 0 || (a == "--copies" && (*n < 1 || *n > 1000)) || (a == "--data-type" && (*n < 1 || *n > 8)) ||
          *n > 0xFFFFFFFFL) {
        std::cerr << "make_sample_bid: wrong value of " << a << ": " << argv[i] << "\n" << kUsage;
        return 2;
      }
      if (a == "--seed") options.Seed = static_cast<uint32_t>(*n);
      else if (a == "--copies") options.Copies = static_cast<int>(*n);
      else options.DataType = static_cast<int>(*n);
    } else if (!a.empty() && a[0] != '-' && zwq.empty()) {
      zwq = a;
    } else if (!a.empty() && a[0] != '-' && zwqx.empty()) {
      zwqx = a;
    } else {
      std::cerr << "make_sample_bid: wrong arguments near '" << a << "'\n" << kUsage;
      return 2;
    }
  }
  if (zwq.empty()) {
    std::cerr << kUsage;
    return 2;
  }
  try {
    sample_bid::WriteSampleZwq(zwq, options);
    std::cout << "wrote " << zwq << "\n";
    if (!zwqx.empty()) {
      sample_bid::WriteSampleZwqx(zwq, zwqx);
      std::cout << "wrote " << zwqx << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "make_sample_bid: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
