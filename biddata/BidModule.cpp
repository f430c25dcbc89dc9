#include "biddata/BidModule.h"

#include "doc/ObjManager.h"
#include "biddata/BidClassIDs.h"
#include "biddata/BidRecords.h"
#include "biddata/ClInfoFrame.h"
#include "biddata/DeepGcxxFrame.h"
#include "biddata/DicTableManager.h"
#include "biddata/GenFyb.h"
#include "biddata/GcsjFrame.h"
#include "biddata/GenTblBase.h"
#include "biddata/ProjectInfoTables.h"
#include "biddata/PsqdclFrame.h"
#include "biddata/QdXmmxb.h"
#include "biddata/ResourceTables.h"
#include "biddata/SummaryTables.h"
#include "biddata/UnitPriceTables.h"
#include "biddata/ZhdjjsbFrame.h"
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
  registry.RegisterObj<TPsClHzbRec>(kRecPsClHzb, 0);
  registry.RegisterObj<TZhdjJsflTblRec>(kRecZhdjJsflTbl, 0);
  registry.RegisterObj<TZyQdHzbRec>(kRecZyQdHzb, 0);
}

void InitBidDataModule(TObjManager& registry) {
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
  registry.RegisterObj<TZyQdHzb>(kTblZyQdHzb, 0);
  registry.RegisterObj<TPsClHzb>(kTblPsClHzb, 0);
  registry.RegisterObj<TGcTzb>(kTblGcTzb, 0);
  registry.RegisterObj<TDeepGcxx>(kTblDeepGcxx, 1);
  registry.RegisterObj<TDeepGcxxFrame>(kTblDeepGcxxFrame, 0);
  registry.RegisterObj<TPsqdclFrame>(kTblPsqdclFrame, 0);
  registry.RegisterObj<TZivGroup>(kTblZivGroup, 0);
}

void FinalizeBidDataModule() { FreeDicTableManager(); }
