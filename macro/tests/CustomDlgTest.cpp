// Custom dialogs: the dialog file reader on files of the test writer (good and broken), and
// RUNCUSTOMDLG with the plain form pressing buttons in place of a user.
#include "macro/funcs/CustomDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/text/TextHelpers.h"
#include "macro/funcs/AdvMacro.h"
#include "macro/funcs/CustomDlgReader.h"
#include "macro/lang/ParserHelpers.h"
#include "testsupport/DlgFileWriter.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "MacroRunner.h"

namespace {

using testing_support::TempFolder;
using testing_support::WriteTextFile;

// A plain form that plays the user: clicks the named buttons
// in order and closes with the last one's modal result (mrCancel when none closes it).
class TScriptedForm : public TPlainCustomDlgForm {
public:
  TScriptedForm(const TDlgComponent& form, std::vector<std::string> clicks,
                std::vector<TControl>& shown)
      : TPlainCustomDlgForm(form), FClicks(std::move(clicks)), FShown(shown) {}
  TModalResult ShowModal() override {
    FShown = Controls();
    for (const auto& name : FClicks)
      for (size_t i = 0; i < Controls().size(); ++i)
        if (Controls()[i].Name == name)
          if (int32_t result = Click(i)) return DlgModalResult(result);
    return TModalResult::mrCancel;
  }
private:
  std::vector<std::string> FClicks;
  std::vector<TControl>& FShown;  // receives the controls as the user saw them
};

class TScriptedDlgs : public ICustomDlgService {
public:
  std::unique_ptr<ICustomDlgForm> CreateCustomDlgForm(const TDlgComponent& form) override {
    return std::make_unique<TScriptedForm>(form, Clicks, Shown);
  }
  std::vector<std::string> Clicks{"OkBtn"};
  std::vector<TPlainCustomDlgForm::TControl> Shown;  // of the last form shown
};

class CustomDlg : public testing::Test {
protected:
  void SetUp() override { WriteTextFile(dir / "ask.Dlg", SampleDlgBytes()); }
  std::string Run(const std::string& values, const std::string& bytes = {}) {
    if (!bytes.empty()) WriteTextFile(dir / "ask.Dlg", bytes);
    return RunCustomDialog(dir / "ask.txt", values);
  }
  TempFolder dir;
  std::shared_ptr<TRecordingMessageBox> box = BindNew<BMessageBox, TRecordingMessageBox>();
  std::shared_ptr<TScriptedDlgs> dlgs = BindNew<BCustomDlgs, TScriptedDlgs>();
};

TEST(DlgReader, ReadsTheWritersForm) {
  TDlgFileWriter w;
  w.Begin("TForm", "Form1").Str("Caption", "Ask").Int("ClientWidth", 300).Int("Tag", 100000);
  w.Begin("TPanel", "Panel1").Ident("Align", "alTop").Name("Font.Style").Raw("\x0B\x06" "fsBold\x00", 9);
  w.Begin("TCheckBox", "Check1").WStr("Caption", u"中文").Bool("Checked", true).End();
  w.End();
  w.Begin("TListBox", "List1").Strings("Items.Strings", {"a", "b"}).Int("ItemIndex", 1).End();
  w.End();
  TDlgComponent form = ReadDlgBytes(w.Bytes());
  EXPECT_EQ(form.ClassName, "TForm");
  EXPECT_EQ(form.Text("caption"), "Ask");
  EXPECT_EQ(form.Int("ClientWidth"), 300);
  EXPECT_EQ(form.Int("Tag"), 100000);
  ASSERT_EQ(form.Children.size(), 2u);
  const TDlgComponent& panel = form.Children[0];
  EXPECT_EQ(panel.Text("Align"), "alTop");
  ASSERT_NE(panel.Property("Font.Style"), nullptr);
  EXPECT_EQ(panel.Property("Font.Style")->Names, std::vector<std::string>{"fsBold"});
  ASSERT_EQ(panel.Children.size(), 1u);
  EXPECT_EQ(panel.Children[0].Text("Caption"), "中文");
  EXPECT_TRUE(panel.Children[0].Bool("Checked"));
  EXPECT_EQ(form.Children[1].Strings("Items.Strings"), (std::vector<std::string>{"a", "b"}));
  // Stream order: each parent before what it holds.
  std::vector<std::string> names;
  for (const TDlgComponent* c : DlgComponents(form)) names.push_back(c->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Panel1", "Check1", "List1"}));
}

// Every fault of the file ends in the open-failure box and the empty text.
TEST_F(CustomDlg, BrokenFilesShowTheOpenFailure) {
  std::string good = SampleDlgBytes();
  auto deep = [] {
    TDlgFileWriter w;
    w.Begin("TForm", "F");
    for (int i = 0; i < kMaxDlgComponentDepth + 2; ++i) w.Begin("TPanel", "P" + std::to_string(i));
    for (int i = 0; i < kMaxDlgComponentDepth + 3; ++i) w.End();
    return w.Bytes();
  };
  auto deepList = [] {
    TDlgFileWriter w;
    w.Begin("TForm", "F").Name("X");
    w.Raw(std::string(kMaxDlgValueDepth + 2, '\x01') + std::string(kMaxDlgValueDepth + 2, '\0')).End();
    return w.Bytes();
  };
  auto pastEnd = [] {
    TDlgFileWriter w;
    w.Begin("TForm", "F").Name("Data").Raw("\x0A\xFF\xFF\x00\x00" "abc", 8);
    return w.Bytes();
  };
  auto unknownType = [] {
    TDlgFileWriter w;
    w.Begin("TForm", "F").Name("X").Raw("\x63", 1).End();
    return w.Bytes();
  };
  auto unknownClass = [] {
    TDlgFileWriter w;
    w.Begin("TForm", "F").Begin("TWebBrowser", "W").End().End();
    return w.Bytes();
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header in another case", TDlgFileWriter("Vermolan MiniMacro-dialog V1.0").Begin("TForm", "F").End().Bytes()},
      {"truncated stream", good.substr(0, good.size() - 5)},
      {"length past the end", pastEnd()},
      {"deep nesting", deep()},
      {"deep value lists", deepList()},
      {"unknown value type", unknownType()},
      {"unknown class", unknownClass()},
      {"no stream signature", TDlgFileWriter().Bytes().substr(0, 33) + "TPF1"},
  };
  std::string file = dir / "ask.Dlg";
  for (const auto& c : cases) {
    EXPECT_THROW(ReadDlgBytes(c.bytes), Exception) << c.what;
    EXPECT_EQ(Run("EDIT1=\"abc\"", c.bytes), "") << c.what;
    auto calls = box->Calls();
    ASSERT_FALSE(calls.empty()) << c.what;
    EXPECT_EQ(calls.back().Text, "打开文件: " + file + " 失败") << c.what;
    EXPECT_EQ(calls.back().Buttons, TMsgDlgButtons::mbOK);
  }
  EXPECT_EQ(box->Calls().size(), std::size(cases));
  // A missing file too.
  EXPECT_EQ(RunCustomDialog(dir / "none.txt", ""), "");
  EXPECT_EQ(box->Calls().back().Text, "打开文件: " + std::string(dir / "none.Dlg") + " 失败");
}

// Every prefix of a good file is refused cleanly.
TEST(DlgReader, EveryPrefixFails) {
  std::string good = SampleDlgBytes();
  for (size_t n = 0; n < good.size(); ++n) EXPECT_THROW(ReadDlgBytes(good.substr(0, n)), Exception) << n;
  EXPECT_NO_THROW(ReadDlgBytes(good));
}

TEST_F(CustomDlg, OkReturnsEveryValueInComponentOrder) {
  EXPECT_EQ(Run("Edit1=\"abc\", List1=2"), "OKBTN=\"1\",EDIT1=\"abc\",LIST1=\"2\",LIST1_S=\"010\"");
  EXPECT_TRUE(box->Calls().empty());
  // Through the macro function; the extension of the file name given is replaced.
  TAdvMacro m;
  auto out = macro_testing::RunMacro(
      m, {"RETURN RUNCUSTOMDLG(\"$DIR/ask.MAC\", \"EDIT1=\\'x\\', LIST1=3\")"}, dir.Path());
  EXPECT_EQ(out.result, "OKBTN=\"1\",EDIT1=\"x\",LIST1=\"3\",LIST1_S=\"001\"");
  // Without values the stored ones stay.
  EXPECT_EQ(Run(""), "OKBTN=\"1\",EDIT1=\"Edit1\",LIST1=\"0\",LIST1_S=\"000\"");
  // The file is found ignoring the letter case of its name.
  std::filesystem::rename(dir / "ask.Dlg", dir / "ASK.dlg");
  EXPECT_EQ(Run("EDIT1=\"abc\""), "OKBTN=\"1\",EDIT1=\"abc\",LIST1=\"0\",LIST1_S=\"000\"");
  std::filesystem::rename(dir / "ASK.dlg", dir / "ask.Dlg");
  // Names no component has are ignored.
  EXPECT_EQ(Run("Other=\"1\", edit1=abc"), "OKBTN=\"1\",EDIT1=\"ABC\",LIST1=\"0\",LIST1_S=\"000\"");
}

TEST_F(CustomDlg, ListsTakeTheirItemsBeforeTheSelection) {
  // The item list given after the selection in the text is still applied first.
  EXPECT_EQ(Run("LIST1=2, LIST1_L=\"x\r\ny\""), "OKBTN=\"1\",EDIT1=\"Edit1\",LIST1=\"2\",LIST1_S=\"01\"");
  struct Case {
    const char* value;
    const char* index;
    const char* marks;
  } cases[] = {{"0", "0", "000"}, {"\"x\"", "0", "000"}, {"4", "0", "000"}, {"-1", "0", "000"},
               {"1", "1", "100"}, {"\"3\"", "3", "001"}};
  for (const auto& c : cases)
    EXPECT_EQ(Run(std::string("LIST1=") + c.value),
              std::string("OKBTN=\"1\",EDIT1=\"Edit1\",LIST1=\"") + c.index + "\",LIST1_S=\"" + c.marks + "\"")
        << c.value;
}

TEST_F(CustomDlg, EveryControlKind) {
  TDlgFileWriter w;
  w.Begin("TForm", "F");
  w.Begin("TCheckBox", "Check1").Str("Caption", "c").Bool("Checked", true).End();
  w.Begin("TRadioButton", "Radio1").End();
  w.Begin("TLabel", "Label1").Str("Caption", "stored").End();
  w.Begin("TMemo", "Memo1").Strings("Lines.Strings", {"l1", "l2"}).End();
  w.Begin("TGroupBox", "Group1");
  w.Begin("TComboBox", "Combo1").Str("Text", "t").End();
  w.Begin("TCheckListBox", "Checks1").Strings("Items.Strings", {"a", "b", "c"}).End();
  w.End();
  w.Begin("TOpenFileBox", "Open1").Str("FileName", "/a.txt").End();
  w.Begin("TSaveFileBox", "Save1").End();
  w.Begin("TImage", "Image1").End();
  w.Begin("TOpenDialog", "OpenDialog1").End();
  w.Begin("TSpeedButton", "Speed1").End();
  w.Begin("TBitBtn", "Yes1").Ident("Kind", "bkOK").End();
  w.End();
  dlgs->Clicks = {"Speed1", "Yes1"};
  std::string values =
      "CHECK1=\"0\", CHECK1_C=\"Tick \\'me\\'\", RADIO1=1, LABEL1=\"L\", MEMO1=\"m\", "
      "COMBO1_L=\"p\r\nq\", COMBO1=\"q\", OPEN1_F=\"文本|*.txt\", SAVE1=\"/b.txt\", IMAGE1=\"/no.png\"";
  std::string result = Run(values, w.Bytes());
  EXPECT_EQ(result,
            "YES1=\"1\",CHECK1=\"0\",RADIO1=\"1\",MEMO1=\"m\",COMBO1=\"q\",CHECKS1=\"0\",CHECKS1_S=\"000\","
            "OPEN1=\"/a.txt\",SAVE1=\"/b.txt\"");
  const auto& shown = dlgs->Shown;
  ASSERT_EQ(shown.size(), 13u);
  EXPECT_EQ(shown[0].Caption, "Tick \"me\"");
  EXPECT_EQ(shown[2].Caption, "L");
  EXPECT_EQ(shown[5].Items, (std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(shown[7].Filter, "文本|*.txt");
  EXPECT_EQ(shown[9].Picture, "/no.png");
}

TEST_F(CustomDlg, CheckBoxIsTickedOnlyByOne) {
  TDlgFileWriter w;
  w.Begin("TForm", "F").Begin("TCheckBox", "C").Bool("Checked", true).End();
  w.Begin("TButton", "OkBtn").Int("ModalResult", 1).End().End();
  std::string bytes = w.Bytes();
  struct Case {
    const char* value;
    const char* checked;
  } cases[] = {{"1", "1"}, {"\"1\"", "1"}, {"0", "0"}, {"\"yes\"", "0"}, {"\"\"", "0"}, {"\"01\"", "0"}, {"2", "0"}};
  for (const auto& c : cases)
    EXPECT_EQ(Run(std::string("C=") + c.value, bytes), std::string("OKBTN=\"1\",C=\"") + c.checked + "\"") << c.value;
}

TEST_F(CustomDlg, OnlyOkReturnsValues) {
  TDlgFileWriter w;
  w.Begin("TForm", "F").Begin("TEdit", "E").End();
  w.Begin("TButton", "OkBtn").Int("ModalResult", 1).End();
  w.Begin("TBitBtn", "No1").Ident("Kind", "bkCancel").End();
  w.Begin("TButton", "Abort1").Int("ModalResult", 3).End().End();
  std::string bytes = w.Bytes();
  for (auto clicks : {std::vector<std::string>{"No1"}, {"Abort1"}, {}}) {
    dlgs->Clicks = clicks;
    EXPECT_EQ(Run("E=\"x\"", bytes), "");
  }
  EXPECT_TRUE(box->Calls().empty());
  // Values with quotes and backslashes come back escaped; VALUEFROMSTR restores them.
  dlgs->Clicks = {"OkBtn"};
  std::string odd = "a\"b\\c";
  std::string result = Run("E=\"" + EscapeQuotes(odd) + "\"", bytes);
  EXPECT_EQ(result, "OKBTN=\"1\",E=\"a\\'b\\\\c\"");
  std::string back;
  ASSERT_TRUE(FindAssignedValue("E", result, back));
  EXPECT_EQ(back, odd);
}

}  // namespace
