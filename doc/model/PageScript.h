// Expressions evaluated for a page, and the shared function library "FuncLib" every page's
// expressions fall back to.
#pragma once

#include <string>

#include "macro/lang/Express.h"

class TDataPageBase;
class TAdvMacro;

// An expression engine bound to a page: names it does not know go to the page's resolvers,
// then functions to the "FuncLib" library.
class TTblExpCalc : public TExpress {
public:
  TTblExpCalc();
  explicit TTblExpCalc(TDataPageBase* page) : TTblExpCalc() { SetTable(page); }
  void SetTable(TDataPageBase* page) noexcept { table = page; }
  TDataPageBase* Table() const noexcept { return table; }

  void GetFunc(TExpress& sender, const std::string& name, TVarList& params, Variant& value, bool& exists);
  void GetValue(TExpress& sender, const std::string& name, Variant& value, bool& exists);

private:
  TDataPageBase* table = nullptr;
};

// Loads "FuncLib" from `folder` (letter case ignored) into the shared library interpreter,
// replacing what was loaded; a missing library leaves FuncLibLoaded false.
void LoadFuncLib(const std::string& folder);
// Frees the shared library interpreter.
void FreeFuncLib();
bool FuncLibLoaded();
// The shared library interpreter (none before LoadFuncLib).
TAdvMacro* FuncLibMacro();
