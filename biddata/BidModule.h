// Start-up and end of the bid data module: the shared objects it makes and the classes it
// registers in the class registry, each in one fixed order.
#pragma once

class TObjManager;

// Registers the bid record types, each with status 0, in the order of their IDs: 27002
// TGenTblBaseRec, 27003 TQdbRec, 27004 TRcjRec, 27005 TPbMxbRec, 27006 TClflRec, then the rows
// of the concrete tables as they join (27007 to 27011, 27013). 27012 is not used. The shell
// calls it once at start-up, before the main window is made.
void RegisterBidRecordTypes(TObjManager& registry);

// The module's start-up, one fixed order for every run: the environment configuration and the
// shared data dictionary (each loaded from its file); 25000; then, as their tables join, 25005, 25007, 25006; 25004; 25032, 25033;
// 25034; 25008; 25003; 25002; 27001 and the comparison configuration; the schema findings (and the loader's schema check);
// 25009; 25010; 25011; 25013, 25012; 25037; 25110; the custom node checks.
void InitBidDataModule(TObjManager& registry);
// Frees the shared objects the start-up made, in reverse order.
void FinalizeBidDataModule();
