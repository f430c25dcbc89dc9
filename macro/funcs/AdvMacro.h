// TAdvMacro: the interpreter with the advanced function library: a progress window for long
// runs (RUNMSG...), entries in the program's log, one INI file and one registry store per
// interpreter, starting other programs, file dialogs, a reader of name and value assignments,
// custom dialogs, a pause that keeps the window responsive, and the connection to Word. It is
// the base of TSupperMacro and of the report-definition analysers.
//
// Resolution: its own functions first (AdvFuncLib in AdvMacro.cpp), then the base library and
// the host's OnGetFunc (TMacro), then WORDOPEN and WORDCLOSE, then the Word functions while a
// Word connection exists. Everything it opens lives until the end of the run (FreeRunObjects).
#pragma once

#include <memory>
#include <string>

#include "base/core/services/UiServices.h"
#include "macro/lang/Macro.h"
#include "macro/funcs/RegIniFileEx.h"
#include "platform/settings/IniFile.h"

// The Word connection of WORDOPEN (built with the Word functions).
class TWordIntf;

class TAdvMacro : public TMacro {
public:
  // A TMacro with no window, INI file, registry store or Word connection open.
  TAdvMacro();
  // Frees the Word connection, then the interpreter.
  ~TAdvMacro() override;

  // The advanced functions, then TMacro's resolver, then the Word functions.
  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override;
  // Frees the progress window, the INI file, the registry store and the Word connection, then
  // what TMacro frees.
  void FreeRunObjects() override;

protected:
  friend struct TAdvFuncLib;  // the functions of the advanced library (AdvMacro.cpp)

  // The owned references, empty when not open.
  std::shared_ptr<TWordIntf> FWordIntf;        // the Word connection (WORDOPEN, WORDCLOSE)
  std::unique_ptr<IRunMsgWindow> RunMsgDlg;    // the progress window (RUNMSGOPEN, RUNMSGCLOSE)
  std::unique_ptr<platform::IniFile> ini;      // the INI file (INIOPEN, INICLOSE)
  std::unique_ptr<TRegIniFileEx> reg;          // the registry store (REGOPEN, REGCLOSE)
};
