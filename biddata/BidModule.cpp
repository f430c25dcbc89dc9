#include "biddata/BidModule.h"

#include "base/doc/ObjManager.h"
#include "biddata/BidClassIDs.h"
#include "biddata/BidRecords.h"
#include "biddata/DicTableManager.h"
#include "biddata/GenFyb.h"
#include "biddata/GcsjFrame.h"
#include "biddata/GenTblBase.h"
#include "biddata/ProjectInfoTables.h"
#include "biddata/QdXmmxb.h"
#include "biddata/ZivGroup.h"

void RegisterBidRecordTypes(TObjManager& registry) {
  registry.RegisterObj<TGenTblBaseRec>(kRecGenTblBase, 0);
  registry.RegisterObj<TQdbRec>(kRecQdb, 0);
  registry.RegisterObj<TRcjRec>(kRecRcj, 0);
  registry.RegisterObj<TPbMxbRec>(kRecPbMxb, 0);
  registry.RegisterObj<TClflRec>(kRecClfl, 0);
  registry.RegisterObj<TDeepGcxxRec>(kRecDeepGcxx, 0);
  registry.RegisterObj<TGcTzbRec>(kRecGcTzb, 0);
  registry.RegisterObj<TGenFybRec>(kRecGenFyb, 0);
}

void InitBidDataModule(TObjManager& registry) {
  CreateDicTableManager();
  registry.RegisterObj<TGenTblBase>(kTblGenTblBase, 1);
  registry.RegisterObj<TGenFyb>(kTblGenFyb, 1);
  registry.RegisterObj<TQdXmmxb>(kTblQdXmmxb, 1);
  registry.RegisterObj<TGcsjFrame>(kTblGcsjFrame, 0);
  registry.RegisterObj<TGcTzb>(kTblGcTzb, 1);
  registry.RegisterObj<TDeepGcxx>(kTblDeepGcxx, 1);
  registry.RegisterObj<TZivGroup>(kTblZivGroup, 0);
}

void FinalizeBidDataModule() { FreeDicTableManager(); }
