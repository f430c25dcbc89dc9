// The bid table base: construction, levels and subtotals, the total row, the stream form and
// its version gate, copies, developer mode and its popup, the column property command, the
// dictionary in the display, messages, script functions and the registry entry.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "base/core/settings/SysIni.h"
#include "base/core/streams/ForwardReadStream.h"
#include "base/core/streams/MemoryStreams.h"
#include "doc/model/Doc.h"
#include "doc/model/ObjManager.h"
#include "biddata/BidModule.h"
#include "biddata/model/BidRecords.h"
#include "biddata/model/ColumnPropertyEditor.h"
#include "biddata/model/DicTableManager.h"
#include "biddata/model/GenTblBase.h"
#include "testsupport/RecordingGridView.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::TempFolder;
using testing_support::TempUserFolders;

constexpr int kZhhj = 15;  // the composite amount column of a bill-of-quantities row

// A bid table over bill-of-quantities rows with the first 16 columns defined.
class TTestBidTable : public TGenTblBase {
  LUMTREX_CLASS(TTestBidTable, TGenTblBase)
public:
  explicit TTestBidTable(TDoc* doc = nullptr) : TGenTblBase(doc) {
    for (int i = 0; i < 16; ++i) AddField(10, "F" + std::to_string(i), "列" + std::to_string(i), tdaLeft);
    InnerRecs()->SetNewRecordClass<TQdbRec>();
  }
  static TObject* CreateInstance(TObject* owner) { return new TTestBidTable(ObjectAs<TDoc>(owner)); }
  std::unique_ptr<TStrRec> NewRecord() override { return std::make_unique<TQdbRec>(); }

  TQdbRec* Add(int deep, const std::string& zhhj = {}) {
    auto rec = std::make_unique<TQdbRec>();
    rec->deep = deep;
    rec->Zhhj = zhhj;
    TQdbRec* raw = rec.get();
    recs()->Add(std::move(rec));
    RowsChanged();
    return raw;
  }
  TQdbRec& Row(int i) { return static_cast<TQdbRec&>(*RecByIndex(i)); }
  bool GetCustomDisplayColorForTest(int row, int col, bool answer, TColor& back, TColor& font) {
    return GetCustomDisplayColor(row, col, answer, back, font);
  }
};

TEST(GenTblBase, ConstructionSetsTheBidTableDefaults) {
  TGenTblBase table(nullptr);
  EXPECT_EQ(table.TableType(), 25000);
  EXPECT_GE(table.MinVersion(), 2002);
  ASSERT_GE(table.StatusNames().size(), 2u);
  EXPECT_EQ(table.StatusNames()[0], "隐藏工具条");
  EXPECT_EQ(table.StatusNames()[1], "显示合计行");
  EXPECT_TRUE(table.GetStatusSetBit(0));
  EXPECT_FALSE(table.HasCheckBox());
  EXPECT_EQ(table.TextFlag, 0xA010);
  EXPECT_EQ(table.OffSetH, 2);
  EXPECT_EQ(table.OffsetV, 4);
  EXPECT_TRUE(table.FirstColExpand);
  EXPECT_FALSE(table.ShowTotalRow);
  EXPECT_FALSE(table.AutoCalcTotal);
  EXPECT_EQ(table.MaxDeep, 1);
  EXPECT_EQ(table.TotalRec()->ClassName(), "TGenTblBaseRec");
  TTestBidTable derived;
  EXPECT_EQ(derived.TotalRec()->ClassName(), "TQdbRec");  // the concrete table's row class
  EXPECT_EQ(table.NewRecord()->ClassName(), "TGenTblBaseRec");
}

TEST(GenTblBase, NumberingMakesSubtotalRowsAndLevelTotalsSumThem) {
  TTestBidTable table;
  for (auto [deep, value] : {std::pair{1, ""}, {2, "1.5"}, {2, "2.25"}, {1, ""}, {2, "7"}}) table.Add(deep, value);
  table.ReSetLineNum();
  const TDataType kinds[] = {dtTotal, dtData, dtData, dtTotal, dtData};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(table.Row(i).rtype, kinds[i]) << i;
    EXPECT_EQ(table.Row(i).status, kinds[i] == dtTotal ? dsExpand : dsNormal) << i;
  }
  EXPECT_EQ(table.Row(0).row, 1);
  EXPECT_EQ(table.Row(2).row, 2);
  EXPECT_EQ(table.Row(3).row, 2);
  EXPECT_EQ(table.MaxDeep, 2);
  table.CalcLevelTotals(kZhhj);
  EXPECT_EQ(table.Row(0).Zhhj, "3.75");
  EXPECT_EQ(table.Row(3).Zhhj, "7");
  EXPECT_EQ(table.GetRecEndPos(0), 2);
  EXPECT_EQ(table.GetRecEndPos(4), 4);
}

// A list of bid rows only is numbered and classified in one walk, a list holding another row
// by the tree table's walk and then the classification: both give the bid rows the same numbers,
// kinds and states (levels outside 0..15 counted as the nearest, a group closed when its first
// row is hidden).
TEST(GenTblBase, NumberingInOneWalkMatchesTheTreeWalk) {
  const int deeps[] = {1, 2, 3, 3, 2, 0, 1, 2, 17, 16, 2, 1, 1, 2, 2};
  const bool hidden[] = {false, false, false, false, false, false, false, true, true, false,
                         false, false, false, true, false};
  TTestBidTable bidOnly, mixed;
  for (TTestBidTable* table : {&bidOnly, &mixed})
    for (size_t i = 0; i < std::size(deeps); ++i)
      if (hidden[i]) table->Add(deeps[i])->Hide();
      else table->Add(deeps[i]);
  auto plain = std::make_unique<TStrRec>();
  plain->deep = 1;
  mixed.recs()->Add(std::move(plain));
  for (TTestBidTable* table : {&bidOnly, &mixed}) {
    table->MaxDeep = 1;
    table->ReSetLineNum();
  }
  EXPECT_EQ(bidOnly.MaxDeep, 17);
  EXPECT_EQ(mixed.MaxDeep, 17);
  const int rows[] = {1, 1, 1, 2, 2, 1, 1, 1, 1, 2, 2, 2, 3, 1, 2};
  for (size_t i = 0; i < std::size(deeps); ++i) {
    const TQdbRec& a = bidOnly.Row(static_cast<int>(i));
    const TQdbRec& b = mixed.Row(static_cast<int>(i));
    EXPECT_EQ(a.row, rows[i]) << i;
    EXPECT_EQ(b.row, rows[i]) << i;
    EXPECT_EQ(a.rtype, b.rtype) << i;
    EXPECT_EQ(a.status, b.status) << i;
  }
  EXPECT_EQ(bidOnly.Row(0).rtype, dtTotal);
  EXPECT_EQ(bidOnly.Row(0).status, dsExpand);
  EXPECT_EQ(bidOnly.Row(6).status, dsClose);  // its first row is hidden
  EXPECT_EQ(bidOnly.Row(12).status, dsClose);
  EXPECT_EQ(bidOnly.Row(14).rtype, dtData);
  EXPECT_EQ(bidOnly.Row(14).status, dsNormal);
}

TEST(GenTblBase, TheTotalRowSumsLevelOneRowsOfTheTotalColumns) {
  TTestBidTable table;
  table.Add(1, "12.5");
  table.Add(1, "abc");
  table.Add(1, "");
  table.Add(2, "1000");  // deeper rows never count
  table.TotalCols.Add("15");
  table.TotalCols.Add("99");  // not a column: never summed
  table.TotalRec()->SetValue(3, "stale");
  table.ReCalcTable();  // AutoCalcTotal off: the total row stays
  EXPECT_EQ(table.GetTotalValue(3), "stale");
  table.AutoCalcTotal = true;
  table.ReCalcTable();
  EXPECT_EQ(table.GetTotalValue(kZhhj), "12.5");
  EXPECT_EQ(table.GetTotalValue(3), "");
  EXPECT_EQ(table.GetTotalValue(16), "");
  EXPECT_EQ(table.GetTotalValue(-1), "");

  // The total row in the grid: one empty row below the last record row, black on 0xFDD9BD.
  table.ShowTotalRow = true;
  const int totalRow = table.TotalGridRow();
  EXPECT_EQ(totalRow, table.RowCount() + 2);
  EXPECT_EQ(table.GetDisplayData(totalRow, kZhhj), "12.5");
  TColor font = 1, back = 1;
  ASSERT_TRUE(table.GetDisplayColor(totalRow, 2, font, back));
  EXPECT_EQ(back, 0xFDD9BDu);
  EXPECT_EQ(font, 0u);
  EXPECT_TRUE(table.UpdataCell(totalRow, 4, "手填"));
  EXPECT_EQ(table.GetTotalValue(4), "手填");
}

std::string Saved(const TGenTblBase& table) {
  TMemoryStream stream;
  table.SaveToStream(stream);
  return std::string(stream.View());
}

void LoadInto(TGenTblBase& table, const std::string& bytes) {
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  table.LoadFromStream(stream);
}

TEST(GenTblBase, StreamFormKeepsTheTotalRowSwitchesAndTotalColumns) {
  TTestBidTable table;
  table.Add(1, "5");
  table.Add(2, "6");
  table.ShowTotalRow = true;
  table.AutoCalcTotal = true;
  table.FirstColExpand = false;
  table.TotalCols.SetText("15\r\n3");
  table.TotalRec()->SetValue(kZhhj, "11");
  const std::string bytes = Saved(table);

  TTestBidTable back;
  ASSERT_NO_THROW(LoadInto(back, bytes));
  EXPECT_EQ(back.RecCount(), 2);
  EXPECT_EQ(back.Row(1).Zhhj, "6");
  EXPECT_TRUE(back.ShowTotalRow);
  EXPECT_TRUE(back.AutoCalcTotal);
  EXPECT_FALSE(back.FirstColExpand);
  EXPECT_EQ(back.TotalCols, table.TotalCols);
  EXPECT_EQ(back.GetTotalValue(kZhhj), "11");
  EXPECT_EQ(Saved(back), bytes);

  // A forward-only stream loads the same (nothing is peeked that cannot be put back).
  TMemoryStream source;
  source.WriteBuffer(bytes.data(), bytes.size());
  source.SetPosition(0);
  TForwardReadStream forward(source);
  TTestBidTable fromForward;
  fromForward.LoadFromStream(forward);
  EXPECT_EQ(Saved(fromForward), bytes);

  // A page of version 2001 does not restore the total columns.
  std::string old = bytes;
  const size_t idLength = static_cast<unsigned char>(old[0]) | (static_cast<unsigned char>(old[1]) << 8);
  const size_t versionAt = 2 + idLength + 1;
  const int32_t v2001 = 2001;
  std::memcpy(&old[versionAt], &v2001, 4);
  old.resize(old.size() - (4 + 5 + 4));  // without the stored list: count, "15", "3"
  TTestBidTable older;
  older.TotalCols.Add("7");
  LoadInto(older, old);
  EXPECT_EQ(older.TotalCols.Text(), "7\r\n");
  EXPECT_TRUE(older.ShowTotalRow);
}

TEST(GenTblBase, CopiesTakeTheTotalRowSwitchesAndTotalColumns) {
  TTestBidTable source;
  source.ShowTotalRow = true;
  source.AutoCalcTotal = true;
  source.FirstColExpand = false;
  source.TotalCols.Add("2");
  source.TotalRec()->SetValue(2, "9");
  TTestBidTable copy;
  copy.AssignFrom(&source);
  EXPECT_TRUE(copy.ShowTotalRow);
  EXPECT_TRUE(copy.AutoCalcTotal);
  EXPECT_FALSE(copy.FirstColExpand);  // kept by copies, so cloned documents keep it
  EXPECT_EQ(copy.TotalCols, source.TotalCols);
  EXPECT_EQ(copy.GetTotalValue(2), "9");
}

TEST(GenTblBase, DeveloperModeOpensEditingAndThePopupUnderAnySpelling) {
  TempUserFolders folders;
  TTestBidTable table;
  table.Add(1, "1");
  EXPECT_FALSE(table.EnableEdit(1, 2));
  EXPECT_EQ(table.CreatePopMenu(), nullptr);
  for (auto [section, key] : {std::pair{"SYSTEM", "DEVELOPE"}, {"System", "Develope"}, {"system", "develope"}}) {
    RegSysIni().WriteBoolean(section, key, true);
    EXPECT_TRUE(table.EnableEdit(1, 2)) << section << key;
    auto menu = table.CreatePopMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<int32_t> tags;
    for (int i = 0; i < menu->Items.Count(); ++i) tags.push_back(menu->Items.Item(i)->Tag);
    EXPECT_EQ(tags, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 80, 81, 82, 83}));
    EXPECT_FALSE(menu->Items.FindByTag(5)->Visible);
    EXPECT_EQ(menu->Items.FindByTag(7)->Caption, "设置列风格");
    EXPECT_EQ(menu->Items.FindByTag(80)->Caption, "-");
    RegSysIni().WriteBoolean(section, key, false);
    EXPECT_FALSE(table.EnableEdit(1, 2));
  }
}

TColumnOptions gSeenOptions;
bool gAutoSumAnswer = true;
bool FakeEditor(bool typeMayChange, bool sumAllowed, TTableField* field, TColumnOptions& options) {
  EXPECT_FALSE(typeMayChange);
  EXPECT_TRUE(sumAllowed);
  gSeenOptions = options;
  if (field) field->Displaylabel = "新标题";
  options.AutoSum = gAutoSumAnswer;
  return true;
}

TEST(GenTblBase, ColumnStyleCommandUpdatesTheTotalColumns) {
  TTestBidTable table;
  table.Add(1, "4");
  table.Add(1, "5");
  table.AutoCalcTotal = true;
  table.TotalCols.Add("15");
  Bindings().Bind<BColumnPropertyEditor>(&FakeEditor);
  TTableMenuItem item;
  item.Tag = BMT_COLSTYLE;

  table.SetCurPos(1, 3);
  gAutoSumAnswer = true;
  table.PopMenuClick(&item);
  EXPECT_FALSE(gSeenOptions.AutoSum);
  EXPECT_EQ(gSeenOptions.DisXsDec, 2);
  EXPECT_EQ(gSeenOptions.DataType, 0);
  EXPECT_TRUE(table.TotalCols.HasCol(3));
  EXPECT_EQ(table.GetFieldLabel(3), "新标题");

  table.SetCurPos(1, kZhhj);
  gAutoSumAnswer = false;
  table.PopMenuClick(&item);
  EXPECT_TRUE(gSeenOptions.AutoSum);
  EXPECT_FALSE(table.TotalCols.HasCol(kZhhj));
  EXPECT_TRUE(table.Changed());
}

TEST(GenTblBase, CodedColumnsShowTheirNames) {
  TempFolder folder;
  {
    std::ofstream out(folder / "dic.xml", std::ios::binary);
    out << "<VqDataPacket><FDataList><T><TableName>q_jjb</TableName><ColList><FDataList>"
           "<C><PCol>1</PCol><DicList><FDataList><D><BH>01</BH><MC>土建</MC></D></FDataList>"
           "</DicList></C></FDataList></ColList></T></FDataList></VqDataPacket>";
  }
  DicTableManager().SetDicFile(folder / "dic.xml");
  TTestBidTable table;
  table.TableName = "Q_JJB";
  table.Add(1)->Xmbm = "01";
  table.Add(1)->Xmbm = "03";
  EXPECT_EQ(table.GetDisplayData(1, 1), "土建");
  EXPECT_EQ(table.GetDisplayData(2, 1), "03");
  table.TableName = "OTHER";
  EXPECT_EQ(table.GetDisplayData(1, 1), "01");
  FreeDicTableManager();
}

TEST(GenTblBase, AClickOnTheFirstColumnTogglesOnlySubtotalRows) {
  TTestBidTable table;
  table.Add(1);
  table.Add(2);
  table.Add(2);
  table.Add(1);
  table.ReSetLineNum();
  EXPECT_EQ(table.RowCount(), 4);
  table.MouseClick(1, 0, 0);
  EXPECT_EQ(table.Row(0).status, dsClose);
  EXPECT_FALSE(table.Row(1).Showable());
  EXPECT_EQ(table.RowCount(), 2);
  table.Row(0).rtype = dtTotal;
  EXPECT_EQ(table.Row(0).GetDspValue(0), "");  // a bill-of-quantities row shows its own field
  table.MouseClick(2, 0, 0);  // a data row: only made current
  EXPECT_EQ(table.Row(3).status, dsNormal);
  EXPECT_EQ(table.CurRec, &table.Row(3));
  table.MouseClick(1, 0, 0);
  EXPECT_EQ(table.Row(0).status, dsExpand);
  EXPECT_TRUE(table.Row(2).Showable());
  EXPECT_EQ(table.TogExpandStatus(nullptr), dsNone);
}

TEST(GenTblBase, MessagesAndScriptFunctions) {
  TTestBidTable table;
  table.Add(1, "3");
  TDocMessage who;
  who.msg = 1;
  table.DispatchMsg(nullptr, who);
  EXPECT_EQ(who.obj, &table);

  table.SetStatusSetBit(1, true);
  TDocMessage style;
  style.msg = BTM_STYLECHANGED;
  table.DispatchMsg(nullptr, style);
  EXPECT_TRUE(table.ShowTotalRow);

  TVarList none, one{Variant(5)};
  Variant value;
  ASSERT_TRUE(table.ExpGetFunc("YOUFUNC1", none, value));
  EXPECT_EQ(value.AsInteger(), 0);
  ASSERT_TRUE(table.ExpGetFunc("SetMxCols", one, value));
  EXPECT_EQ(value.AsInteger(), 16);  // the column set stays as it was
  EXPECT_EQ(table.ColCount(), 16);
  table.TotalRec()->SetValue(2, "8");
  TVarList col{Variant(2)};
  ASSERT_TRUE(table.ExpGetFunc("GetTotal", col, value));
  EXPECT_EQ(value.AsString(), "8");
  TVarList first{Variant(0)};
  ASSERT_TRUE(table.ExpGetFunc("GETRECENDPOS", first, value));
  EXPECT_EQ(value.AsInteger(), 0);
  ASSERT_TRUE(table.ExpGetValue("V2", value));
  EXPECT_EQ(value.AsInteger(), 2);
  EXPECT_FALSE(FindBidTableByID(table.LiveID()) == nullptr);
}

TEST(GenTblBase, VariableColumnsKeepTheirQuirk) {
  TGenTblBase table(nullptr);
  table.AddField(10, "A", "A", tdaLeft);
  table.SetMxColCount(2);
  ASSERT_EQ(table.ColCount(), 3);
  EXPECT_EQ(table.GetFieldLabel(1), "第1列");
  EXPECT_EQ(table.GetFieldLabel(2), "第2列");
  EXPECT_EQ(table.GetFieldByID(2)->Align, tdaRight);
  EXPECT_EQ(table.MxColCount(), 0);  // the start column moves with the column count
  EXPECT_EQ(table.SetFieldLabelEx(5, "x"), "");
  EXPECT_EQ(table.SetFieldWidthEx(5, 10), -1);
  EXPECT_EQ(table.SetFieldLabelEx(0, "新"), "A");
  EXPECT_EQ(table.GetDisColByCol(2), 2);
  EXPECT_EQ(table.GetDisColByCol(7), -1);
}

TEST(GenTblBase, RegisteredUnderItsTableType) {
  TObjManager registry;
  InitBidDataModule(registry);
  auto page = registry.CreateTable(kTblGenTblBase, nullptr);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->ClassName(), "TGenTblBase");
  EXPECT_EQ(page->TableType(), kTblGenTblBase);
  int position = 0;
  while (position < registry.lastIndex() && registry.GetByIndex(position) != &TGenTblBase::StaticClass()) ++position;
  ASSERT_EQ(registry.GetByIndex(position), &TGenTblBase::StaticClass());
  EXPECT_EQ(registry.GetStatusByIndex(position), 1);
  EXPECT_FALSE(registry.RegisterObj<TGenTblBase>(kTblGenTblBase, 0));  // only the status changes
  EXPECT_EQ(registry.GetStatusByIndex(position), 0);
  EXPECT_EQ(registry.CreateTable(25001, nullptr), nullptr);
  FinalizeBidDataModule();
}

}  // namespace

namespace {

int32_t gHookMsg = 0;
intptr_t gHookWParam = 0;
std::string gHookText;
void RecordingHook(int32_t msg, intptr_t wParam, const std::string& text) {
  gHookMsg = msg;
  gHookWParam = wParam;
  gHookText = text;
}

TEST(GenTblBase, LocateAndGotoFindRowsByObjectOrIdentifier) {
  TRecordingGridView view;
  TTestBidTable table;
  view.SetRowCount(50);
  table.SetView(&view);
  table.Add(1, "a");
  TQdbRec* child = table.Add(2, "b");
  TQdbRec* last = table.Add(1, "c");
  table.ReSetLineNum();
  table.TogExpandStatus(&table.Row(0));  // the child is hidden
  ASSERT_FALSE(child->Showable());

  TDocMessage locate;
  locate.msg = BTM_LOCATE;
  locate.sp1 = child->UniqIDStr();
  locate.p1 = kZhhj;
  table.DispatchMsg(nullptr, locate);
  EXPECT_TRUE(child->Showable());  // its level was opened
  EXPECT_EQ(table.CurRec, child);

  TDocMessage go;
  go.msg = BTM_GOTO;
  go.obj = last;
  go.p1 = 2;
  table.DispatchMsg(nullptr, go);
  EXPECT_EQ(table.CurRec, last);

  TDocMessage unknown;
  unknown.msg = BTM_LOCATE;
  unknown.sp1 = "{00000000-0000-0000-0000-000000000000}";
  table.DispatchMsg(nullptr, unknown);  // nothing found: nothing moves
  EXPECT_EQ(table.CurRec, last);
  EXPECT_EQ(table.FindRecByGuid(last->UniqIDStr()), last);
  table.SetView(nullptr);
}

TEST(GenTblBase, WindowMessagesCarryATableIdThatDiesWithTheTable) {
  int32_t id = 0;
  {
    TTestBidTable table;
    id = table.LiveID();
    EXPECT_EQ(FindBidTableByID(id), &table);
  }
  EXPECT_EQ(FindBidTableByID(id), nullptr);
}

TEST(GenTblBase, MovingTheCurrentCellTellsTheMainWindow) {
  TTestBidTable table;
  table.Add(1, "42");
  Bindings().Bind<BBidMainWindowHook>(&RecordingHook);
  table.SetCurPos(1, kZhhj);
  Bindings().Unbind<BBidMainWindowHook>();
  EXPECT_EQ(gHookMsg, 11033);
  EXPECT_EQ(gHookWParam, 1);
  EXPECT_EQ(gHookText, "42");
}

TEST(GenTblBase, AttributeEntriesGiveColoursAndHints) {
  TTestBidTable table;
  TQdbRec* rec = table.Add(1, "1");
  TColor font = 7, back = 7;
  EXPECT_FALSE(table.GetCustomDisplayColorForTest(1, 3, false, back, font));
  EXPECT_EQ(rec->CellCount(), 4);  // grown to the column
  rec->GetCellAttribs(3)->BackColor = 0x00FF00;
  rec->GetCellAttribs(3)->FontSize = 14;
  rec->GetCellAttribs(3)->HintStr = "来源：招标文件";
  EXPECT_TRUE(table.GetCustomDisplayColorForTest(1, 3, false, back, font));
  EXPECT_EQ(back, 0x00FF00u);
  EXPECT_EQ(font, 7u);  // FontColor 0 keeps the font colour
  EXPECT_EQ(table.CellFontSize(), 14);
  EXPECT_EQ(table.OnGetHintsStr(1, 3), "来源：招标文件");
  EXPECT_EQ(table.OnGetHintsStr(1, 2), "");
}

}  // namespace

namespace {

// Another bid table class with the same FileID but its own table type.
class TOtherBidTable : public TTestBidTable {
public:
  TOtherBidTable() { SetTableType(kTblGenFyb); }
};

TEST(GenTblBase, AnotherClassesFileIsRefusedAndChangesNothing) {
  TOtherBidTable other;
  other.Add(1, "5");
  const std::string bytes = Saved(other);

  TTestBidTable table;
  table.Add(1, "1");
  table.Add(1, "2");
  table.TableName = "Q_MINE";
  ASSERT_EQ(table.Head.FileID, other.Head.FileID);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  try {
    table.LoadFromStream(stream);
    FAIL() << "loaded another class's file";
  } catch (const EReadError& e) {
    EXPECT_EQ(e.Message(), "错误的文件类型");
  }
  EXPECT_EQ(stream.Position(), 0);
  EXPECT_EQ(table.RecCount(), 2);
  EXPECT_EQ(table.TableName, "Q_MINE");

  // Every prefix of a good file fails with a read error, never a crash.
  TTestBidTable source;
  source.Add(1, "1");
  source.Add(2, "2");
  source.TotalCols.Add("15");
  const std::string good = Saved(source);
  for (size_t n = 0; n < good.size(); n += 5) {
    TTestBidTable target;
    EXPECT_THROW(LoadInto(target, good.substr(0, n)), EStreamError) << n;
  }
}

}  // namespace
