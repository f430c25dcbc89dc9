// Start-up and end of the bid data module: its one registration function, which also makes the
// shared objects of the module, and their release; each in one fixed order.
#pragma once

class TObjManager;

// The module's start-up, one fixed order for every run: the bid record types, each with status
// 0, in the order of their IDs (27002 TGenTblBaseRec, 27003 TQdbRec, 27004 TRcjRec, 27005
// TPbMxbRec, 27006 TClflRec, then the rows of the concrete tables, 27007 to 27011 and 27013;
// 27012 is not used); the environment configuration and the shared data dictionary (each loaded
// from its file); the table types 25000;
// then, as their tables join, 25005, 25007, 25006; 25004; 25032, 25033; 25034; 25008; 25003;
// 25002; 27001 and the comparison configuration; the schema findings (and the loader's structure
// check); 25009; 25010; 25011;
// 25013, 25012; 25037; 25110; the custom node checks. The program calls it once at start-up,
// before the main window is made.
void InitBidDataModule(TObjManager& registry);
// Frees the shared objects the start-up made, in reverse order.
void FinalizeBidDataModule();
