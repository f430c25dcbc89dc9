// The by-name property table over a small record family: lookup ignoring case, inheritance,
// columns, the text rules of the setters, typed access, the class check, the fields that only
// the XML form keeps and lazy texts (LazyTexts.h).
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "base/core/streams/MemoryStreams.h"
#include "biddata/model/RecProps.h"
#include "testsupport/ExceptionText.h"

namespace {

class TPropBaseRec : public TFieldRecord<TPropBaseRec> {
  LUMTREX_CLASS(TPropBaseRec, TDataPacket)
public:
  static const TRecPropTable& StaticPropTable() {
    static const TRecPropTable table(StaticClass(), nullptr, &BuildPropTable);
    return table;
  }
  virtual const TRecPropTable& PropTable() const { return StaticPropTable(); }

  template <class V>
  static void Fields(V& v) {
    v.Elem("Name", &Self::Name);
    v.Elem("Count", &Self::Count);
  }
  std::string Name;
  int32_t Count = 0;
  int32_t Stored = 0;  // behind the accessor property "Twice"

private:
  static void BuildPropTable(TRecPropTable& table) {
    table.AddFields<TPropBaseRec>(-1);
    table.AddIntegerMethod(
        "Twice", [](const TDataPacket& r) { return static_cast<const TPropBaseRec&>(r).Stored * 2; },
        [](TDataPacket& r, int32_t v) { static_cast<TPropBaseRec&>(r).Stored = v / 2; });
  }
};

class TPropRec : public TFieldRecord<TPropRec, TPropBaseRec> {
  LUMTREX_CLASS(TPropRec, TPropBaseRec)
  LUMTREX_REC_PROPS(TPropRec, TPropBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    if constexpr (!kStreamForm<V>) v.Elem("Xh", &Self::Xh);
    v.Elem("Code", &Self::Code);
    v.Elem("Flag", &Self::Flag);
    v.Elem("Rate", &Self::Rate);
    v.Elem("Kind", &Self::Kind);
    v.Elem("Kept", &Self::Kept);
    v.Elem("Last", &Self::Last);
  }
  std::string Xh, Code;
  bool Flag = false;
  double Rate = 0;
  int32_t Kind = 0;
  std::string Kept, Last;

private:
  static void BuildPropTable(TRecPropTable& table) { table.AddFields<TPropRec>(0, {"Kept"}); }
};

TEST(RecProps, FindsNamesIgnoringCaseWithInheritedPropertiesFirst) {
  const TRecPropTable& table = TPropRec::StaticPropTable();
  ASSERT_EQ(table.Count(), 10u);
  EXPECT_EQ(table[0].Name(), "Name");
  EXPECT_EQ(table[2].Name(), "Twice");
  EXPECT_EQ(table[3].Name(), "Xh");
  struct Case {
    const char* Asked;
    const char* Name;
    const char* Type;
    int Column;
  };
  const Case cases[] = {
      {"name", "Name", "string", -1}, {"COUNT", "Count", "Integer", -1}, {"twice", "Twice", "Integer", -1},
      {"xh", "Xh", "string", 0},      {"Code", "Code", "string", 1},     {"fLaG", "Flag", "Boolean", 2},
      {"Rate", "Rate", "Double", 3},  {"kind", "Kind", "Integer", 4},    {"Kept", "Kept", "string", -1},
      {"LAST", "Last", "string", 6},
  };
  for (const Case& c : cases) {
    const TRecProp* p = table.Find(c.Asked);
    ASSERT_NE(p, nullptr) << c.Asked;
    EXPECT_EQ(p->Name(), c.Name);
    EXPECT_EQ(p->TypeName(), c.Type) << c.Asked;
    EXPECT_EQ(p->Column(), c.Column) << c.Asked;
    if (c.Column >= 0) {
      EXPECT_EQ(table.ByColumn(c.Column), p);
    }
  }
  EXPECT_EQ(table.Find("Nam"), nullptr);
  EXPECT_EQ(table.Find(""), nullptr);
  EXPECT_EQ(table.ByColumn(5), nullptr);  // the place of the field kept without a column
  EXPECT_EQ(table.ByColumn(7), nullptr);
  EXPECT_EQ(table.ByColumn(-1), nullptr);
  // The base class's own table knows nothing of its descendant.
  EXPECT_EQ(TPropBaseRec::StaticPropTable().Find("Code"), nullptr);
  TPropRec rec;
  EXPECT_EQ(&static_cast<TPropBaseRec&>(rec).PropTable(), &table);
}

TEST(RecProps, SetTextFollowsTheRecordRules) {
  struct Case {
    const char* Prop;
    const char* Text;
    const char* ReadBack;
  };
  const Case cases[] = {
      {"Code", " 01 ", " 01 "}, {"Flag", "是", "TRUE"},    {"Flag", "t", "TRUE"},  {"Flag", "true", "TRUE"},
      {"Flag", "1", "FALSE"},   {"Flag", "yes", "FALSE"},  {"Kind", "12", "12"},   {"Kind", "-3", "-3"},
      {"Kind", "abc", "0"},     {"Kind", "2.5", "0"},      {"Rate", "2.5", "2.5"}, {"Rate", "x", "0"},
      {"Twice", "8", "8"},      {"Count", "99999999999", "0"},
  };
  const TRecPropTable& table = TPropRec::StaticPropTable();
  for (const Case& c : cases) {
    TPropRec rec;
    rec.Kind = 7;
    table.Find(c.Prop)->SetText(rec, c.Text);
    EXPECT_EQ(table.Find(c.Prop)->GetText(rec), c.ReadBack) << c.Prop << " " << c.Text;
  }
}

TEST(RecProps, TypedAccessConvertsToThePropertysKind) {
  const TRecPropTable& table = TPropRec::StaticPropTable();
  TPropRec rec;
  table.Find("Code")->SetDouble(rec, 6.0);
  table.Find("Rate")->SetInteger(rec, 3);
  table.Find("Kind")->SetDouble(rec, -2.9);
  table.Find("Flag")->SetInteger(rec, 5);
  table.Find("Name")->SetBoolean(rec, true);
  table.Find("Count")->SetInteger(rec, 41);
  EXPECT_EQ(rec.Code, "6");
  EXPECT_EQ(rec.Rate, 3.0);
  EXPECT_EQ(rec.Kind, -2);
  EXPECT_TRUE(rec.Flag);
  EXPECT_EQ(rec.Name, "TRUE");
  EXPECT_EQ(rec.Count, 41);
  EXPECT_EQ(table.Find("Code")->GetInteger(rec), 6);
  EXPECT_EQ(table.Find("Rate")->GetDouble(rec), 3.0);
  EXPECT_TRUE(table.Find("Name")->GetBoolean(rec));
}

TEST(RecProps, ARecordOfAnotherClassIsRefusedAndLeftAlone) {
  const TRecProp* code = TPropRec::StaticPropTable().Find("Code");
  const TRecProp* name = TPropRec::StaticPropTable().Find("Name");
  TPropBaseRec base;
  EXPECT_EQ(MessageOf([&] { code->SetText(base, "x"); }), "属性 Code 不属于类 TPropBaseRec");
  EXPECT_THROW((void)code->GetText(base), EPropertyError);
  name->SetText(base, "inherited");  // an inherited property applies to the base class
  EXPECT_EQ(base.Name, "inherited");
}

TEST(RecProps, AFieldLeftOutOfTheStreamIsKeptByXmlAndCopies) {
  TPropRec rec;
  rec.Xh = "7";
  rec.Code = "A";
  rec.Kept = "k";
  TMemoryStream stream;
  rec.SaveToStream(stream);
  stream.SetPosition(0);
  TPropRec streamed;
  streamed.LoadFromStream(stream);
  EXPECT_EQ(streamed.Xh, "");
  EXPECT_EQ(streamed.Code, "A");
  EXPECT_EQ(streamed.Kept, "k");
  EXPECT_EQ(stream.Position(), stream.Size());

  TPropRec fromXml;
  fromXml.SetXMLText(rec.GetXMLText());
  EXPECT_EQ(fromXml.Xh, "7");
  TPropRec copy;
  copy.AssignFrom(&rec);
  EXPECT_EQ(copy.Xh, "7");
}

// Two lazy texts between plain fields, in one block.
struct TLazyBlock {
  TFieldStr Note, Rate;
};

class TLazyRec : public TFieldRecord<TLazyRec, TPropBaseRec> {
  LUMTREX_CLASS(TLazyRec, TPropBaseRec)
  LUMTREX_REC_PROPS(TLazyRec, TPropBaseRec)
public:
  template <class V>
  static void Fields(V& v) {
    v.Elem("Code", &Self::Code);
    v.Elem("Note", Lazy(&Self::Block, &TLazyBlock::Note));
    v.Elem("Rate", Lazy(&Self::Block, &TLazyBlock::Rate));
    v.Elem("Last", &Self::Last);
  }
  TFieldStr Code;
  TLazyTexts<TLazyBlock> Block;
  TFieldStr Last;

private:
  static void BuildPropTable(TRecPropTable& table) { table.AddFields<TLazyRec>(0); }
};

}  // namespace

// Lazy texts read and write like fields in every form; their block is made by the first
// non-empty text only, so reading, copying, streaming and clearing rows without any leave
// those rows without one.
TEST(RecProps, LazyTextsActAsFieldsAndMakeTheirBlockOnlyForAText) {
  const TRecPropTable& props = TLazyRec::StaticPropTable();
  auto get = [&](const TLazyRec& rec, std::string_view name) { return props.Find(name)->GetText(rec); };
  auto set = [&](TLazyRec& rec, std::string_view name, std::string_view text) { props.Find(name)->SetText(rec, text); };
  TLazyRec full;
  full.Code = "A";
  full.Last = "z";
  set(full, "note", "备注");
  set(full, "Rate", "0.5");
  EXPECT_EQ(props.ByColumn(1)->GetText(full), "备注");
  EXPECT_EQ(props.Find("Rate")->Column(), 2);
  EXPECT_EQ(props.Find("Last")->Column(), 3);

  TLazyRec empty;
  empty.Code = "B";
  // Each form of `empty` and of `full`: the texts, and whether the block was made.
  const std::function<void(const TLazyRec&, TLazyRec&)> forms[] = {
      [](const TLazyRec& from, TLazyRec& to) {
        TMemoryStream stream;
        from.SaveToStream(stream);
        stream.SetPosition(0);
        to.LoadFromStream(stream);
        EXPECT_EQ(stream.Position(), stream.Size());
      },
      [](const TLazyRec& from, TLazyRec& to) { to.SetXMLText(from.GetXMLText()); },
      [](const TLazyRec& from, TLazyRec& to) { to.AssignFrom(&from); },
  };
  for (size_t i = 0; i < std::size(forms); ++i) {
    SCOPED_TRACE(i);
    TLazyRec a, b;
    forms[i](full, a);
    EXPECT_EQ(a.Code, "A");
    EXPECT_EQ(get(a, "Note"), "备注");
    EXPECT_EQ(get(a, "Rate"), "0.5");
    EXPECT_EQ(a.Last, "z");
    forms[i](empty, b);
    EXPECT_EQ(b.Code, "B");
    EXPECT_EQ(get(b, "Note"), "");
    EXPECT_EQ(b.Block.Get(), nullptr);
    // Taking the empty row's texts over a full one empties them.
    forms[i](empty, a);
    EXPECT_EQ(get(a, "Note"), "");
    EXPECT_EQ(get(a, "Rate"), "");
  }

  TLazyRec reader;
  EXPECT_EQ(get(reader, "Note"), "");
  EXPECT_EQ(props.Find("Rate")->GetDouble(reader), 0);
  set(reader, "Note", "");
  reader.Clear();
  EXPECT_EQ(reader.Block.Get(), nullptr);
  props.ByColumn(2)->SetInteger(reader, 7);
  ASSERT_NE(reader.Block.Get(), nullptr);
  EXPECT_EQ(reader.Block.Get()->Rate, "7");
  reader.Clear();
  EXPECT_EQ(get(reader, "Rate"), "");
}
