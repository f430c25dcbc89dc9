#include "PrintMan/reports/UserDefPrintTable.h"

#include <cmath>

#include "base/core/records/PacketSwitches.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "print/devices/PageInfo.h"
#include "print/tables/PrnTable.h"

namespace printman {

TUserDefPrintTable::TUserDefPrintTable(TDoc* doc) : TGenGridPrintTbl(doc) {}
TUserDefPrintTable::~TUserDefPrintTable() = default;

TObject* TUserDefPrintTable::CreateInstance(TObject* owner) { return new TUserDefPrintTable(ObjectAs<TDoc>(owner)); }

int32_t TUserDefPrintTable::GetDefaultBaseFontSize() { return TUserDefReportBase::kBaseFontSize; }

std::unique_ptr<TUserDefPrintTable> TUserDefPrintTable::CreateTbl(platform::XmlNode sou, TUserDefReportBase* templ,
                                                                  std::shared_ptr<const TPrintEnv> env) {
  auto table = std::make_unique<TUserDefPrintTable>(templ ? templ->ParentDoc() : nullptr);
  table->SetPrintEnv(std::move(env));
  table->AutoSplitLine = false;
  if (templ) table->FormData(sou, *templ);
  table->FTempTable = templ;
  return table;
}

std::unique_ptr<TUserDefPrintTable> TUserDefPrintTable::CreateTbl(TDoc* doc, const std::string& templateFile,
                                                                  platform::XmlNode sou,
                                                                  std::shared_ptr<const TPrintEnv> env) {
  auto table = std::make_unique<TUserDefPrintTable>(doc);
  table->SetPrintEnv(std::move(env));
  table->AutoSplitLine = false;
  table->FMyTempTable = std::make_unique<TUserDefReportBase>(doc);
  table->FMyTempTable->LoadFromAloneFile(table->PrintEnv().ReportFile(templateFile));
  // The file names the template: its page setup is the section of its own file name, not the
  // one every template without a name and title would share.
  table->FMyTempTable->FileName = templateFile;
  table->FormData(sou, *table->FMyTempTable);
  table->FTempTable = table->FMyTempTable.get();
  return table;
}

bool TUserDefPrintTable::FormData(platform::XmlNode sou, TUserDefReportBase& templ) {
  const int32_t base = GetDefaultBaseFontSize();
  if (PageTypeNum == 0) PageTypeNum = templ.PageNum();
  const double lineHeight = templ.Paper.LineHeight;
  templ.BaseFontSize = base;
  Context().SetBaseFontSize(base);
  Context().SetDefaultLineHi(static_cast<int32_t>(std::nearbyint(lineHeight * base)));
  if (const TKeptTablesScope* kept = TKeptTablesScope::Current()) {
    Context().KeepInStores(kept->MakeStore(), kept->MakeStore());
    Context().SegmentRows = kept->SegmentRows;
  }
  templ.CreatePages(sou, Context(), AutoSplitLine);
  return true;
}

void TUserDefPrintTable::GetPageSetup(TPageInfo& info) const {
  if (FTempTable) info.AssignFrom(&FTempTable->Paper);
  else TGenGridPrintTbl::GetPageSetup(info);
}

void TUserDefPrintTable::SaveToStream(TStream& stream) const {
  TGenGridPrintTbl::SaveToStream(stream);
  // The template is a page of its own inside the table's stream, with its own switches.
  TPacketSwitchGuard switches;
  if (FTempTable) FTempTable->SaveToStream(stream);
  else TUserDefReportBase(nullptr).SaveToStream(stream);
}

void TUserDefPrintTable::LoadFromStream(TStream& stream) {
  TGenGridPrintTbl::LoadFromStream(stream);
  if (!FMyTempTable) FMyTempTable = std::make_unique<TUserDefReportBase>(ParentDoc());
  {
    TPacketSwitchGuard switches;
    FMyTempTable->LoadFromStream(stream);
  }
  FMyTempTable->AnsysTotal(Context());
  SetWaterMark(FMyTempTable->WaterMarkX, FMyTempTable->WaterMarkY, FMyTempTable->WaterMarkFile);
  FTempTable = FMyTempTable.get();
}

namespace {
thread_local const TKeptTablesScope* CurrentKeptTablesScope = nullptr;
}  // namespace

TKeptTablesScope::TKeptTablesScope(std::function<std::shared_ptr<IPrnStore>()> make)
    : FMake(std::move(make)), FOuter(CurrentKeptTablesScope) {
  CurrentKeptTablesScope = this;
}

TKeptTablesScope::~TKeptTablesScope() { CurrentKeptTablesScope = FOuter; }

const TKeptTablesScope* TKeptTablesScope::Current() noexcept { return CurrentKeptTablesScope; }

void RegisterUserDefPrintTable(TObjManager& registry) {
  registry.RegisterObj<TUserDefPrintTable>(TUserDefPrintTable::kTableType);
}

}  // namespace printman
