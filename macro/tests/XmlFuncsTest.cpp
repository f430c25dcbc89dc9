#include "SupperMacroTestSupport.h"
#include "platform/text/CodePage.h"
#include "testsupport/TestFolders.h"

namespace {

using testing_support::ReadTextFile;
using testing_support::TempFolder;
using testing_support::WriteTextFile;

std::string XmlQuoted(const std::string& s) { return "\"" + s + "\""; }

// Each test starts and ends with an empty cache.
class XmlFuncs : public ::testing::Test {
protected:
  void SetUp() override { r.Macro.XmlMan().ReleaseAll(); }
  void TearDown() override { r.Macro.XmlMan().ReleaseAll(); }
  TSupperRun r;
  TempFolder dir;
};

TEST_F(XmlFuncs, CreateDataNodeGivesTheRecordRootWithItsComment) {
  ASSERT_TRUE(r.Run({"N := XMLCREATEDATANODE()", "T := XMLGETTEXT(N)", "M := XMLGETNODENAME(N)"})) << r.LastError;
  EXPECT_EQ(r.Text("T"), "<VqDataPacket><!--Define by Velmoran--></VqDataPacket>");
  EXPECT_EQ(r.Text("M"), "VqDataPacket");
}

TEST_F(XmlFuncs, OpenDocOfAMissingFileIsAnEmptyDocumentOpenDataNodeNothing) {
  std::string missing = dir / "missing.xml";
  ASSERT_TRUE(r.Run({"D := XMLOPENDOC(" + XmlQuoted(missing) + ")", "A := ISOBJ(D)", "C := XMLGETCHILDCOUNT(D)",
                     "N := XMLOPENDATANODE(" + XmlQuoted(missing) + ")", "B := ISOBJ(N)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("A"), "True");
  EXPECT_EQ(r.Text("C"), "0");
  EXPECT_EQ(r.Text("B"), "False");
}

// The cache keys ignore the letter case of the name, and a released document is read anew.
TEST_F(XmlFuncs, OpenDocExSharesOneDocumentUntilReleased) {
  std::string file = dir / "Cache.xml";
  WriteTextFile(file, "<a>1</a>");
  std::string upper = file.substr(0, file.size() - 9) + "CACHE.XML";
  // Only the name's letters differ: the cache sees one key, the file system two names.
  WriteTextFile(upper, "<a>other</a>");
  ASSERT_TRUE(r.Run({"D1 := XMLOPENDOCEX(" + XmlQuoted(file) + ")", "D2 := XMLOPENDOCEX(" + XmlQuoted(upper) + ")",
                     "SAME := XMLGETTEXT(D2)", "X := XMLWRITENODE(XMLGETCHILDNODE(D1, \"a\"), \"changed\")",
                     "SEEN := XMLREAD(D2, \"a\")", "R := XMLRELEASEDOC(D1)", "D3 := XMLOPENDOCEX(" + XmlQuoted(file) + ")",
                     "AFTER := XMLREAD(D3, \"a\")", "OLD := XMLREAD(D1, \"a\")"}))
      << r.LastError;
  EXPECT_EQ(r.Text("SAME"), "<a>1</a>\r\n");
  EXPECT_EQ(r.Text("SEEN"), "changed") << "both names give the same document object";
  EXPECT_EQ(r.Text("AFTER"), "1") << "loaded anew after the release";
  EXPECT_EQ(r.Text("OLD"), "changed") << "the macro's own reference stays valid";
}

TEST_F(XmlFuncs, MissingFileStaysCachedAsEmptyDocumentUntilReleaseAll) {
  std::string file = dir / "late.xml";
  ASSERT_TRUE(r.Run({"D := XMLOPENDOCEX(" + XmlQuoted(file) + ")", "N := XMLOPENDATANODEEX(" + XmlQuoted(file) + ")",
                     "B := ISOBJ(N)"}));
  EXPECT_EQ(r.Text("B"), "False");
  WriteTextFile(file, "<VqDataPacket><X>5</X></VqDataPacket>");
  ASSERT_TRUE(r.Run({"D := XMLOPENDOCEX(" + XmlQuoted(file) + ")", "C := XMLGETCHILDCOUNT(D)",
                     "N := XMLOPENDATANODEEX(" + XmlQuoted(file) + ")", "X := XMLREAD(N, \"X\", 2)",
                     "R := XMLRELEASEDOCALL()", "E := XMLOPENDOCEX(" + XmlQuoted(file) + ")", "F := XMLGETCHILDCOUNT(E)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("C"), "0") << "still the empty document cached before";
  EXPECT_EQ(r.Text("X"), "5") << "a data node is not cached while missing";
  EXPECT_EQ(r.Text("F"), "1");
}

TEST_F(XmlFuncs, NodeHeldByAMacroSurvivesReleaseOfItsDocument) {
  std::string file = dir / "held.xml";
  WriteTextFile(file, "<VqDataPacket><Items><Item>1</Item></Items></VqDataPacket>");
  ASSERT_TRUE(r.Run({"N := XMLGETCHILDNODE(XMLOPENDOCEX(" + XmlQuoted(file) + "), \"VqDataPacket\\Items\")",
                     "R := XMLRELEASEDOCALL()", "W := XMLWRITE(N, \"Item\", 2)", "T := XMLGETTEXT(N)",
                     "C := XMLGETCHILDNODECOUNT(N, \"Item\")"}))
      << r.LastError;
  EXPECT_EQ(r.Text("T"), "<Items><Item>1</Item><Item>2</Item></Items>");
  EXPECT_EQ(r.Text("C"), "2");
}

TEST_F(XmlFuncs, PathsWithIndexesCountsAndTheNodeItself) {
  std::string xml = "<R><Items><Item>a</Item><Item>b</Item></Items><Items><Item>c</Item></Items></R>";
  ASSERT_TRUE(r.Run({"D := XMLSETDATANODE(\"<VqDataPacket/>\")", "N := XMLGETCHILDNODE(XMLSETDATANODE(" +
                         XmlQuoted("<VqDataPacket>" + xml + "</VqDataPacket>") + "), \"R\")",
                     "I2 := XMLREAD(XMLGETCHILDNODE(N, \" Items \\ Item \", 2), \"\")",
                     "I1 := XMLREAD(N, \"Items\\Item\")", "I9 := ISOBJ(XMLGETCHILDNODE(N, \"Items\\Item\", 9))",
                     "SELF := XMLGETNODENAME(XMLGETCHILDNODE(N, \"\"))", "CNT := XMLGETCHILDNODECOUNT(N, \"Items\\Item\")",
                     "ALL := XMLGETCHILDNODECOUNT(N, \"Items\")", "NONE := XMLGETCHILDNODECOUNT(N, \"\")",
                     "STOP := XMLGETCHILDNODECOUNT(N, \"X\\Item\")", "Z := XMLREAD(N, \"Nothing\", 2)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("I2"), "b") << "the second Item below the first Items";
  EXPECT_EQ(r.Text("I1"), "a");
  EXPECT_EQ(r.Text("I9"), "False");
  EXPECT_EQ(r.Text("SELF"), "R");
  EXPECT_EQ(r.Text("CNT"), "2");
  EXPECT_EQ(r.Text("ALL"), "2");
  EXPECT_EQ(r.Text("NONE"), "0");
  EXPECT_EQ(r.Text("STOP"), "0");
  EXPECT_EQ(r.Text("Z"), "0");
}

TEST_F(XmlFuncs, ReadByTypeAndEmptyDateRaises) {
  ASSERT_TRUE(r.Run({"N := XMLSETDATANODE(\"<VqDataPacket><F>2.5</F><I>4294967301</I><B>t</B><D>2024-3-5</D>"
                     "<S>a&#10;b</S><E/></VqDataPacket>\")",
                     "F := XMLREAD(N, \"F\", 1)", "I := XMLREAD(N, \"I\", 2)", "B := XMLREAD(N, \"B\", 4)",
                     "D := XMLREAD(N, \"D\", 3)", "S := XMLREAD(N, \"S\")", "X := XMLREAD(N, \"F\", 2)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("F"), "2.5");
  EXPECT_EQ(r.Text("I"), "5") << "kept to the low 32 bits";
  EXPECT_EQ(r.Text("B"), "True");
  EXPECT_EQ(r.Macro.GetGloabVar("D").VarType(), varDate);
  EXPECT_EQ(r.Text("D"), "2024-3-5");
  EXPECT_EQ(r.Text("S"), "a\r\nb");
  EXPECT_EQ(r.Text("X"), "0");
  EXPECT_FALSE(r.Run({"N := XMLSETDATANODE(\"<VqDataPacket><E/></VqDataPacket>\")", "D := XMLREAD(N, \"E\", 3)"}));
  EXPECT_EQ(r.Macro.ErrorNum(), 11);
}

TEST_F(XmlFuncs, WriteSkipsZeroAndReturnsTheFirstElementOfTheName) {
  ASSERT_TRUE(r.Run({"N := XMLCREATEDATANODE()", "Z := ISOBJ(XMLWRITE(N, \"V\", 0))", "A := XMLWRITE(N, \"V\", 5)",
                     "B := XMLWRITE(N, \"V\", 5)", "R := XMLWRITE(N, \"R\", 1.5)", "T := XMLWRITE(N, \"T\", TRUE)",
                     "S := XMLWRITE(N, \"S\", 7, 9)", "X := XMLWRITEATTR(N, \"id\", 3)", "Q := XMLREADATTR(N, \"id\", 2)",
                     "M := XMLREADATTR(N, \"missing\")", "SAME := XMLGETTEXT(B)", "ALL := XMLGETTEXT(N)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("Z"), "False");
  EXPECT_EQ(r.Text("SAME"), "<V>5</V>");
  EXPECT_EQ(r.Text("ALL"), "<VqDataPacket id=\"3\"><!--Define by Velmoran--><V>5</V><V>5</V><R>1.5</R>"
                           "<T>TRUE</T><S>7</S></VqDataPacket>");
  EXPECT_EQ(r.Text("Q"), "3");
  EXPECT_EQ(r.Text("M"), "");
  // Both writes of 5 return the first V element: writing to it changes the first one.
  ASSERT_TRUE(r.Run({"N := XMLCREATEDATANODE()", "A := XMLWRITE(N, \"V\", 5)", "B := XMLWRITE(N, \"V\", 6)",
                     "W := XMLWRITENODE(B, \"x\")", "ALL := XMLGETTEXT(N)"}));
  EXPECT_EQ(r.Text("ALL"), "<VqDataPacket><!--Define by Velmoran--><V>x</V><V>6</V></VqDataPacket>");
}

TEST_F(XmlFuncs, DomErrorsRaise) {
  for (const char* line : {"X := XMLWRITE(XMLCREATEDATANODE(), \"a b\", 1)", "X := XMLNEWCHILDNODE(XMLCREATEDATANODE(), \"1x\")",
                           "X := XMLREAD(XMLCREATEDATANODE(), \"a[\")", "X := XMLNEWCHILDNODE(XMLOPENDOC(\"\"), \"a\")",
                           "X := XMLGETTEXT(5)", "X := XMLGETNODE(XMLCREATEDOC(), \"a\")", "X := XMLGETTEXT(XMLGETCHILD(XMLCREATEDOC(), 1))"}) {
    SCOPED_TRACE(line);
    bool second = std::string(line).find("XMLOPENDOC") != std::string::npos;
    std::vector<std::string> lines = {line};
    if (second) lines = {"D := XMLCREATEDOC()", "A := XMLNEWCHILDNODE(D, \"a\")", "B := XMLNEWCHILDNODE(D, \"b\")"};
    EXPECT_FALSE(r.Run(lines));
    EXPECT_EQ(r.Macro.ErrorNum(), 11);
  }
}

TEST_F(XmlFuncs, EmptyObjectsAnswerNothingWhereAllowed) {
  ASSERT_TRUE(r.Run({"E := XMLGETCHILD(XMLCREATEDATANODE(), 5)", "A := ISOBJ(XMLGETCHILDNODE(E, \"x\"))",
                     "B := XMLGETCHILDNODECOUNT(E, \"x\")", "C := XMLREAD(E, \"x\", 4)", "D := XMLRELEASEDOC(E)",
                     "Z := ISOBJ(XMLGETCHILD(XMLCREATEDATANODE(), 0))", "ONE := XMLGETNODENAME(XMLGETCHILD(XMLCREATEDATANODE(), 1))"}))
      << r.LastError;
  EXPECT_EQ(r.Text("A"), "False");
  EXPECT_EQ(r.Text("B"), "0");
  EXPECT_EQ(r.Text("C"), "False");
  EXPECT_EQ(r.Text("D"), "True");
  EXPECT_EQ(r.Text("Z"), "False");
  EXPECT_EQ(r.Text("ONE"), "#comment");
  EXPECT_FALSE(r.Run({"E := XMLGETCHILD(XMLCREATEDATANODE(), 5)", "T := XMLGETTEXT(E)"}));
}

TEST_F(XmlFuncs, FormatIndentsByteExactAndTwiceDoublesTheBreaks) {
  ASSERT_TRUE(r.Run({"N := XMLCREATEDOC()", "R := XMLNEWCHILDNODE(N, \"root\")", "A := XMLNEWCHILDNODE(R, \"a\")",
                     "B := XMLNEWCHILDNODE(R, \"b\")", "C := XMLNEWCHILDNODE(B, \"c\")", "F := XMLFORMAT(R)",
                     "T1 := XMLGETTEXT(R)", "G := XMLFORMAT(A)", "T2 := XMLGETTEXT(A)"}))
      << r.LastError;
  EXPECT_EQ(r.Text("T1"), "<root>\r\n\t<a/>\r\n\t<b>\r\n\t\t<c/>\r\n\t</b>\r\n</root>");
  ASSERT_TRUE(r.Run({"R := XMLGETCHILDNODE(XMLSETDATANODE(\"<VqDataPacket><x/><y/></VqDataPacket>\"), \"\")",
                     "F := XMLFORMAT(R)", "T1 := XMLGETTEXT(R)", "G := XMLFORMAT(R)", "T2 := XMLGETTEXT(R)"}));
  EXPECT_EQ(r.Text("T1"), "<VqDataPacket>\r\n\t<x/>\r\n\t<y/>\r\n</VqDataPacket>");
  EXPECT_EQ(r.Text("T2"), "<VqDataPacket>\r\n\t\r\n\t<x/>\r\n\t\r\n\t<y/>\r\n\r\n</VqDataPacket>");
}

TEST_F(XmlFuncs, SaveToFileWritesGb2312DeclarationAndGbkBytes) {
  std::string file = dir / "out.xml", utf = dir / "utf.xml";
  ASSERT_TRUE(r.Run({"N := XMLCREATEDATANODE()", "W := XMLWRITE(N, \"名称\", \"工程\")",
                     "S := XMLSAVETOFILE(N, " + XmlQuoted(file) + ")", "U := XMLSAVETOFILE(N, " + XmlQuoted(utf) + ", \"UTF-8\")",
                     "F := XMLSAVETOFILE(N, " + XmlQuoted(dir / "no/such/folder/x.xml") + ")"}))
      << r.LastError;
  EXPECT_EQ(r.Text("S"), "True");
  EXPECT_EQ(r.Text("F"), "False");
  std::string expected = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<VqDataPacket><!--Define by Velmoran-->"
                         "<名称>工程</名称></VqDataPacket>\r\n";
  EXPECT_EQ(ReadTextFile(file), platform::Utf8ToCp936(expected));
  EXPECT_EQ(ReadTextFile(utf), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<VqDataPacket>") +
                                   "<!--Define by Velmoran--><名称>工程</名称></VqDataPacket>\r\n");
  // Read back through the XML functions.
  ASSERT_TRUE(r.Run({"N := XMLOPENDATANODE(" + XmlQuoted(file) + ")", "V := XMLREAD(N, \"名称\")"}));
  EXPECT_EQ(r.Text("V"), "工程");
}

TEST_F(XmlFuncs, NodeFromIdUsesTheIdAttributesTheDtdDeclares) {
  std::string file = dir / "ids.xml";
  WriteTextFile(file, "<?xml version=\"1.0\"?>\n<!DOCTYPE VqDataPacket [\n<!-- <!ATTLIST x key ID #IMPLIED> -->\n"
                      "<!ELEMENT VqDataPacket ANY>\n<!ATTLIST x name CDATA #IMPLIED key ID #REQUIRED>\n"
                      "<!ATTLIST y kind (a|b) \"a\" code ID #IMPLIED>\n]>\n"
                      "<VqDataPacket><x key=\"k1\" name=\"k2\">1</x><y code=\"k2\">2</y><z key=\"k3\"/></VqDataPacket>");
  ASSERT_TRUE(r.Run({"N := XMLOPENDATANODE(" + XmlQuoted(file) + ")", "A := XMLREADNODE(XMLGETNODE(N, \"k1\"))",
                     "B := XMLREADNODE(XMLGETNODE(N, \"k2\"))", "C := ISOBJ(XMLGETNODE(N, \"k3\"))"}))
      << r.LastError;
  EXPECT_EQ(r.Text("A"), "1");
  EXPECT_EQ(r.Text("B"), "2") << "name is CDATA, code on y is the ID";
  EXPECT_EQ(r.Text("C"), "False") << "z has no declared ID";
  ASSERT_TRUE(r.Run({"N := XMLSETDATANODE(\"<VqDataPacket><x id='a'/></VqDataPacket>\")",
                     "C := ISOBJ(XMLGETNODE(N, \"a\"))"}));
  EXPECT_EQ(r.Text("C"), "False") << "without a DTD no ID is known";
}

// Removing a node or replacing an element's children never frees a node a macro holds.
TEST_F(XmlFuncs, DomMembersByLateBindingAndRemovedNodesStayUsable) {
  ASSERT_TRUE(r.Run({"N := XMLSETDATANODE(\"<VqDataPacket><a k='1'>x</a><b><c>y</c></b></VqDataPacket>\")",
                     "A := DOOBJMETHOD(N, \"selectSingleNode\", \"a\")", "K := DOOBJMETHOD(A, \"getAttribute\", \"k\")",
                     "NK := ISNULL(DOOBJMETHOD(A, \"getAttribute\", \"none\"))", "S := DOOBJMETHOD(A, \"setAttribute\", \"k\", 2)",
                     "L := DOOBJMETHOD(N, \"selectNodes\", \"*\")", "LEN := GETOBJPROPERTY(L, \"length\")",
                     "SECOND := GETOBJPROPERTY(DOOBJMETHOD(L, \"item\", 1), \"nodeName\")",
                     "KIDS := GETOBJPROPERTY(GETOBJPROPERTY(N, \"childNodes\"), \"length\")",
                     "C := XMLGETCHILDNODE(N, \"b\\c\")", "B := XMLGETCHILDNODE(N, \"b\")",
                     "W := XMLWRITENODE(B, \"replaced\")", "CT := XMLREADNODE(C)", "BX := GETOBJPROPERTY(B, \"xml\")",
                     "RM := DOOBJMETHOD(N, \"removeChild\", A)", "AX := GETOBJPROPERTY(RM, \"xml\")",
                     "P := SETOBJPROPERTY(A, \"text\", \"moved\")", "AP := DOOBJMETHOD(N, \"appendChild\", C)",
                     "NX := XMLGETTEXT(N)", "TX := GETOBJPROPERTY(N, \"text\")"}))
      << r.LastError;
  EXPECT_EQ(r.Text("K"), "1");
  EXPECT_EQ(r.Text("NK"), "True");
  EXPECT_EQ(r.Text("LEN"), "2");
  EXPECT_EQ(r.Text("SECOND"), "b");
  EXPECT_EQ(r.Text("KIDS"), "2");
  EXPECT_EQ(r.Text("CT"), "y") << "the replaced child lives on in a document of its own";
  EXPECT_EQ(r.Text("BX"), "<b>replaced</b>");
  EXPECT_EQ(r.Text("AX"), "<a k=\"2\">x</a>");
  EXPECT_EQ(r.Text("NX"), "<VqDataPacket><b>replaced</b><c>y</c></VqDataPacket>");
  EXPECT_EQ(r.Text("TX"), "replacedy");
  EXPECT_TRUE(r.Messages.empty()) << r.Messages.front();
}

}  // namespace
