// Display formulas and formula translation: the per-row store of typed formulas, the
// translation tables and their files, and the translation step.
#include "tables/gen/FormulaTrans.h"

#include <gtest/gtest.h>

#include "base/core/settings/SysDir.h"
#include "base/core/streams/MemoryStreams.h"
#include "testsupport/TestFolders.h"

namespace {

// A table of one group holding the translations given as (name, formula).
std::unique_ptr<TFormulaTrasb> TableOf(std::initializer_list<std::pair<const char*, const char*>> items) {
  auto table = std::make_unique<TFormulaTrasb>();
  auto group = std::make_unique<TFormulaTrasbFlRec>();
  group->FlName = "常用";
  for (const auto& [name, formula] : items) {
    auto rec = std::make_unique<TFormulaTrasbRec>();
    rec->FmlaVar = name;
    rec->Formula = formula;
    group->AddItem(std::move(rec));
  }
  table->AddItem(std::move(group));
  return table;
}

TEST(FormulaTrans, TranslatesNamesAndKeepsTheRestOfTheText) {
  const auto table = TableOf({{"A1", "B1*2"}, {"Rate", "(X+Y)"}});
  struct Case {
    const char* typed;
    const char* translated;
  } cases[] = {
      {"A1+10", "B1*2+10"},
      {"a1 + 10", "B1*2+10"},                   // names come upper-cased; blanks go
      {"RATE*3", "(X+Y)*3"},                    // the table's own spelling is matched ignoring case
      {"C2 / 4", "C2/4"},                       // a name without translation stays
      {"IF(A1>1, \"a\\'b\", \"x\")", "IF(B1*2>1,\"a\\'b\",\"x\")"},  // strings keep quotes and escapes
      {"1 AND A1", "1 AND B1*2"},               // word operators keep a blank each side
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TranslateFormula(c.typed, *table), c.translated) << c.typed;
  EXPECT_EQ(table->GetFormulaBy("rate"), "(X+Y)");
  EXPECT_EQ(table->GetFormulaBy("Q"), "Q");
}

TEST(FormulaTrans, DisplayFormulasOfARow) {
  TColFormulaTransb list;
  EXPECT_EQ(list.GetColFormulaDis(7), "");
  // A formula mark on a column without display formula creates the record, unmarked.
  list.UpdateRecJssErr(5, -1);
  EXPECT_EQ(list.GetColFormualErr(5), 0);
  EXPECT_EQ(list.GetColFormulaDis(5), "");
  list.UpdateRec(7, "A1+10");
  list.UpdateRecJssErr(7, -1);
  EXPECT_EQ(list.GetColFormulaDis(7), kFormulaFaultMark);
  EXPECT_EQ(list.GetColFormulaVar(7), "A1+10");
  // Typing again clears the mark.
  list.UpdateRec(7, "A1+11");
  EXPECT_EQ(list.GetColFormulaDis(7), "A1+11");
  EXPECT_TRUE(list.CopyFormulaToNewCol(7, 9));
  EXPECT_FALSE(list.CopyFormulaToNewCol(6, 10));
  EXPECT_EQ(list.GetColFormulaVar(9), "A1+11");
  EXPECT_EQ(list.Count(), 3);

  // The stream form drops the attributes; the XML form keeps them.
  list.GetColFormulaRec(9)->Attribs = {"甲", "乙"};
  TMemoryStream stream;
  list.SaveToStream(stream);
  stream.SetPosition(0);
  TColFormulaTransb read;
  read.LoadFromStream(stream);
  ASSERT_EQ(read.Count(), 3);
  EXPECT_EQ(read.GetColFormulaRec(9)->AttribCount(), 0);
  EXPECT_EQ(read.GetColFormulaRec(5)->Col, 5);
  TColFormulaTransb xml;
  xml.SetXMLText(list.GetXMLText());
  EXPECT_EQ(xml.GetColFormulaRec(9)->Attribs, (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(TColFormulaRec().Col, -1);
}

TEST(FormulaTrans, TablesAreReadFromTheSystemFolderIgnoringCase) {
  testing_support::TempFolder folder;
  const auto written = TableOf({{"A1", "B1*2"}});
  written->SaveToXMLFile(folder / "sysfmlatransb_table.XML");
  LoadSysFmlaTransbTables(folder.Path() + "/");
  EXPECT_EQ(SysFmlaTransbTable().GetFormulaBy("A1"), "B1*2");
  EXPECT_EQ(SysFmlaTransbZhdjb().Count(), 0);

  // A name without such a file is looked for in the system folder.
  const std::string oldSystem = SysDir().System();
  SysDir().SetSystem(folder.Path() + "/");
  const auto byName = TFormulaTrasb::CreateByFile("SysFmlaTransb_Table.xml");
  EXPECT_EQ(byName->FDefaultFile, folder.Path() + "/SysFmlaTransb_Table.xml");
  EXPECT_EQ(byName->GetFormulaBy("a1"), "B1*2");
  const auto missing = TFormulaTrasb::CreateByFile("Nothing.xml");
  EXPECT_EQ(missing->Count(), 0);
  SysDir().SetSystem(oldSystem);

  // A file that does not read gives an empty table: formulas pass unchanged.
  testing_support::WriteTextFile(folder / "sysfmlatransb_table.XML", "<VqDataPacket><FDataList><x");
  LoadSysFmlaTransbTables(folder.Path() + "/");
  EXPECT_EQ(SysFmlaTransbTable().GetFormulaBy("A1"), "A1");
  FreeSysFmlaTransbTables();
}

}  // namespace
