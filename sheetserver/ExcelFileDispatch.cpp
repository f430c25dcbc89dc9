// The late-binding table of ExcelFile: each member by name and dispatch identifier, with the
// argument counts it takes and the default values of its optional arguments; every entry calls
// the vtable member, so a late-bound call does exactly what the early-bound one does.
#include "sheetserver/ExcelFile.h"

namespace sheetserver {
namespace {

// These flags say which kinds of call an entry accepts. A kGetPut entry has one handler for both
// directions, which tells them apart by the call's Kind through IsPut.
constexpr uint16_t kMethod = DISPATCH_METHOD;
constexpr uint16_t kGet = DISPATCH_PROPERTYGET;
constexpr uint16_t kGetPut = DISPATCH_PROPERTYGET | DISPATCH_PROPERTYPUT;

// The cast is unchecked. It holds because the table is private to this file and handed out only by
// TExcelFile::DispMembers, so the object a handler receives must be a TExcelFile.
TExcelFile& Self(TDispatchObject& o) { return static_cast<TExcelFile&>(o); }

// An optional argument left out arrives as an error value (or not at all).
bool Given(const TDispCall& c, size_t k) { return k < c.Args.size() && c.Args[k].VarType() != varError; }
// A left-out argument yields `def` instead of an error, whether the list is too short or the place
// holds an error value. A default that is not 0 must be passed at the call, as InitPageSetup does.
int32_t Int(const TDispCall& c, size_t k, int32_t def = 0) { return Given(c, k) ? c.Args[k].AsInteger() : def; }
// Reading through 64 bits lets values above 2147483647 arrive whole; the cast then keeps the low
// 32 bits, so -1 becomes 4294967295. Unlike Int there is no default: at() throws when the argument
// is absent.
uint32_t UInt(const TDispCall& c, size_t k) { return static_cast<uint32_t>(c.Args.at(k).AsInt64()); }
double Dbl(const TDispCall& c, size_t k) { return c.Args.at(k).AsDouble(); }
std::string Str(const TDispCall& c, size_t k) { return c.Args.at(k).AsString(); }
// Maps to the COM values -1 and 0, not C++ true and false, because the vtable members take a
// VARIANT_BOOL.
VARIANT_BOOL VBool(const TDispCall& c, size_t k, bool def = false) {
  return (Given(c, k) ? c.Args[k].AsBoolean() : def) ? VARIANT_TRUE : VARIANT_FALSE;
}
// Any value other than 0 counts as true, so a member that answers 1 instead of -1 still gives a
// true result.
Variant FromBool(VARIANT_BOOL b) { return Variant(b != VARIANT_FALSE); }

// Turns a failed HRESULT into the exception that carries the object's own message. The member call
// is evaluated as the argument, before this body runs, so LastFailure is read after the failure.
// Because it throws, handlers that assign c.Result after Check leave it untouched on failure.
void Check(TExcelFile& x, HRESULT hr) {
  if (FAILED(hr)) throw EComError(DISP_E_EXCEPTION, x.LastFailure());
}

// A property takes `indexes` arguments to get and one more to put.
bool IsPut(const TDispCall& c, size_t indexes) {
  // Every kind but a plain put is handled as a get.
  bool put = c.Kind == DISPATCH_PROPERTYPUT;
  // The table's range alone would let a get of Cells through with 3 arguments or a put with 2,
  // since its entry allows 2 to 3 for either. Here the count is tied to the kind: with `indexes`
  // 2, a get needs exactly 2 and a put exactly 3. Handlers rely on this when they read the new
  // value at position `indexes`.
  if (c.Args.size() != indexes + (put ? 1 : 0)) throw EComError(DISP_E_BADPARAMCOUNT, "Wrong number of arguments");
  return put;
}

// A text property: get and put through the two members.
template <HRESULT (TExcelFile::*Get)(std::string*) noexcept, HRESULT (TExcelFile::*Put)(const std::string&) noexcept>
void TextProperty(TDispatchObject& o, TDispCall& c) {
  TExcelFile& x = Self(o);
  // Check returns void, so `return Check(...)` just ends the handler; a put leaves no result.
  if (IsPut(c, 0)) return Check(x, (x.*Put)(Str(c, 0)));
  std::string v;
  Check(x, (x.*Get)(&v));
  c.Result = Variant(std::move(v));
}

// For properties indexed by row and column: arguments 0 and 1 are the indexes, and a put carries
// the new text as argument 2. The two members are template arguments, so an instantiation needs no
// captured state and can stand in the table beside the captureless lambdas.
template <HRESULT (TExcelFile::*Get)(int32_t, int32_t, std::string*) noexcept,
          HRESULT (TExcelFile::*Put)(int32_t, int32_t, const std::string&) noexcept>
void CellTextProperty(TDispatchObject& o, TDispCall& c) {
  TExcelFile& x = Self(o);
  if (IsPut(c, 2)) return Check(x, (x.*Put)(Int(c, 0), Int(c, 1), Str(c, 2)));
  std::string v;
  Check(x, (x.*Get)(Int(c, 0), Int(c, 1), &v));
  c.Result = Variant(std::move(v));
}

template <HRESULT (TExcelFile::*Get)(int32_t*) noexcept, HRESULT (TExcelFile::*Put)(int32_t) noexcept>
void IntProperty(TDispatchObject& o, TDispCall& c) {
  TExcelFile& x = Self(o);
  if (IsPut(c, 0)) return Check(x, (x.*Put)(Int(c, 0)));
  int32_t v = 0;
  Check(x, (x.*Get)(&v));
  c.Result = Variant(v);
}

template <HRESULT (TExcelFile::*Get)(int32_t*) noexcept>
void IntReadOnly(TDispatchObject& o, TDispCall& c) {
  TExcelFile& x = Self(o);
  // Called only for its argument count check; the answer is dropped because the entries using this
  // handler accept kGet alone.
  IsPut(c, 0);
  int32_t v = 0;
  Check(x, (x.*Get)(&v));
  c.Result = Variant(v);
}

// One index, a row or a column, comes first; a put has its number at position 1, read by Dbl,
// which has no default.
template <HRESULT (TExcelFile::*Get)(int32_t, double*) noexcept, HRESULT (TExcelFile::*Put)(int32_t, double) noexcept>
void IndexedRealProperty(TDispatchObject& o, TDispCall& c) {
  TExcelFile& x = Self(o);
  if (IsPut(c, 1)) return Check(x, (x.*Put)(Int(c, 0), Dbl(c, 1)));
  double v = 0;
  Check(x, (x.*Get)(Int(c, 0), &v));
  c.Result = Variant(v);
}

template <HRESULT (TExcelFile::*Get)(double*) noexcept, HRESULT (TExcelFile::*Put)(double) noexcept>
void RealProperty(TDispatchObject& o, TDispCall& c) {
  TExcelFile& x = Self(o);
  if (IsPut(c, 0)) return Check(x, (x.*Put)(Dbl(c, 0)));
  double v = 0;
  Check(x, (x.*Get)(&v));
  c.Result = Variant(v);
}

// Methods answering a VARIANT_BOOL from one text.
template <HRESULT (TExcelFile::*M)(const std::string&, VARIANT_BOOL*) noexcept>
void TextToBool(TDispatchObject& o, TDispCall& c) {
  VARIANT_BOOL v = VARIANT_FALSE;
  // A false answer and a failure stay distinct: false comes back as an ordinary result, while a
  // failed HRESULT throws before the result is set.
  Check(Self(o), (Self(o).*M)(Str(c, 0), &v));
  c.Result = FromBool(v);
}

// Reads the four leading arguments shared by the picture methods, in the order start row, start
// column, end row, end column. What follows from position 4 on differs by method and is read by
// the caller.
void PictureArgs(const TDispCall& c, int32_t a[4]) {
  for (int k = 0; k < 4; ++k) a[k] = Int(c, static_cast<size_t>(k));
}

// ORDER: the dispatch identifiers of the interfaces, in vtable order.
const TDispMember kMembers[] = {
    {"Open", 0xC9, kMethod, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       int32_t r = 0;
       Check(Self(o), Self(o).Open(Str(c, 0), &r));
       c.Result = Variant(r);
     }},
    {"Close", 0xCA, kMethod, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       int32_t r = 0;
       Check(Self(o), Self(o).Close(&r));
       c.Result = Variant(r);
     }},
    {"Clear", 0xCB, kMethod, 0, 0, [](TDispatchObject& o, TDispCall&) { Check(Self(o), Self(o).Clear()); }},
    {"SetColAlign", 0xCC, kMethod, 3, 3, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetColAlign(Int(c, 0), Int(c, 1), Int(c, 2)));
     }},
    {"InitPageSetup", 0xCD, kMethod, 5, 6, [](TDispatchObject& o, TDispCall& c) {
       // The sixth argument, the zoom, may be left out and is then 100, matching the default of
       // RZoom in the interface. The two defaults must be changed together.
       Check(Self(o), Self(o).InitPageSetup(Int(c, 0), Int(c, 1), Int(c, 2), Int(c, 3), Int(c, 4), Int(c, 5, 100)));
     }},
    {"SetPageBreak", 0xCE, kMethod, 2, 2, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetPageBreak(Int(c, 0), Int(c, 1)));
     }},
    {"SetMergeCell", 0xCF, kMethod, 4, 4, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetMergeCell(Int(c, 0), Int(c, 1), Int(c, 2), Int(c, 3)));
     }},
    {"PutStr", 0xD0, kMethod, 3, 6, [](TDispatchObject& o, TDispCall& c) {
       // Only row, column and text are required. A call with 4 arguments sets Wrap and gets 0 for
       // both alignments, the same defaults as the vtable declaration.
       Check(Self(o), Self(o).PutStr(Int(c, 0), Int(c, 1), Str(c, 2), VBool(c, 3), Int(c, 4), Int(c, 5)));
     }},
    {"SetCellAlign", 0xD1, kMethod, 4, 4, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetCellAlign(Int(c, 0), Int(c, 1), Int(c, 2), Int(c, 3)));
     }},
    {"SetCellFont", 0xD2, kMethod, 4, 7, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetCellFont(Int(c, 0), Int(c, 1), Str(c, 2), Dbl(c, 3), VBool(c, 4), Int(c, 5), Int(c, 6)));
     }},
    {"SetCellBorder", 0xD3, kMethod, 7, 7, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetCellBorder(Int(c, 0), Int(c, 1), Int(c, 2), Int(c, 3), Int(c, 4), Int(c, 5), VBool(c, 6)));
     }},
    {"SetRangeBorder", 0xD4, kMethod, 11, 11, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).SetRangeBorder(Int(c, 0), Int(c, 1), Int(c, 2), Int(c, 3), Int(c, 4), Int(c, 5), Int(c, 6),
                                             Int(c, 7), Int(c, 8), Int(c, 9), VBool(c, 10)));
     }},
    {"AddSheet", 0xD5, kMethod, 1, 1, TextToBool<&TExcelFile::AddSheet>},
    {"SelectSheet", 0xD6, kMethod, 1, 1, TextToBool<&TExcelFile::SelectSheet>},
    {"SelectSheetNum", 0xD7, kMethod, 1, 1, [](TDispatchObject& o, TDispCall& c) {
       VARIANT_BOOL v = VARIANT_FALSE;
       Check(Self(o), Self(o).SelectSheetNum(Int(c, 0), &v));
       c.Result = FromBool(v);
     }},
    {"FindSheet", 0xD8, kMethod, 1, 1, TextToBool<&TExcelFile::FindSheet>},
    {"AdjTextBreak", 0xD9, kMethod, 2, 2, [](TDispatchObject& o, TDispCall& c) {
       std::string v;
       Check(Self(o), Self(o).AdjTextBreak(Str(c, 0), Int(c, 1), &v));
       c.Result = Variant(std::move(v));
     }},
    {"FindText", 0xDA, kMethod, 1, 2, [](TDispatchObject& o, TDispCall& c) {
       VARIANT_BOOL v = VARIANT_FALSE;
       // Mode falls back to 0 for late-bound callers, although the interface declares no default
       // for it.
       Check(Self(o), Self(o).FindText(Str(c, 0), Int(c, 1), &v));
       c.Result = FromBool(v);
     }},
    {"FindNext", 0xDB, kMethod, 0, 0, [](TDispatchObject& o, TDispCall& c) {
       VARIANT_BOOL v = VARIANT_FALSE;
       Check(Self(o), Self(o).FindNext(&v));
       c.Result = FromBool(v);
     }},
    {"FileName", 0x12D, kGetPut, 0, 1, TextProperty<&TExcelFile::get_FileName, &TExcelFile::put_FileName>},
    {"RowHeights", 0x12E, kGetPut, 1, 2, IndexedRealProperty<&TExcelFile::get_RowHeights, &TExcelFile::put_RowHeights>},
    {"RowVAligns", 0x12F, kGetPut, 1, 2, [](TDispatchObject& o, TDispCall& c) {
       TExcelFile& x = Self(o);
       // The value is unsigned in both directions: UInt on the way in, FromLongWord on the way
       // out, so the high bit is not taken for a sign.
       if (IsPut(c, 1)) return Check(x, x.put_RowVAligns(Int(c, 0), UInt(c, 1)));
       uint32_t v = 0;
       Check(x, x.get_RowVAligns(Int(c, 0), &v));
       c.Result = Variant::FromLongWord(v);
     }},
    {"RowWrapTexts", 0x130, kGetPut, 1, 2, [](TDispatchObject& o, TDispCall& c) {
       TExcelFile& x = Self(o);
       if (IsPut(c, 1)) return Check(x, x.put_RowWrapTexts(Int(c, 0), VBool(c, 1)));
       VARIANT_BOOL v = VARIANT_FALSE;
       Check(x, x.get_RowWrapTexts(Int(c, 0), &v));
       c.Result = FromBool(v);
     }},
    {"ColWidths", 0x131, kGetPut, 1, 2, IndexedRealProperty<&TExcelFile::get_ColWidths, &TExcelFile::put_ColWidths>},
    {"SheetNames", 0x132, kGetPut, 1, 2, [](TDispatchObject& o, TDispCall& c) {
       TExcelFile& x = Self(o);
       if (IsPut(c, 1)) return Check(x, x.put_SheetNames(Int(c, 0), Str(c, 1)));
       std::string v;
       Check(x, x.get_SheetNames(Int(c, 0), &v));
       c.Result = Variant(std::move(v));
     }},
    {"SheetCount", 0x133, kGet, 0, 0, IntReadOnly<&TExcelFile::get_SheetCount>},
    {"Cells", 0x134, kGetPut, 2, 3, CellTextProperty<&TExcelFile::get_Cells, &TExcelFile::put_Cells>},
    {"VariantCells", 0x135, kGetPut, 2, 3, [](TDispatchObject& o, TDispCall& c) {
       TExcelFile& x = Self(o);
       // The value is handed on as the Variant it came in, with no conversion to text. Indexing
       // Args[2] directly relies on IsPut having just confirmed three arguments.
       if (IsPut(c, 2)) return Check(x, x.put_VariantCells(Int(c, 0), Int(c, 1), c.Args[2]));
       Variant v;
       Check(x, x.get_VariantCells(Int(c, 0), Int(c, 1), &v));
       c.Result = std::move(v);
     }},
    {"Formula", 0x136, kGetPut, 2, 3, CellTextProperty<&TExcelFile::get_Formula, &TExcelFile::put_Formula>},
    {"RichText", 0x137, kGetPut, 2, 3, CellTextProperty<&TExcelFile::get_RichText, &TExcelFile::put_RichText>},
    {"FoundRow", 0x138, kGetPut, 0, 1, IntProperty<&TExcelFile::get_FoundRow, &TExcelFile::put_FoundRow>},
    {"FoundCol", 0x139, kGetPut, 0, 1, IntProperty<&TExcelFile::get_FoundCol, &TExcelFile::put_FoundCol>},
    {"FirstRow", 0x13A, kGet, 0, 0, IntReadOnly<&TExcelFile::get_FirstRow>},
    {"LastRow", 0x13B, kGet, 0, 0, IntReadOnly<&TExcelFile::get_LastRow>},
    {"FirstCol", 0x13C, kGet, 0, 0, IntReadOnly<&TExcelFile::get_FirstCol>},
    {"LastCol", 0x13D, kGet, 0, 0, IntReadOnly<&TExcelFile::get_LastCol>},
    {"GetMergeCell", 0xDC, kMethod, 2, 2, [](TDispatchObject& o, TDispCall& c) {
       // The identifiers drop from 0x13D back to 0xDC at this entry because the rows follow vtable
       // order. The table is therefore not sorted by identifier, and a lookup must not assume that
       // it is.
       std::string v;
       Check(Self(o), Self(o).GetMergeCell(Int(c, 0), Int(c, 1), &v));
       c.Result = Variant(std::move(v));
     }},
    // With all six arguments the result is an array (index, then the bounds); TExcelFile::Invoke
    // hands the bounds back through the argument block.
    {"GetMergeCellEx", 0xDD, kMethod, 2, 6, [](TDispatchObject& o, TDispCall& c) {
       int32_t b[4] = {0, 0, 0, 0};
       // Bounds the caller supplied are passed in as starting values; those left out or empty stay
       // 0.
       for (int k = 0; k < 4; ++k)
         if (Given(c, 2 + k) && !c.Args[2 + k].IsEmpty()) b[k] = c.Args[2 + k].AsInteger();
       int32_t index = -1;
       Check(Self(o), Self(o).GetMergeCellEx(Int(c, 0), Int(c, 1), &b[0], &b[1], &b[2], &b[3], &index));
       // The size counts places, not values: six arguments of which the last four are error values
       // still give the array, while five give the plain index.
       if (c.Args.size() < 6) {
         c.Result = Variant(index);
         return;
       }
       // The bounds are 0 and 4, so there are five elements: the index, then row 1, column 1, row
       // 2, column 2. An index of 2 with bounds 3, 1, 5, 4 gives (2, 3, 1, 5, 4).
       Variant all = Variant::CreateArray(0, 4, varVariant);
       all.SetElement(0, Variant(index));
       // With a negative index only element 0 is set, so the bounds must not be read from the
       // array unless the index is 0 or more.
       if (index >= 0)
         for (int k = 0; k < 4; ++k) all.SetElement(k + 1, Variant(b[k]));
       c.Result = std::move(all);
     }},
    {"NumberFormat", 0xDE, kGetPut, 2, 3, CellTextProperty<&TExcelFile::get_NumberFormat, &TExcelFile::put_NumberFormat>},
    {"CellsEx", 0xDF, kGetPut, 2, 3, CellTextProperty<&TExcelFile::get_CellsEx, &TExcelFile::put_CellsEx>},
    // IExcelFile2
    {"PageHeader", 0x13E, kGetPut, 0, 1, TextProperty<&TExcelFile::get_PageHeader, &TExcelFile::put_PageHeader>},
    {"PageFooter", 0x13F, kGetPut, 0, 1, TextProperty<&TExcelFile::get_PageFooter, &TExcelFile::put_PageFooter>},
    {"HeaderMargin", 0x140, kGetPut, 0, 1, RealProperty<&TExcelFile::get_HeaderMargin, &TExcelFile::put_HeaderMargin>},
    {"FooterMargin", 0x141, kGetPut, 0, 1, RealProperty<&TExcelFile::get_FooterMargin, &TExcelFile::put_FooterMargin>},
    // IExcelFile3
    {"InsertPicture", 0xE6, kMethod, 5, 5, [](TDispatchObject& o, TDispCall& c) {
       int32_t a[4];
       PictureArgs(c, a);
       Check(Self(o), Self(o).InsertPicture(a[0], a[1], a[2], a[3], Str(c, 4)));
     }},
    {"InsertPicBuf", 0xE7, kMethod, 6, 6, [](TDispatchObject& o, TDispCall& c) {
       int32_t a[4];
       PictureArgs(c, a);
       int32_t id = 0;
       // The buffer goes through unconverted; the interface expects a byte array with lower bound
       // 0. Reading Args[5] without a check depends on the entry's minimum of 6 arguments.
       Check(Self(o), Self(o).InsertPicBuf(a[0], a[1], a[2], a[3], Int(c, 4), c.Args[5], &id));
       c.Result = Variant(id);
     }},
    {"AddPicBuf", 0xE8, kMethod, 2, 2, [](TDispatchObject& o, TDispCall& c) {
       int32_t id = 0;
       Check(Self(o), Self(o).AddPicBuf(Int(c, 0), c.Args[1], &id));
       c.Result = Variant(id);
     }},
    {"InsertPicId", 0xE9, kMethod, 5, 5, [](TDispatchObject& o, TDispCall& c) {
       int32_t a[4];
       PictureArgs(c, a);
       Check(Self(o), Self(o).InsertPicId(a[0], a[1], a[2], a[3], Int(c, 4)));
     }},
    // IExcelFile4
    {"AsHyperlink", 0x1F5, kGetPut, 2, 3, CellTextProperty<&TExcelFile::get_AsHyperlink, &TExcelFile::put_AsHyperlink>},
    {"SetCellFontEx", 0x1F6, kMethod, 7, 7, [](TDispatchObject& o, TDispCall& c) {
       // Positions 4 to 6 mean something else than in SetCellFont: here they are font style, font
       // colour and background colour, there the bold flag and two alignments. None of them is
       // optional here.
       Check(Self(o), Self(o).SetCellFontEx(Int(c, 0), Int(c, 1), Str(c, 2), Dbl(c, 3), Int(c, 4), Int(c, 5), Int(c, 6)));
     }},
    {"AddInName", 0x1F7, kMethod, 4, 4, [](TDispatchObject& o, TDispCall& c) {
       Check(Self(o), Self(o).AddInName(Int(c, 0), Int(c, 1), Str(c, 2), Str(c, 3)));
     }},
};

// 51 identifiers serve the 70 members of the vtable (each property's get and put share one).
static_assert(std::size(kMembers) == 51);

}  // namespace

// The span views a constant array of static lifetime, so it stays valid without an owner. The
// members of IExcelDocProps, IExcelCurrentSheet and IExcelMemoryLimit have no entries in it. A new
// get and put pair adds one entry but two vtable members: 51 entries, 19 of them kGetPut, make the
// 70.
std::span<const TDispMember> TExcelFile::DispMembers() const { return kMembers; }

}  // namespace sheetserver
