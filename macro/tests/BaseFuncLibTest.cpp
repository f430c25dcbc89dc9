// The base function library, run by the real interpreter.
#include <gtest/gtest.h>
#include <odbcinst.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/core/files/FileHelpers.h"
#include "macro/funcs/ClientDataSet.h"
#include "macro/lang/Macro.h"
#include "platform/text/CodePage.h"
#include "testsupport/RecordingDialogServices.h"
#include "testsupport/RecordingUiServices.h"
#include "testsupport/TestBindings.h"
#include "testsupport/TestFolders.h"
#include "MacroRunner.h"

namespace {

namespace fs = std::filesystem;
using macro_testing::Lines;
using macro_testing::RunMacro;
using macro_testing::TOutcome;
using testing_support::ReadTextFile;
using testing_support::ScopedEnv;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

// A table file NAME (string) and QTY (integer) with three records, one QTY null.
void WriteTable(const std::string& file, TDataPacketFormat format) {
  TClientDataSet ds;
  ds.AddFieldDef("NAME", TFieldType::ftString, 20);
  ds.AddFieldDef("QTY", TFieldType::ftInteger);
  ds.AddFieldDef("DAY", TFieldType::ftDate);
  ds.Open();
  const std::pair<const char*, int> rows[] = {{"pear", 3}, {"apple", -1}, {"fig", 1}};
  for (const auto& [name, qty] : rows) {
    ds.Append();
    ds.SetFieldValue(0, Variant(name));
    if (qty >= 0) ds.SetFieldValue(1, Variant(qty));
    ds.SetFieldValue(2, Variant("2024-3-1"));
    ds.Post();
  }
  ds.SaveToFile(file, format);
}

class BaseFuncLib : public testing::Test {
protected:
  void SetUp() override {
    WriteTable(dir / "t.xml", TDataPacketFormat::dfXML);
    WriteTable(dir / "t.cds", TDataPacketFormat::dfBinary);
  }
  TempFolder dir;
  std::shared_ptr<TRecordingMessageBox> box = BindNew<BMessageBox, TRecordingMessageBox>();
};

// Small programs with their result, or their error number.
TEST_F(BaseFuncLib, Programs) {
  struct Case {
    const char* name;
    Lines source;
    int32_t error;
    const char* result;
  } cases[] = {
      {"MESSAGE answers through the box", {"RETURN MESSAGE(\"Go on?\", \"YN\")"}, 0, "Y"},
      {"MESSAGE with five arguments answers nothing", {"RETURN \"[\" + MESSAGE(1, 2, 3, 4, 5) + \"]\""}, 0, "[]"},
      {"DBXMLOPEN of a missing file", {"RETURN DBXMLOPEN(\"$DIR/missing.xml\")"}, 0, "-1"},
      {"handles are positions, not reused",
       {"H1 := DBXMLOPEN(\"$DIR/t.xml\")", "H2 := DBXMLOPEN(\"$DIR/T.CDS\")", "DBXMLCLOSE(H1)",
        "H3 := DBXMLOPEN(\"$DIR/t.xml\")",
        "RETURN STR(H1) + STR(H2) + STR(H3) + STR(DBXMLRECCOUNT(H2)) + STR(DBXMLRECCOUNT(H1))"},
       0, "12330"},
      {"DBXMLSAVE to XML and to binary reload equal",
       {"H := DBXMLOPEN(\"$DIR/t.xml\")", "DBXMLWRITE(H, \"NAME\", \"新\")", "DBXMLLAST(H)",
        "DBXMLWRITE(H, \"QTY\", 42)", "DBXMLSAVE(H, \"$DIR/out.XML\")", "DBXMLSAVE(H, \"$DIR/out.bin\")",
        "A := DBXMLOPEN(\"$DIR/out.XML\")", "B := DBXMLOPEN(\"$DIR/out.bin\")", "S := \"\"",
        "WHILE NOT DBXMLEOF(A) DO",
        "S := S + DBXMLREAD(A, \"NAME\") + DBXMLREAD(A, \"QTY\") + \"=\" + DBXMLREAD(B, \"NAME\") + "
        "DBXMLREAD(B, \"QTY\") + \";\"",
        "DBXMLNEXT(A)", "DBXMLNEXT(B)", "ENDDO", "RETURN S + IIF(DBXMLEOF(B), \"end\", \"more\")"},
       0, "新3=新3;apple=apple;fig42=fig42;end"},
      {"FILEOPEN \"a\" creates; reading past the end",
       {"H := FILEOPEN(\"$DIR/new.txt\", \"a\")", "FILEWRITE(H, \"第一\")", "FILEWRITE(H, 2)", "FILECLOSE(H)",
        "H := FILEOPEN(\"$DIR/new.txt\")", "A := FILEREAD(H)", "B := FILEREAD(H)", "C := FILEREAD(H)",
        "RETURN STR(H) + A + B + \"[\" + C + \"]\" + IIF(FILEEOF(H), \"eof\", \"more\")"},
       0, "2第一2[]eof"},
      {"STRNAME and STRVALUE",
       {"RETURN STRNAME(\"A=B=C\") + \"|\" + STRVALUE(\"A=B=C\") + \"|\" + STRVALUE(\"ABC\") + \"|\" + "
        "STRNAME(\"ABC\") + \"|\" + STRVALUE(\"k: v\", \": \")"},
       0, "A|B=C||ABC|v"},
      {"RGB takes each component modulo 256", {"RETURN STR(RGB(255, 0, 256)) + \",\" + STR(RGB(0, 0, 1))"}, 0,
       "255,65536"},

      {"a missing file opened for reading", {"RETURN FILEOPEN(\"$DIR/none.txt\")"}, 0, "-1"},
      {"FILEOPEN without arguments", {"RETURN FILEOPEN()"}, 0, "-1"},
      {"file functions with other counts",
       {"RETURN STR(FILEWRITE(1)) + IIF(FILECLOSE(1, 2), \"t\", \"f\") + IIF(FILEEOF(), \"t\", \"f\") + "
        "\"[\" + FILEREAD() + \"]\" + IIF(FILEEXISTS(), \"t\", \"f\") + IIF(COPYFILE(\"a\"), \"t\", \"f\")"},
       0, "-1ft[]ff"},
      {"unknown handles", {"RETURN DBXMLREAD(99, \"NAME\") + IIF(DBXMLEOF(0), \"t\", \"f\") + STR(DBXMLRECCOUNT(-5)) + "
                           "IIF(DBXMLCLOSE(7), \"t\", \"f\") + IIF(FILECLOSE(3), \"t\", \"f\")"},
       0, "t0ff"},
      {"a handle that is no integer", {"RETURN FILEREAD(1E20)"}, 11, ""},
      {"wrong argument count of a function with fixed counts", {"RETURN FILESETATTRIB(\"x\")"}, 11, ""},
      {"INPUTBOX with four arguments gives no value", {"RETURN INPUTBOX(1, 2, 3, 4)"}, 11, ""},
      {"a text that is no date", {"RETURN STRTODATE(\"abc\")"}, 11, ""},
      {"FILEREADALLTEXT of a missing file", {"RETURN FILEREADALLTEXT(\"$DIR/none.txt\")"}, 11, ""},
      {"writing a read-only table in an expression",
       {"H := DBXMLOPEN(\"$DIR/t.xml\", TRUE)", "RETURN DBXMLWRITE(H, \"NAME\", \"x\")"}, 11, ""},
      {"writing a read-only table in a call statement",
       {"H := DBXMLOPEN(\"$DIR/t.xml\", TRUE)", "DBXMLWRITE(H, \"NAME\", \"x\")", "RETURN 1"}, 3, ""},
      {"a value that does not fit the field",
       {"H := DBXMLOPEN(\"$DIR/t.cds\")", "DBXMLWRITE(H, \"QTY\", \"many\")", "RETURN 1"}, 3, ""},
      {"setting a field without edit state", {"H := DBXMLOPEN(\"$DIR/t.cds\")", "RETURN DBXMLWRITENP(H, \"QTY\", 1)"},
       11, ""},
      {"an unknown procedure", {"NOSUCHPROC(1)", "RETURN 1"}, 5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->QueueAnswer(TModalResult::mrYes);
    TMacro m;
    TOutcome out = RunMacro(m, c.source, dir.Path());
    EXPECT_EQ(out.error, c.error) << out.message;
    if (c.error == 0) {
      EXPECT_EQ(out.result, c.result);
    }
  }
  // Only the one MESSAGE with a valid count reached the box.
  auto calls = box->Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Text, "Go on?");
  EXPECT_EQ(calls[0].Buttons, TMsgDlgButtons::mbYesNo);
  // Text files are code page 936 with CR LF line ends.
  EXPECT_EQ(ReadTextFile(dir / "new.txt"), platform::Utf8ToCp936("第一") + "\r\n2\r\n");
  EXPECT_TRUE(ReadTextFile(dir / "out.XML").starts_with("<?xml"));
  EXPECT_FALSE(ReadTextFile(dir / "out.bin").starts_with("<"));
}

TEST_F(BaseFuncLib, TableOperations) {
  TMacro m;
  auto run = [&](const Lines& body) {
    Lines source = {"H := DBXMLOPEN(\"$DIR/t.xml\")"};
    source.insert(source.end(), body.begin(), body.end());
    return RunMacro(m, source, dir.Path());
  };
  // Kinds of DBXMLREAD: integers as text, dates as date values, null as the empty text.
  TOutcome out = run({"D := DBXMLREAD(H, \"day\")", "RETURN DBXMLREAD(H, \"QTY\") + \"|\" + DATETOSTR(D + 1)"});
  EXPECT_EQ(out.result, "3|2024-3-2");
  EXPECT_EQ(run({"DBXMLNEXT(H)", "RETURN \"[\" + DBXMLREAD(H, \"QTY\") + DBXMLREAD(H, \"NOSUCH\") + \"]\""}).result,
            "[]");
  // Locate, index fields and FindKey.
  EXPECT_EQ(run({"A := DBXMLLOCATE(H, \"NAME\", \"fig\")", "RETURN IIF(A, DBXMLREAD(H, \"QTY\"), \"no\")"}).result, "1");
  EXPECT_EQ(run({"RETURN IIF(DBXMLLOCATE(H, \"NAME;QTY\", \"pear;3\"), \"yes\", \"no\")"}).result, "yes");
  EXPECT_EQ(run({"P := DBXMLINDEXFIELD(H, \"NAME\")", "Q := DBXMLINDEXFIELD(H, \"QTY\")", "DBXMLFIRST(H)",
                 "RETURN \"[\" + P + \"]\" + Q + DBXMLREAD(H, \"NAME\")"})
                .result,
            "[]NAMEapple");
  out = run({"DBXMLINDEXFIELD(H, \"NAME\")", "A := DBXMLFINDKEY(H, \"pear\")", "B := DBXMLFINDKEY(H, \"kiwi\")",
             "RETURN IIF(A AND (NOT B), DBXMLREAD(H, \"QTY\"), \"bad\")"});
  EXPECT_EQ(out.result, "3") << out.error << out.message;
  EXPECT_EQ(run({"RETURN DBXMLFINDKEY(H, \"pear\")"}).error, 11);  // no index
  // Append, delete, empty; BOF and EOF.
  EXPECT_EQ(run({"DBXMLAPPEND(H)", "DBXMLWRITENP(H, \"NAME\", \"kiwi\")", "DBXMLPOST(H)", "DBXMLAPPENDBLANK(H)",
                 "N := DBXMLRECCOUNT(H)", "DBXMLFIRST(H)", "DBXMLDELETE(H)", "M := DBXMLRECCOUNT(H)",
                 "B := DBXMLBOF(H)", "DBXMLEMPTY(H)",
                 "RETURN STR(N) + STR(M) + DBXMLREAD(H, \"NAME\") + STR(DBXMLRECCOUNT(H)) + "
                 "IIF(DBXMLEOF(H) AND DBXMLBOF(H), \"e\", \"x\")"})
                .result,
            "540e");
  EXPECT_EQ(run({"DBXMLEDIT(H)", "DBXMLWRITENP(H, \"QTY\", 9)", "DBXMLNEXT(H)", "DBXMLPRIOR(H)",
                 "RETURN DBXMLREAD(H, \"QTY\") + IIF(DBXMLBOF(H), \"b\", \"\")"})
                .result,
            "9");
}

// The run's tables and files are closed and freed when it ends; the address sanitizer build
// shows that nothing is used after it is freed and nothing leaks.
TEST_F(BaseFuncLib, RunObjectsClosedAfterTheRun) {
  class TProbeMacro : public TMacro {
  public:
    size_t Slots() const { return FXmlTableList.size() + FFileList.size(); }
  } m;
  size_t atEnd = 0;
  m.SetOnRunEnd([&](TMacro&) { atEnd = m.Slots(); });
  TOutcome out = RunMacro(m,
                     {"A := DBXMLOPEN(\"$DIR/t.xml\")", "B := DBXMLOPEN(\"$DIR/t.cds\")", "DBXMLCLOSE(A)",
                      "C := DBXMLOPEN(\"$DIR/t.cds\")", "DBXMLAPPENDBLANK(C)", "F := FILEOPEN(\"$DIR/w.txt\", \"W\")",
                      "FILEWRITE(F, \"unflushed\")", "RETURN C"},
                     dir.Path());
  EXPECT_EQ(out.result, "3");
  EXPECT_EQ(atEnd, 4u);
  EXPECT_EQ(m.Slots(), 0u);
  // Closing flushed what was written.
  EXPECT_EQ(ReadTextFile(dir / "w.txt"), "unflushed\r\n");
  // The next run starts with handle 1 again and finds no table behind the old handles.
  EXPECT_EQ(RunMacro(m, {"R := DBXMLRECCOUNT(3)", "RETURN STR(DBXMLOPEN(\"$DIR/t.xml\")) + STR(R)"}, dir.Path()).result,
            "10");
  // Also a run that fails frees them.
  EXPECT_EQ(RunMacro(m, {"A := DBXMLOPEN(\"$DIR/t.xml\")", "RETURN 1/0"}, dir.Path()).error, 11);
  EXPECT_EQ(m.Slots(), 0u);
}

TEST_F(BaseFuncLib, FilesAndFolders) {
  WriteTextFile(dir / "Model.MBT", "m");
  WriteTextFile(dir / "other.mbt", "o");
  WriteTextFile(dir / "x.txt", "x");
  fs::create_directory(dir / "Sub.MBT");
  TMacro m;
  // Real names, masks matched ignoring case; an undeclared array gives -1.
  TOutcome out = RunMacro(m,
                     {"DIM L[0]", "N := GETFILELIST(\"L\", \"$DIR/*.mbt\", FALSE)", "S := STR(N) + \":\"",
                      "FOR I := 1 TO N DO", "S := S + EXTRACTFILENAME(L[I]) + \",\"", "NEXT",
                      "N := GETFILELIST(\"L\", \"$DIR\\*.MBT\", TRUE)", "S := S + STR(N) + L[1] + L[2]",
                      "RETURN S + STR(GETFILELIST(\"NOSUCH\", \"$DIR/*\", TRUE))"},
                     dir.Path());
  EXPECT_EQ(out.result, "2:Model.MBT,other.mbt,2Modelother-1") << out.message;

  out = RunMacro(m, {"A := COPYFILE(\"$DIR/x.txt\", \"$DIR/Model.MBT\")", "B := COPYFILE(\"$DIR/x.txt\", \"$DIR/model.mbt\", TRUE)",
                "C := RENAMEFILE(\"$DIR/x.txt\", \"$DIR/other.mbt\")", "D := RENAMEFILE(\"$DIR/X.TXT\", \"$DIR/y.txt\")",
                "E := DELETEFILE(\"$DIR/Sub.MBT\")", "F := FILEEXISTS(\"$DIR/y.txt\") AND (NOT FILEEXISTS(\"$DIR/Sub.MBT\"))",
                "RETURN IIF(A, \"t\", \"f\") + IIF(B, \"t\", \"f\") + IIF(C, \"t\", \"f\") + IIF(D, \"t\", \"f\") + "
                "IIF(E, \"t\", \"f\") + IIF(F, \"t\", \"f\")"},
            dir.Path());
  EXPECT_EQ(out.result, "ftftft") << out.error << out.message;
  EXPECT_EQ(ReadTextFile(dir / "Model.MBT"), "x");   // overwritten only with the third argument
  EXPECT_EQ(ReadTextFile(dir / "other.mbt"), "o");   // a rename never replaces a file
  EXPECT_TRUE(fs::is_directory(dir / "Sub.MBT"));   // a folder is no file to delete

  // A link to a folder is removed as a link; the folder stays.
  fs::create_directory_symlink(dir / "Sub.MBT", dir / "link");
  EXPECT_EQ(RunMacro(m, {"RETURN DELETEFILE(\"$DIR/link\")"}, dir.Path()).result, "True");
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  EXPECT_TRUE(fs::is_directory(dir / "Sub.MBT"));

  // Attributes: folder 16, file 32, read-only 1; -1 for a missing file.
  out = RunMacro(m, {"A := FILESETATTRIB(\"$DIR/y.txt\", 1)", "B := FILEGETATTRIB(\"$DIR/y.txt\")",
                "C := FILESETATTRIB(\"$DIR/y.txt\", 0)", "D := FILEGETATTRIB(\"$DIR/y.txt\")",
                "RETURN STR(A) + \",\" + STR(B) + \",\" + STR(C) + \",\" + STR(D) + \",\" + STR(FILEGETATTRIB(\"$DIR/Sub.MBT\")) "
                "+ \",\" + STR(FILEGETATTRIB(\"$DIR/none\")) + \",\" + STR(FILESETATTRIB(\"$DIR/none\", 1))"},
            dir.Path());
  EXPECT_EQ(out.result, "0,33,0,32,16,-1,2");

  // Folders: 0 or the error code; the current folder moves and comes back.
  std::string here = fs::current_path().string();
  out = RunMacro(m, {"A := MKDIR(\"$DIR/d1\")", "B := MKDIR(\"$DIR/d1\")", "C := FORCEDIR(\"$DIR/d2/e/f\")",
                "D := CHDIR(\"$DIR/d1\")", "G := GETDIR()", "E := CHDIR(\"" + here + "\")", "F := RMDIR(\"$DIR/d1\")",
                "RETURN STR(A) + \",\" + STR(B) + \",\" + IIF(C, \"t\", \"f\") + \",\" + STR(D) + \",\" + "
                "EXTRACTFILENAME(G) + \",\" + STR(E) + \",\" + STR(F) + \",\" + STR(RMDIR(\"$DIR/d1\"))"},
            dir.Path());
  EXPECT_EQ(out.result, "0," + std::to_string(EEXIST) + ",t,0,d1,0,0," + std::to_string(ENOENT));
  EXPECT_EQ(fs::current_path().string(), here);
  EXPECT_TRUE(fs::is_directory(dir / "d2/e/f"));

  // Path texts.
  out = RunMacro(m, {"P := \"C:\\Work\\Data.Set\\file.old.txt\"",
                "RETURN EXTRACTFILENAME(P) + \"|\" + EXTRACTFILEPATH(P) + \"|\" + EXTRACTFILEEXT(P) + \"|\" + "
                "CHANGEFILEEXT(P, \".xml\") + \"|\" + EXTRACTFILEEXT(\"a.b\\c\") + \"|\" + MAKEPATH(\"/tmp\") + \"|\" + "
                "MAKEPATH(\"\") + \"|\" + GETTEMPPATH()"});
  EXPECT_EQ(out.result, "file.old.txt|C:\\Work\\Data.Set\\|.txt|C:\\Work\\Data.Set\\file.old.xml||/tmp/||" +
                            GetSysTempPath());
}

TEST_F(BaseFuncLib, WholeFileText) {
  TMacro m;
  WriteTextFile(dir / "gbk.txt", platform::Utf8ToCp936("中文\r\n第二行"));
  WriteTextFile(dir / "bom.txt", "\xEF\xBB\xBF" "中文");
  TOutcome out = RunMacro(m,
                     {"A := FILEREADALLTEXT(\"$DIR/GBK.TXT\")", "B := FILEREADALLTEXT(\"$DIR/bom.txt\")",
                      "C := FILEWRITEALLTEXT(\"$DIR/w.txt\", \"写\" + CRLF)", "D := FILEWRITEALLTEXT(\"$DIR/no/w.txt\", \"x\")",
                      "RETURN A + \"|\" + B + \"|\" + STR(C) + STR(D)"},
                     dir.Path());
  EXPECT_EQ(out.result, "中文\r\n第二行|中文|0-1");
  EXPECT_EQ(ReadTextFile(dir / "w.txt"), platform::Utf8ToCp936("写") + "\r\n");
  // Reading lines: CR LF, LF and a lone CR end a line; a UTF-8 file with its mark reads as UTF-8.
  WriteTextFile(dir / "lines.txt", "a\r\nb\nc\rd");
  WriteTextFile(dir / "u.txt", "\xEF\xBB\xBF" "中\r\n");
  out = RunMacro(m, {"H := FILEOPEN(\"$DIR/lines.txt\", \"r\")", "S := \"\"", "WHILE NOT FILEEOF(H) DO", "S := S + FILEREAD(H) + \",\"",
                "ENDDO", "U := FILEOPEN(\"$DIR/u.txt\")", "RETURN S + FILEREAD(U) + IIF(FILEEOF(U), \"$\", \"\")"},
            dir.Path());
  EXPECT_EQ(out.result, "a,b,c,d,中$");
  // Writing to a file opened for reading, reading one opened for writing: failures.
  EXPECT_EQ(RunMacro(m, {"H := FILEOPEN(\"$DIR/lines.txt\")", "RETURN FILEWRITE(H, \"x\")"}, dir.Path()).error, 11);
  EXPECT_EQ(RunMacro(m, {"H := FILEOPEN(\"$DIR/w2.txt\", \"W\")", "RETURN FILEREAD(H)"}, dir.Path()).error, 11);
  // "W" truncates.
  EXPECT_EQ(RunMacro(m, {"H := FILEOPEN(\"$DIR/lines.txt\", \"w\")", "RETURN H"}, dir.Path()).result, "1");
  EXPECT_EQ(ReadTextFile(dir / "lines.txt"), "");
}

TEST_F(BaseFuncLib, TextsDatesArraysAndVersions) {
  TMacro m;
  m.SetAppVersion("5.0 test");
  TOutcome out = RunMacro(m, {"S := \"say \" + CHR(34) + \"hi\" + CHR(34) + \" \\ ok\"", "C := CODESTR(S)",
                         "RETURN C + \"|\" + IIF(DECODESTR(C) = S AND MAKESTR(C) = S, \"same\", \"differs\")"});
  EXPECT_EQ(out.result, "say \\'hi\\' \\\\ ok|same");
  out = RunMacro(m, {"RETURN IIF(BELONG(\"0203\", \"01|02\"), \"t\", \"f\") + IIF(BELONG(\"03\", \"01|02\"), \"t\", \"f\") + "
                "STR(LEN(CREATEGUID())) + LEFT(CREATEGUID(), 1)"});
  EXPECT_EQ(out.result, "tf38{");
  out = RunMacro(m, {"D := STRTODATE(\"2024-3-1 10:20\")",
                "RETURN STR(YEAROF(D)) + \",\" + STR(MONTHOF(D)) + \",\" + STR(DAYOF(D)) + \",\" + STR(DAYOFWEEK(D)) + \",\" + "
                "DATETOSTR(D) + \",\" + TIMETOSTR(D) + \",\" + DATETIMETOSTR(D)"});
  EXPECT_EQ(out.result, "2024,3,1,6,2024-3-1,10:20:00,2024-3-1 10:20:00");  // a Friday
  out = RunMacro(m, {"W := WEEK()", "T := TIME()", "D := DATE()", "N := NOW()",
                "RETURN IIF(W >= 1 AND W <= 7 AND T < 1 AND D <= N AND N - D < 1 AND YEAR() >= 2024 AND MONTH() >= 1 "
                "AND DAY() >= 1 AND SDATE() = DATETOSTR(D) AND LEN(SNOW()) > 8 AND LEN(STIME()) = 8, \"ok\", \"bad\")"});
  EXPECT_EQ(out.result, "ok") << out.message;
  out = RunMacro(m, {"DIM A[2]", "X := ARRAYSIZE(\"A\")", "SETARRAYSIZE(\"a\", 5)", "A[5] := 1",
                "Y := SETARRAYSIZE(\"A\", -1)", "Z := SETARRAYSIZE(\"NOSUCH\", 1)",
                "RETURN STR(X) + STR(ARRAYSIZE(\"A\")) + STR(ARRAYSIZE(\"NOSUCH\")) + IIF(Y OR Z, \"t\", \"f\")"});
  EXPECT_EQ(out.result, "25-1f");
  // DELETEVAR removes the private variable first, then the plain one.
  m.SetAutoClearGlobe(false);
  m.AddGloabVar("V", Variant(1));
  out = RunMacro(m, {"PRIVATE V", "V := 2", "A := DELETEVAR(\"v\")", "B := V", "C := DELETEVAR(\"V\")", "D := DELETEVAR(\"V\")",
                "RETURN STR(B) + IIF(A AND C AND (NOT D), \"t\", \"f\")"});
  m.SetAutoClearGlobe(true);
  EXPECT_EQ(out.result, "1t") << out.error << out.message;
  out = RunMacro(m, {"RETURN MACROVERSION() + \"|\" + VERSION() + \"|\" + BUILDVERSION() + \"|\" + BUILDVERSION(\"/bin/sh\") + "
                "\"|\" + STR(COMPAREBUILDEX(\"1.2\", \"1.10\")) + STR(COMPAREBUILD(\"0.1\"))"});
  EXPECT_EQ(out.result, "1.1.0|5.0 test|" + GetFileVersionStr() + "|0.0.0.0|-11");
}

TEST_F(BaseFuncLib, InputBox) {
  auto input = BindNew<BInputBox, TRecordingInputBox>();
  input->QueueAnswer("typed");
  input->QueueAnswer(std::nullopt);
  TMacro m;
  EXPECT_EQ(RunMacro(m, {"A := INPUTBOX(\"Name?\")", "B := INPUTBOX(\"Cap\", \"Name?\", \"def\")", "RETURN A + \"|\" + B"})
                .result,
            "typed|def");
  auto calls = input->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].Caption, "Name?");
  EXPECT_EQ(calls[0].Prompt, "Name?");
  EXPECT_EQ(calls[1].Caption, "Cap");
  EXPECT_EQ(calls[1].Value, "def");
}

// The host still answers names the library does not know, and known names with counts it does
// not take.
TEST_F(BaseFuncLib, HostAnswersWhatTheLibraryDoesNot) {
  TMacro m;
  m.SetOnGetFunc([](TExpress&, const std::string& name, TVarList& para, Variant& value, bool& exist) {
    if ((name == "RGB" && para.size() == 1) || name == "HOSTFN") {
      value = Variant("host");
      exist = true;
    }
  });
  EXPECT_EQ(RunMacro(m, {"RETURN RGB(1) + HOSTFN() + STR(RGB(1, 0, 0))"}).result, "hosthost1");
}

TEST_F(BaseFuncLib, OdbcDataSources) {
  ScopedEnv sys("ODBCSYSINI", dir.Path());
  ScopedEnv ini("ODBCINI", dir / "odbc.ini");
  ScopedEnv home("HOME", dir.Path());
  TMacro m;
  TOutcome out = RunMacro(m, {"A := DBCREATEDSN(1, \"No Such Driver\", \"Test\", \"\")",
                         "RETURN IIF(A, \"t\", \"f\")"},
                     dir.Path());
  EXPECT_EQ(out.result, "f") << out.message;
  // The installer itself refused it: its error queue names the reason.
  DWORD code = 0;
  char text[512] = {};
  WORD length = 0;
  ASSERT_EQ(SQLInstallerError(1, &code, text, sizeof text, &length), SQL_SUCCESS);
  EXPECT_NE(code, 0u) << text;
  out = RunMacro(m, {"A := DBCREATEDSN(1, \"No Such Driver\", \"Test\", \"\")",
                         "B := DBCREATEACCESSDSN(\"Test\", \"$DIR/x.mdb\", \"u\", \"p\")",
                         "RETURN IIF(A, \"t\", \"f\") + IIF(B, \"t\", \"f\")"},
                     dir.Path());
  EXPECT_EQ(out.result, "ff") << out.message;
}

}  // namespace
