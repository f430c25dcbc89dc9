// Running small programs on a TSupperMacro and keeping the messages they show.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/funcs/SupperMacro.h"

struct TSupperRun {
  TSupperRun() {
    Macro.SetOnMessage([this](TMacro&, const std::string& msg, const std::string&, const std::string& title,
                              int32_t, bool& done, std::string& ret) {
      Messages.push_back(msg);
      Titles.push_back(title);
      done = true;
      ret = "O";
    });
  }
  // Compiles and runs the lines as a main program; true when the run ended without error.
  // Every variable assigned at the start of a line is declared GLOBE first, so it outlives
  // the run, and a last RETURN is added.
  bool Run(std::vector<std::string> lines) {
    std::string globals;
    for (const std::string& line : lines) {
      size_t assign = line.find(" := ");
      if (assign == std::string::npos || line.find_first_of("(\"[") < assign) continue;
      if (globals.find(" " + line.substr(0, assign) + ",") != std::string::npos) continue;
      globals += " " + line.substr(0, assign) + ",";
    }
    if (!globals.empty()) lines.insert(lines.begin(), "GLOBE" + globals.substr(0, globals.size() - 1));
    lines.push_back("RETURN 0");
    Macro.SetMacros(lines);
    EXPECT_EQ(Macro.ErrorNum(), 0) << Macro.ErrorMessage();
    bool ok = Macro.Run();
    if (!ok) LastError = Macro.ErrorMessage();
    return ok;
  }
  // The text of a variable left after the run.
  std::string Text(const char* name) const { return Macro.GetGloabVar(name).AsString(); }

  TSupperMacro Macro;
  std::vector<std::string> Messages;
  std::vector<std::string> Titles;
  std::string LastError;
};
