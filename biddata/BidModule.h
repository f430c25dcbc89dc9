// Start-up and end of the bid data module: the shared objects it makes and the classes it
// registers in the class registry, each in one fixed order.
#pragma once

class TObjManager;

// Registers the bid record types, each with status 0, in the order of their IDs: 27002
// TGenTblBaseRec, 27003 TQdbRec, 27004 TRcjRec, 27005 TPbMxbRec, 27006 TClflRec. 27012 is not
// used. The shell calls it once at start-up, before the main window is made.
void RegisterBidRecordTypes(TObjManager& registry);

// The module's start-up, in this order: the shared data dictionary (loaded from its file),
// then the table types of the bid tables.
void InitBidDataModule(TObjManager& registry);
// Frees the shared objects the start-up made, in reverse order.
void FinalizeBidDataModule();
