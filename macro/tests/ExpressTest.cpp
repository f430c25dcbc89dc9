#include "macro/lang/Express.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "testsupport/AllocationProbe.h"
#include "macro/lang/MacroFile.h"

namespace {

// An engine with a few variables: X holds "3*", S holds "1+2", E is empty, N is null, the
// variable SELF inserts itself.
class TTestExpress : public TExpress {
public:
  std::map<std::string, Variant> vars = {
      {"X", Variant("3*")},    {"S", Variant("1+2")},   {"E", Variant()},
      {"N", Variant::Null()},  {"SELF", Variant("&SELF")}, {"A", Variant(2.0)},
      {"B", Variant(3.0)},     {"PI", Variant(7.0)},
  };
  bool GetVarValue(const std::string& name, Variant& value) override {
    auto it = vars.find(name);
    if (it != vars.end()) {
      value = it->second;
      return true;
    }
    return TExpress::GetVarValue(name, value);
  }
};

struct Result {
  int32_t error;
  std::string text;
  TVarType type;
};

Result Eval(TExpress& e, std::string_view text) {
  Variant v;
  e.Cal(text, v);
  std::string s;
  try {
    s = v.AsString();
  } catch (const Exception&) {
    s = "<no text>";
  }
  return {e.ErrorNum(), s, v.VarType()};
}

TEST(Express, ValueTable) {
  TExpress e;
  struct Case {
    const char* expr;
    const char* text;
  } cases[] = {
      {"2+3*4", "14"},
      {"(2+3)*4", "20"},
      {"2^3^2", "64"},
      {"-2^2", "4"},
      {"2*-3", "-6"},
      {"2--3", "5"},
      {"2^(-3)", "0.125"},
      {"10-4-3", "3"},
      {"100/10/5", "2"},
      {"1 = 1 AND 2 > 1", "True"},
      {"NOT 1 = 2", "True"},
      {"TRUE AND (NOT FALSE)", "True"},
      {"TRUE OR FALSE AND FALSE", "False"},
      {"3 XOR 5", "6"},
      {"\"ab\" + \"cd\"", "abcd"},
      {"\"1\" + 2", "3"},
      {"\"abc\" = \"ABC\"", "False"},
      {"\"abc\" < \"abd\"", "True"},
      {"1 <> 2", "True"},
      {"2 >= 2", "True"},
      {"2 <= 1", "False"},
      {"0^0", "0"},
      {"(-2)^3", "-8"},
      {"10/4", "2.5"},
      {"7 MOD 3", "1"},
      {"-7 MOD 3", "-1"},
      {"5.5 MOD 4", "2"},  // operands rounded, a half to the even neighbour
      {"4.5 MOD 4", "0"},
      {"3.7 MOD 2", "0"},
      {"SIN(30)", "0.5"},
      {"ASIN(1)", "90"},
      {"COS(60)", "0.5"},
      {"TAN(45)", "1"},
      {"SQRT(16)", "4"},
      {"INT(-2.7)", "-2"},
      {"LOG(1000)", "3"},
      {"LN(EXP(2))", "2"},
      {"ROUND(2.5)", "3"},
      {"ROUND(-2.5)", "-2"},
      {"ROUND(-2.6)", "-2"},
      {"LEN(\"中文\")", "4"},
      {"LENW(\"中文\")", "2"},
      {"LEN(\"abc\")", "3"},
      {"LEFT(\"中文\", 2)", "中"},
      {"RIGHT(\"中文\", 2)", "文"},
      {"RIGHT(\"abc\", 5)", "abc"},
      {"RIGHT(\"abc\", 0)", ""},
      {"COPY(\"中文字\", 3, 2)", "文"},
      {"COPY(\"abcdef\", 0, 2)", "ab"},
      {"COPY(\"abc\", 5, 2)", ""},
      {"LEN(LEFT(\"中文\", 1))", "1"},
      {"LEN(LEFT(\"中文\", 1) + RIGHT(LEFT(\"中文\", 2), 1))", "2"},
      {"LEFT(\"中文\", 1) + RIGHT(LEFT(\"中文\", 2), 1)", "中"},
      {"POS(\"文\", \"中文\")", "3"},
      {"POSW(\"文\", \"中文\")", "2"},
      {"POS(\"x\", \"abc\")", "0"},
      {"COPYW(\"中文字\", 2, 1)", "文"},
      {"LEFTW(\"中文字\", 2)", "中文"},
      {"RIGHTW(\"中文字\", 1)", "字"},
      {"UPPER(\"abcé\")", "ABCé"},
      {"LOWER(\"ABC\")", "abc"},
      {"TRIM(\"  a  \") + \"|\"", "  a|"},
      {"TRIMLEFT(\"  a  \") + \"|\"", "a  |"},
      {"CHR(321)", "A"},
      {"ASC(\"A\")", "65"},
      {"ASC(\"中\")", "20013"},
      {"MAX(1, 2)", "2"},
      {"MIN(1, 2)", "1"},
      {"ABS(-3)", "3"},
      {"IIF(1 > 2, \"y\", \"n\")", "n"},
      {"IIF(\"true\", 1, 2)", "1"},
      {"STR(0.1 + 0.2)", "0.3"},
      {"VAL(\"\")", "0"},
      {"VAL(\"12.5\")", "12.5"},
      {"VAL(\"abc\")", "0"},
      {"VAL(7)", "7"},
      {"TRUNC(-2.7)", "-2"},
      {"RANDOM(1)", "0"},
      {"VALUEFROMSTR(\"A = 1, B = -2\", \"b\")", "-2"},
      {"VALUEFROMSTR(\"A = 1\", \"C\")", ""},
      {"PI", "3.14159265358979"},
      {"CRLF = CHR(13) + CHR(10)", "True"},
      {"NULL = NULL", "True"},
      {"NULL < 1", "True"},
      {"1 + NULL = NULL", "True"},
      {"TIMETICK() >= 0", "True"},
      {"(((((1)))))", "1"},
      {"[1+2]*2", "6"},
      {"(1+2]*2", "6"},
      {"LIKE(\"abcdef\", \"a%d%f\")", "True"},
      {"LIKE(\"abcdef\", \"b%\")", "False"},
      {"REMOVESPACE(\" a b \")", "ab"},
      {"ROUNDN(2.345, 2)", "2.35"},
      {"ROUNDN(-2.345, 2)", "-2.35"},
      {"REPLACE(\"aXbX\", \"X\", \"y\")", "ayby"},
      {"STRN(0, 2)", "0.00"},
      {"STRN(3.14159, 2)", "3.14"},
      {"STRN1(0, 2)", ""},
      {"STRN1(1.5, 2)", "1.50"},
      {"STRN2(2.50, 4)", "2.5"},
      {"STRN2(100, 4)", "100"},
      {"RMB(10.5)", "壹拾圆伍角整"},
      {"RMB(0)", "零圆整"},
  };
  for (const auto& c : cases) {
    Result r = Eval(e, c.expr);
    EXPECT_EQ(r.error, 0) << c.expr << " " << e.ErrorMessage();
    EXPECT_EQ(r.text, c.text) << c.expr;
  }
}

// Powers and angles in degrees are worked out with more precision than a double holds, so
// whole results come out whole and compare equal to the number written.
TEST(Express, WholePowersAndDegreeAnglesAreExact) {
  TExpress e;
  const char* cases[] = {
      "2^3 = 8",         "(-2)^3 = -8",     "3^2 = 9",         "10^2 = 100",
      "10^15 = 1000000000000000",           "9^0.5 = 3",       "(-3)^4 = 81",
      "SIN(30) = 0.5",   "COS(60) = 0.5",   "TAN(45) = 1",     "ASIN(0.5) = 30",
      "ACOS(0.5) = 60",  "ATAN(1) = 45",    "ASIN(1) = 90",    "SIN(150) = 0.5",
  };
  for (const char* expr : cases) {
    Result r = Eval(e, expr);
    EXPECT_EQ(r.error, 0) << expr;
    EXPECT_EQ(r.text, "True") << expr;
  }
}

TEST(Express, ResultKinds) {
  TExpress e;
  EXPECT_EQ(Eval(e, "1").type, varDouble);  // a number written in an expression is a real
  EXPECT_EQ(Eval(e, "LEN(\"ab\")").type, varInteger);
  EXPECT_EQ(Eval(e, "LEFT(\"ab\", 1)").type, varString);
  EXPECT_EQ(Eval(e, "COPY(\"ab\", 1, 1)").type, varString);
  EXPECT_EQ(Eval(e, "RIGHT(\"ab\", 1)").type, varString);
  EXPECT_EQ(Eval(e, "LEFTW(\"ab\", 1)").type, varOleStr);
  EXPECT_EQ(Eval(e, "TRUNC(2.5)").type, varInt64);
  EXPECT_EQ(Eval(e, "1 = 1").type, varBoolean);
  EXPECT_EQ(Eval(e, "\"x\"").type, varOleStr);
}

TEST(Express, FailuresGiveError11) {
  TExpress e;
  const char* cases[] = {
      "2^-3",  "--3",      "TRUE AND NOT FALSE", "\"a\" + 2",   "(-8)^(1/3)",
      "1/0",   "ASC(\"\")", "MAX(1)",            "MAX(1,2,3)", "(1+2",
      "1+2)",  "1,2",      "",                   "   ",        "TIMETICK",
      "UNKNOWN", "F(1)",   "A[1]",               "IF",         "1 ; comment",
      "1 2",   "(",        "SIN(",               "F(",         "#",
      "\"abc", "1 +",      "*",                  "SQRT(-1)",   "LN(0)",
      "EXP(1000)", "\"abc\" < 1",
  };
  for (const char* expr : cases) {
    Result r = Eval(e, expr);
    EXPECT_EQ(r.error, kExpressionError) << expr;
    EXPECT_EQ(r.type, varEmpty) << expr;
  }
  EXPECT_EQ(MacroErrorText(e.ErrorNum()), "表达式错误");
}

TEST(Express, ErrorMessageKeepsTheLastCaughtFailure) {
  TExpress e;
  Eval(e, "\"a\" + 2");
  EXPECT_EQ(e.ErrorMessage(), "Could not convert variant of type (OleStr) into type (Double)");
  Eval(e, "(-8)^(1/3)");
  EXPECT_EQ(e.ErrorMessage(), "OverFlow");
  Eval(e, "1/0");
  EXPECT_EQ(e.ErrorMessage(), "Division by zero");
  // A successful evaluation and a syntax failure leave it as it is.
  EXPECT_EQ(Eval(e, "1+1").error, 0);
  EXPECT_EQ(Eval(e, "(1").error, kExpressionError);
  EXPECT_EQ(e.ErrorMessage(), "Division by zero");
}

TEST(Express, IndirectEvaluation) {
  TTestExpress e;
  EXPECT_EQ(Eval(e, "&X 4").text, "12");
  EXPECT_EQ(Eval(e, "(&S)*2").text, "6");
  EXPECT_EQ(Eval(e, "&S*2").text, "5");
  EXPECT_EQ(Eval(e, "&A").text, "2");
  EXPECT_EQ(Eval(e, "&").error, kExpressionError);
  EXPECT_EQ(Eval(e, "&(1)").error, kExpressionError);
  EXPECT_EQ(Eval(e, "&N").error, kExpressionError);  // null has no text
  // A variable that inserts itself ends with an error instead of running forever.
  EXPECT_EQ(Eval(e, "&SELF").error, kExpressionError);
}

// Insertions that each add to the text stop once the text would pass its limit (1 MB), before
// the text grows with every insertion.
TEST(Express, InsertionsDoNotGrowTheTextWithoutLimit) {
  TTestExpress e;
  std::string grows;
  for (int i = 0; i < 1000; ++i) grows += "&GROW ";  // each insertion adds about 6 KB
  e.vars["GROW"] = Variant(grows);
  TAllocationProbe probe;
  EXPECT_EQ(Eval(e, "&GROW").error, kExpressionError);
  EXPECT_LT(probe.Largest(), size_t{2} << 20);
}

TEST(Express, VariablesAndConstants) {
  TTestExpress e;
  EXPECT_EQ(Eval(e, "A * B").text, "6");
  // A variable of a constant's name hides the constant.
  EXPECT_EQ(Eval(e, "PI").text, "7");
  // An empty argument of a named function is taken for the start of the arguments.
  EXPECT_EQ(Eval(e, "F(E)").error, kExpressionError);
  // Empty and null values take part in operations by the value rules.
  EXPECT_EQ(Eval(e, "E + 1").text, "1");
  EXPECT_EQ(Eval(e, "E = 0").text, "True");
  EXPECT_EQ(Eval(e, "N = NULL").text, "True");
}

TEST(Express, EventsResolveNames) {
  TExpress e;
  std::vector<std::string> calls;
  e.SetOnGetValue([](TExpress&, const std::string& name, Variant& value, bool& exist) {
    if (name == "Q") {
      value = Variant(5.0);
      exist = true;
    }
  });
  e.SetOnGetFunc([&](TExpress& sender, const std::string& name, TVarList& para, Variant& value,
                     bool& exist) {
    std::string call = name + "(";
    for (const Variant& v : para) call += v.AsString() + ";";
    calls.push_back(call + ")#" + std::to_string(sender.ParsCount()));
    if (name == "SUM") {
      double s = 0;
      for (const Variant& v : para) s += v.AsDouble();
      value = Variant(s);
      exist = true;
    }
    if (name == "EMPTY") exist = true;  // answers with the empty value
  });
  int errors = 0;
  e.SetOnError([&](TExpress&) { ++errors; });
  EXPECT_EQ(Eval(e, "Q * 2").text, "10");
  EXPECT_EQ(Eval(e, "SUM(1, (2+3), Q) * 2").text, "22");
  EXPECT_EQ(Eval(e, "SUM(SUM(1,2), 3)").text, "6");
  EXPECT_EQ(calls[0], "SUM(1;5;5;)#3");
  EXPECT_EQ(calls[1], "SUM(1;2;)#2");
  EXPECT_EQ(e.ParsCount(), 0);  // emptied after each call
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(Eval(e, "NOBODY(1)").error, kExpressionError);
  EXPECT_EQ(Eval(e, "EMPTY()").error, kExpressionError);
  EXPECT_EQ(Eval(e, "R").error, kExpressionError);
  EXPECT_EQ(errors, 3);
  // Nobody answers array elements in a plain engine.
  EXPECT_EQ(Eval(e, "T[1]").error, kExpressionError);
}

TEST(Express, ExceptionsInResolversBecomeError11) {
  TExpress e;
  e.SetOnGetFunc([](TExpress&, const std::string&, TVarList&, Variant&, bool&) {
    throw EConvertError("bad date");
  });
  EXPECT_EQ(Eval(e, "F(1)").error, kExpressionError);
  EXPECT_EQ(e.ErrorMessage(), "bad date");
}

TEST(Express, NestedEvaluationOnTheSameEngine) {
  TExpress e;
  e.SetOnGetFunc([](TExpress& sender, const std::string& name, TVarList& para, Variant& value,
                    bool& exist) {
    if (name != "EVAL") return;
    std::string text = para.at(0).AsString();
    sender.Cal(text, value);
    exist = sender.ErrorNum() == 0;
  });
  EXPECT_EQ(Eval(e, "1 + EVAL(\"2*3\") * 2").text, "13");
  EXPECT_EQ(Eval(e, "EVAL(\"EVAL(\\'1\\')\")").text, "1");
  // Unbounded self-evaluation stops at the nesting limit.
  e.SetOnGetFunc([](TExpress& sender, const std::string&, TVarList&, Variant& value, bool& exist) {
    sender.Cal("F(1)", value);
    exist = !value.IsEmpty();
  });
  EXPECT_EQ(Eval(e, "F(1)").error, kExpressionError);
}

// A resolver that evaluates again on the same engine reuses the stacks of its nesting level.
TEST(Express, NestedEvaluationsDoNotAllocateEachTime) {
  TExpress e;
  e.SetOnGetFunc([](TExpress& sender, const std::string& name, TVarList& para, Variant& value,
                    bool& exist) {
    if (name != "EVAL") return;
    sender.Cal(para.at(0).AsString(), value);
    exist = sender.ErrorNum() == 0;
  });
  EXPECT_EQ(Eval(e, "EVAL(\"1+EVAL(\\'2\\')\")").text, "3");
  TAllocationProbe probe;
  for (int i = 0; i < 100; ++i) {
    Variant v;
    e.Cal("EVAL(\"1+EVAL(\\'2\\')\")", v);
  }
  EXPECT_LT(probe.Count(), size_t{100});
}

// An expression read into tokens once evaluates as its text does, again and again.
TEST(Express, TokensEvaluateAsTheText) {
  TTestExpress e;
  const char* cases[] = {
      "2+3*4",      "-2^2",          "2*-3",        "\"ab\" + \"cd\"", "LEFT(\"中文\", 2)",
      "A * B",      "PI",            "&X 4",        "(&S)*2",          "&SELF",
      "SIN(30)",    "TIMETICK()",    "\"a\" + 2",   "1/0",             "MAX(1,2,3)",
      "(1+2",       "1+2)",          "1,2",         "",                "   ",
      "UNKNOWN",    "F(1)",          "A[1]",        "IF",              "1 ; comment",
      "#",          "\"abc",         "1E-5 + 1",    "E + 1",           "N = NULL",
      "NOT 1 = 2",  "TRUE AND NOT FALSE",
  };
  for (const char* text : cases) {
    TExprTokens tokens(text);
    EXPECT_EQ(tokens.Text(), text);
    Result byText = Eval(e, text);
    for (int round = 0; round < 2; ++round) {
      Variant v;
      bool ok = e.Cal(tokens, v);
      EXPECT_EQ(ok, byText.error == 0) << text;
      EXPECT_EQ(e.ErrorNum(), byText.error) << text;
      EXPECT_EQ(v.VarType(), byText.type) << text;
      if (ok && std::string_view(text) != "TIMETICK()") {
        EXPECT_EQ(v.AsString(), byText.text) << text;
      }
    }
  }
}

// An expression that is one variable names it as the resolvers are asked for it (ASCII letters
// in upper case), and evaluates as the resolver answers the name; anything more (an operator, a call, an element, an insertion, a broken text) names none.
TEST(Express, SingleVariableOfTokens) {
  const std::pair<const char*, const char*> cases[] = {
      {"[Mc]", "MC"},     {"[A]", "A"},        {" [名称] ", "名称"}, {"([A])", "A"},  {"PI", "PI"},
      {"[A]+[B]", ""},    {"[A]*1", ""},       {"-A", ""},        {"NOT A", ""},   {"A[1]", ""},
      {"F(A)", ""},       {"&X", ""},          {"[A", ""},        {"A]", ""},      {"A B", ""},
      {"1", ""},          {"\"A\"", ""},       {"", ""},          {"[]", ""},
  };
  TTestExpress e;
  for (const auto& [text, name] : cases) {
    SCOPED_TRACE(text);
    TExprTokens tokens(text);
    const std::string* single = tokens.SingleVariable();
    EXPECT_EQ(single ? *single : std::string(), name);
    if (!single) continue;
    Variant v, w;
    const bool ok = e.Cal(tokens, v);
    EXPECT_EQ(ok, e.GetVarValue(*single, w));
    if (ok) {
      EXPECT_EQ(v.AsString(), w.AsString());
    }
  }
}

TEST(Express, AngleSetting) {
  TExpress e;
  e.SetAngleType(TAngle::atRadian);
  EXPECT_EQ(Eval(e, "SIN(0)").text, "0");
  EXPECT_EQ(Eval(e, "ROUNDN(ASIN(1), 4)").text, "1.5708");
  EXPECT_EQ(e.Version(), "VqMacro V1.10");
  e.SetVersion("other");
  EXPECT_EQ(e.Version(), "VqMacro V1.10");
}

TEST(Express, DeepNestingFailsWithoutCrashing) {
  TExpress e;
  std::string deep(10000, '(');
  deep += "1";
  deep += std::string(10000, ')');
  EXPECT_EQ(Eval(e, deep).error, kExpressionError);
  std::string unary;
  for (int i = 0; i < 10000; ++i) unary += "-(";
  EXPECT_EQ(Eval(e, unary + "1").error, kExpressionError);
  std::string values;
  for (int i = 0; i < 300; ++i) values += "1+(";
  EXPECT_EQ(Eval(e, values).error, kExpressionError);
  // Within the stack sizes nesting works.
  std::string ok(90, '(');
  ok += "2";
  ok += std::string(90, ')');
  EXPECT_EQ(Eval(e, ok).text, "2");
  std::string calls;
  for (int i = 0; i < 2000; ++i) calls += "F(";
  EXPECT_EQ(Eval(e, calls).error, kExpressionError);
}

}  // namespace

namespace {

// An engine that answers variables, functions and array elements and logs every question, so
// that two evaluations can be compared by what they asked, in which order, and what they gave.
class TLoggingExpress : public TExpress {
public:
  std::string Log;
  std::map<std::string, Variant> vars = {
      {"R", Variant(2.5)},         {"I", Variant(int32_t{7})}, {"F", Variant(5.5)}, {"BIG", Variant(int32_t{2147483647})},
      {"MIN", Variant(int32_t{-2147483647 - 1})},             {"T", Variant(true)},
      {"S", Variant("txt")},       {"N12", Variant("12")},     {"E", Variant()},
      {"NUL", Variant::Null()},    {"W", Variant(int64_t{5})}, {"HUGE", Variant(1e308)},
  };
  bool GetVarValue(const std::string& name, Variant& value) override {
    Log += "v:" + name + ";";
    auto it = vars.find(name);
    if (it == vars.end()) return TExpress::GetVarValue(name, value);
    value = it->second;
    return true;
  }
  void GetFuncValue(const std::string& name, TVarList& para, Variant& value) override {
    Log += "f:" + name + "(";
    for (const Variant& v : para) Log += (v.IsEmpty() ? std::string("<e>") : v.AsString()) + ",";
    Log += ");";
    if (name == "SUM") {
      double s = 0;
      for (const Variant& v : para) s += v.AsDouble();
      value = Variant(s);
    } else if (name == "SET") {
      vars[para.at(0).AsString()] = para.at(1);  // a function that changes a variable
      value = Variant(true);
    } else if (name == "G") {
      value = Variant("g");
    }
  }
  void GetArrayValue(const std::string& name, TVarList& para, Variant& value) override {
    Log += "a:" + name + "[" + std::to_string(para.size()) + "];";
    if (name == "ARR" && para.size() == 1) value = Variant(para[0].AsDouble() * 10);
  }
};

struct TTrace {
  bool ok;
  int32_t error;
  TVarType type;
  std::string text;
  std::string message;
  std::string log;
};

// The same engine with its variables also in slots, as the interpreter keeps its own: prepared
// expressions read them in place (numbers unboxed, texts by reference) without asking
// GetVarValue.
class TSlotExpress : public TLoggingExpress {
protected:
  const Variant* FindVarSlot(const std::string& name, TNameSlot&) override {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : &it->second;
  }
};

// The log without the variables asked for.
std::string WithoutVariables(const std::string& log) {
  std::string out;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find(';', at);
    if (log.compare(at, 2, "v:") != 0) out += log.substr(at, end + 1 - at);
    at = end + 1;
  }
  return out;
}

TTrace Trace(TLoggingExpress& e, bool ok, const Variant& v) {
  std::string text;
  try {
    text = v.AsString();
  } catch (const Exception&) {
    text = "<no text>";
  }
  TTrace t{ok, e.ErrorNum(), v.VarType(), text, e.ErrorMessage(), e.Log};
  e.Log.clear();
  return t;
}

// The same outcome; the same questions to the resolvers, those for variables only when
// `variables`.
void ExpectSameTrace(const TTrace& got, const TTrace& want, bool variables) {
  EXPECT_EQ(got.ok, want.ok);
  EXPECT_EQ(got.error, want.error);
  EXPECT_EQ(got.type, want.type);
  EXPECT_EQ(got.text, want.text);
  EXPECT_EQ(got.message, want.message);
  if (variables) EXPECT_EQ(got.log, want.log);
  else EXPECT_EQ(WithoutVariables(got.log), WithoutVariables(want.log));
}

// A prepared expression (steps, worked-out constants, numbers held as themselves, the quick
// path) asks the resolvers the same questions in the same order and gives the same value, kind,
// error and message as the text read as it is evaluated; also when a function changes a
// variable the expression reads, and in the odd cases of empty arguments.
TEST(Express, PreparedExpressionsDoWhatTheTextDoes) {
  const char* cases[] = {
      "R + I",          "I + I",           "BIG + 1",          "BIG * BIG",        "MIN - 1",
      "-MIN",           "-I",              "-R",               "R - I * 2",        "I / 2",
      "I / 0",          "0 / 0",           "R MOD 2",          "3.5 MOD 2",        "2.5 MOD 2",
      "-2.5 MOD 2",     "F MOD 4",         "I MOD F",          "-F MOD I",         "I MOD 0",
      "I MOD -1",       "1E10 MOD 3",      "HUGE * 10",
      // MOD by a number is worked out without a division: signs, rounding, the extremes.
      "I MOD 7",        "-I MOD 3",        "I MOD -3",         "-I MOD -3",        "MIN MOD 7",
      "MIN MOD -1",     "MIN MOD 1",       "BIG MOD 2147483647", "MIN MOD 2147483647", "BIG MOD -2147483647",
      "I MOD 2.5",      "I MOD 3.5",       "I MOD 0.4",        "R MOD 1",          "F MOD 3",
      "T MOD 2",        "S MOD 2",         "N12 MOD 5",        "E MOD 5",          "NUL MOD 5",
      "BIG MOD 2147483648", "I MOD 1E10",  "(I * 3) MOD 4 + 1", "2 * I MOD 4",     "I MOD 7 MOD 4",
      "HUGE + HUGE",    "-HUGE - HUGE",    "R < I",            "I = 7",            "I <> 7.0",
      "T AND I > 1",    "NOT T",           "NOT I",            "I AND 3",          "I XOR 3 OR 8",
      "S + I",          "S + S",           "N12 + 1",          "N12 * 2",          "E + 1",
      "E = 0",          "NUL + 1",         "W + 1",            "W MOD 2",          "T + 1",
      "2 * 3 + R",      "(2 + 3) * (4 - 1)", "\"a\" + \"b\" + S", "1 / 0 + R",     "2 ^ 10 - I",
      "-2 ^ 2",         "2 ^ -3",          "--3",              "1 : 2",            "(1 : 2)",
      "SUM(1, R, I)",   "SUM(SET(\"I\", 100), I)",              "I + SUM(SET(\"I\", 1))",
      "S + G() + S",    "S + G(SET(\"S\", \"zz\")) + S",      "SUM(E)",           "SUM(1, E)",
      "G(\"x\", E)",     "ARR[I]",
      "ARR[1, 2]",      "ARR[R] + 1",      "NOARR[1]",         "ARR[E]",           "ARR[G(), E]",
      "SIN(30) + I",    "LEN(S) * BIG",    "IIF(T, I, R)",     "TRUNC(R) + 1",     "UNKNOWN + 1",
      "I * 2 + 1 = 15", "I MOD 3 * R - 1", "S + I + R",        "T + I * 2",        "BIG * 2 * 2 - 1",
      "R - HUGE - HUGE", "I MOD 0 + 1",    "E + I MOD 4",      "NUL * 2 + 1",      "I + UNKNOWN * 2",
      "1 +",            "(1",              "1)",               "1,2",              "I R",
      "",               "MAX(1)",          "PI * 2",           "TRUE = T",         "NULL = NUL",
  };
  TLoggingExpress e;
  TSlotExpress slots;
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    auto vars = e.vars;
    Variant v;
    bool ok = e.Cal(text, v);
    TTrace byText = Trace(e, ok, v);
    TExprTokens tokens(text);
    for (int round = 0; round < 2; ++round) {
      e.vars = vars;
      ok = e.Cal(tokens, v);
      ExpectSameTrace(Trace(e, ok, v), byText, true);
    }
    e.vars = vars;
    // Variables read in place: numbers by the fast operators, the rest as stored.
    slots.vars = vars;
    ok = slots.Cal(tokens, v);
    ExpectSameTrace(Trace(slots, ok, v), byText, false);
    // A copy and a moved-to expression evaluate on their own, also once the one they came from
    // is gone; what a move leaves behind evaluates as the empty text.
    auto original = std::make_unique<TExprTokens>(tokens);
    TExprTokens copy(*original);
    TExprTokens moved(std::move(*original));
    for (const TExprTokens* other : {&copy, &moved}) {
      slots.vars = vars;
      ok = slots.Cal(*other, v);
      ExpectSameTrace(Trace(slots, ok, v), byText, false);
    }
    ok = slots.Cal(*original, v);
    Variant empty;
    bool emptyOk = slots.Cal("", empty);
    EXPECT_EQ(ok, emptyOk);
    EXPECT_EQ(v.VarType(), empty.VarType());
    slots.Log.clear();
    original.reset();
    slots.vars = vars;
    ok = slots.Cal(moved, v);
    ExpectSameTrace(Trace(slots, ok, v), byText, false);
  }
}

}  // namespace
