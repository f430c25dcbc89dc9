// Formulas of the grid report: evaluation, change propagation, circles, cell names and cell
// texts in expressions, recalculation, and a chain across the largest report evaluated on a
// small stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <string>

#include "ReportTestSupport.h"

using namespace report_test;

TEST(GenReportFormula, ACellFollowsTheCellItNames) {
  TGenReportBase r(nullptr);
  r.SetCellValue(1, 1, "=b1+1");
  r.SetCellValue(2, 1, "2");
  EXPECT_EQ(r.GetCellExpress(1, 1), "=B1+1") << "formulas are stored upper-cased";
  EXPECT_EQ(r.GetCellValue(1, 1), "3");
  r.SetCellValue(2, 1, "5");
  EXPECT_EQ(r.GetCell(1, 1)->Status(), printman::csNeedEval) << "writing resets the dependents";
  EXPECT_EQ(r.GetCellValue(1, 1), "6");
  // Through another formula, and back to a constant.
  r.SetCellValue(3, 1, "=A1*2");
  EXPECT_EQ(r.GetCellValue(3, 1), "12");
  r.SetCellValue(2, 1, "0.5");
  EXPECT_EQ(r.GetCellValue(3, 1), "3");
  r.SetCellValue(1, 1, "text");
  EXPECT_EQ(r.GetCellValue(1, 1), "text");
  EXPECT_EQ(r.GetCellValue(3, 1), "0") << "text times two fails, and a failed formula shows 0";
  r.SetCellValue(4, 1, "=1+");
  EXPECT_EQ(r.GetCellValue(4, 1), "0");
}

TEST(GenReportFormula, ACircleWarnsOnceAndEnds) {
  auto warnings = BindNew<BWarningBoxes, TRecordingWarningBox>();
  TGenReportBase r(nullptr);
  r.SetCellValue(1, 1, "=B1+1");
  r.SetCellValue(2, 1, "2");
  EXPECT_TRUE(r.UpdataCell(1, 2, "=A1"));
  EXPECT_EQ(warnings->Texts, std::vector<std::string>{"循环公式调用"});
  EXPECT_EQ(r.GetCellValue(1, 1), "3");
  EXPECT_EQ(r.GetCellValue(2, 1), "3");
  EXPECT_FALSE(r.UpdataCell(1, 2, "3")) << "the value it already shows is no change";
  EXPECT_TRUE(r.UpdataCell(1, 3, "7"));
  EXPECT_EQ(warnings->Texts.size(), 1u) << "the flag was cleared";
  // A formula naming itself.
  EXPECT_TRUE(r.UpdataCell(2, 1, "=A2+1"));
  EXPECT_EQ(warnings->Texts.size(), 2u);
}

TEST(GenReportFormula, NamesReadAsCellsOnlyInTheirOwnForm) {
  TGenReportBase r(nullptr);
  r.SetColCount(30);
  r.SetCellValue(2, 1, "b-one");
  r.SetCellValue(27, 1, "aa-one");
  struct TCase {
    const char* name;
    bool found;
    std::string value;
  } cases[] = {
      {"B1", true, "b-one"}, {"B1X", true, "b-one"}, {"AA1", true, "aa-one"}, {"b1", false, ""},
      {"A0", false, ""},     {"A21", false, ""},     {"AE1", false, ""},      {"1B", false, ""},
  };
  for (const TCase& c : cases) {
    Variant v;
    EXPECT_EQ(r.ExpGetValue(c.name, v), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(v.AsString(), c.value) << c.name;
    }
  }
  EXPECT_EQ(r.GetDisplayData(0, 26), "Z");
  EXPECT_EQ(r.GetDisplayData(0, 27), "AA");
  EXPECT_EQ(r.GetDisplayData(7, 0), "7");
  struct TLetters {
    int col;
    const char* letters;
  } letters[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {52, "AZ"}, {53, "BA"}, {255, "IU"}};
  for (const TLetters& l : letters) EXPECT_EQ(printman::ColumnLetters(l.col), l.letters) << l.col;
}

TEST(GenReportFormula, CellTextsBecomeNumbersOnlyInTheFormOfANumber) {
  struct TCase {
    const char* text;
    bool number;
    double value;
  } cases[] = {{"12", true, 12},      {"1.5E3", true, 1500}, {"-2.5", true, -2.5}, {"+5", true, 5},
               {".5", true, 0.5},     {"-", true, 0},        {".", true, 0},       {"1.2.3", true, 0},
               {"1E-2", true, 0.01},  {"12abc", false, 0},   {"1,000", false, 0},  {"", false, 0},
               {"1E", false, 0},      {"1e3", false, 0},     {"E3", false, 0},     {"1.5E3x", false, 0}};
  for (const TCase& c : cases) {
    const Variant v = printman::CellTextValue(c.text);
    EXPECT_EQ(v.IsText(), !c.number) << c.text;
    if (c.number) {
      EXPECT_DOUBLE_EQ(v.AsDouble(), c.value) << c.text;
    } else {
      EXPECT_EQ(v.AsString(), c.text);
    }
  }
  TGenReportBase r(nullptr);
  r.SetCellValue(2, 1, "1,000");
  r.SetCellValue(1, 1, "=B1+\"!\"");
  EXPECT_EQ(r.GetCellValue(1, 1), "1,000!") << "a text stays a text in the formula";
}

namespace {

// A report that knows one outside value, as a page of its document would answer it.
class TOutsideReport : public TGenReportBase {
public:
  TOutsideReport() : TGenReportBase(nullptr) {}
  bool ExpGetValue(const std::string& name, Variant& value) override {
    if (name == "EXT$V") {
      value = Variant(Outside);
      return true;
    }
    return TGenReportBase::ExpGetValue(name, value);
  }
  int32_t Outside = 1;
};

}  // namespace

TEST(GenReportFormula, RecalculationRefreshesFormulasReferringOutsideAndTheirDependents) {
  TOutsideReport r;
  r.SetCellValue(1, 1, "=EXT$V*10");
  r.SetCellValue(2, 1, "=A1+1");
  EXPECT_EQ(r.GetCellValue(2, 1), "11");
  r.Outside = 4;
  r.ReCalcTable();
  EXPECT_EQ(r.GetCell(2, 1)->Status(), printman::csEvaluated);
  EXPECT_EQ(r.GetCellValue(2, 1), "41");
  TDocMessage m;
  m.msg = 1006;
  r.SetCalculated(true);
  EXPECT_EQ(r.DispatchMsg(nullptr, m), 0);
  EXPECT_FALSE(r.Calculated());
  r.SetCurPos(1, 2);
  std::string answer;
  EXPECT_TRUE(r.GetAnsText(answer));
  EXPECT_EQ(answer, "41");
  EXPECT_FALSE(r.GetSouText(answer));
}

TEST(GenReportFormula, ClearAllEmptiesEntriesButKeepsBoundValuesAndLooks) {
  TGenReportBase r(nullptr);
  r.SetCellValue(1, 1, "=2+2");
  r.GetCell(1, 1)->SetFormat(".#");
  printman::TCell* bound = r.GetCell(2, 1);
  bound->SetFlag(printman::cfDataBind, true);
  bound->SetDataSource("Head/@Mc");
  bound->SetValue("工程名");
  r.ClearAll();
  EXPECT_EQ(r.GetCellExpress(1, 1), "");
  EXPECT_EQ(r.GetCellValue(1, 1), "");
  EXPECT_EQ(r.GetCell(1, 1)->Format(), ".#");
  EXPECT_EQ(bound->Express(), "");
  EXPECT_EQ(bound->Value(), "工程名");
}

namespace {

// Runs `body` on a thread with a stack of `bytes`; a deep recursion in it would crash.
void RunOnSmallStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  pthread_t thread;
  auto* task = new std::function<void()>(body);
  ASSERT_EQ(pthread_create(&thread, &attr, [](void* p) -> void* {
              auto* f = static_cast<std::function<void()>*>(p);
              (*f)();
              delete f;
              return nullptr;
            }, task), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace

TEST(GenReportFormula, AChainAcrossTheLargestReportNeedsNoDeepStack) {
  constexpr int kRows = 1023, kCols = 255;
  TGenReportBase r(nullptr);
  r.SetRowCount(kRows);
  r.SetColCount(kCols);
  // Each cell adds one to the cell before it in reading order: 260,865 cells in one chain.
  r.SetCellValue(1, 1, "1");
  int prevCol = 1, prevRow = 1;
  for (int row = 1; row <= kRows; ++row) {
    for (int col = row == 1 ? 2 : 1; col <= kCols; ++col) {
      r.GetCell(col, row)->SetExpress("=" + printman::CellName(prevCol, prevRow) + "+1");
      prevCol = col;
      prevRow = row;
    }
  }
  std::string last, again;
  RunOnSmallStack(512 * 1024, [&] {
    last = r.GetCellValue(kCols, kRows);
    r.SetCellValue(1, 1, "10");  // resets the whole chain through the index
    EXPECT_EQ(r.GetCell(kCols, kRows)->Status(), printman::csNeedEval);
    again = r.GetCellValue(kCols, kRows);
  });
  EXPECT_EQ(last, std::to_string(kRows * kCols));
  EXPECT_EQ(again, std::to_string(kRows * kCols + 9));
}
