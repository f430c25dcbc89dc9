// The formula compiler of the binary format: token bytes checked by hand for a table of
// formulas, and the formulas and names it refuses, each with the token it names.
#include <gtest/gtest.h>

#include "sheetserver/xls/XlsFormula.h"
#include "testsupport/GoldenFile.h"

using namespace sheetserver;

namespace {

// The tokens as hex text, as the table below writes them.
std::string Hex(const std::string& tokens) {
  std::string hex = testsupport::GoldenHex(tokens);
  if (!hex.empty()) hex.pop_back();  // the line end
  return hex;
}

// A workbook with the sheets "Sheet1" and "目录" and the defined name "合计".
struct TBook {
  TWorkbook Book;
  TBook() {
    Book.AddSheet("目录");
    Book.Names.push_back(TDefinedName{"合计", "'目录'!$B$2"});
  }
};

}  // namespace

// Tokens: 44 tRefV, 25 tAreaR, 5A tRef3dV, 3B tArea3dR, 1E tInt, 1F tNum, 17 tStr, 1D tBool,
// 1C tErr, 41 tFuncV, 42 tFuncVarV, 19 tAttr (02 if, 08 skip, 01 volatile), 43 tNameV, 15
// tParen, 03 + 05 * 06 / 08 & 0B = 0D > 0E <> 13 unary minus 14 percent. References: row,
// then column with 0x4000 for a relative column and 0x8000 for a relative row.
TEST(XlsFormula, CompilesToTheTokensCheckedByHand) {
  const struct {
    const char* formula;
    const char* tokens;
  } cases[] = {
      {"=A1+B1", "44 00 00 00 c0 44 00 00 01 c0 03"},
      {"SUM(A1:A3)", "25 00 00 02 00 00 c0 00 c0 42 01 04 00"},
      {"IF(A1>0,\"是\",\"否\")", "44 00 00 00 c0 1e 00 00 0d 19 02 09 00 17 01 01 2f 66 19 08 08 00 17 01 01 26 54 42 03 01 00"},
      {"'目录'!B2*2", "5a 00 00 01 00 01 c0 1e 02 00 05"},
      {"ROUND(A1/3,2)", "44 00 00 00 c0 1e 03 00 06 1e 02 00 41 1b 00"},
      {"$A$1*2", "44 00 00 00 00 1e 02 00 05"},
      {"B$3&\"x\"", "44 02 00 01 40 17 01 00 78 08"},
      {"(A1+B1)*2", "44 00 00 00 c0 44 00 00 01 c0 03 15 1e 02 00 05"},
      {"-A1%", "44 00 00 00 c0 13 14"},
      {"1.5*a1", "1f 00 00 00 00 00 00 f8 3f 44 00 00 00 c0 05"},
      {"SUM('目录'!A1:B3)", "3b 00 00 00 00 02 00 00 c0 01 c0 42 01 04 00"},
      {"SUM(A:A)", "25 00 00 ff ff 00 40 00 40 42 01 04 00"},
      {"NOT(TRUE)", "1d 01 41 26 00"},
      {"A1<>#N/A", "44 00 00 00 c0 1c 2a 0e"},
      {"IF(A1,1)", "44 00 00 00 c0 19 02 07 00 1e 01 00 19 08 03 00 42 02 01 00"},
      {"NOW()", "19 01 00 00 41 4a 00"},
      {"合计*2", "43 01 00 00 00 1e 02 00 05"},
      {"CONCATENATE(\"a\", A1 ,\"b\")", "17 01 00 61 44 00 00 00 c0 17 01 00 62 42 03 50 01"},
  };
  for (const auto& c : cases) {
    TBook b;
    TXlsReferences refs(b.Book);
    EXPECT_EQ(Hex(CompileXlsFormula(c.formula, TFormulaPlace::Cell, refs)), c.tokens) << c.formula;
  }
  // A defined name keeps its references as references.
  TBook b;
  TXlsReferences refs(b.Book);
  EXPECT_EQ(Hex(CompileXlsFormula("'目录'!$A$1", TFormulaPlace::Name, refs)), "3a 00 00 00 00 00 00");
  EXPECT_EQ(Hex(CompileXlsFormula("Sheet1!$B$2:$C$3", TFormulaPlace::Name, refs)), "3b 01 00 01 00 02 00 01 00 02 00");
  EXPECT_EQ(refs.Entries(), (std::vector<int>{1, 0}));  // one entry per sheet, in the order of first use
}

TEST(XlsFormula, RefusesWhatTheBinaryFormatCannotHoldNamingTheToken) {
  const struct {
    const char* formula;
    TFormulaPlace place;
    const char* reason;
  } cases[] = {
      {"XLOOKUP(A1,B1:B3,C1:C3)", TFormulaPlace::Cell, "the function XLOOKUP is not available"},
      {"CHOOSE(1,A1,A2)", TFormulaPlace::Cell, "the function CHOOSE is not available"},
      {"ROUND(A1)", TFormulaPlace::Cell, "ROUND takes 2 arguments, not 1"},
      {"a1 b1", TFormulaPlace::Cell, "intersection"},
      {"SUM((A1,B1))", TFormulaPlace::Cell, "union"},
      {"{1,2}", TFormulaPlace::Cell, "array constants"},
      {"'无此表'!A1", TFormulaPlace::Cell, "there is no sheet \"无此表\""},
      {"A65537", TFormulaPlace::Cell, "the reference A65537 lies beyond"},
      {"IW1", TFormulaPlace::Cell, "the reference IW1 lies beyond"},
      {"未定义*2", TFormulaPlace::Cell, "the name \"未定义\" is not defined"},
      {"$A$1", TFormulaPlace::Name, "the reference $A$1 in a defined name needs its sheet"},
  };
  for (const auto& c : cases) {
    TBook b;
    TXlsReferences refs(b.Book);
    try {
      CompileXlsFormula(c.formula, c.place, refs);
      ADD_FAILURE() << c.formula << " compiled";
    } catch (const EXlsFormula& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.formula << ": " << e.what();
    }
  }
  TBook b;
  TXlsReferences refs(b.Book);
  EXPECT_THROW(CompileXlsFormula("\"" + std::string(256, 'x') + "\"", TFormulaPlace::Cell, refs), EXlsFormula);
  std::string longest = "1";
  for (int i = 0; i < 700; ++i) longest += "+1";  // 2,803 bytes of tokens
  EXPECT_THROW(CompileXlsFormula(longest, TFormulaPlace::Cell, refs), EXlsFormula);
}
