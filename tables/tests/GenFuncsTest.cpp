// Script functions of the general row table, driven by a .MAS library on a real table, and
// the lookup rules: argument counts, the "@@" prefix, FInMacroFunc around every call.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "doc/model/Doc.h"
#include "macro/lang/Macro.h"
#include "tables/gen/GenStrtbl.h"
#include "tables/tests/GenTestSupport.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;

// Writes the script as a .MAS file, reads it back into the table's interpreter and calls one of
// its functions.
std::string RunScript(TGenStrtbl& t, const TempFolder& dir, const std::vector<std::string>& script,
                      const std::string& function) {
  const std::string path = dir.Path() + "/GENSCRIPT.MAS";
  {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& line : script) out << line << "\r\n";
  }
  std::vector<std::string> lines;
  std::ifstream in(path, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  TMacro& m = t.FyMacro();
  m.SetMacros(lines);
  if (m.ErrorNum() != 0) return "compile " + std::to_string(m.ErrorNum());
  Variant value;
  if (!m.CallFunc(function, {}, value))
    return "failed " + std::to_string(m.ErrorNum()) + "@" + std::to_string(m.ErrorLineNum()) + " " + m.ErrorMessage();
  return value.AsString();
}

const std::vector<std::string> kLibrary = {
    "FUNCTION BUILD()",
    "A := RECAPPEND()",
    "B := RECAPPEND(2)",
    "C := RECAPPEND(1)",
    "D := RECINSERTAFTERSUB(C)",
    "E := RECAPPENDAFTERSUB(C)",
    "X := RECSET(A, \"1\", \"土方\", \"甲\", \"\")",
    "X := RECSET(B, \"1.1\", \"挖土\", \"乙\", \"5\", \"备注\", \"2\", \"3\")",
    "X := RECSET(C, \"2\", \"砌体\", \"\", \"7\")",
    "P := RECSETROWTYPE(C, 8, TRUE, TRUE)",
    "X := SETCOLSTYLE(9, \"单价\", \"R\", 2, 1, 10)",
    "X := RECSETCELLVAL(B, 9, \"4.5\")",
    "X := SETCMPCOLS(\"3,7\")",
    "RETURN STR(A) + \",\" + STR(B) + \",\" + STR(C) + \",\" + STR(D) + \",\" + STR(E) + \",\" + STR(P)",
    "FUNCTION READ()",
    "RETURN STR(VALUE(\"1.1\")) + \",\" + STR(VALUE(\"1.1\", 9)) + \",\" + STR(AFN(\"1.1\", 9)) + \",\" + "
    "STR(VALUEXM(\"挖\")) + \",\" + STR(GETHANDLEBYXM(\"砌\")) + \",\" + STR(DOCVAL(\"A\")) + \",\" + "
    "STR(DOCVAL(\"Q\")) + \",\" + GETCMPCOLS() + \",\" + STR(MXSTARTCOL()) + \",\" + STR(MXCOLS()) + \",\" + STR(DOCVAL(\"b\"))",
    "FUNCTION BAD()",
    "X := RECGETRID(\"abc\")",
    "RETURN 1",
};

TEST(GenFuncs, ScriptDrivesTheTable) {
  gen_test::RegisterGenPages();
  gen_test::TGenProject p;
  TGenStrtbl& t = *p.table;
  p.doc->SetAttrib("HJ_DATA", "A=1+2,B=MAX(2,5)\r\nQ=中");
  TempFolder dir;
  const int32_t undos = p.doc->PageSaver().GetUndoCount();
  EXPECT_EQ(RunScript(t, dir, kLibrary, "BUILD"), "0,1,2,3,4,0");
  EXPECT_EQ(p.doc->PageSaver().GetUndoCount(), undos);  // scripts take no undo steps
  EXPECT_FALSE(t.FInMacroFunc);
  ASSERT_EQ(t.RecCount(), 5);
  const int32_t levels[] = {1, 2, 1, 2, 2};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(t.GenRec(i)->deep, levels[i]) << i;
  // Descendants only were protected.
  EXPECT_FALSE(t.GenRec(2)->HasRowFlag(kRowNoDelete));
  EXPECT_TRUE(t.GenRec(3)->HasRowFlag(kRowNoDelete));
  EXPECT_TRUE(t.GenRec(4)->HasRowFlag(kRowNoDelete));
  EXPECT_EQ(t.GenRec(1)->bz, "备注");
  EXPECT_EQ(t.GenRec(1)->cs2.Express, "3");
  const TTableField* f = t.GetFieldByID(9);
  EXPECT_EQ(f->Width, 80);
  EXPECT_EQ(f->Align, tdaRight);
  EXPECT_EQ(f->DecNum, 2);
  EXPECT_EQ(f->Displaylabel, "单价");
  EXPECT_EQ(t.GenRec(1)->GetCellType(9), kCellNumber);
  gen_test::Recalc(t);
  EXPECT_EQ(RunScript(t, dir, kLibrary, "READ"), "5,4.5,4.5,5,2,3,0,3,7,9,10,5");
  // An error inside a function still clears the mark.
  EXPECT_EQ(RunScript(t, dir, kLibrary, "BAD").rfind("failed", 0), 0u);
  EXPECT_FALSE(t.FInMacroFunc);
}

TEST(GenFuncs, EveryFunctionByNameAndArgumentCount) {
  gen_test::TPair pair;
  TGenStrtbl& t = pair.audited;
  gen_test::AddRows(t, {{1, "甲", "1"}, {2, "乙", "2"}});
  gen_test::AddRows(pair.submitted, {{1, "甲"}});
  t.ReSetLineNum();
  using V = Variant;
  const V i0(int32_t(0)), i1(int32_t(1)), i3(int32_t(3)), i9(int32_t(9)), yes(true), s("1,2");
  const std::pair<const char*, TVarList> calls[] = {
      {"RECSET", {i0, s, s, s, s}}, {"RECSET", {i0, s, s, s, s, s, s, s}}, {"RECAPPEND", {}},
      {"RECAPPEND", {i1}}, {"RECINSERTAFTER", {i0}}, {"RECINSERTAFTER", {i0, i1}}, {"RECAPPENDAFTERSUB", {i0}},
      {"RECINSERTAFTERSUB", {i0}}, {"RECDELETENOCALC", {i3}}, {"RECGETXH", {i0}}, {"RECSETCOLOR", {i0, i1}},
      {"RECGETRID", {i0}}, {"RECSETRID", {i0, i1}}, {"RECGETROWTYPE", {i0}}, {"RECSETROWTYPE", {i0, i1}},
      {"RECSETROWTYPE", {i0, i1, yes, yes}}, {"CHECKRECISFLTRDIS", {i0}}, {"GETCOUNTREC", {i0}},
      {"SETCOUNTREC", {i0}}, {"SHOWLEVEL", {i1}}, {"RECSETCELLS", {i0, i9, s}}, {"RECSETCELLVAL", {i0, i9, s}},
      {"RECFORMULASVAR", {i0, i9}}, {"TESTFORMULAS", {s}}, {"CALRECVAL", {i9}}, {"CALRECSTR", {i9}},
      {"SETCALRECVAL", {i9, s}}, {"CALRECROWTYPE", {}}, {"VALUE", {s}}, {"VALUE", {s, i9}}, {"AFN", {s, i9}},
      {"VALUEXM", {s}}, {"VALUEXM", {s, i9}}, {"GETHANDLEBYXH", {s}}, {"GETHANDLEBYXM", {s}}, {"DOCVAL", {s}},
      {"MXSTARTCOL", {}}, {"MXCOLS", {}}, {"SETMXCOLS", {i9}}, {"SETCOLSTYLE", {i9, s, s, i1, i1}},
      {"SETCOLSTYLE", {i9, s, s, i1, i1, i9}}, {"SETDATACOLSTYLE", {i1, s, s, i1, i1}},
      {"SETDATACOLSTYLE", {i1, s, s, i1, i1, i9}}, {"SETFIELDNAME", {i9, s}}, {"GETFIELDNAME", {i9}},
      {"SETCOLCHECK", {i9, yes}}, {"SETMODIFYCOL", {i3, yes}}, {"SETMODIFYCOLS", {s, yes}},
      {"GETMODIFYCOLS", {i3}}, {"SETTOTALCOL", {i9, yes}}, {"SETTOTALCOLS", {s, yes}},
      {"SETBREAKTEXTCOLS", {s}}, {"SETCOLMOVING", {yes}}, {"USEDOCMODISTAT", {yes}}, {"SETMOVECONFIRM", {yes}},
      {"SETNEEDMOVETS", {yes}}, {"SETCANDRAG", {yes}}, {"ADDFILTERCOL", {i3, i9, i1}}, {"SETENFILTERROW", {yes}},
      {"GETENFILTERROW", {}}, {"FINDRECDHANDLEBYMID", {i1}}, {"REFRESHDSPRECS", {i0}}, {"REFORMCTARELS", {yes}},
      {"SETCMPCOLS", {s}}, {"GETCMPCOLS", {}}, {"CHECKISADUIT", {}},
  };
  std::set<std::string> names;
  for (const auto& [name, args] : calls) {
    TVarList p = args;
    Variant v;
    EXPECT_TRUE(t.ExpGetFunc(name, p, v)) << name << "/" << args.size();
    EXPECT_FALSE(t.FInMacroFunc) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 58u);
  // Other argument counts go on (and nobody further answers these names).
  const std::pair<const char*, TVarList> unhandled[] = {
      {"GETCOUNTREC", {}}, {"RECSET", {i0, s, s}}, {"MXCOLS", {i1}}, {"@@MXCOLS", {}}, {"RECAPPEND", {i1, i1}}};
  for (const auto& [name, args] : unhandled) {
    TVarList p = args;
    Variant v;
    EXPECT_FALSE(t.ExpGetFunc(name, p, v)) << name << "/" << args.size();
  }
}

TEST(GenFuncs, PrefixedCallsGoToTheOtherTable) {
  gen_test::TPair pair;
  gen_test::AddRows(pair.submitted, {{1, "甲"}, {2, "乙"}});
  pair.submitted.ReSetLineNum();
  pair.submitted.GenRec(1)->SetID(7);
  TVarList p{Variant(int32_t(1))};
  Variant v;
  ASSERT_TRUE(pair.audited.ExpGetFunc("@@RECGETXH", p, v));
  EXPECT_EQ(v.AsString(), pair.submitted.GetNewRecXh(pair.submitted.GenRec(1)));
  p = {Variant(int32_t(7))};
  ASSERT_TRUE(pair.audited.ExpGetFunc("FINDRECDHANDLEBYMID", p, v));
  EXPECT_EQ(v.AsInteger(), 1);
  p = {};
  ASSERT_TRUE(pair.audited.ExpGetFunc("CHECKISADUIT", p, v));
  EXPECT_TRUE(v.AsBoolean());
  // A conversion failure inside a function leaves the mark cleared.
  p = {Variant("abc")};
  EXPECT_ANY_THROW(pair.audited.ExpGetFunc("RECGETRID", p, v));
  EXPECT_FALSE(pair.audited.FInMacroFunc);
}

}  // namespace
