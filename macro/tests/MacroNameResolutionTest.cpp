// Programs whose names change meaning while they run: arrays made by DIM inside a function,
// GLOBE and PRIVATE after a name was first used, "&" insertions naming variables, libraries
// loaded by USES, functions called by the host, and hosts that add or remove variables in the
// middle of a run. Each gives the transcript it gave before the interpreter remembered where
// names are found; a line that runs again must see a name's new meaning.
#include "macro/lang/Macro.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testsupport/TestFolders.h"

namespace {

using Lines = std::vector<std::string>;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

// An interpreter with host functions that change the variable and array tables mid-run:
// DELV(name) removes the variable, ADDG(name, value) sets a global, SETP(name, value) sets a
// private of the running procedure, CLEAR() removes every variable and array, NEWARRAY(name,
// count) adds an array, HOSTF(x) answers x * 1000 and counts its calls.
class THostMacro : public TMacro {
public:
  int HostCalls = 0;

  THostMacro() {
    SetOnGetValue([](TExpress&, const std::string& name, Variant& value, bool& exist) {
      if (name == "HOSTV") {
        value = Variant(1.0);
        exist = true;
      }
    });
  }

  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override {
    if (name == "DELV" && para.size() == 1) {
      std::string full = para[0].AsString();
      for (int32_t i = 0; i < VarCount(); ++i)
        if (VarAt(i).fname == full) {
          DeleteVar(i);
          break;
        }
      value = Variant(true);
    } else if (name == "ADDG" && para.size() == 2) {
      AddGloabVar(para[0].AsString(), para[1]);
      value = Variant(true);
    } else if (name == "SETP" && para.size() == 2) {
      UpdatePrivateVar(para[0].AsString(), para[1]);
      value = Variant(true);
    } else if (name == "CLEAR" && para.empty()) {
      ClearVarTable();
      value = Variant(true);
    } else if (name == "NEWARRAY" && para.size() == 2) {
      value = Variant(AddArray(para[0].AsString(), para[1].AsInteger()));
    } else if (name == "HOSTF" && para.size() == 1) {
      ++HostCalls;
      value = Variant(para[0].AsDouble() * 1000);
    } else {
      TMacro::GetFuncValue(name, para, value);
    }
  }
};

// One outcome: whether it succeeded, the error number and line, and the value (or, after a
// failure, the error message).
std::string Outcome(TMacro& m, bool ok, const Variant& value) {
  std::string out = (ok ? "ok " : "failed ") + std::to_string(m.ErrorNum()) + "@" + std::to_string(m.ErrorLineNum());
  if (ok) out += " " + (value.IsEmpty() ? std::string("<empty>") : value.AsString());
  else out += " [" + m.ErrorMessage() + "]";
  return out;
}

std::string RunMainText(TMacro& m, const Lines& source) {
  m.SetMacros(source);
  if (m.ErrorNum() != 0) return "compile " + std::to_string(m.ErrorNum()) + "@" + std::to_string(m.ErrorLineNum());
  Variant value;
  bool ok = m.RunFunc(value);
  return Outcome(m, ok, value);
}

std::string Call(TMacro& m, const std::string& name, std::vector<Variant> args) {
  Variant value;
  bool ok = m.CallFunc(name, args, value);
  return Outcome(m, ok, value);
}

std::string Global(TMacro& m, const std::string& name) {
  Variant v = m.GetGloabVar(name);
  return v.IsEmpty() ? "<none>" : v.AsString();
}

void WriteNamedSource(const std::string& path, const Lines& source) {
  std::string text;
  for (const std::string& line : source) text += line + "\r\n";
  WriteTextFile(path, text);
}

struct TScenario {
  const char* name;
  std::function<std::string(THostMacro& m, const TempFolder& dir)> run;
  const char* transcript;
};

// clang-format off
const TScenario kScenarios[] = {
    // -- DIM inside a function ---------------------------------------------------------------
    {"a function reads the global array until its own DIM hides it",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"DIM GLOBE A[2]", "A[1] := 10", "S := 0",
                          "FOR K := 1 TO 2 DO", "  X := F()", "  S := S * 10000 + X", "NEXT", "RETURN S",
                          "FUNCTION F()", "V := A[1]", "DIM A[2]", "A[1] := 5", "RETURN V * 100 + A[1]"});
     },
     "ok 0@0 10050505"},
    {"the variable DIM sets hides a global variable a line read before",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"GLOBE B", "B := 7", "X := F()", "RETURN X",
                          "FUNCTION F()", "R := \"\"",
                          "FOR K := 1 TO 2 DO",
                          "  IF K = 2 THEN", "    DIM B[1]", "  ENDIF",
                          "  V := B",
                          "  IF K = 1 THEN", "    R := STR(V)", "  ELSE", "    R := R + \"/\" + V", "  ENDIF",
                          "NEXT", "RETURN R"});
     },
     "ok 0@0 7/F_B"},
    {"an array passed by name, then a private array of the parameter's name",
     [](THostMacro& m, const TempFolder&) {
       std::string out = RunMainText(m, {"DIM A[2]", "A[1] := 3", "X := F(A)", "RETURN STR(X) + \"/\" + STR(A[1])",
                                        "FUNCTION F(P)", "S := 0",
                                        "FOR K := 1 TO 2 DO",
                                        "  P[1] := P[1] + 1",
                                        "  S := S * 100 + P[1]",
                                        "  IF K = 1 THEN", "    DIM P[1]", "    P[1] := 40", "  ENDIF",
                                        "NEXT", "RETURN S"});
       return out + " | " + Global(m, "F_P");
     },
     "ok 0@0 441/4 | F_P"},
    {"DIM GLOBE in a function beside a private array of the main program",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"GLOBE K", "DIM T[1]", "T[1] := 1", "S := \"\"",
                          "FOR K := 1 TO 2 DO", "  DO F()", "  S := S + STR(T[1]) + STR(F_RESULT)", "NEXT", "RETURN S",
                          "FUNCTION F()", "DIM GLOBE T[1]", "IF K = 1 THEN", "  T[1] := 2", "ENDIF",
                          "T[1] := T[1] * 3", "RETURN T[1]"});
     },
     "ok 0@0 16118"},

    // -- GLOBE and PRIVATE after a name was first used ---------------------------------------
    {"PRIVATE in a loop hides the global a line read before",
     [](THostMacro& m, const TempFolder&) {
       m.SetAutoClearGlobe(false);
       m.AddGloabVar("G", Variant(5.0));
       std::string out = RunMainText(m, {"S := 0", "FOR K := 1 TO 3 DO", "  S := S + G",
                                     "  IF K = 1 THEN", "    PRIVATE G", "    G := 100", "  ENDIF",
                                     "NEXT", "RETURN S"});
       return out + " | " + Global(m, "G") + " " + Global(m, "$MAIN$_G");
     },
     "ok 0@0 205 | 5 100"},
    {"GLOBE and PRIVATE in a procedure after its first assignment",
     [](THostMacro& m, const TempFolder&) {
       std::string out = RunMainText(m, {"GLOBE G", "G := 3", "S := \"\"",
                                     "FOR K := 1 TO 2 DO", "  DO P()", "  S := S + STR(G) + \"/\" + STR(P_RESULT) + \" \"",
                                     "NEXT", "RETURN S",
                                     "PROCEDURE P()", "G := G + 1", "PRIVATE G", "G := G + 5", "GLOBE G", "G := G + 20",
                                     "RETURN G"});
       return out + " | " + Global(m, "G") + " " + Global(m, "P_G");
     },
     "ok 0@0 4/20 4/20  | 4 20"},
    {"a constant hidden by a variable after its first use",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"S := 0", "FOR K := 1 TO 3 DO", "  S := S + PI", "  IF K = 1 THEN", "    PI := 10",
                          "  ENDIF", "NEXT", "RETURN S"});
     },
     "ok 0@0 23.1415926535898"},
    {"a host value hidden by a variable after its first use",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"S := 0", "FOR K := 1 TO 3 DO", "  S := S + HOSTV", "  IF K = 2 THEN", "    HOSTV := 10",
                          "  ENDIF", "NEXT", "RETURN S"});
     },
     "ok 0@0 12"},
    {"a variable that exists only from the second round on",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"FOR K := 1 TO 2 DO", "  IF K = 2 THEN", "    X := LATE + K", "  ENDIF", "  LATE := 5",
                          "NEXT", "RETURN X"});
     },
     "ok 0@0 7"},

    // -- "&" insertions -------------------------------------------------------------------------
    {"an insertion whose variable names another variable each round",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"Q1 := 3", "Q2 := 4", "N := \"Q1\"", "S := 0",
                          "FOR K := 1 TO 3 DO", "  S := S * 10 + &N * 2", "  N := \"Q2\"", "  IF K = 2 THEN",
                          "    Q2 := 1", "  ENDIF", "NEXT", "RETURN S"});
     },
     "ok 0@0 682"},
    {"insertions of expression text, in a condition and in arguments",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"E := \"1+2\"", "C := \"E <> \\'x\\'\"", "A := \"ARR[2]\"", "DIM ARR[2]", "ARR[2] := 8",
                          "X := &E * 3", "IF &C THEN", "  Y := F(&A, &E)", "ENDIF", "RETURN STR(X) + \"/\" + STR(Y)",
                          "FUNCTION F(P, Q)", "RETURN P * 10 + Q"});
     },
     "ok 0@0 7/83"},
    {"an insertion naming a variable that does not exist",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"N := \"MISSING\"", "X := 1", "X := &N + 1", "RETURN X"});
     },
     "failed 11@3 [ Error(3): 表达式错误\r\n]"},

    // -- USES ------------------------------------------------------------------------------------
    {"library functions beside the main file's, loaded by USES",
     [](THostMacro& m, const TempFolder& dir) {
       WriteNamedSource(dir / "TOOLS.MAS", {"FUNCTION TWICE(A)", "RETURN A * 2 + BASE",
                                      "FUNCTION BOTH(A)", "X := TWICE(A)", "RETURN X + 1000",
                                      "FUNCTION CALLSMAIN(A)", "DO ONLYMAIN(A)", "RETURN ONLYMAIN_RESULT"});
       m.SetLibdir(dir.Path());
       Lines source = {"USES TOOLS", "GLOBE BASE", "BASE := 1", "S := 0",
                       "FOR K := 1 TO 3 DO", "  X := TWICE(K)", "  Y := BOTH(K)", "  Z := CALLSMAIN(K)",
                       "  S := S + X * 10000 + Y * 100 + Z", "  BASE := BASE + 1", "NEXT", "RETURN S",
                       "FUNCTION BOTH(A)", "RETURN A", "FUNCTION ONLYMAIN(A)", "RETURN A + 50"};
       std::string out = RunMainText(m, source);
       Variant value;
       bool ok = m.RunFunc(value);  // the library is unloaded and loaded again
       out += " | " + Outcome(m, ok, value);
       out += " | " + Call(m, "both", {Variant(7.0)});
       return out + " | " + std::to_string(m.MacroFileCount());
     },
     "ok 0@0 180756 | ok 0@0 180756 | ok 0@0 7 | 2"},
    {"a call the host answers until USES loads the function",
     [](THostMacro& m, const TempFolder& dir) {
       WriteNamedSource(dir / "LATER.MAS", {"FUNCTION HOSTF(A)", "RETURN A + 1"});
       m.SetLibdir(dir.Path());
       std::string out = RunMainText(m, {"FOR K := 1 TO 3 DO", "  DO HOSTF(K)", "  IF K = 1 THEN", "    USES LATER",
                                     "  ENDIF", "NEXT", "RETURN HOSTF_RESULT"});
       return out + " | host calls " + std::to_string(m.HostCalls);
     },
     "ok 0@0 4 | host calls 1"},

    // -- Calls from the host -----------------------------------------------------------------
    {"lines shared by two procedures, called by the host in turn",
     [](THostMacro& m, const TempFolder&) {
       m.SetMacros({"FUNCTION P()", "V := 1", "FUNCTION Q()", "V := V + 10", "RETURN V"});
       std::string out = Call(m, "Q", {});
       m.AddGloabVar("V", Variant(5.0));
       out += " | " + Call(m, "Q", {});
       out += " | " + Call(m, "P", {});
       out += " | " + Call(m, "Q", {});
       m.UpdatePrivateVar("V", Variant(1.0));  // not running: nothing
       out += " | " + Call(m, "p", {});
       return out + " | " + Global(m, "V") + " " + Global(m, "P_V") + " " + Global(m, "Q_V");
     },
     "failed 11@4 [ Error(4): 表达式错误\r\n] | ok 0@0 15 | ok 0@0 11 | ok 0@0 21 | ok 0@0 11 | 11 <none> <none>"},
    {"the main program run into a function's body, then the function called",
     [](THostMacro& m, const TempFolder&) {
       m.SetAutoClearGlobe(false);
       std::string out = RunMainText(m, {"W := 2", "FUNCTION F()", "W := W * 3", "RETURN W"});
       out += " | " + Call(m, "F", {});
       out += " | " + Call(m, "F", {});
       return out + " | " + Global(m, "$MAIN$_W") + " " + Global(m, "F_W") + " " + Global(m, "$MAIN$_RESULT");
     },
     "ok 0@0 6 | failed 11@3 [ Error(3): 表达式错误\r\n] | failed 11@3 [ Error(3): 表达式错误\r\n] | 6 <none> 6"},
    {"recursion shares the variables of every instance",
     [](THostMacro& m, const TempFolder&) {
       m.SetMacros({"FUNCTION FACT(N)", "IF N <= 1 THEN", "  RETURN 1", "ENDIF", "X := FACT(N - 1)",
                    "RETURN N * X + 0.5", "FUNCTION SUM(N)", "T := 0", "WHILE N > 0 DO", "  T := T + N",
                    "  N := N - 1", "ENDDO", "RETURN T"});
       std::string out = Call(m, "FACT", {Variant(5.0)});
       out += " | " + Call(m, "SUM", {Variant(4.0)});
       out += " | " + Call(m, "SUM", {Variant(int32_t{3})});
       out += " | " + Call(m, "SUM", {});
       return out + " | " + Global(m, "FACT_N");
     },
     "ok 0@0 3 | ok 0@0 10 | ok 0@0 6 | failed 8@7 [ Error(7): 参数定义错\r\n] | 1"},
    {"the host removes, adds and shadows variables in the middle of a loop",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"A := 1", "B := 2", "C := 3", "S := \"\"",
                          "FOR K := 1 TO 4 DO",
                          "  IF K = 2 THEN", "    DELV(\"$MAIN$_B\")", "    ADDG(\"B\", 20)", "  ENDIF",
                          "  IF K = 3 THEN", "    SETP(\"B\", 200)", "    DELV(\"$MAIN$_A\")", "    ADDG(\"A\", 10)", "  ENDIF",
                          "  IF K = 4 THEN", "    DELV(\"$MAIN$_B\")", "  ENDIF",
                          "  S := S + STR(A + B + C) + \" \"",
                          "NEXT", "RETURN S"});
     },
     "ok 0@0 6 24 213 33 "},
    {"the host clears the tables in the middle of a loop",
     [](THostMacro& m, const TempFolder&) {
       return RunMainText(m, {"DIM A[1]", "A[1] := 4", "S := 1", "FOR K := 1 TO 3 DO", "  S := S + A[1]",
                          "  IF K = 2 THEN", "    CLEAR()", "    DIM A[1]", "    A[1] := 100", "    S := 1000",
                          "    K := 2", "  ENDIF", "NEXT", "RETURN S"});
     },
     "ok 0@0 1100"},
    {"the host adds arrays in the middle of a loop",
     [](THostMacro& m, const TempFolder&) {
       std::string out = RunMainText(m, {"DIM GLOBE A[1]", "A[1] := 4", "S := 0", "FOR K := 1 TO 3 DO",
                                     "  IF K = 2 THEN", "    NEWARRAY(\"$MAIN$_A\", 1)", "    A[1] := 7", "  ENDIF",
                                     "  S := S * 10 + A[1]", "NEXT", "RETURN S + A[1]"});
       return out + " | " + m.FindArray("A")->front().AsString();
     },
     "ok 0@0 484 | 7"},
    {"privates removed at every RETURN",
     [](THostMacro& m, const TempFolder&) {
       m.SetAutoClearPrivate(true);
       std::string out = RunMainText(m, {"GLOBE T", "T := 100", "S := 0", "FOR K := 1 TO 3 DO", "  X := F(K)",
                                     "  S := S + X", "NEXT", "RETURN S",
                                     "FUNCTION F(A)", "V := A * 2", "IF A = 2 THEN", "  PRIVATE T", "  T := 1",
                                     "ENDIF", "DIM L[1]", "L[1] := V", "RETURN L[1] + T"});
       return out + " | " + Global(m, "F_V") + " " + Global(m, "F_T") + " " + Global(m, "T");
     },
     "ok 0@0 213 | <none> <none> 100"},
};
// clang-format on

TEST(MacroNameResolution, ProgramsGiveTheirTranscripts) {
  for (const TScenario& s : kScenarios) {
    SCOPED_TRACE(s.name);
    TempFolder dir;
    THostMacro m;
    EXPECT_EQ(s.run(m, dir), s.transcript);
  }
}

}  // namespace
