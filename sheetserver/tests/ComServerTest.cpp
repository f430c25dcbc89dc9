// libTabulex.so as a caller meets it: registered in a temporary registration file, created by
// CLSID through the COM layer, used through its interfaces and by late binding, and the
// workbook it writes read back with openpyxl.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>

#include "platform/com/ComCreate.h"
#include "platform/com/ComRegistry.h"
#include "platform/com/ComServer.h"
#include "platform/com/ErrorInfo.h"
#include "sheetserver/ExcelBook.h"
#include "sheetserver/ExcelFileIntf.h"
#include "testsupport/TestFolders.h"
#include "FixtureWorkbook.h"
#include "WorkbookDump.h"
#include "XlsCheck.h"
#include "XlsxCheck.h"

using sheetserver_test::kPyCheck;
using sheetserver_test::RunPythonOn;
using testing_support::TempFolder;
using testing_support::TempUserFolders;
namespace fs = std::filesystem;

namespace {

// Parsed once and then shared; the returned reference stays valid for the rest of the run, so its
// address can be handed to the class factory calls.
const CLSID& Clsid() {
  static const CLSID c = *platform::StringToGuid(kExcelFileClsid);
  return c;
}

// The library as loaded by the test (the COM layer loads the same one).
struct TLibrary {
  // RTLD_NOW resolves the library's functions while loading, so an unresolved one shows here as a
  // null handle and not later in the middle of a test. The loader keeps one copy per library, so
  // the entry points asked through this handle see the same object and lock counts as the objects
  // made by the COM layer.
  void* Handle = ::dlopen(TABULEX_LIBRARY_PATH, RTLD_NOW);
  template <class F>
  F Entry(const char* name) const {
    // The caller states the function type and nothing checks it against the library. A missing
    // name gives null, so a new entry point should be tested for null before it is called.
    return reinterpret_cast<F>(::dlsym(Handle, name));
  }
};

// Loaded at the first use and not closed again, which keeps function pointers taken from it valid
// in every test.
const TLibrary& Library() {
  static TLibrary lib;
  return lib;
}

// A registered library and a new object from it, through IExcelFile4.
class ComServer : public ::testing::Test {
protected:
  // Registers anew before each test, because one of the tests unregisters the library. A failed
  // ASSERT here keeps the test body from running, so the bodies can use the handle without
  // checking it.
  void SetUp() override {
    ASSERT_NE(Library().Handle, nullptr) << ::dlerror();
    auto reg = Library().Entry<HRESULT (*)()>("DllRegisterServer");
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg(), S_OK);
  }
  // Uses EXPECT because ASSERT cannot leave a function that returns a value. When creation fails
  // `out` stays null and the caller gets an empty pointer. Attach takes over the reference that
  // CoCreateInstance returned without adding one; the counts checked in the first test rely on
  // that.
  ComPtr<IExcelFile4> Create() {
    void* out = nullptr;
    HRESULT hr = platform::com::CoCreateInstance(Clsid(), nullptr, IExcelFile4::StaticInterface().IID(), &out);
    EXPECT_EQ(hr, S_OK);
    return ComPtr<IExcelFile4>::Attach(static_cast<IExcelFile4*>(out));
  }
  static DISPID IdOf(IDispatch& d, const std::string& name) {
    // The result code is dropped. Starting from DISPID_UNKNOWN keeps a failed lookup from looking
    // like the id of a real member.
    DISPID id = DISPID_UNKNOWN;
    d.GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
    return id;
  }
  // Calls a member by name with the arguments in source order.
  static HRESULT Call(IDispatch& d, const std::string& name, uint16_t kind, std::vector<Variant> args,
                      Variant* result = nullptr, EXCEPINFO* info = nullptr) {
    // An argument block holds its arguments last to first. `args` is a copy, so the caller's order
    // is untouched, but values a member writes back into the block are lost too; a test that needs
    // them has to call Invoke itself.
    std::reverse(args.begin(), args.end());
    // A property put has to name its new value with DISPID_PROPERTYPUT. Named arguments come first
    // in the block, and after the reversal the value, last in source order, is indeed at index 0.
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params{args.data(), kind == DISPATCH_PROPERTYPUT ? &put : nullptr, static_cast<uint32_t>(args.size()),
                      kind == DISPATCH_PROPERTYPUT ? 1u : 0u};
    return d.Invoke(IdOf(d, name), IID_NULL, 0, kind, &params, result, info, nullptr);
  }
  // The fixture workbook (BuildFixtureWorkbook below) saved as `path` by Close.
  void SaveFixtureWorkbook(const std::string& path);

  // As a member it is built before SetUp registers the library and goes away only after the test
  // body has ended, so the registration falls within its lifetime.
  TempUserFolders FFolders;
};

// `entry` is pasted between single quotes into the Python source, so it must not hold a quote or a
// backslash. The part is decoded as UTF-8, which suits the XML parts and not the pictures.
std::string ReadEntry(const std::string& file, const std::string& entry) {
  std::string out;
  RunPythonOn("import sys, zipfile\nsys.stdout.write(zipfile.ZipFile(sys.argv[1]).read('" + entry + "').decode())",
              file, out);
  return out;
}

}  // namespace

// Follows the library's count of reasons to stay loaded through a whole life: a live object, no
// object, a server lock, no lock. The inner block matters, as the object has to be released before
// the library can answer S_OK.
TEST_F(ComServer, CreatedByClsidWithOneIdentityForItsInterfaces) {
  auto unload = Library().Entry<HRESULT (*)()>("DllCanUnloadNow");
  ASSERT_NE(unload, nullptr);
  {
    ComPtr<IExcelFile4> object = Create();
    ASSERT_TRUE(object);
    EXPECT_EQ(unload(), S_FALSE);
    void* seen[4];
    const IID* iids[4] = {&IExcelFile::StaticInterface().IID(), &IExcelFile2::StaticInterface().IID(),
                          &IExcelFile3::StaticInterface().IID(), &IExcelFile4::StaticInterface().IID()};
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(object->QueryInterface(*iids[i], &seen[i]), S_OK);
      // QueryInterface added a reference, given back at once. The address stays usable for the
      // comparisons below because `object` still holds the object. One cast serves all four since
      // the interfaces are expected to share one address.
      static_cast<IUnknown*>(static_cast<IExcelFile*>(seen[i]))->_Release();
    }
    EXPECT_EQ(seen[0], static_cast<void*>(static_cast<IExcelFile*>(object.Get())));
    for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[i], seen[0]);
    // references through any of them count on the one object
    IExcelFile* first = static_cast<IExcelFile*>(seen[0]);
    // Exactly 2 also shows that the four queries above were balanced: one reference is held by
    // `object` and one is added here.
    EXPECT_EQ(first->_AddRef(), 2);
    // Gives back the reference just taken through the other pointer. The one `object` owns
    // remains, so its destructor still has something to release.
    EXPECT_EQ(object->_Release(), 1);
    EXPECT_EQ(first->_AddRef(), 2);
    first->_Release();
    void* unknown = nullptr;
    EXPECT_EQ(object->QueryInterface(*platform::StringToGuid("{11111111-2222-3333-4444-555555555555}"), &unknown),
              E_NOINTERFACE);
    // A refused query must leave null in the output, so that a caller who tests only the pointer
    // is not misled.
    EXPECT_EQ(unknown, nullptr);
  }
  // The only object is gone with the block above, so nothing keeps the library any more.
  EXPECT_EQ(unload(), S_OK);

  // the class object: an unknown class is refused with a null pointer; locks keep the library
  auto getClass = Library().Entry<TDllGetClassObject>("DllGetClassObject");
  // Starts as a value that is not null, so the null check below proves that the call itself
  // cleared it.
  void* out = reinterpret_cast<void*>(1);
  CLSID other = *platform::StringToGuid("{00000000-1111-2222-3333-444444444444}");
  EXPECT_EQ(getClass(&other, &IClassFactory::StaticInterface().IID(), &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(getClass(&Clsid(), &IClassFactory::StaticInterface().IID(), &out), S_OK);
  auto factory = ComPtr<IClassFactory>::Attach(static_cast<IClassFactory*>(out));
  factory->LockServer(true);
  EXPECT_EQ(unload(), S_FALSE);
  factory->LockServer(false);
  // The factory pointer is still held here, so this also fixes that a class object alone does not
  // keep the library loaded; locks and created objects do.
  EXPECT_EQ(unload(), S_OK);
  void* two[2];
  // Both objects are alive at the same time, so different addresses mean different objects. They
  // are raw pointers and have to be released by hand below.
  ASSERT_EQ(factory->CreateInstance(nullptr, IExcelFile::StaticInterface().IID(), &two[0]), S_OK);
  ASSERT_EQ(factory->CreateInstance(nullptr, IExcelFile::StaticInterface().IID(), &two[1]), S_OK);
  EXPECT_NE(two[0], two[1]);  // independent objects
  for (void* p : two) static_cast<IExcelFile*>(p)->_Release();
}

TEST_F(ComServer, RegistrationNamesTheLibraryAndUnregistrationRemovesIt) {
  auto found = platform::com::FindClassByProgID(kExcelFileProgID);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->Clsid, Clsid());
  // Both paths are made canonical first, so a symbolic link or a relative step in either one does
  // not count as a difference.
  EXPECT_EQ(fs::canonical(found->Library), fs::canonical(TABULEX_LIBRARY_PATH));
  EXPECT_EQ(Library().Entry<HRESULT (*)()>("DllUnregisterServer")(), S_OK);
  EXPECT_FALSE(platform::com::FindClassByClsid(Clsid()));
  void* out = nullptr;
  // The library is still loaded in this process, so the refusal shows that creation depends on the
  // registration and not on what happens to be in memory.
  EXPECT_EQ(platform::com::CoCreateInstance(Clsid(), nullptr, IID_IUnknown(), &out), REGDB_E_CLASSNOTREG);
}

TEST_F(ComServer, LibraryLinksNoOtherDeliverable) {
  std::string out;
  // Collects three listings in one text: the shared libraries the loader would pull in, the
  // exported symbols, and the whole symbol table with C++ names made readable. The last one also
  // catches foreign code linked in statically, which ldd cannot show.
  ASSERT_EQ(RunPythonOn("import sys, subprocess\n"
                        "print(subprocess.run(['ldd', sys.argv[1]], capture_output=True, text=True).stdout)\n"
                        "print(subprocess.run(['nm', '-D', '--defined-only', sys.argv[1]], capture_output=True, text=True).stdout)\n"
                        "print(subprocess.run(['nm', '-C', sys.argv[1]], capture_output=True, text=True).stdout)",
                        TABULEX_LIBRARY_PATH, out),
            0);
  for (const char* foreign : {"base_core", "libmacro", "libprint", "Qt6", "TDataPacket", "TMacro", "TPrintTable",
                              "TLogUtils", "TSysIni", "TGridTable", "TSjDoc"})
    EXPECT_EQ(out.find(foreign), std::string::npos) << foreign;
  // exported: the entry points only
  size_t exports = 0;
  // nm prints " T " before a defined global function, while an undefined one has U and a local one
  // t. Looking for the letter together with the name therefore rejects an entry point that is
  // merely mentioned.
  for (const char* name : {" T DllGetClassObject", " T DllCanUnloadNow", " T DllRegisterServer",
                           " T DllUnregisterServer", " T ComServerAttach"}) {
    EXPECT_NE(out.find(name), std::string::npos) << name;
    ++exports;
  }
  EXPECT_EQ(exports, 5u);
}

// Checks how a failure travels through the vtable: the method returns E_UNEXPECTED and the text
// waits in the thread's error object. GetErrorInfo hands that object over and clears it, so it has
// to be asked right after the failing call.
TEST_F(ComServer, FailuresReturnUnexpectedWithTheMessage) {
  ComPtr<IExcelFile4> x = Create();
  EXPECT_EQ(x->PutStr(1, 1, ".", VARIANT_FALSE, 0, 0), E_UNEXPECTED);
  IErrorInfo* raw = nullptr;
  ASSERT_EQ(platform::com::GetErrorInfo(0, &raw), S_OK);
  auto info = ComPtr<IErrorInfo>::Attach(raw);
  std::string text, source;
  TGUID guid{};
  info->GetDescription(&text);
  info->GetSource(&source);
  info->GetGUID(&guid);
  EXPECT_EQ(text, "'.' is not a valid floating point value");
  EXPECT_EQ(source, "Tabulex.ExcelFile");
  EXPECT_EQ(guid, IExcelFile4::StaticInterface().IID());

  // Filled beforehand, so that an output touched by a failing call would be noticed.
  std::string value = "kept";
  EXPECT_EQ(x->get_SheetNames(5, &value), E_UNEXPECTED);
  EXPECT_EQ(value, "kept");  // outputs keep what they held
  EXPECT_EQ(x->get_RichText(1, 1, &value), E_UNEXPECTED);
  EXPECT_EQ(platform::com::TakeErrorDescription(), "There is no cell A1 to read as rich text");
  // Starts at 0, the value for success, so the -1 below must have been written by Close. This
  // object was never given a file name.
  int32_t ret = 0;
  EXPECT_EQ(x->Close(&ret), S_OK);  // Close reports failures by its result
  EXPECT_EQ(ret, -1);
  // The object goes on answering after the failed Close. An empty cell has no formula and is no
  // error, and "" must replace the "kept" still in `value`.
  EXPECT_EQ(x->get_Formula(1, 1, &value), S_OK);
  EXPECT_EQ(value, "");
}

TEST_F(ComServer, LateBindingReachesEveryMember) {
  ComPtr<IExcelFile4> x = Create();
  ComPtr<IDispatch> d = x.As<IDispatch>();
  ASSERT_TRUE(d);
  TempFolder dir;
  // The signature of a PNG and two more bytes, not a picture that could be drawn. It is enough
  // here because the test checks that the calls are reached and accepted, not what the picture
  // looks like.
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0};
  const uint16_t M = DISPATCH_METHOD, G = DISPATCH_PROPERTYGET, P = DISPATCH_PROPERTYPUT;
  // One call by name. A property that can be read and written has two entries with the same id and
  // different kinds, and a put carries the new value as its last argument.
  struct Entry {
    const char* name;  // spelled in another case, as callers may
    DISPID id;
    uint16_t kind;
    std::vector<Variant> args;
  };
  // ORDER: the 70 members of the vtable.
  std::vector<Entry> members = {
      {"OPEN", 0xC9, M, {Variant(dir / "none.xlsx")}},
      {"close", 0xCA, M, {}},
      {"clear", 0xCB, M, {}},
      {"setcolalign", 0xCC, M, {Variant(2), Variant(-4131), Variant(0)}},
      {"InitPAGESetup", 0xCD, M, {Variant(1), Variant(36), Variant(36), Variant(72), Variant(72)}},
      {"setpagebreak", 0xCE, M, {Variant(10), Variant(2)}},
      {"setmergecell", 0xCF, M, {Variant(1), Variant(1), Variant(2), Variant(2)}},
      {"putstr", 0xD0, M, {Variant(3), Variant(3), Variant("12.50")}},
      {"setcellalign", 0xD1, M, {Variant(3), Variant(3), Variant(0), Variant(0)}},
      {"setcellfont", 0xD2, M, {Variant(3), Variant(3), Variant("宋体"), Variant(10.0)}},
      {"setcellborder", 0xD3, M, {Variant(3), Variant(3), Variant(2), Variant(2), Variant(2), Variant(2), Variant(false)}},
      {"setrangeborder", 0xD4, M, {Variant(4), Variant(4), Variant(5), Variant(5), Variant(2), Variant(2), Variant(2),
                                   Variant(2), Variant(1), Variant(1), Variant(false)}},
      {"addsheet", 0xD5, M, {Variant("目录")}},
      {"selectsheet", 0xD6, M, {Variant("Sheet1")}},
      {"selectsheetnum", 0xD7, M, {Variant(0)}},
      {"findsheet", 0xD8, M, {Variant("目录")}},
      {"adjtextbreak", 0xD9, M, {Variant("a\r\nb"), Variant(0)}},
      {"findtext", 0xDA, M, {Variant("12.5")}},
      {"findnext", 0xDB, M, {}},
      {"filename", 0x12D, G, {}},
      {"filename", 0x12D, P, {Variant(dir / "late.xlsx")}},
      {"rowheights", 0x12E, G, {Variant(3)}},
      {"rowheights", 0x12E, P, {Variant(3), Variant(20.0)}},
      {"rowvaligns", 0x12F, G, {Variant(3)}},
      {"rowvaligns", 0x12F, P, {Variant(3), Variant::FromLongWord(static_cast<uint32_t>(-4160))}},
      {"rowwraptexts", 0x130, G, {Variant(3)}},
      {"rowwraptexts", 0x130, P, {Variant(3), Variant(true)}},
      {"colwidths", 0x131, G, {Variant(2)}},
      {"colwidths", 0x131, P, {Variant(2), Variant(12.5)}},
      {"sheetnames", 0x132, G, {Variant(1)}},
      {"sheetnames", 0x132, P, {Variant(1), Variant("内容")}},
      {"sheetcount", 0x133, G, {}},
      {"cells", 0x134, G, {Variant(3), Variant(3)}},
      {"cells", 0x134, P, {Variant(6), Variant(1), Variant("text")}},
      {"variantcells", 0x135, G, {Variant(3), Variant(3)}},
      {"variantcells", 0x135, P, {Variant(6), Variant(2), Variant(2.5)}},
      {"formula", 0x136, G, {Variant(6), Variant(3)}},
      {"formula", 0x136, P, {Variant(6), Variant(3), Variant("=B6*2")}},
      {"richtext", 0x137, P, {Variant(6), Variant(3), Variant("{\\rtf1 x}")}},
      {"richtext", 0x137, G, {Variant(6), Variant(3)}},
      {"foundrow", 0x138, G, {}},
      {"foundrow", 0x138, P, {Variant(1)}},
      {"foundcol", 0x139, G, {}},
      {"foundcol", 0x139, P, {Variant(1)}},
      {"firstrow", 0x13A, G, {}},
      {"lastrow", 0x13B, G, {}},
      {"firstcol", 0x13C, G, {}},
      {"lastcol", 0x13D, G, {}},
      {"getmergecell", 0xDC, M, {Variant(2), Variant(2)}},
      {"getmergecellex", 0xDD, M, {Variant(2), Variant(2), Variant(0), Variant(0), Variant(0), Variant(0)}},
      {"numberformat", 0xDE, G, {Variant(3), Variant(3)}},
      {"numberformat", 0xDE, P, {Variant(6), Variant(2), Variant("0.000")}},
      {"cellsex", 0xDF, G, {Variant(6), Variant(1)}},
      {"cellsex", 0xDF, P, {Variant(7), Variant(1), Variant("ex")}},
      {"pageheader", 0x13E, G, {}},
      {"pageheader", 0x13E, P, {Variant("&C&P")}},
      {"pagefooter", 0x13F, G, {}},
      {"pagefooter", 0x13F, P, {Variant("&C&N")}},
      {"headermargin", 0x140, G, {}},
      {"headermargin", 0x140, P, {Variant(0.4)}},
      {"footermargin", 0x141, G, {}},
      {"footermargin", 0x141, P, {Variant(0.4)}},
      {"insertpicture", 0xE6, M, {Variant(8), Variant(1), Variant(10), Variant(3), Variant(TEST_DATA_DIR "/red.png")}},
      {"insertpicbuf", 0xE7, M, {Variant(8), Variant(4), Variant(10), Variant(6), Variant(4), Variant::FromBytes(png)}},
      {"addpicbuf", 0xE8, M, {Variant(4), Variant::FromBytes(png)}},
      {"insertpicid", 0xE9, M, {Variant(12), Variant(1), Variant(14), Variant(3), Variant(1)}},
      {"ashyperlink", 0x1F5, G, {Variant(3), Variant(1)}},
      {"ashyperlink", 0x1F5, P, {Variant(3), Variant(1), Variant("www.example.com")}},
      {"setcellfontex", 0x1F6, M, {Variant(3), Variant(1), Variant("Arial"), Variant(9.0), Variant(1), Variant(255), Variant(13)}},
      {"addinname", 0x1F7, M, {Variant(0), Variant(0), Variant("Total"), Variant("'内容'!$A$1")}},
  };
  // Keeps an entry from being dropped unnoticed; a member added to the interface needs its entries
  // here and a new count.
  ASSERT_EQ(members.size(), 70u);
  // All calls go to one object, so the order counts. The rich text at (6, 3) is put before it is
  // read, FindNext continues the search of FindText, InsertPicId uses a picture added by a call
  // before it, and the name added last refers to a sheet renamed earlier. Even OPEN, given a file
  // the test does not create, has to return S_OK.
  for (Entry& e : members) {
    EXPECT_EQ(IdOf(*d, e.name), e.id) << e.name;
    Variant result;
    EXCEPINFO info;
    HRESULT hr = Call(*d, e.name, e.kind, e.args, &result, &info);
    EXPECT_EQ(hr, S_OK) << e.name << " " << info.bstrDescription;
  }
  DISPID id = 0;
  std::string unknown = "NoSuchMember";
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
  // what the calls did
  std::string text;
  // The late calls are checked through the vtable, which shows that both ways reach the same
  // workbook. PutStr was given "12.50" and stored a number, so it reads back as "12.5".
  x->get_Cells(3, 3, &text);
  EXPECT_EQ(text, "12.5");
  x->get_SheetNames(1, &text);
  EXPECT_EQ(text, "内容");
  double width = 0;
  x->get_ColWidths(2, &width);
  EXPECT_DOUBLE_EQ(width, 12.5);
  int32_t ret = -1;
  // Close saves under the name put by the late bound call. `ret` starts at -1, so the 0 has to
  // come from Close.
  EXPECT_EQ(x->Close(&ret), S_OK);
  EXPECT_EQ(ret, 0);
  EXPECT_TRUE(fs::exists(dir / "late.xlsx"));
}

// Drives two objects through the same steps, one by the vtable with all arguments spelled out and
// one by name with the optional ones left out, and then compares what they save. Both must get the
// same calls in the same order, or the files differ for other reasons.
TEST_F(ComServer, LateBoundCallsFillDefaultsAndCheckCounts) {
  TempFolder dir;
  ComPtr<IExcelFile4> early = Create(), late = Create();
  ComPtr<IDispatch> d = late.As<IDispatch>();
  // PutStr by name equals the vtable call with Wrap false, HAlign 0, VAlign 0
  late->SetCellAlign(2, 2, -4152, -4160);
  early->SetCellAlign(2, 2, -4152, -4160);
  late->put_RowWrapTexts(2, VARIANT_TRUE);
  early->put_RowWrapTexts(2, VARIANT_TRUE);
  // A number with a trailing zero, digits with leading zeros, a text with a line break and plain
  // text. Each one overwrites the one before in the same cell.
  for (const char* text : {"12.50", "007", "a\r\nb", "x"}) {
    ASSERT_EQ(Call(*d, "PutStr", DISPATCH_METHOD, {Variant(2), Variant(2), Variant(text)}), S_OK);
    ASSERT_EQ(early->PutStr(2, 2, text, VARIANT_FALSE, 0, 0), S_OK);
  }
  // InitPageSetup without RZoom prints at 100 percent
  early->InitPageSetup(1, 36, 36, 72, 72, 50);
  late->InitPageSetup(1, 36, 36, 72, 72, 50);
  early->InitPageSetup(1, 36, 36, 72, 72, 100);
  ASSERT_EQ(Call(*d, "InitPageSetup", DISPATCH_METHOD, {Variant(1), Variant(36), Variant(36), Variant(72), Variant(72)}),
            S_OK);
  int32_t ret = -1;
  early->put_FileName(dir / "early.xlsx");
  late->put_FileName(dir / "late.xlsx");
  ASSERT_EQ(early->Close(&ret), S_OK);
  ASSERT_EQ(ret, 0);
  ASSERT_EQ(late->Close(&ret), S_OK);
  ASSERT_EQ(ret, 0);
  // Compares the unpacked parts and not the archives, which may differ in details such as time
  // stamps.
  for (const char* part : {"xl/worksheets/sheet1.xml", "xl/styles.xml", "xl/sharedStrings.xml"})
    EXPECT_EQ(ReadEntry(dir / "early.xlsx", part), ReadEntry(dir / "late.xlsx", part)) << part;
  EXPECT_NE(ReadEntry(dir / "late.xlsx", "xl/worksheets/sheet1.xml").find("scale=\"100\""), std::string::npos);

  // wrong counts and kinds give DISP_E_ results
  EXPECT_EQ(Call(*d, "PutStr", DISPATCH_METHOD, {Variant(1), Variant(1)}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(*d, "PutStr", DISPATCH_METHOD, std::vector<Variant>(7, Variant(1))), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(*d, "Cells", DISPATCH_PROPERTYGET, {Variant(1)}), DISP_E_BADPARAMCOUNT);
  // A put of Cells takes two indices and the value, so three indices are one too many.
  EXPECT_EQ(Call(*d, "Cells", DISPATCH_PROPERTYPUT, {Variant(1), Variant(1), Variant(1), Variant("x")}),
            DISP_E_BADPARAMCOUNT);
  // The name exists but has no put, which is a different answer from an unknown name or a wrong
  // count.
  EXPECT_EQ(Call(*d, "SheetCount", DISPATCH_PROPERTYPUT, {Variant(3)}), DISP_E_MEMBERNOTFOUND);
  EXCEPINFO info;
  // The text "row" cannot become a row number. The failed conversion is reported as an exception
  // and not as a count or member error.
  EXPECT_EQ(Call(*d, "PutStr", DISPATCH_METHOD, {Variant("row"), Variant(1), Variant("x")}, nullptr, &info),
            DISP_E_EXCEPTION);
  // The same failure returns E_UNEXPECTED through the vtable. By name it becomes DISP_E_EXCEPTION,
  // with the message and source moved into the EXCEPINFO.
  EXPECT_EQ(Call(*d, "PutStr", DISPATCH_METHOD, {Variant(1), Variant(1), Variant(".")}, nullptr, &info),
            DISP_E_EXCEPTION);
  EXPECT_EQ(info.bstrDescription, "'.' is not a valid floating point value");
  EXPECT_EQ(info.bstrSource, "Tabulex.ExcelFile");
  // Claims three arguments but has no array; the call has to refuse it rather than read through
  // the null pointer.
  DISPPARAMS bad{nullptr, nullptr, 3, 0};
  EXPECT_NE(d->Invoke(IdOf(*d, "PutStr"), IID_NULL, 0, DISPATCH_METHOD, &bad, nullptr, nullptr, nullptr), S_OK);

  // GetMergeCellEx hands its bounds back through the argument block
  late->SetMergeCell(2, 3, 4, 5);
  std::vector<Variant> args = {Variant(-1), Variant(-1), Variant(-1), Variant(-1), Variant(5), Variant(3)};
  DISPPARAMS params{args.data(), nullptr, 6, 0};  // source order reversed: Col 5, row 3
  std::swap(args[4], args[5]);
  // Read from the end, this is row 3, column 4, a cell inside the merge of rows 2 to 4 and columns
  // 3 to 5, followed by four places for the bounds. The -1 values are there to be overwritten.
  args = {Variant(-1), Variant(-1), Variant(-1), Variant(-1), Variant(4), Variant(3)};
  // Set again because the assignment may have given the vector new storage.
  params.rgvarg = args.data();
  Variant result;
  // Calls Invoke directly, as Call works on a copy of the arguments and the bounds written back
  // would be lost.
  ASSERT_EQ(d->Invoke(IdOf(*d, "GetMergeCellEx"), IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
            S_OK);
  EXPECT_EQ(result.AsInteger(), 0);
  // The bounds come back 0-based though the merge was set 1-based: 2, 3, 4, 5 becomes 1, 2, 3, 4.
  // The block is last to first, so the first bound sits at index 3.
  EXPECT_EQ(args[3].AsInteger(), 1);  // SRow1
  EXPECT_EQ(args[2].AsInteger(), 2);  // SCol1
  EXPECT_EQ(args[1].AsInteger(), 3);  // SRow2
  EXPECT_EQ(args[0].AsInteger(), 4);  // SCol2
}

// Only Close writes a file. Asking for an empty folder, and not just for the absence of the named
// file, also catches a temporary file left behind.
TEST_F(ComServer, ReleasingWithoutCloseLeavesNoFile) {
  TempFolder dir;
  {
    ComPtr<IExcelFile4> x = Create();
    x->put_FileName(dir / "never.xlsx");
    x->PutStr(1, 1, "x", VARIANT_FALSE, 0, 0);
  }
  EXPECT_TRUE(fs::is_empty(dir.Path()));
  ComPtr<IExcelFile4> x = Create();
  x->PutStr(1, 1, "x", VARIANT_FALSE, 0, 0);
  // The folder does not exist. Close must report -1 and must not create the missing folders on the
  // way.
  x->put_FileName(dir / "no/such/folder/t.xlsx");
  int32_t ret = 0;
  EXPECT_EQ(x->Close(&ret), S_OK);
  EXPECT_EQ(ret, -1);
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

// The extension of `path` decides the format written. An ASSERT leaves only the function it stands
// in, so callers wrap this in ASSERT_NO_FATAL_FAILURE; otherwise they would go on to read a file
// that was not saved.
void ComServer::SaveFixtureWorkbook(const std::string& path) {
  ComPtr<IExcelFile4> x = Create();
  ASSERT_NO_FATAL_FAILURE(sheetserver_test::BuildFixtureWorkbook(x.Get()));
  x->put_FileName(path);
  int32_t ret = -1;
  ASSERT_EQ(x->Close(&ret), S_OK);
  ASSERT_EQ(ret, 0);
}

// The fixture workbook read back with openpyxl.
TEST_F(ComServer, FixtureWorkbookReadsBackWhole) {
  TempFolder dir;
  // The upper-case extension is deliberate input: it must still give an xlsx package.
  ASSERT_NO_FATAL_FAILURE(SaveFixtureWorkbook(dir / "t.XLSX"));

  // Picture corners are 0-based cells plus an offset in EMU, 12700 to a point and 9525 to a pixel.
  // The JPEG starts a quarter down a row of 12.75 points and halfway across column B, whose width
  // of 15.5 counts as 124 pixels: round(0.25 * 12.75 * 12700) = 40481 and 0.5 * 124 * 9525 =
  // 590550. A change to the fixture's column widths or row heights moves these numbers too.
  const std::string script = std::string(kPyCheck) + R"PY(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
check("sheets", wb.sheetnames, ["Sheet1", "目录", "报表"])
names = {n.name: n.attr_text for n in wb.defined_names.definedName}
check("names", names, {"_TAG1": "'目录'!$A$1", "_TAG2": "'报表'!$A$1", "合计": "'报表'!$B$2"})
ws = wb["报表"]
check("A1", ws["A1"].value, "工程量清单")
check("A1 font", (ws["A1"].font.name, ws["A1"].font.sz, ws["A1"].font.b), ("黑体", 16, True))
check("A1 align", (ws["A1"].alignment.horizontal, ws["A1"].alignment.vertical), ("center", "center"))
check("A2 wrap", ws["A2"].alignment.wrap_text, True)
check("B2", (ws["B2"].value, ws["B2"].number_format, ws["B2"].alignment.horizontal), (12.5, "0.00_ ", "right"))
check("C2", (ws["C2"].value, ws["C2"].number_format), ("007", "@"))
f = ws["D2"].font
check("D2 font", (f.name, f.sz, f.i, f.u, f.color.indexed, ws["D2"].fill.fgColor.indexed), ("Arial", 10, True, "single", 10, 13))
def sides(c):
    b = ws[c].border
    return (b.top.style, b.left.style, b.bottom.style, b.right.style)
check("B5", sides("B5"), ("thin", "thin", "thin", None))
check("C5", sides("C5"), ("thin", None, "thin", "thin"))
check("B6", sides("B6"), ("thin", "thin", "double", None))
check("C6", sides("C6"), ("thin", None, "double", "thin"))
check("merges", sorted(str(r) for r in ws.merged_cells.ranges), ["A1:D1", "A7:B8"])
check("width", ws.column_dimensions["B"].width, 15.5)
check("height", ws.row_dimensions[2].height, 30)
ps = ws.page_setup
check("page", (ps.orientation, int(ps.paperSize), int(ps.scale), int(ps.horizontalDpi)), ("landscape", 9, 85, 600))
pm = ws.page_margins
check("margins", (pm.left, pm.right, pm.top, pm.bottom, pm.header, pm.footer), (0.5, 0.5, 1.0, 0.75, 0.3, 0.25))
check("header", (ws.oddHeader.center.text, ws.oddHeader.center.font), ("工程量清单", "宋体,加粗"))
check("footer", (ws.oddFooter.left.text, ws.oddFooter.right.text), ("第&P页", "共&N页"))
check("break", [(b.id, b.man) for b in ws.row_breaks.brk], [(9, True)])
check("url", ws["A3"].hyperlink.target, "http://www.example.com/a?b=1&c=2")
check("place", (ws["A4"].hyperlink.location, ws["A4"].hyperlink.tooltip), ("'目录'!B1", "#'目录'!B1"))
imgs = ws._images
check("pictures", [i.format for i in imgs], ["png", "jpeg", "png"])
def corner(m): return (m.row, m.col, m.rowOff, m.colOff)
a = [i.anchor for i in imgs]
check("png from", corner(a[0]._from), (9, 0, round(0.05 * 12.75 * 12700), round(0.05 * 78 * 9525)))
check("png to", corner(a[0].to), (13, 2, 0, 0))
check("png edit", a[0].editAs, "twoCell")
check("jpeg from", corner(a[1]._from), (15, 1, round(0.25 * 12.75 * 12700), round(0.5 * 124 * 9525)))
check("jpeg to", corner(a[1].to), (19, 3, 0, round(1.0 * 78 * 9525)))
check("jpeg edit", a[1].editAs, "oneCell")
check("again", (corner(a[2]._from)[:2], corner(a[2].to)[:2]), ((21, 0), (24, 1)))
report()
)PY";
  std::string out;
  // The script's output is added to the failure message, so a failed check can be read from the
  // test log.
  EXPECT_EQ(RunPythonOn(script, dir / "t.XLSX", out), 0) << out;
  EXPECT_EQ(out, "OK\n");
  // the PNG is stored once though it is placed twice
  EXPECT_EQ(ReadEntry(dir / "t.XLSX", "[Content_Types].xml").find("jpeg") != std::string::npos, true);
  std::string listing;
  // Lists the media parts by name. Three pictures on the sheet have to give two parts, and the
  // names also fix their numbering and extensions.
  RunPythonOn("import sys, zipfile\nprint(sorted(n for n in zipfile.ZipFile(sys.argv[1]).namelist() if 'media' in n))",
              dir / "t.XLSX", listing);
  EXPECT_EQ(listing, "['xl/media/image1.png', 'xl/media/image2.jpeg']\n");
}

// The same workbook saved as .xls, read back with xlrd (formatting information on) and, for the
// page setup and the drawings, with a record reader over olefile.
TEST_F(ComServer, FixtureWorkbookAsXlsReadsBackWhole) {
  TempFolder dir;
  ASSERT_NO_FATAL_FAILURE(SaveFixtureWorkbook(dir / "t.xls"));

  // xlrd shows the file's own units, so the numbers differ from the xlsx test. Font and row
  // heights are twentieths of a point: 16 becomes 320 and 30 becomes 600. The column width is in
  // 1/256 of a character: 15.5 * 256 = 3968. Ranges are 0-based with an open end, so A1:D1 is (0,
  // 1, 0, 4). For a formula xlrd gives the stored result and not the formula, which is why row 30
  // is expected to be empty text.
  const std::string script = std::string(kPyCheck) + R"PY(
import sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
check("sheets", bk.sheet_names(), ["Sheet1", "目录", "报表"])
names = {}
for n in bk.name_obj_list:
    sheet, r1, r2, c1, c2 = n.area2d(clipped=False)
    names[n.name] = (sheet.name, r1, r2, c1, c2)
check("names", names, {"_TAG1": ("目录", 0, 1, 0, 1), "_TAG2": ("报表", 0, 1, 0, 1), "合计": ("报表", 1, 2, 1, 2)})
ws = bk.sheet_by_name("报表")
def xf(c): return bk.xf_list[ws.cell_xf_index(*c)]
def font(c): return bk.font_list[xf(c).font_index]
def fmt(c): return bk.format_map[xf(c).format_key].format_str
def value(c): return (ws.cell_type(*c), ws.cell_value(*c))
A1, A2, B2, C2, D2, E2, F2, B3 = (0, 0), (1, 0), (1, 1), (1, 2), (1, 3), (1, 4), (1, 5), (2, 1)
check("A1", value(A1), (xlrd.XL_CELL_TEXT, "工程量清单"))
f = font(A1)
check("A1 font", (f.name, f.height, f.bold, f.italic), ("黑体", 320, 1, 0))
check("A1 align", (xf(A1).alignment.hor_align, xf(A1).alignment.vert_align), (2, 1))
check("A2", (value(A2), xf(A2).alignment.text_wrapped, fmt(A2)), ((xlrd.XL_CELL_TEXT, "序号"), 1, "General"))
check("B2", (value(B2), fmt(B2), xf(B2).alignment.hor_align), ((xlrd.XL_CELL_NUMBER, 12.5), "0.00_ ", 3))
check("C2", (value(C2), fmt(C2)), ((xlrd.XL_CELL_TEXT, "007"), "@"))
check("E2", (value(E2), fmt(E2)), ((xlrd.XL_CELL_NUMBER, 42.0), "0_ "))
check("B3", value(B3), (xlrd.XL_CELL_BOOLEAN, 1))
f = font(D2)
check("D2 font", (f.name, f.height, f.bold, f.italic, f.underline_type, f.colour_index), ("Arial", 200, 0, 1, 1, 10))
check("D2 fill", (xf(D2).background.fill_pattern, xf(D2).background.pattern_colour_index), (1, 13))
f = font(F2)
check("F2 font", (f.name, f.height, f.bold, f.italic, f.underline_type, f.colour_index), ("宋体", 220, 1, 0, 2, 0x7FFF))
check("default font", (bk.font_list[0].name, bk.font_list[0].height), ("宋体", 240))
def sides(c):
    b = xf(c).border
    return (b.top_line_style, b.left_line_style, b.bottom_line_style, b.right_line_style)
check("B5", sides((4, 1)), (1, 1, 1, 0))
check("C5", sides((4, 2)), (1, 0, 1, 1))
check("B6", sides((5, 1)), (1, 1, 6, 0))
check("C6", sides((5, 2)), (1, 0, 6, 1))
check("border colour", xf((5, 1)).border.bottom_colour_index, 64)
check("merges", sorted(ws.merged_cells), [(0, 1, 0, 4), (6, 8, 0, 2)])
check("width", ws.colinfo_map[1].width, 3968)
check("height", (ws.rowinfo_map[1].height, ws.rowinfo_map[1].height_mismatch), (600, 1))
check("break", ws.horizontal_page_breaks, [(9, 2, 2)])
link = ws.hyperlink_map[(2, 0)]
check("url", (link.type, link.url_or_path), ("url", "http://www.example.com/a?b=1&c=2"))
link = ws.hyperlink_map[(3, 0)]
check("place", (link.type, link.textmark, link.quicktip), ("workbook", "'目录'!B1", "#'目录'!B1"))
check("formulas", [value((29, c)) for c in range(5)], [(xlrd.XL_CELL_TEXT, "")] * 5)
check("目录 B2", bk.sheet_by_name("目录").cell_value(1, 1), 10.0)
report()
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "t.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");

  // The first substream is the workbook's own, followed by one per sheet, so three sheets give
  // four and subs[3] is the last sheet. Anchor offsets are fractions of the cell, 1/1024 of its
  // width and 1/256 of its height: 0.05 gives 51 and 13, 0.5 and 0.25 give 512 and 64, and a full
  // width is held at 1023. In the store each entry lists its type and its number of uses, so the
  // PNG counts 2 and the JPEG 1.
  const std::string records = std::string(sheetserver_test::kBiffReader) + kPyCheck + R"PY(
import sys, struct
subs = substreams(sys.argv[1])
check("substreams", len(subs), 4)
sheet = subs[3]
setup = struct.unpack('<8H2dH', first(sheet, 0x00A1))
check("setup", setup[:5] + (setup[5] & 0x06,) + setup[6:], (9, 85, 1, 1, 1, 0, 600, 600, 0.3, 0.25, 1))
margins = [struct.unpack('<d', first(sheet, rid))[0] for rid in (0x26, 0x27, 0x28, 0x29)]
check("margins", margins, [0.5, 0.5, 1.0, 0.75])
check("header", xls_text(first(sheet, 0x14), 0)[0], '&C&"宋体,加粗"工程量清单')
check("footer", xls_text(first(sheet, 0x15), 0)[0], "&L第&P页&R共&N页")
check("plain sheet", (first(subs[1], 0xA1)[10] & 0x04, len(first(subs[1], 0x14))), (0x04, 0))
# the drawing group stores the PNG once (placed twice) and the JPEG once
group = drawing_group(subs[0])
store = next(at for at, rtype in children(group, 8) if rtype == 0xF001)
entries = struct.unpack_from('<H', group, store)[0] >> 4
check("store entries", entries, 2)
pos, found = store + 8, []
for i in range(entries):
    head, rtype, length = struct.unpack_from('<HHI', group, pos)
    win, mac = group[pos + 8], group[pos + 9]
    refs = struct.unpack_from('<I', group, pos + 8 + 24)[0]
    found.append((rtype, win, refs))
    pos += 8 + length
check("store", found, [(0xF007, 6, 2), (0xF007, 5, 1)])
anchors = []
for r, d, p in sheet:
    if r == 0xEC:
        at = d.find(b"\x00\x00\x10\xf0\x12\x00\x00\x00")
        if at >= 0: anchors.append(struct.unpack_from('<9H', d, at + 8))
check("anchors", anchors, [(0, 0, 51, 9, 13, 2, 0, 13, 0), (2, 1, 512, 15, 64, 3, 1023, 19, 0), (0, 0, 51, 21, 13, 1, 0, 24, 0)])
check("objects", sum(1 for r, d, p in sheet if r == 0x5D), 3)
report()
)PY";
  // `out` still holds the first script's "OK", so this relies on RunPythonOn replacing the text
  // and not adding to it.
  EXPECT_EQ(RunPythonOn(records, dir / "t.xls", out), 0) << out;
  EXPECT_EQ(out, "OK\n");
}

// The fixture workbook in both formats, reopened with Open and saved again in its format,
// reads to the same model: values, formats, merges, page setup, breaks, hyperlinks, names,
// pictures; and the members answer as the fixture wrote.
TEST_F(ComServer, FixtureWorkbookReopensAndSavesAgainToTheSameModel) {
  for (const std::string ext : {".xlsx", ".xls"}) {
    TempFolder dir;
    ASSERT_NO_FATAL_FAILURE(SaveFixtureWorkbook(dir / ("t" + ext)));
    // Works on the book class directly and not through the COM object, because the test needs to
    // look into the model behind it.
    sheetserver::TExcelBook first;
    ASSERT_EQ(first.Open(dir / ("t" + ext)), 0) << ext;
    EXPECT_EQ(first.Workbook().Xlsx, ext == ".xlsx");
    // The getters below answer for the selected sheet, so this has to come first.
    ASSERT_TRUE(first.SelectSheet("报表"));
    EXPECT_EQ(first.GetCells(1, 1), "工程量清单") << ext;
    EXPECT_EQ(first.GetCells(2, 3), "007") << ext;
    EXPECT_EQ(first.GetNumberFormat(2, 2), "0.00_ ") << ext;
    EXPECT_EQ(first.GetCells(3, 2), "TRUE") << ext;
    // The cell asked for is 1-based, C1 here, while the answer gives the merge A1:D1 as 0-based
    // "row,column" corners.
    EXPECT_EQ(first.GetMergeCell(1, 3), "0,0:0,3") << ext;
    // Formulas come back without the leading "=", and both formats must yield the same text
    // although the xls reader has to rebuild it from the stored tokens.
    EXPECT_EQ(first.GetFormula(30, 2), "ROUND(B2/3,2)") << ext;
    EXPECT_EQ(first.GetFormula(30, 3), "IF(B2>0,\"是\",\"否\")") << ext;
    EXPECT_EQ(first.GetFormula(30, 4), "'目录'!B2*2") << ext;
    EXPECT_EQ(first.GetHyperlink(3, 1), "http://www.example.com/a?b=1&c=2") << ext;
    EXPECT_EQ(first.GetHyperlink(4, 1), "'目录'!B1") << ext;
    EXPECT_EQ(first.GetPageFooter(), "&L第&P页&R共&N页") << ext;
    EXPECT_DOUBLE_EQ(first.GetHeaderMargin(), 0.3) << ext;
    EXPECT_DOUBLE_EQ(first.GetColWidth(2), 15.5) << ext;
    EXPECT_DOUBLE_EQ(first.GetRowHeight(2), 30) << ext;
    // Sheet counts from 0, so this is the third sheet. It has three placed pictures, while the
    // workbook keeps only two, since one is placed twice.
    EXPECT_EQ(first.Workbook().Sheet(2).Pictures.size(), 3u) << ext;
    EXPECT_EQ(first.Workbook().Pictures.size(), 2u) << ext;
    EXPECT_EQ(first.Workbook().Names.size(), 3u) << ext;
    // Saved under a second name, so what is opened next is the new file and not the one the
    // fixture wrote.
    first.SetFileName(dir / ("again" + ext));
    ASSERT_EQ(first.Close(), 0) << ext;
    sheetserver::TExcelBook second;
    ASSERT_EQ(second.Open(dir / ("again" + ext)), 0) << ext;
    // The model in `first` outlives Close, so the dump of the file just written can be compared
    // with the model it was written from. Anything the writer or the reader drops on the second
    // pass shows as a difference.
    EXPECT_EQ(sheetserver_test::DumpWorkbook(second.Workbook()), sheetserver_test::DumpWorkbook(first.Workbook())) << ext;
  }
}

// Medium and thick borders survive both file forms, and a text cell without text is a styled
// blank: openpyxl and xlrd read the line styles back and no cell as filled with ''.
TEST_F(ComServer, MediumThickBordersAndEmptyTextsInBothForms) {
  using namespace sheetserver;
  TempFolder dir;
  for (const char* name : {"b.xlsx", "b.xls"}) {
    ComPtr<IExcelFile4> x = Create();
    // The sides go top, left, bottom, right, as the checks below show, and the last two are the
    // inner lines, which a single cell does not have. Four different styles make swapped sides
    // visible.
    ASSERT_EQ(x->SetRangeBorder(2, 2, 2, 2, cbtMedium, cbtThick, cbtSingle, cbtDouble, cbtNoChange, cbtNoChange,
                                VARIANT_FALSE),
              S_OK);
    // Stores a text cell with no text. The border added next must still reach the file, so the
    // cell has to be written as a blank with a style and may not be left out.
    ASSERT_EQ(x->PutStr(3, 2, "", VARIANT_FALSE, -4131, -4160), S_OK);
    ASSERT_EQ(x->SetRangeBorder(3, 2, 3, 2, cbtNoChange, cbtNoChange, cbtThick, cbtNoChange, cbtNoChange, cbtNoChange,
                                VARIANT_FALSE),
              S_OK);
    x->put_FileName(dir / name);
    int32_t ret = -1;
    ASSERT_EQ(x->Close(&ret), S_OK);
    ASSERT_EQ(ret, 0) << name;
  }
  // The script gets the path of one file but opens both from its folder. The xls codes 2, 5, 1 and
  // 6 stand for the same medium, thick, thin and double lines that openpyxl names.
  const std::string script = std::string(kPyCheck) + R"PY(
import sys, os, openpyxl, xlrd
folder = os.path.dirname(sys.argv[1])
ws = openpyxl.load_workbook(os.path.join(folder, "b.xlsx")).active
b = ws["B2"].border
check("xlsx B2", (b.top.style, b.left.style, b.bottom.style, b.right.style), ("medium", "thick", "thin", "double"))
check("xlsx B3", (ws["B3"].value, ws["B3"].border.bottom.style), (None, "thick"))
check("xlsx filled", [c.coordinate for row in ws.iter_rows() for c in row if c.value == ""], [])
book = xlrd.open_workbook(os.path.join(folder, "b.xls"), formatting_info=True)
sh = book.sheet_by_index(0)
b = book.xf_list[sh.cell_xf_index(1, 1)].border
check("xls B2", (b.top_line_style, b.left_line_style, b.bottom_line_style, b.right_line_style), (2, 5, 1, 6))
check("xls B3", (sh.cell(2, 1).ctype, book.xf_list[sh.cell_xf_index(2, 1)].border.bottom_line_style), (xlrd.XL_CELL_BLANK, 5))
report()
)PY";
  std::string out;
  EXPECT_EQ(RunPythonOn(script, dir / "b.xlsx", out), 0) << out;
  EXPECT_EQ(out, "OK\n");
}
