// The base function library that every interpreter answers (TMacro::GetFuncValue): messages and
// input boxes, data tables in data-packet files (DBXML...), text files and whole-file text,
// files and folders, versions, text helpers, dates and times, macro arrays and variables, ODBC
// data sources. Its groups live in their own files, each ending with its table; this header
// lists the tables, in the order the resolver matches them.
#pragma once

#include <span>

#include "macro/funcs/FuncLib_p.h"

// MESSAGE, INPUTBOX, versions, texts, dates, arrays and variables, ODBC (BaseFuncLib.cpp).
std::span<const TMacroFuncEntry<TMacro>> BaseFuncs();
// DBXMLOPEN ... DBXMLRECCOUNT (DbXmlFuncLib.cpp).
std::span<const TMacroFuncEntry<TMacro>> DbXmlFuncs();
// FILEOPEN ... FILEWRITEALLTEXT and the file and folder functions (FileFuncLib.cpp).
std::span<const TMacroFuncEntry<TMacro>> FileFuncs();

// The whole base library.
const TMacroFuncTable<TMacro>& BaseFuncTable();
