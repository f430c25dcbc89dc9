// Inside the macro folder only: the function libraries of TSupperMacro, each in a file of its
// own that ends with its table.
#pragma once

#include <span>

#include "macro/funcs/FuncLib_p.h"
#include "macro/funcs/SupperMacro.h"

using TSupperFunc = TMacroFuncEntry<TSupperMacro>;

// Automation objects: ISOBJ, CREATEOBJ, GETACTIVEOBJ and the late-bound calls (ComFuncs.cpp).
std::span<const TSupperFunc> ComFuncs();
// ZIPFILE, ZIPFILEARY, UNZIPFILE (ZipFuncs.cpp).
std::span<const TSupperFunc> ZipFuncs();
// The 25 XML functions (XmlFuncs.cpp).
std::span<const TSupperFunc> XmlFuncs();
// Form and URL encoding, HTTP requests, ISNULL, GETURLPARAM (WebFuncs.cpp).
std::span<const TSupperFunc> WebFuncs();
// ENCODEBASE64, DECODEBASE64 (Base64Funcs.cpp).
std::span<const TSupperFunc> Base64Funcs();
