#include <regex>

#include "SupperMacroTestSupport.h"
#include "platform/com/ComRegistry.h"
#include "testsupport/TestFolders.h"

namespace {

constexpr const char* kProgID = "Velmoran.TestAutomation";

// A user registration file listing the test automation object's library.
struct TRegisteredTestObject {
  TRegisteredTestObject() {
    platform::com::TClassRegistration reg{*platform::StringToGuid("{5B0E47A2-3C61-4F0B-9E2D-7A4C1B8E6D31}"),
                                          kProgID, TEST_COM_SERVER_PATH};
    EXPECT_TRUE(platform::com::WriteClassRegistration(platform::com::UserRegistrationFile(), reg));
  }
  testing_support::TempUserFolders Folders;
};

TEST(ComFuncs, UnregisteredProgIDGivesFalseAndNoObject) {
  testing_support::TempUserFolders folders;
  TSupperRun r;
  ASSERT_TRUE(r.Run({"O := CREATEOBJ(\"No.Such.Class\")", "A := ISOBJ(O)", "B := GETACTIVEOBJ(\"No.Such.Class\")"})) << r.LastError;
  EXPECT_EQ(r.Macro.GetGloabVar("O").VarType(), varBoolean);
  EXPECT_EQ(r.Text("O"), "False");
  EXPECT_EQ(r.Text("A"), "False");
  EXPECT_EQ(r.Text("B"), "False");
  EXPECT_TRUE(r.Messages.empty());
}

// The argument array holds the arguments after the member name from the last to the first,
// texts as automation strings; a put adds the named identifier -3.
TEST(ComFuncs, LateBoundCallsPassArgumentsLastFirstAndPutNamesItsValue) {
  TRegisteredTestObject registered;
  TSupperRun r;
  ASSERT_TRUE(r.Run({"O := CREATEOBJ(\"" + std::string(kProgID) + "\")", "A := ISOBJ(O)",
                     "R := DOOBJMETHOD(O, \"M\", 1, \"t\")", "L1 := GETOBJPROPERTY(O, \"LastCall\")",
                     "S := SETOBJPROPERTY(O, \"Value\", TRUE)", "L2 := GETOBJPROPERTY(O, \"LastCall\")",
                     "V := GETOBJPROPERTY(O, \"Value\")", "I := SETOBJPROPERTY(O, \"Item\", 2, \"x\")",
                     "L3 := GETOBJPROPERTY(O, \"LastCall\")", "X := GETOBJPROPERTY(O, \"Item\", 2)"}))
      << r.Macro.ErrorMessage();
  EXPECT_EQ(r.Text("A"), "True");
  EXPECT_EQ(r.Text("R"), "2");
  // Member 1, method (1): rgvarg[0] is the text "t" (kind 8), rgvarg[1] the number 1.
  EXPECT_TRUE(std::regex_match(r.Text("L1"), std::regex("1;1;8:t\\|[0-9]+:1;"))) << r.Text("L1");
  EXPECT_EQ(r.Text("S"), "0") << "a put returns nothing";
  EXPECT_EQ(r.Text("L2"), "2;4;11:True;-3");
  EXPECT_EQ(r.Text("V"), "True");
  EXPECT_TRUE(std::regex_match(r.Text("L3"), std::regex("3;4;8:x\\|[0-9]+:2;-3"))) << r.Text("L3");
  EXPECT_EQ(r.Text("X"), "x");
  EXPECT_TRUE(r.Messages.empty());
  EXPECT_TRUE(r.Macro.DispParams.rgvarg == nullptr && r.Macro.DispParams.cArgs == 0) << "freed after the call";
}

TEST(ComFuncs, UnknownMemberShowsOneMessageAndTheMacroGoesOn) {
  TRegisteredTestObject registered;
  TSupperRun r;
  ASSERT_TRUE(r.Run({"O := CREATEOBJ(\"" + std::string(kProgID) + "\")", "R := DOOBJMETHOD(O, \"Nope\", 1)",
                     "S := SETOBJPROPERTY(O, \"Nope\", 1)", "N := 7"}));
  EXPECT_EQ(r.Text("R"), "0");
  EXPECT_EQ(r.Text("S"), "0");
  EXPECT_EQ(r.Text("N"), "7");
  ASSERT_EQ(r.Messages, (std::vector<std::string>{"指定属性/方法不存在Nope", "指定属性/方法不存在Nope"}));
  EXPECT_EQ(r.Titles, (std::vector<std::string>{"", ""})) << "shown without a title";
}

TEST(ComFuncs, UnknownPropertyFailsItsExpressionAfterOneMessage) {
  TRegisteredTestObject registered;
  TSupperRun r;
  EXPECT_FALSE(r.Run({"O := CREATEOBJ(\"" + std::string(kProgID) + "\")", "V := GETOBJPROPERTY(O, \"LastCall\")",
                      "W := GETOBJPROPERTY(O, \"Nope\")"}));
  EXPECT_EQ(r.Macro.ErrorNum(), 11);
  EXPECT_EQ(r.Messages, (std::vector<std::string>{"指定属性/方法不存在Nope"}));
}

TEST(ComFuncs, FailedCallsAreReportedWithTheirCodeAndTheMacroGoesOn) {
  TRegisteredTestObject registered;
  TSupperRun r;
  ASSERT_TRUE(r.Run({"O := CREATEOBJ(\"" + std::string(kProgID) + "\")", "R := DOOBJMETHOD(O, \"Fail\")",
                     "S := SETOBJPROPERTY(O, \"Item\", 9, 1)", "N := 1"}));
  EXPECT_EQ(r.Text("R"), "0");
  // DISP_E_EXCEPTION and DISP_E_BADINDEX in signed decimal.
  EXPECT_EQ(r.Messages, (std::vector<std::string>{"Error:-2147352567", "Error:-2147352565"}));
  r.Messages.clear();
  // A failed get also shows the failure's description, and its expression fails.
  EXPECT_FALSE(r.Run({"O := CREATEOBJ(\"" + std::string(kProgID) + "\")", "V := GETOBJPROPERTY(O, \"Item\", \"abc\")"}));
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].rfind("Error:-2147352567\r\n", 0), 0u) << r.Messages[0];
  EXPECT_GT(r.Messages[0].size(), std::string("Error:-2147352567\r\n").size()) << "with the description";
}

TEST(ComFuncs, FirstArgumentMustBeAnObject) {
  TSupperRun r;
  EXPECT_FALSE(r.Run({"R := DOOBJMETHOD(5, \"M\")"}));
  EXPECT_EQ(r.Macro.ErrorNum(), 11);
  EXPECT_FALSE(r.Run({"R := SETOBJPROPERTY(XMLCREATEDOC(), \"text\")"})) << "a put needs at least 3 arguments";
}

TEST(ComFuncs, AfterARunObjectVariablesAreGoneAndOthersStay) {
  TSupperRun r;
  ASSERT_TRUE(r.Run({"D := XMLCREATEDOC()", "E := XMLCREATEDATANODE()", "N := 5", "T := \"x\""})) << r.LastError;
  EXPECT_TRUE(r.Macro.GetGloabVar("D").IsEmpty());
  EXPECT_TRUE(r.Macro.GetGloabVar("E").IsEmpty());
  EXPECT_EQ(r.Text("N"), "5");
  EXPECT_EQ(r.Text("T"), "x");
  std::vector<std::string> names;
  for (const char* n : {"D", "E", "N", "T"})
    if (!r.Macro.GetGloabVar(n).IsEmpty()) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"N", "T"}));
}

TEST(ComFuncs, UnlistedArgumentCountsAreNotAnswered) {
  TSupperRun r;
  for (const char* line : {"R := ISOBJ()", "R := ZIPFILE(\"a.zip\", \"b\")", "R := UNZIPFILE(\"a\", \"b\", \"c\")",
                           "R := XMLGETNODENAME()", "R := HTTPGET()", "R := ENCODEBASE64(\"a\", \"utf-8\", 1)"}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(r.Run({line}));
    EXPECT_EQ(r.Macro.ErrorNum(), 11);
  }
}

}  // namespace
