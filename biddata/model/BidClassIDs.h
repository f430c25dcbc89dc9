// The class IDs of the bid data model in the class registry: table types of the bid tables,
// frames and the bid page group, and record types of the bid rows. Every table class sets its
// own table type to the number it is registered under.
#pragma once

#include <cstdint>

// -- Table types --------------------------------------------------------------------------
inline constexpr int32_t kTblGenTblBase = 25000;      // TGenTblBase
inline constexpr int32_t kTblGcsjFrame = 25002;       // TGcsjFrame
inline constexpr int32_t kTblQdXmmxb = 25003;         // TQdXmmxb
inline constexpr int32_t kTblClInfoFrame = 25004;     // TClInfoFrame
inline constexpr int32_t kTblRcjhzb = 25005;          // TRcjhzb
inline constexpr int32_t kTblRcjfl = 25006;           // TRcjfl
inline constexpr int32_t kTblPbMxb = 25007;           // TPbMxb
inline constexpr int32_t kTblGenFyb = 25008;          // TGenFyb
inline constexpr int32_t kTblZyQdHzb = 25009;         // TZyQdHzb
inline constexpr int32_t kTblPsClHzb = 25010;         // TPsClHzb
inline constexpr int32_t kTblGcTzb = 25011;           // TGcTzb
inline constexpr int32_t kTblDeepGcxxFrame = 25012;   // TDeepGcxxFrame
inline constexpr int32_t kTblDeepGcxx = 25013;        // TDeepGcxx
inline constexpr int32_t kTblZhdjJsflTbl = 25032;     // TZhdjJsflTbl
inline constexpr int32_t kTblZhdjjsbTbl = 25033;      // TZhdjjsbTbl
inline constexpr int32_t kTblZhdjjsbFrame = 25034;    // TZhdjjsbFrame
inline constexpr int32_t kTblPsqdclFrame = 25037;     // TPsqdclFrame
inline constexpr int32_t kTblZivGroup = 25110;        // TZivGroup
// The sub-type of the bid page group: the type of the general tabbed page group.
inline constexpr int32_t kTblZivGroupSub = 4008;

// -- Record types -------------------------------------------------------------------------
inline constexpr int32_t kRecZivGenContrastBase = 27001;  // TZivGenContrastBaseRec
inline constexpr int32_t kRecGenTblBase = 27002;          // TGenTblBaseRec
inline constexpr int32_t kRecQdb = 27003;                 // TQdbRec
inline constexpr int32_t kRecRcj = 27004;                 // TRcjRec
inline constexpr int32_t kRecPbMxb = 27005;               // TPbMxbRec
inline constexpr int32_t kRecClfl = 27006;                // TClflRec
inline constexpr int32_t kRecDeepGcxx = 27007;            // TDeepGcxxRec
inline constexpr int32_t kRecGcTzb = 27008;               // TGcTzbRec
inline constexpr int32_t kRecGenFyb = 27009;              // TGenFybRec
inline constexpr int32_t kRecPsClHzb = 27010;             // TPsClHzbRec
inline constexpr int32_t kRecZhdjJsflTbl = 27011;         // TZhdjJsflTblRec
// 27012 is not used.
inline constexpr int32_t kRecZyQdHzb = 27013;             // TZyQdHzbRec
