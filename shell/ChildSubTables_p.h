// The current sub-table of frames and table groups, for the document window's commands (kept
// apart: the frame header and the main-form header cannot be included together).
#pragma once

class TBaseTable;

// The current sub-table of a frame or a table group, or none.
TBaseTable* CurSubTableOf(TBaseTable* table);
// Whether the table is a frame.
bool IsTableFrame(TBaseTable* table);
