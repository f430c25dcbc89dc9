#include "biddata/BidModule.h"

#include "base/doc/ObjManager.h"
#include "biddata/BidClassIDs.h"
#include "biddata/BidRecords.h"
#include "biddata/DicTableManager.h"
#include "biddata/GenTblBase.h"
#include "biddata/QdXmmxb.h"

void RegisterBidRecordTypes(TObjManager& registry) {
  registry.RegisterObj<TGenTblBaseRec>(kRecGenTblBase, 0);
  registry.RegisterObj<TQdbRec>(kRecQdb, 0);
  registry.RegisterObj<TRcjRec>(kRecRcj, 0);
  registry.RegisterObj<TPbMxbRec>(kRecPbMxb, 0);
  registry.RegisterObj<TClflRec>(kRecClfl, 0);
}

void InitBidDataModule(TObjManager& registry) {
  CreateDicTableManager();
  registry.RegisterObj<TGenTblBase>(kTblGenTblBase, 1);
  registry.RegisterObj<TQdXmmxb>(kTblQdXmmxb, 1);
}

void FinalizeBidDataModule() { FreeDicTableManager(); }
