#include "biddata/BidModule.h"

#include "biddata/BidLoadInputs.h"
#include "doc/model/ObjManager.h"
#include "biddata/model/BidClassIDs.h"
#include "biddata/model/BidRecords.h"
#include "biddata/frames/ClInfoFrame.h"
#include "biddata/frames/DeepGcxxFrame.h"
#include "biddata/model/Comparison.h"
#include "biddata/model/CustomNodeCheck.h"
#include "biddata/model/DicTableManager.h"
#include "biddata/model/EnvManager.h"
#include "biddata/load/SchemaCheck.h"
#include "biddata/tables/GenFyb.h"
#include "biddata/frames/GcsjFrame.h"
#include "biddata/model/GenTblBase.h"
#include "biddata/tables/ProjectInfoTables.h"
#include "biddata/frames/PsqdclFrame.h"
#include "biddata/tables/QdXmmxb.h"
#include "biddata/tables/ResourceTables.h"
#include "biddata/tables/SummaryTables.h"
#include "biddata/tables/UnitPriceTables.h"
#include "biddata/frames/ZhdjjsbFrame.h"
#include "biddata/frames/ZivGroup.h"

namespace {

void RegisterBidRecordTypes(TObjManager& registry) {
  registry.RegisterObj<TGenTblBaseRec>(kRecGenTblBase, 0);
  registry.RegisterObj<TQdbRec>(kRecQdb, 0);
  registry.RegisterObj<TRcjRec>(kRecRcj, 0);
  registry.RegisterObj<TPbMxbRec>(kRecPbMxb, 0);
  registry.RegisterObj<TClflRec>(kRecClfl, 0);
  registry.RegisterObj<TDeepGcxxRec>(kRecDeepGcxx, 0);
  registry.RegisterObj<TGcTzbRec>(kRecGcTzb, 0);
  registry.RegisterObj<TGenFybRec>(kRecGenFyb, 0);
  registry.RegisterObj<TPsClHzbRec>(kRecPsClHzb, 0);
  registry.RegisterObj<TZhdjJsflTblRec>(kRecZhdjJsflTbl, 0);
  registry.RegisterObj<TZyQdHzbRec>(kRecZyQdHzb, 0);
}

}  // namespace

void InitBidDataModule(TObjManager& registry) {
  RegisterBidRecordTypes(registry);
  CreateEnvManager();
  CreateDicTableManager();
  registry.RegisterObj<TGenTblBase>(kTblGenTblBase, 1);
  registry.RegisterObj<TRcjhzb>(kTblRcjhzb, 0);
  registry.RegisterObj<TPbMxb>(kTblPbMxb, 1);
  registry.RegisterObj<TRcjfl>(kTblRcjfl, 1);
  registry.RegisterObj<TClInfoFrame>(kTblClInfoFrame, 0);
  registry.RegisterObj<TZhdjJsflTbl>(kTblZhdjJsflTbl, 1);
  registry.RegisterObj<TZhdjjsbTbl>(kTblZhdjjsbTbl, 1);
  registry.RegisterObj<TZhdjjsbFrame>(kTblZhdjjsbFrame, 0);
  registry.RegisterObj<TGenFyb>(kTblGenFyb, 0);
  registry.RegisterObj<TQdXmmxb>(kTblQdXmmxb, 1);
  registry.RegisterObj<TGcsjFrame>(kTblGcsjFrame, 0);
  registry.RegisterObj<TZivGenContrastBaseRec>(kRecZivGenContrastBase, 0);
  CreateZivCtaTableManager();
  CreateSchemaCheckState();
  Bindings().Bind<BBidSchemaCheck>(std::make_shared<TBidSchemaCheck>());
  registry.RegisterObj<TZyQdHzb>(kTblZyQdHzb, 0);
  registry.RegisterObj<TPsClHzb>(kTblPsClHzb, 0);
  registry.RegisterObj<TGcTzb>(kTblGcTzb, 0);
  registry.RegisterObj<TDeepGcxx>(kTblDeepGcxx, 1);
  registry.RegisterObj<TDeepGcxxFrame>(kTblDeepGcxxFrame, 0);
  registry.RegisterObj<TPsqdclFrame>(kTblPsqdclFrame, 0);
  registry.RegisterObj<TZivGroup>(kTblZivGroup, 0);
  CreateCustomNodeCheckManager();
}

void FinalizeBidDataModule() {
  FreeCustomNodeCheckManager();
  Bindings().Unbind<BBidSchemaCheck>();
  FreeSchemaCheckState();
  FreeZivCtaTableManager();
  FreeDicTableManager();
  FreeEnvManager();
}
