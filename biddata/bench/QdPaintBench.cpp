// One screen of the bill-of-quantities item table: the texts and colours of 40 grid rows of
// every shown column, in the middle of a bill of 10^3 and of 10^5 rows. Material rows show
// their resource, quota rows their program class and bill items their share of the project
// cost, each looked up in another table; the time per screen must not grow with the bill.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "doc/model/Doc.h"
#include "doc/model/Project.h"
#include "biddata/model/BidRecords.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/tables/ResourceTables.h"

namespace {

constexpr int kScreenRows = 40;
constexpr int kResources = 2000;

// The unit-price program frame's table type with its class table as sub-table 0.
class TBenchProgramFrame : public TGenTblBase {
  LUMTREX_CLASS(TBenchProgramFrame, TGenTblBase)
public:
  explicit TBenchProgramFrame(TDoc* doc) : TGenTblBase(doc), Classes(std::make_unique<TGenTblBase>(doc)) {
    SetTableType(kTblZhdjjsbFrame);
    SetTableName("Q_ZHDJJSB");
  }
  static TObject* CreateInstance(TObject* owner) { return new TBenchProgramFrame(ObjectAs<TDoc>(owner)); }
  TDataPageBase* GetSubTable(int index) override { return index == 0 ? Classes.get() : nullptr; }
  int32_t GetTableCount() override { return 1; }
  std::unique_ptr<TGenTblBase> Classes;
};

class TBenchProgramClass : public TFieldRecord<TBenchProgramClass, TGenTblBaseRec> {
  LUMTREX_CLASS(TBenchProgramClass, TGenTblBaseRec)
  LUMTREX_REC_PROPS(TBenchProgramClass, TGenTblBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("FlId", &Self::FlId);
    v.Elem("Mc", &Self::Mc);
  }
  std::string FlId, Mc;

private:
  static void BuildPropTable(TRecPropTable& table) { table.AddFields<TBenchProgramClass>(0); }
};

struct TBenchProject {
  TAllDoc Set;
  TQdXmmxb* Bill = nullptr;

  explicit TBenchProject(int rows) {
    auto root = std::make_unique<TDoc>();
    TDoc* top = Set.AddDoc(std::move(root));
    auto unitDoc = std::make_unique<TDoc>();
    unitDoc->Level = 2;
    TDoc* unit = Set.AddDoc(std::move(unitDoc));

    auto fee = std::make_unique<TGenFyb>(top);
    fee->SetTableName("Q_GCHZB");
    auto total = std::make_unique<TGenFybRec>();
    total->Mc1 = "工程费合计", total->Je = "123456789";
    fee->recs()->Add(std::move(total));
    top->AddTable(std::move(fee));

    auto frame = std::make_unique<TBenchProgramFrame>(top);
    for (int i = 0; i < 20; ++i) {
      auto c = std::make_unique<TBenchProgramClass>();
      c->FlId = std::to_string(i), c->Mc = "程序" + std::to_string(i);
      frame->Classes->recs()->Add(std::move(c));
    }
    top->AddTable(std::move(frame));

    auto clb = std::make_unique<TRcjhzb>(unit);
    clb->SetTableName("Q_CLB");
    for (int i = 0; i < kResources; ++i) {
      auto r = std::make_unique<TRcjRec>();
      r->Cldm = "C" + std::to_string(i), r->Clmc = "材料" + std::to_string(i), r->Dw = "t", r->Scj = "12.5";
      clb->recs()->Add(std::move(r));
    }
    unit->AddTable(std::move(clb));

    auto bill = std::make_unique<TQdXmmxb>(unit);
    bill->SetTableName("QDMX");
    // Divisions of 10 items, each item priced by two quotas of three materials.
    for (int i = 0; i < rows; ++i) {
      auto rec = std::make_unique<TQdbRec>();
      const int k = i % 9;
      rec->QdType = k == 0 ? 2 : (k == 1 || k == 5) ? 3 : 4;
      rec->deep = rec->QdType - 1;
      if (i % 90 == 0) rec->QdType = 1, rec->deep = 1;
      rec->Xmbm = rec->QdType == 4 ? "C" + std::to_string(i % (kResources + 100)) : "Q" + std::to_string(i);
      rec->Xmmc = "项目" + std::to_string(i);
      rec->Djgcwj = std::to_string(i % 25);
      rec->Zhhj = std::to_string(i % 1000 + 1);
      bill->recs()->Add(std::move(rec));
    }
    Bill = static_cast<TQdXmmxb*>(unit->AddTable(std::move(bill)));
    Bill->RowsChanged();
    Bill->SetShowLevel(4);
  }
};

void BM_QdScreenPaint(benchmark::State& state) {
  TBenchProject project(static_cast<int>(state.range(0)));
  TQdXmmxb& bill = *project.Bill;
  const int top = bill.RowCount() / 2;
  std::vector<TTableField*> shown;
  const int cols = bill.GetFields(shown, false);
  size_t chars = 0;
  for (auto _ : state) {
    for (int row = top; row < top + kScreenRows; ++row) {
      for (int col = 0; col < cols; ++col) {
        chars += bill.GetDisplayData(row, col).size();
        TColor font = 0, back = 0;
        bill.GetDisplayColor(row, col, font, back);
        benchmark::DoNotOptimize(back);
      }
    }
  }
  benchmark::DoNotOptimize(chars);
  state.SetItemsProcessed(state.iterations() * kScreenRows * cols);
}
BENCHMARK(BM_QdScreenPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
