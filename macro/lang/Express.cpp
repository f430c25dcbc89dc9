#include "macro/lang/Express.h"

#include <cmath>
#include <exception>
#include <utility>
#include <vector>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "macro/lang/Express_p.h"

// How an evaluation works. The text is read once from left to right; operators wait on an
// operator stack until one of lower priority (or the end) comes, values on a value stack.
// Translate does the reading and the operator stack; what it decides is a sequence of steps
// (push a value, push a named call's name and marker, apply an operator) given to a sink. The
// running sink takes each step at once (the text form, needed for "&" insertions, which change
// the text as it is read); the recording sink keeps the steps of a prepared expression, which
// RunSteps takes later. Since the steps depend only on the text, both ways do the same.
//
// Values on the stack are held as they come: a number, integer or boolean as itself (most
// arithmetic needs no conversion), a constant of a prepared expression or a variable of the
// resolver by reference (nothing is copied to read it), anything else as a Variant. A
// reference to a resolver's storage never outlives a call into a resolver or a handler: before
// such a call every such reference is turned into a value of its own.

namespace express_detail {

// -- Values on the stack ---------------------------------------------------------------------

struct TValue : TQuick {
  Variant var;  // empty unless kind is Value
};

}  // namespace express_detail

using express_detail::TKind;
using express_detail::TValue;
using express_detail::TQuick;
using express_detail::StoreQuick;

namespace {

// Nested evaluations on one engine (a resolver evaluating again) beyond this depth fail.
constexpr int kMaxNesting = 32;
// "&" insertions of one evaluation, and the text they may grow to; beyond them it fails (a
// variable that inserts itself would otherwise never end).
constexpr int kMaxInsertions = 1000;
constexpr size_t kMaxInsertedText = 1 << 20;
// Constant parts of a prepared expression are worked out beforehand only when it has at most
// this many tokens: its values (at most two per token) cannot then fill the value stack, so
// saving a step never lets an evaluation pass that would have failed for lack of room.
constexpr int kMaxFoldTokens = (TExpress::kValStackSize - 1) / 2;

constexpr int kOperatorCodes = kFirstBuiltIn + kBuiltInCount;

// Priority and operand count by operator code. ORDER: TMacroOperator, then ExpFuncNames.
struct OpInfo {
  int8_t priority;
  int8_t operands;
};

constexpr std::array<OpInfo, kOperatorCodes> MakeOpInfo() {
  std::array<OpInfo, kOperatorCodes> t{};
  t[opFunc] = t[opArray] = {5, 0};
  t[opAdd] = t[opSub] = {2, 2};
  t[opMul] = t[opDiv] = t[opMod] = {3, 2};
  t[opPower] = {4, 2};
  t[opNeg] = t[opPos] = {4, 1};
  t[opColon] = {4, 2};
  for (int c = opEq; c <= opNe; ++c) t[c] = {1, 2};
  t[opAnd] = t[opOr] = t[opXor] = {0, 2};
  t[opNot] = {0, 1};
  for (int c = opOpen; c <= opComma; ++c) t[c] = {0, 0};
  t[opInsert] = {5, 1};
  for (int c = kFirstBuiltIn; c < kOperatorCodes; ++c)
    t[c] = {5, static_cast<int8_t>(BuiltInArgCount(static_cast<uint16_t>(c)))};
  return t;
}

constexpr auto kOpInfo = MakeOpInfo();

inline bool IsOpening(uint16_t op) { return op == opOpen || op == opOpenBracket; }
inline bool IsClosing(uint16_t op) { return op == opClose || op == opCloseBracket; }
// Brackets, commas and "&" are never applied.
inline bool IsApplied(uint16_t op) { return !(op >= opOpen && op <= opComma) && op != opInsert; }
// Operators whose result depends on nothing but their operands.
inline bool IsPure(uint16_t op) {
  return (op >= opAdd && op <= opPower) || op == opNeg || op == opPos || (op >= opEq && op <= opNot) ||
         op == opMod;
}

bool Compare(uint16_t op, TVariantRelationship r) {
  switch (op) {
    case opEq: return r == TVariantRelationship::vrEqual;
    case opNe: return r != TVariantRelationship::vrEqual;
    case opGt: return r == TVariantRelationship::vrGreaterThan;
    case opGe: return r != TVariantRelationship::vrLessThan;
    case opLt: return r == TVariantRelationship::vrLessThan;
    default: return r != TVariantRelationship::vrGreaterThan;  // opLe
  }
}

template <class T>
TVariantRelationship Order(T x, T y) {
  return x < y ? TVariantRelationship::vrLessThan
               : y < x ? TVariantRelationship::vrGreaterThan : TVariantRelationship::vrEqual;
}

inline void Drop(TValue& v) noexcept {
  if (!v.var.IsEmpty()) v.var.Clear();
}
inline void SetNumber(TValue& v, double d) noexcept {
  Drop(v);
  v.kind = TKind::Number;
  v.num = d;
}
inline void SetInteger(TValue& v, int32_t i) noexcept {
  Drop(v);
  v.kind = TKind::Integer;
  v.i = i;
}
inline void SetBoolean(TValue& v, bool b) noexcept {
  Drop(v);
  v.kind = TKind::Boolean;
  v.b = b;
}
inline void SetNumber(TQuick& v, double d) noexcept {
  v.kind = TKind::Number;
  v.num = d;
}
inline void SetInteger(TQuick& v, int32_t i) noexcept {
  v.kind = TKind::Integer;
  v.i = i;
}
inline void SetBoolean(TQuick& v, bool b) noexcept {
  v.kind = TKind::Boolean;
  v.b = b;
}
inline void SetRef(TQuick& v, TKind kind, const Variant* ref) noexcept {
  v.kind = kind;
  v.ref = ref;
}
inline void SetRef(TValue& v, TKind kind, const Variant* ref) noexcept {
  Drop(v);
  v.kind = kind;
  v.ref = ref;
}
inline void SetValue(TValue& v, Variant&& value) noexcept {
  v.var = std::move(value);
  v.kind = TKind::Value;
}

// On the quick stack the only entries of kind Value are the empty markers.
inline bool IsEmptyValue(const TQuick& v) noexcept {
  switch (v.kind) {
    case TKind::Value: return true;
    case TKind::Const:
    case TKind::Ref: return v.ref->IsEmpty();
    default: return false;
  }
}

inline bool IsEmptyValue(const TValue& v) noexcept {
  switch (v.kind) {
    case TKind::Value: return v.var.IsEmpty();
    case TKind::Const:
    case TKind::Ref: return v.ref->IsEmpty();
    default: return false;
  }
}

// The value as a Variant, without a copy where it is held as one.
const Variant& View(const TValue& v, Variant& scratch) {
  switch (v.kind) {
    case TKind::Value: return v.var;
    case TKind::Const:
    case TKind::Ref: return *v.ref;
    case TKind::Number: scratch = Variant(v.num); return scratch;
    case TKind::Integer: scratch = Variant(v.i); return scratch;
    case TKind::Boolean: scratch = Variant(v.b); return scratch;
  }
  return v.var;
}

// The value as a Variant of its own (a held value is moved out).
[[gnu::always_inline]] inline Variant Take(TValue& v) {
  switch (v.kind) {
    case TKind::Value: return std::move(v.var);
    case TKind::Const:
    case TKind::Ref: return *v.ref;
    case TKind::Number: return Variant(v.num);
    case TKind::Integer: return Variant(v.i);
    case TKind::Boolean: return Variant(v.b);
  }
  return Variant();
}

inline bool IsNumber(const TQuick& v) noexcept { return v.kind == TKind::Number || v.kind == TKind::Integer; }
inline double RealOf(const TQuick& v) noexcept { return v.kind == TKind::Number ? v.num : v.i; }

// A number read as a 32-bit integer as the value rules read it (a half to the even
// neighbour); false when it does not fit, for the general path to fail with its message.
[[gnu::always_inline]] inline bool IntegerOf(const TQuick& v, int32_t& out) noexcept {
  if (v.kind == TKind::Integer) {
    out = v.i;
    return true;
  }
#if defined(__x86_64__)
  // A whole number, the common case, with one conversion each way: the 64-bit conversion
  // gives a value that does not convert back for anything out of its range or NaN.
  const long long wide = _mm_cvttsd_si64(_mm_set_sd(v.num));
  if (static_cast<double>(wide) == v.num && wide >= INT32_MIN && wide <= INT32_MAX) {
    out = static_cast<int32_t>(wide);
    return true;
  }
#endif
  // rint rounds as nearbyint does (it may also raise the inexact flag, which nobody reads)
  // and is much cheaper.
  if (!(v.num > -2147483649.0 && v.num < 2147483648.0)) return false;
  auto whole = static_cast<int32_t>(v.num);
  if (whole == v.num) {
    out = whole;
    return true;
  }
  double r = std::rint(v.num);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  out = static_cast<int32_t>(r);
  return true;
}

// A stored value (variable, array element) on the stack: numbers and booleans as themselves,
// anything else by reference.
template <class V>
inline void SetStored(V& v, const Variant& stored, bool& refs) {
  switch (stored.VarType()) {
    case varDouble: SetNumber(v, stored.AsDouble()); break;
    case varInteger: SetInteger(v, stored.AsInteger()); break;
    case varBoolean: SetBoolean(v, stored.AsBoolean()); break;
    default:
      SetRef(v, TKind::Ref, &stored);
      refs = true;
  }
}

// MOD on two numbers held as themselves: the integer remainder, its sign the dividend's.
template <class V>
inline bool ModOperator(V* a) noexcept {
  int32_t x, y;
  if (!IntegerOf(a[0], x) || !IntegerOf(a[1], y) || y == 0) return false;
  a[0].kind = TKind::Integer;
  a[0].i = y == -1 ? 0 : x % y;
  return true;
}

// The binary operators on two numbers (reals or integers) held as themselves, worked out as
// the value rules do. False when the result would fail or leave those kinds: the general path
// then works it out (and raises the failure).
template <class V>
bool NumberOperator(uint16_t op, V* a) noexcept {
  bool integers = a[0].kind == TKind::Integer && a[1].kind == TKind::Integer;
  switch (op) {
    case opAdd:
    case opSub:
    case opMul: {
      if (integers) {
        int64_t x = a[0].i, y = a[1].i;
        int64_t r = op == opAdd ? x + y : op == opSub ? x - y : x * y;
        if (r < INT32_MIN || r > INT32_MAX) return false;  // a 64-bit integer
        a[0].i = static_cast<int32_t>(r);
        return true;
      }
      double x = RealOf(a[0]), y = RealOf(a[1]);
      double r = op == opAdd ? x + y : op == opSub ? x - y : x * y;
      if (!std::isfinite(r)) return false;
      a[0].kind = TKind::Number;
      a[0].num = r;
      return true;
    }
    case opDiv: {
      double x = RealOf(a[0]), y = RealOf(a[1]);
      if (y == 0) return false;
      double r = x / y;
      if (!std::isfinite(r)) return false;
      a[0].kind = TKind::Number;
      a[0].num = r;
      return true;
    }
    case opMod: return ModOperator(a);
    case opEq: case opGt: case opGe: case opLt: case opLe: case opNe: {
      TVariantRelationship r = integers ? Order<int64_t>(a[0].i, a[1].i) : Order<double>(RealOf(a[0]), RealOf(a[1]));
      a[0].kind = TKind::Boolean;
      a[0].b = Compare(op, r);
      return true;
    }
    default:
      return false;
  }
}

// The unary operators and the logic of booleans and integers held as themselves.
template <class V>
bool OtherOperator(uint16_t op, V* a) noexcept {
  switch (op) {
    case opNeg:
      if (a[0].kind == TKind::Number) {
        SetNumber(a[0], -a[0].num);
        return true;
      }
      if (a[0].kind == TKind::Integer && a[0].i != INT32_MIN) {
        SetInteger(a[0], -a[0].i);
        return true;
      }
      return false;
    case opPos:
      return true;
    case opAnd:
    case opOr:
    case opXor:
      if (a[0].kind == TKind::Boolean && a[1].kind == TKind::Boolean) {
        bool x = a[0].b, y = a[1].b;
        SetBoolean(a[0], op == opAnd ? (x && y) : op == opOr ? (x || y) : (x != y));
        return true;
      }
      if (a[0].kind == TKind::Integer && a[1].kind == TKind::Integer) {
        int32_t x = a[0].i, y = a[1].i;
        SetInteger(a[0], op == opAnd ? (x & y) : op == opOr ? (x | y) : (x ^ y));
        return true;
      }
      return false;
    case opNot:
      if (a[0].kind == TKind::Boolean) {
        SetBoolean(a[0], !a[0].b);
        return true;
      }
      if (a[0].kind == TKind::Integer) {
        SetInteger(a[0], ~a[0].i);
        return true;
      }
      return false;
    default:
      return false;
  }
}

// An operator of `n` operands that is no function, on numbers, integers and booleans held as
// themselves; false when the general path must work it out.
template <class V>
[[gnu::always_inline]] inline bool FastOperator(uint16_t op, V* a, int n) noexcept {
  if (n != 2) return OtherOperator(op, a);
  if (!IsNumber(a[0]) || !IsNumber(a[1])) return OtherOperator(op, a);
  // The commonest cases, reals with reals or integers, in place.
  if (a[0].kind == TKind::Number || a[1].kind == TKind::Number) {
    double x = RealOf(a[0]), y = RealOf(a[1]), r;
    switch (op) {
      case opAdd: r = x + y; break;
      case opSub: r = x - y; break;
      case opMul: r = x * y; break;
      case opEq: case opGt: case opGe: case opLt: case opLe: case opNe:
        a[0].kind = TKind::Boolean;
        a[0].b = Compare(op, Order<double>(x, y));
        return true;
      default: return NumberOperator(op, a);
    }
    if (!std::isfinite(r)) return false;
    a[0].kind = TKind::Number;
    a[0].num = r;
    return true;
  }
  return NumberOperator(op, a);
}

// Any operator but the named calls and the built-in functions, by the value rules of the
// platform's variants; raises what they raise.
Variant GeneralOperator(uint16_t op, const TValue* a, int n) {
  Variant s0, s1;
  const Variant& x = View(a[0], s0);
  const Variant& y = n > 1 ? View(a[1], s1) : x;
  Variant result;
  switch (op) {
    case opAdd: result = VarAdd(x, y); break;
    case opSub: result = VarSub(x, y); break;
    case opMul: result = VarMul(x, y); break;
    case opDiv: result = VarDiv(x, y); break;
    case opMod: result = VarMod(x, y); break;
    case opPower: result = VarPower(x, y); break;
    case opNeg: result = VarNeg(x); break;
    case opPos: result = x; break;
    case opAnd: result = VarAnd(x, y); break;
    case opOr: result = VarOr(x, y); break;
    case opXor: result = VarXor(x, y); break;
    case opNot: result = VarNot(x); break;
    case opColon: break;  // two operands, the empty value
    default: result = Variant(Compare(op, VarCompare(x, y))); break;  // comparisons
  }
  return result;
}

}  // namespace

// -- The evaluation state --------------------------------------------------------------------

struct TExpress::TEvalState {
  std::array<TValue, kValStackSize> valStack;
  std::array<TQuick, kValStackSize> quick;  // the quick evaluation's stack
  Variant quickHeld;                         // its result, when held as a value of its own
  int pValStack = 0;
  int valHigh = 0;      // entries above this index were never used in this evaluation
  int insertions = 0;
  bool refs = false;    // a Ref entry may be on the stack
  bool held = false;    // an entry may hold a value of its own
  const TExprTokens* steps = nullptr;  // the prepared expression being run
  TVarList ParaList;
  TParser WordPharser;

  bool Room() const noexcept { return pValStack < kValStackSize; }
  // The next entry; the caller made sure there is room.
  TValue& Push() noexcept {
    TValue& v = valStack[pValStack++];
    if (pValStack > valHigh) valHigh = pValStack;
    return v;
  }
  // An entry takes a value of its own; Reset lets it go.
  void Store(TValue& v, Variant&& value) noexcept {
    SetValue(v, std::move(value));
    held = true;
  }
  bool PushValue(Variant&& value) {
    if (!Room()) return false;
    Store(Push(), std::move(value));
    return true;
  }
  // The empty value that marks where the arguments of a named call begin.
  bool PushMarker() {
    if (!Room()) return false;
    SetValue(Push(), Variant());
    return true;
  }
  // Applies an operator that is no function to the top `n` entries (n from 1 to 2). Quick,
  // only on numbers, integers and booleans (false for anything else, nothing changed).
  template <bool Quick = false>
  bool Operate(uint16_t op, int n) {
    if (pValStack < n) return false;
    TValue* a = &valStack[pValStack - n];
    if (!FastOperator(op, a, n)) {
      if (Quick) return false;
      Store(a[0], GeneralOperator(op, a, n));
    }
    if (n == 2) {
      Drop(a[1]);
      --pValStack;
    }
    return true;
  }
  // Every reference to a resolver's storage becomes a value of its own, before a call that
  // may change that storage.
  void HoldRefs() {
    if (!refs) return;
    for (int i = 0; i < pValStack; ++i)
      if (valStack[i].kind == TKind::Ref) Store(valStack[i], Variant(*valStack[i].ref));
    refs = false;
  }
  // Lets go of every value the evaluation left behind (objects are released here).
  void Reset() noexcept {
    if (held) {
      for (int i = 0; i < valHigh; ++i) Drop(valStack[i]);
      held = false;
    }
    pValStack = valHigh = insertions = 0;
    refs = false;
    steps = nullptr;
    ParaList.clear();
  }
};

// -- Reading a text into steps ---------------------------------------------------------------

// Reads the text with the operator stack and gives the steps to the sink. A sink returns false
// to stop: the running sink when a step failed, the recording sink after a step that cannot
// be taken (recorded as Fail). Returns false when stopped, else the sink's End.
template <class Sink>
bool TExpress::Translate(TParser& p, Sink& sink) {
  std::array<uint16_t, kOpStackSize> ops;
  int nOps = 0;
  bool prevIsStart = true;  // nothing read yet
  uint16_t prevOp = 0;      // the previous item's operator code; 0 when it was a value
  for (;;) {
    TWordType type = p.GetWord();
    uint16_t op = 0;
    bool value = true;
    switch (type) {
      case wtNone:
        break;
      case wtFunName:
        op = FindBuiltIn(p.AsString());
        if (op == 0) op = opFunc;
        value = false;
        break;
      case wtAryName:
        op = opArray;
        value = false;
        break;
      case wtVarName:
        if (!sink.Var(p.AsString())) return false;
        break;
      case wtFloat:
        if (!sink.Number(p.AsFloat())) return false;
        break;
      case wtString:
        if (!sink.Text(p.AsString())) return false;
        break;
      case wtOption:
        op = p.AsWord();
        // "&": the next item's text is read in place of the two; it is no item itself.
        if (op == opInsert) {
          if (!sink.Insert(p)) return false;
          continue;
        }
        value = false;
        break;
      default:  // keywords, comments, unknown tokens
        return sink.Fail();
    }
    if (type == wtNone) break;
    if (value) {
      prevIsStart = false;
      prevOp = 0;
      continue;
    }
    // An operator. A sign after the start or after an operator other than a closing bracket
    // is unary.
    if (prevIsStart || (prevOp != 0 && !IsClosing(prevOp))) {
      if (op == opSub) op = opNeg;
      else if (op == opAdd) op = opPos;
    }
    if (IsOpening(op)) {
      if (nOps >= kOpStackSize) return sink.Fail();
      ops[nOps++] = op;
    } else if (IsClosing(op) || op == opComma) {
      // Apply down to the opening bracket (either kind closes either kind); ")" pops it.
      for (;;) {
        if (nOps == 0) return sink.Fail();
        if (IsOpening(ops[nOps - 1])) break;
        if (!sink.Apply(ops[--nOps])) return false;
      }
      if (op != opComma) --nOps;
    } else if (op == opFunc || op == opArray) {
      // The operator, the name, and an empty value marking where the arguments begin.
      if (nOps >= kOpStackSize) return sink.Fail();
      ops[nOps++] = op;
      if (!sink.Call(op, p.AsString())) return false;
    } else {
      int prio = kOpInfo[op].priority;
      while (nOps > 0) {
        uint16_t top = ops[nOps - 1];
        if (IsOpening(top) || kOpInfo[top].priority < prio) break;
        if (!sink.Apply(ops[--nOps])) return false;
      }
      if (nOps >= kOpStackSize) return sink.Fail();
      ops[nOps++] = op;
    }
    prevIsStart = false;
    prevOp = op;
  }
  // The end: apply what is left. A bracket still open is unbalanced.
  while (nOps > 0) {
    if (IsOpening(ops[nOps - 1])) return sink.Fail();
    if (!sink.Apply(ops[--nOps])) return false;
  }
  return sink.End();
}

// Takes each step at once.
struct TExpress::TRunSink {
  TExpress& engine;
  TEvalState& st;
  Variant& result;

  bool Number(double d) {
    if (!st.Room()) return false;
    SetNumber(st.Push(), d);
    return true;
  }
  bool Text(const std::string& text) { return st.PushValue(Variant(text)); }
  bool Var(const std::string& name) { return engine.PushVariable(st, name, nullptr); }
  bool Call(uint16_t, const std::string& name) { return st.PushValue(Variant(name)) && st.PushMarker(); }
  bool Apply(uint16_t op) { return engine.Apply(st, op); }
  bool Fail() { return false; }
  // The next item must be a value; its text goes in front of the unread text.
  bool Insert(TParser& p) {
    Variant value;
    TWordType type = p.GetWord();
    if (type == wtVarName) {
      if (!engine.ReadVariable(st, p.AsString(), value)) return false;
    } else if (type == wtFloat) {
      value = Variant(p.AsFloat());
    } else if (type == wtString) {
      value = Variant(p.AsString());
    } else {
      return false;
    }
    std::string inserted = value.AsString();
    size_t rest = p.TextSize() - p.Position();
    if (++st.insertions > kMaxInsertions || inserted.size() > kMaxInsertedText ||
        rest > kMaxInsertedText - inserted.size())
      return false;
    p.InsertMacro(inserted);
    return true;
  }
  bool End() {
    if (st.pValStack != 1) return false;
    result = Take(st.valStack[0]);
    st.pValStack = 0;
    return true;
  }
};

// Keeps the steps of a prepared expression; works out operators of constant operands.
struct TExprRecorder {
  TExprTokens& t;
  bool fold;

  using Code = TExprTokens::TStepCode;
  uint32_t AddConst(Variant value) {
    t.FConsts.push_back(std::move(value));
    return static_cast<uint32_t>(t.FConsts.size() - 1);
  }
  void Step(Code code, uint16_t op, uint32_t index, double number = 0) {
    t.FSteps.push_back(TExprTokens::TStep{code, 0, op, index, number});
    t.FPushes += code == Code::Call ? 2 : code == Code::Number || code == Code::Const || code == Code::Var ? 1 : 0;
  }
  bool Number(double d) {
    Step(Code::Number, 0, 0, d);
    return true;
  }
  bool Text(const std::string& text) {
    Step(Code::Const, 0, AddConst(Variant(text)));
    return true;
  }
  bool Var(const std::string& name) {
    Step(Code::Var, 0, AddConst(Variant(name)));
    return true;
  }
  bool Call(uint16_t op, const std::string& name) {
    Step(Code::Call, op, AddConst(Variant(name)));
    return true;
  }
  bool Apply(uint16_t op) {
    if (fold && Fold(op)) return true;
    auto n = static_cast<uint8_t>(kOpInfo[op].operands);
    if (op == opFunc || op == opArray) {
      Step(Code::Named, op, 0);
    } else if (op >= kFirstBuiltIn) {
      Step(Code::BuiltIn, op, 0);
      t.FSteps.back().operands = n;
    } else if (!IsApplied(op)) {
      Step(Code::Fail, 0, 0);
      return false;
    } else if (n == 2 && !t.FSteps.empty() && t.FSteps.back().code == Code::Number) {
      // The right operand just pushed: one step for both.
      t.FSteps.back().code = Code::NumberOperate;
      t.FSteps.back().op = op;
      t.FSteps.back().operands = n;
    } else if (n == 2 && !t.FSteps.empty() && t.FSteps.back().code == Code::Var) {
      t.FSteps.back().code = Code::VarOperate;
      t.FSteps.back().op = op;
      t.FSteps.back().operands = n;
    } else {
      Step(Code::Operate, op, 0);
      t.FSteps.back().operands = n;
    }
    return true;
  }
  bool Fail() {
    Step(Code::Fail, 0, 0);
    return false;
  }
  bool Insert(TParser&) {
    t.FByText = true;
    return false;
  }
  bool End() { return true; }

  // An operator applied to constants just pushed becomes the constant it gives, unless that
  // fails (the failure then comes when the expression runs, with its message).
  bool Fold(uint16_t op) {
    if (!IsPure(op)) return false;
    size_t n = static_cast<size_t>(kOpInfo[op].operands);
    if (t.FSteps.size() < n) return false;
    TValue a[2];
    for (size_t i = 0; i < n; ++i) {
      const TExprTokens::TStep& s = t.FSteps[t.FSteps.size() - n + i];
      if (s.code == Code::Number) SetNumber(a[i], s.number);
      else if (s.code == Code::Const) SetRef(a[i], TKind::Const, &t.FConsts[s.index]);
      else return false;
    }
    try {
      if (!FastOperator(op, a, static_cast<int>(n))) SetValue(a[0], GeneralOperator(op, a, static_cast<int>(n)));
    } catch (...) {
      return false;
    }
    t.FSteps.resize(t.FSteps.size() - n);
    if (a[0].kind == TKind::Number) Number(a[0].num);
    else Step(Code::Const, 0, AddConst(Take(a[0])));
    return true;
  }
};

// The tree of an expression on numbers: built from its steps as the stack would take them,
// run by calling the root. A node that meets anything else (a text, an empty value, a failing
// operation) gives up, and the expression is evaluated by its steps as before: the tree only
// ever gives what the steps give.
struct TExpress::TNumTree {
  using Node = TExprTokens::TNumNode;
  using Code = TExprTokens::TStepCode;

  // Values as a node gives them: kind Value is a node that gave up.
  [[gnu::always_inline]] static TQuick GaveUp() { return TQuick(); }
  [[gnu::always_inline]] static TQuick NumberValue(double d) {
    TQuick v;
    SetNumber(v, d);
    return v;
  }
  [[gnu::always_inline]] static TQuick IntegerValue(int32_t i) {
    TQuick v;
    SetInteger(v, i);
    return v;
  }
  [[gnu::always_inline]] static TQuick BooleanValue(bool b) {
    TQuick v;
    SetBoolean(v, b);
    return v;
  }
  [[gnu::always_inline]] static bool Failed(const TQuick& v) { return v.kind == TKind::Value; }

  static TQuick Number(TExpress&, const TExprTokens&, const Node& n) { return NumberValue(n.left.number); }
  static TQuick Integer(TExpress&, const TExprTokens&, const Node& n) { return IntegerValue(n.integer); }
  static TQuick Boolean(TExpress&, const TExprTokens&, const Node& n) { return BooleanValue(n.integer != 0); }
  // A stored number or boolean; gives up on any other kind.
  [[gnu::always_inline]] static TQuick LoadStored(const Variant& stored) {
    switch (stored.VarType()) {
      case varDouble: return NumberValue(stored.AsDouble());
      case varInteger: return IntegerValue(stored.AsInteger());
      case varBoolean: return BooleanValue(stored.AsBoolean());
      default: return GaveUp();
    }
  }
  [[gnu::always_inline]] static TQuick Load(const Variant* stored) {
    if (!stored) return GaveUp();
    return LoadStored(*stored);
  }
  // The name a slot of the expression stands for.
  static const std::string& NameOf(const TExprTokens& t, const TNameSlot& slot) {
    return t.FConsts[static_cast<size_t>(&slot - t.FSlots.data())].TextRef();
  }
  // The resolver asked for a variable whose slot does not hold it (first time, or names changed).
  [[gnu::noinline]] static const Variant* FindVar(TExpress& e, const TExprTokens& t, TNameSlot& slot) {
    return e.FindVarSlot(NameOf(t, slot), slot);
  }
  [[gnu::always_inline]] static TQuick VarValue(TExpress& e, const TExprTokens& t, TNameSlot& slot) {
    return Load(e.SlotValid(slot) ? slot.Value : FindVar(e, t, slot));
  }
  static TQuick Var(TExpress& e, const TExprTokens& t, const Node& n) { return VarValue(e, t, *n.left.slot); }
  static TQuick Element(TExpress& e, const TExprTokens& t, const Node& n) {
    const Node& index = *n.right.node;
    TQuick at = index.eval(e, t, index);
    int32_t i;
    if (!IsNumber(at) || !IntegerOf(at, i)) return GaveUp();
    TNameSlot& slot = *n.left.slot;
    if (e.SlotValid(slot) && slot.Items) {  // the array the resolver found for this name before
      if (i < 1 || static_cast<size_t>(i) > slot.Items->size()) return GaveUp();
      return LoadStored((*slot.Items)[static_cast<size_t>(i) - 1]);
    }
    return Load(e.FindElementSlot(NameOf(t, slot), slot, i));
  }
  template <uint16_t Op>
  static TQuick Unary(TExpress& e, const TExprTokens& t, const Node& n) {
    const Node& x = *n.left.node;
    TQuick v = x.eval(e, t, x);
    if (Failed(v) || !OtherOperator(Op, &v)) return GaveUp();
    return v;
  }
  // What a binary node knows of its operands when it is made: a variable or a number is read
  // in place, anything else is a node of its own that is called.
  enum class TOperand { Node, Var, Num };
  template <TOperand K>
  [[gnu::always_inline]] static TQuick Operand(TExpress& e, const TExprTokens& t, TExprTokens::TNumArg a) {
    if constexpr (K == TOperand::Num) {
      return NumberValue(a.number);
    } else if constexpr (K == TOperand::Var) {
      return VarValue(e, t, *a.slot);
    } else {
      return a.node->eval(e, t, *a.node);
    }
  }
  static TOperand OperandOf(TExprTokens::TNumEval eval) {
    return eval == &Var ? TOperand::Var : eval == &Number ? TOperand::Num : TOperand::Node;
  }
  // MOD by a whole number d (1 <= d <= 2^31) with its reciprocal `magic` (2^64 / d rounded up,
  // modulo 2^64): the remainder of x / d for every 32-bit x, without a division.
  static uint64_t ModMagic(uint32_t d) { return UINT64_MAX / d + 1; }
  [[gnu::always_inline]] static uint32_t ModBy(uint32_t x, uint64_t magic, uint32_t d) {
    uint64_t low = magic * x;
    return static_cast<uint32_t>((static_cast<unsigned __int128>(low) * d) >> 64);
  }

  // The operator on two values by FastOperator, for the cases the inline paths below leave.
  template <uint16_t Op>
  [[gnu::noinline]] static TQuick Operate(TQuick x, TQuick y) {
    TQuick a[2] = {x, y};
    if constexpr (Op == opMod) {
      if (!IsNumber(a[0]) || !IsNumber(a[1]) || !ModOperator(a)) return GaveUp();
    } else if (!FastOperator(Op, a, 2)) {
      return GaveUp();
    }
    switch (a[0].kind) {
      case TKind::Number: return NumberValue(a[0].num);
      case TKind::Integer: return IntegerValue(a[0].i);
      default: return BooleanValue(a[0].b);
    }
  }
  static constexpr bool IsComparison(uint16_t op) { return op >= opEq && op <= opNe; }
  // A binary operator on the operands' values: reals (with reals or integers) in place, as
  // FastOperator works them out, the rest by Operate.
  template <uint16_t Op>
  [[gnu::always_inline]] static TQuick Apply(TQuick x, TQuick y) {
    if constexpr (Op == opAdd || Op == opSub || Op == opMul || IsComparison(Op)) {
      if ((x.kind == TKind::Number && (y.kind == TKind::Number || y.kind == TKind::Integer)) ||
          (x.kind == TKind::Integer && y.kind == TKind::Number)) {
        double a = RealOf(x), b = RealOf(y);
        if constexpr (IsComparison(Op)) {
          return BooleanValue(Compare(Op, Order<double>(a, b)));
        } else {
          double r = Op == opAdd ? a + b : Op == opSub ? a - b : a * b;
          if (!std::isfinite(r)) return GaveUp();
          return NumberValue(r);
        }
      }
    }
    return Operate<Op>(x, y);
  }

  template <uint16_t Op, TOperand L, TOperand R>
  static TQuick Binary(TExpress& e, const TExprTokens& t, const Node& n) {
    if constexpr (Op == opMod && R == TOperand::Num) {
      // The divisor was read as an integer when the node was made (n.integer, n.magic).
      if (n.integer != 0) {
        TQuick v = Operand<L>(e, t, n.left);
        int32_t x;
        if (!IsNumber(v) || !IntegerOf(v, x)) return GaveUp();
        uint32_t size = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
        auto r = static_cast<int32_t>(ModBy(size, n.magic, static_cast<uint32_t>(n.integer)));
        return IntegerValue(x < 0 ? -r : r);  // the sign of the dividend, as "%" gives it
      }
    }
    if constexpr (L != TOperand::Node && R == TOperand::Node) {
      // The child node first, so that no value waits across its call (reading an operand has
      // no effect beyond its slot, so the order changes nothing).
      TQuick y = Operand<R>(e, t, n.right);
      if (Failed(y)) return GaveUp();
      TQuick x = Operand<L>(e, t, n.left);
      if (Failed(x)) return GaveUp();
      return Apply<Op>(x, y);
    } else {
      TQuick x = Operand<L>(e, t, n.left);
      if (Failed(x)) return GaveUp();
      TQuick y = Operand<R>(e, t, n.right);
      if (Failed(y)) return GaveUp();
      return Apply<Op>(x, y);
    }
  }

  template <uint16_t Op, TOperand L>
  static TExprTokens::TNumEval BinaryFor(TOperand r) {
    switch (r) {
      case TOperand::Var: return &Binary<Op, L, TOperand::Var>;
      case TOperand::Num: return &Binary<Op, L, TOperand::Num>;
      default: return &Binary<Op, L, TOperand::Node>;
    }
  }
  template <uint16_t Op>
  static TExprTokens::TNumEval BinaryFor(TOperand l, TOperand r) {
    switch (l) {
      case TOperand::Var: return BinaryFor<Op, TOperand::Var>(r);
      case TOperand::Num: return BinaryFor<Op, TOperand::Num>(r);
      default: return BinaryFor<Op, TOperand::Node>(r);
    }
  }
  template <uint16_t... Ops>
  static TExprTokens::TNumEval Pick(uint16_t op, std::integer_sequence<uint16_t, Ops...>, TExprTokens::TNumEval l,
                                    TExprTokens::TNumEval r) {
    TExprTokens::TNumEval eval = nullptr;
    if (r)
      ((op == Ops ? (eval = BinaryFor<Ops>(OperandOf(l), OperandOf(r))) : nullptr), ...);
    else
      ((op == Ops ? (eval = &Unary<Ops>) : nullptr), ...);
    return eval;
  }
  // The operators a node works out: those FastOperator knows (not "^", which it never takes).
  // `r` is none for a unary operator.
  static TExprTokens::TNumEval ForOperator(uint16_t op, TExprTokens::TNumEval l, TExprTokens::TNumEval r) {
    bool unary = op == opNot || op == opNeg || op == opPos;
    if (unary != !r) return nullptr;
    if (unary) return Pick(op, std::integer_sequence<uint16_t, opNot, opNeg, opPos>{}, l, r);
    return Pick(op,
                std::integer_sequence<uint16_t, opAdd, opSub, opMul, opDiv, opMod, opEq, opGt, opGe, opLt, opLe,
                                      opNe, opAnd, opOr, opXor>{},
                l, r);
  }

  // A node while the tree is built: its operands by position in the tree (or, for a variable
  // or array, by its name's constant), made into pointers once the tree stands.
  struct TProto {
    TExprTokens::TNumEval eval = nullptr;
    uint32_t left = 0;
    uint32_t right = 0;
    int operands = 0;  // of an operator: 1 or 2; 0 for a leaf and an array element
    double number = 0;
    int32_t integer = 0;
    uint64_t magic = 0;
  };

  // Builds the tree, or leaves it empty when a step is not one a node takes.
  static void Build(TExprTokens& t) {
    constexpr uint32_t kCall = UINT32_MAX;  // on the stack below: a named array's marker
    std::vector<uint32_t> stack;  // nodes, and kCall - name's constant for an array's marker
    std::vector<uint32_t> names;
    std::vector<TProto> tree;
    auto add = [&](TProto n) {
      tree.push_back(n);
      stack.push_back(static_cast<uint32_t>(tree.size() - 1));
    };
    auto operate = [&](uint16_t op, int operands) {
      if ((operands != 1 && operands != 2) || stack.size() < static_cast<size_t>(operands)) return false;
      TProto n;
      n.operands = operands;
      if (operands == 2) {
        n.right = stack.back();
        stack.pop_back();
      }
      n.left = stack.back();
      stack.pop_back();
      if (n.left == kCall || (operands == 2 && n.right == kCall)) return false;
      n.eval = ForOperator(op, tree[n.left].eval, operands == 2 ? tree[n.right].eval : nullptr);
      if (!n.eval) return false;
      if (op == opMod && tree[n.right].eval == &Number) {
        TQuick divisor;
        int32_t d;
        SetNumber(divisor, tree[n.right].number);
        if (IntegerOf(divisor, d) && d != 0) {
          uint32_t size = d < 0 ? 0u - static_cast<uint32_t>(d) : static_cast<uint32_t>(d);
          n.integer = static_cast<int32_t>(size);  // 2^31 comes back as INT32_MIN, still not 0
          n.magic = ModMagic(size);
        }
      }
      add(n);
      return true;
    };
    if (t.FByText || t.FPushes >= kValStackSize) return;
    for (const TExprTokens::TStep& s : t.FSteps) {
      switch (s.code) {
        case Code::Number:
        case Code::NumberOperate:
          add(TProto{&Number, 0, 0, 0, s.number});
          if (s.code == Code::NumberOperate && !operate(s.op, s.operands)) return;
          break;
        case Code::Var:
        case Code::VarOperate:
          add(TProto{&Var, s.index});
          if (s.code == Code::VarOperate && !operate(s.op, s.operands)) return;
          break;
        case Code::Const: {
          // A constant worked out beforehand: a number, integer or boolean only.
          const Variant& c = t.FConsts[s.index];
          if (c.VarType() == varDouble) add(TProto{&Number, 0, 0, 0, c.AsDouble()});
          else if (c.VarType() == varInteger) add(TProto{&Integer, 0, 0, 0, 0, c.AsInteger()});
          else if (c.VarType() == varBoolean) add(TProto{&Boolean, 0, 0, 0, 0, c.AsBoolean() ? 1 : 0});
          else return;
          break;
        }
        case Code::Operate:
          if (!operate(s.op, s.operands)) return;
          break;
        case Code::Call:
          if (s.op != opArray || !t.FConsts[s.index].IsText()) return;
          stack.push_back(kCall);
          names.push_back(s.index);
          break;
        case Code::Named:
          // An element with exactly one index: the marker, then one node.
          if (s.op != opArray || stack.size() < 2 || stack[stack.size() - 2] != kCall ||
              stack.back() == kCall)
            return;
          {
            TProto n{&Element, names.back(), stack.back()};
            names.pop_back();
            stack.resize(stack.size() - 2);
            add(n);
          }
          break;
        default:
          return;
      }
    }
    if (stack.size() != 1 || stack.back() == kCall || stack.back() != tree.size() - 1) return;
    Link(t, tree);
  }

  // The nodes of a finished tree, each operand read where the node's way of reading it says.
  static void Link(TExprTokens& t, const std::vector<TProto>& tree) {
    t.FTree.resize(tree.size());
    auto child = [&](uint32_t index) {
      const TProto& c = tree[index];
      TExprTokens::TNumArg a{nullptr};
      switch (OperandOf(c.eval)) {
        case TOperand::Var: a.slot = &t.FSlots[c.left]; break;
        case TOperand::Num: a.number = c.number; break;
        case TOperand::Node: a.node = &t.FTree[index]; break;
      }
      return a;
    };
    for (size_t i = 0; i < tree.size(); ++i) {
      const TProto& p = tree[i];
      Node& n = t.FTree[i];
      n.eval = p.eval;
      n.integer = p.integer;
      n.magic = p.magic;
      if (p.eval == &Var) {
        n.left.slot = &t.FSlots[p.left];
      } else if (p.eval == &Number) {
        n.left.number = p.number;
      } else if (p.eval == &Element) {
        n.left.slot = &t.FSlots[p.left];
        n.right.node = &t.FTree[p.right];
      } else if (p.operands == 1) {
        n.left.node = &t.FTree[p.left];
      } else if (p.operands == 2) {
        n.left = child(p.left);
        n.right = child(p.right);
      }
    }
  }
};

TExprTokens& TExprTokens::operator=(const TExprTokens& other) {
  if (this != &other) *this = TExprTokens(other.FText);
  return *this;
}

TExprTokens& TExprTokens::operator=(TExprTokens&& other) noexcept {
  if (this == &other) return *this;
  FText = std::move(other.FText);
  FSteps = std::move(other.FSteps);
  FConsts = std::move(other.FConsts);
  FSlots = std::move(other.FSlots);
  FByText = std::exchange(other.FByText, false);
  FPushes = std::exchange(other.FPushes, 0);
  FChain = std::exchange(other.FChain, false);
  FTree = std::move(other.FTree);
  FRoot = std::exchange(other.FRoot, TNumNode{});
  return *this;
}


TExprTokens::TExprTokens(std::string_view text) : FText(text) {
  TParser p;
  p.SetBuf(FText);
  int tokens = 0;
  for (TWordType t = p.GetWord(); t != wtNone; t = p.GetWord()) {
    ++tokens;
    if (t == wtOption && p.AsWord() == opInsert) FByText = true;
  }
  if (FByText) return;
  p.SetBuf(FText);
  TExprRecorder recorder{*this, tokens <= kMaxFoldTokens};
  TExpress::Translate(p, recorder);
  FSlots.resize(FConsts.size());
  using Code = TStepCode;
  FChain = !FSteps.empty() && (FSteps[0].code == Code::Var || FSteps[0].code == Code::Number);
  for (size_t i = 1; FChain && i < FSteps.size(); ++i)
    FChain = (FSteps[i].code == Code::VarOperate || FSteps[i].code == Code::NumberOperate) && FSteps[i].operands == 2;
  TExpress::TNumTree::Build(*this);
  if (!FTree.empty()) FRoot = FTree.back();
}

const std::string* TExprTokens::SingleVariable() const noexcept {
  if (FByText || FSteps.size() != 1 || FSteps[0].code != TStepCode::Var) return nullptr;
  return &FConsts[FSteps[0].index].TextRef();
}

// -- Evaluation ------------------------------------------------------------------------------

TExpress::TExpress() = default;

// Made at the first evaluation: every page of a document has an engine, most never evaluate.
TExpress::TEvalState& TExpress::MakeState() {
  FState = std::make_unique<TEvalState>();
  return *FState;
}

TExpress::~TExpress() = default;

int TExpress::ParsCount() const noexcept {
  const TEvalState* st = FActive ? FActive : FState.get();
  return st ? static_cast<int>(st->ParaList.size()) : 0;
}

bool TExpress::Cal(std::string_view text, Variant& value) { return CalFrom(text, nullptr, value); }

// The quick evaluation's result as a Variant of its own.
[[gnu::always_inline]] inline Variant TakeQuick(TQuick& v, Variant& held) {
  switch (v.kind) {
    case TKind::Value: return std::move(held);
    case TKind::Const:
    case TKind::Ref: return *v.ref;
    case TKind::Number: return Variant(v.num);
    case TKind::Integer: return Variant(v.i);
    case TKind::Boolean: return Variant(v.b);
  }
  return Variant();
}

void TExpress::TakeQuickValue(Variant& value) {
  TEvalState& st = State();
  TQuick& v = st.quick[0];
  if (v.kind == TKind::Number || v.kind == TKind::Integer) StoreQuick(value, v);
  else value = TakeQuick(v, st.quickHeld);
}

bool TExpress::Cal(const TExprTokens& tokens, Variant& value) {
  if (TQuick v; RunTree(tokens, v)) {
    StoreQuick(value, v);
    return true;
  }
  if (QuickRun(tokens)) {
    value = TakeQuick(FState->quick[0], FState->quickHeld);
    FErrorNum = 0;
    return true;
  }
  return CalFrom(tokens.FText, tokens.FByText ? nullptr : &tokens, value);
}

bool TExpress::CalCondition(const TExprTokens& tokens, Variant& value, int& truth) {
  truth = -1;
  TQuick tree;
  bool byTree = RunTree(tokens, tree);
  if (byTree || QuickRun(tokens)) {
    FErrorNum = 0;
    TQuick& v = byTree ? tree : FState->quick[0];
    truth = QuickTruth(v);
    if (truth < 0) value = TakeQuick(v, FState->quickHeld);
    return true;
  }
  return CalFrom(tokens.FText, tokens.FByText ? nullptr : &tokens, value);
}

// Most expressions of a running macro need nothing but numbers and variables: taken quick on
// the idle stacks, they need none of the set-up of a full evaluation. True when it was taken
// so, with the value in the first entry of the stacks (`hold`: not in a variable).
bool TExpress::QuickRun(const TExprTokens& tokens, bool hold) {
  if (tokens.FPushes >= kValStackSize || FActive) return false;
  try {
    if (RunTree(tokens, State().quick[0])) return true;
    if (!(tokens.FChain ? QuickChain(State(), tokens) : QuickSteps(State(), tokens))) return false;
  } catch (const std::exception&) {
    return false;  // the full evaluation meets it again and reports it
  }
  // A stored value becomes one of its own, when the caller may add variables before taking it.
  TQuick& v = FState->quick[0];
  if (hold && v.kind == TKind::Ref) {
    FState->quickHeld = *v.ref;
    v.kind = TKind::Value;
  }
  return true;
}

bool TExpress::CalFrom(std::string_view text, const TExprTokens* tokens, Variant& value) {
  if (!value.IsEmpty()) value.Clear();
  FErrorNum = 0;
  bool ok = false;
  if (FDepth < kMaxNesting) {
    // A nested evaluation uses the stacks of its level, made the first time that level is used.
    TEvalState* st = &State();
    if (FActive) {
      size_t level = static_cast<size_t>(FDepth) - 1;
      if (FNested.size() <= level) FNested.push_back(std::make_unique<TEvalState>());
      st = FNested[level].get();
    }
    TEvalState* outer = FActive;
    FActive = st;
    ++FDepth;
    try {
      if (!tokens) {
        ok = EvaluateText(*st, text, value);
      } else if (RunSteps(*st, *tokens)) {
        value = Take(st->valStack[0]);
        ok = true;
      }
    } catch (const std::exception& e) {
      FErrorMessage = e.what();
      ok = false;
    }
    st->Reset();
    FActive = outer;
    --FDepth;
  }
  // A nested evaluation that failed inside a resolver does not make this one fail.
  FErrorNum = ok ? 0 : kExpressionError;
  if (!ok) value.Clear();
  if (FErrorNum != 0 && FOnError) FOnError(*this);
  return ok;
}

bool TExpress::EvaluateText(TEvalState& st, std::string_view text, Variant& value) {
  st.WordPharser.SetBuf(text);
  TRunSink sink{*this, st, value};
  return Translate(st.WordPharser, sink);
}

// Takes the steps of a prepared expression, leaving the value as the one entry of the stack;
// false on any failure.
bool TExpress::RunSteps(TEvalState& st, const TExprTokens& tokens) {
  using Code = TExprTokens::TStepCode;
  st.steps = &tokens;
  for (const TExprTokens::TStep& s : tokens.FSteps) {
    switch (s.code) {
      case Code::Number:
        if (!st.Room()) return false;
        SetNumber(st.Push(), s.number);
        break;
      case Code::Const:
        if (!st.Room()) return false;
        SetRef(st.Push(), TKind::Const, &tokens.FConsts[s.index]);
        break;
      case Code::Var:
      case Code::VarOperate: {
        TNameSlot& slot = tokens.FSlots[s.index];
        const std::string& name = tokens.FConsts[s.index].TextRef();
        const Variant* stored = SlotValid(slot) ? slot.Value : FindVarSlot(name, slot);
        if (stored) {
          if (!st.Room()) return false;
          SetStored(st.Push(), *stored, st.refs);
        } else if (!PushVariable(st, name, nullptr)) {
          return false;
        }
        if (s.code == Code::VarOperate && !st.Operate(s.op, s.operands)) return false;
        break;
      }
      case Code::NumberOperate:
        if (!st.Room()) return false;
        SetNumber(st.Push(), s.number);
        if (!st.Operate(s.op, s.operands)) return false;
        break;
      case Code::Operate:
        if (!st.Operate(s.op, s.operands)) return false;
        break;
      case Code::Call:
        if (!st.Room()) return false;
        SetRef(st.Push(), TKind::Const, &tokens.FConsts[s.index]);
        if (!st.PushMarker()) return false;
        break;
      case Code::BuiltIn:
        if (!ApplyBuiltIn(st, s.op, s.operands)) return false;
        break;
      case Code::Named:
        if (s.op == opArray) {
          TValue* top = &st.valStack[st.pValStack - 1];
          if (const Variant* element = st.pValStack >= 3 ? FindElement(tokens, top) : nullptr) {
            st.pValStack -= 2;
            SetStored(top[-2], *element, st.refs);
            break;
          }
        }
        if (!CallNamed(st, s.op)) return false;
        break;
      case Code::Fail:
        return false;
    }
  }
  return st.pValStack == 1;
}

// Takes the steps of a prepared expression only while they neither call out of the engine
// (resolvers, handlers, built-in functions) nor make values of their own: numbers, integers
// and booleans as themselves, constants and stored values by reference. The stacks are idle
// and every value in them empty, and the expression cannot fill them (FPushes). True with the
// value in the first entry; false when it needs more, with nothing changed but that entry and
// the slots: the full evaluation then takes over.
[[gnu::always_inline]] inline bool TExpress::QuickSteps(TEvalState& st, const TExprTokens& tokens) {
  using Code = TExprTokens::TStepCode;
  TQuick* const base = st.quick.data();
  TQuick* sp = base;  // the next free entry
  auto operate = [&](uint16_t op, int n) __attribute__((always_inline)) {
    if (sp - base < n) return false;
    TQuick* a = sp - n;
    if (!FastOperator(op, a, n)) return false;
    sp -= n - 1;
    return true;
  };
  // The same for the binary operators (steps with a number or variable are always binary).
  auto operate2 = [&](uint16_t op) __attribute__((always_inline)) {
    if (sp - base < 2 || !FastOperator(op, sp - 2, 2)) return false;
    --sp;
    return true;
  };
  for (const TExprTokens::TStep& s : tokens.FSteps) {
    switch (s.code) {
      case Code::Number:
      case Code::NumberOperate:
        sp->kind = TKind::Number;
        sp->num = s.number;
        ++sp;
        if (s.code == Code::NumberOperate && !operate2(s.op)) return false;
        break;
      case Code::Const:
        sp->kind = TKind::Const;
        sp->ref = &tokens.FConsts[s.index];
        ++sp;
        break;
      case Code::Var:
      case Code::VarOperate: {
        TNameSlot& slot = tokens.FSlots[s.index];
        const Variant* stored = SlotValid(slot) ? slot.Value : FindVarSlot(tokens.FConsts[s.index].TextRef(), slot);
        if (!stored) return false;
        bool refs = false;
        SetStored(*sp++, *stored, refs);
        if (s.code == Code::VarOperate && !operate2(s.op)) return false;
        break;
      }
      case Code::Operate:
        if (!(s.operands == 2 ? operate2(s.op) : operate(s.op, s.operands))) return false;
        break;
      case Code::Call:
        sp->kind = TKind::Const;
        sp->ref = &tokens.FConsts[s.index];
        sp[1].kind = TKind::Value;  // the marker: an empty value
        sp += 2;
        break;
      case Code::Named: {
        const Variant* element = s.op == opArray && sp - base >= 3 ? FindElement(tokens, sp - 1) : nullptr;
        if (!element) return false;
        sp -= 2;
        bool refs = false;
        SetStored(sp[-1], *element, refs);
        break;
      }
      default:  // built-in functions, failures
        return false;
    }
  }
  return sp - base == 1;
}

// QuickSteps for a chain (FChain): the value so far, each operator applied to it with its
// variable or number, in the order the steps give.
bool TExpress::QuickChain(TEvalState& st, const TExprTokens& tokens) {
  using Code = TExprTokens::TStepCode;
  TQuick* const a = st.quick.data();
  auto load = [&](TQuick& v, const TExprTokens::TStep& s) __attribute__((always_inline)) {
    if (s.code == Code::Number || s.code == Code::NumberOperate) {
      v.kind = TKind::Number;
      v.num = s.number;
      return true;
    }
    TNameSlot& slot = tokens.FSlots[s.index];
    const Variant* stored = SlotValid(slot) ? slot.Value : FindVarSlot(tokens.FConsts[s.index].TextRef(), slot);
    if (!stored) return false;
    bool refs = false;
    SetStored(v, *stored, refs);
    return true;
  };
  const TExprTokens::TStep* s = tokens.FSteps.data();
  const TExprTokens::TStep* const end = s + tokens.FSteps.size();
  if (!load(a[0], *s)) return false;
  for (++s; s != end; ++s)
    if (!load(a[1], *s) || !FastOperator(s->op, a, 2)) return false;
  return true;
}

// A variable through the resolvers: GetVarValue, then OnGetValue.
bool TExpress::ReadVariable(TEvalState& st, const std::string& name, Variant& value) {
  st.HoldRefs();
  if (GetVarValue(name, value)) return true;
  if (FOnGetValue) {
    bool exist = false;
    FOnGetValue(*this, name, value, exist);
    if (exist) return true;
  }
  return false;
}

// Pushes a variable's value: from the engine's own storage when it has the variable (found
// through `slot`), else through the resolvers. An unknown name fails.
bool TExpress::PushVariable(TEvalState& st, const std::string& name, TNameSlot* slot) {
  if (slot) {
    if (const Variant* stored = SlotValid(*slot) ? slot->Value : FindVarSlot(name, *slot)) {
      if (!st.Room()) return false;
      SetStored(st.Push(), *stored, st.refs);
      return true;
    }
  }
  Variant value;
  if (!ReadVariable(st, name, value)) return false;
  return st.PushValue(std::move(value));
}

// Pops the operator's operands (the first popped is the last operand) and pushes its result.
bool TExpress::Apply(TEvalState& st, uint16_t op) {
  if (op == opFunc || op == opArray) return CallNamed(st, op);
  int n = kOpInfo[op].operands;
  if (op >= kFirstBuiltIn) return ApplyBuiltIn(st, op, n);
  if (st.pValStack < n || !IsApplied(op)) return false;
  return st.Operate(op, n);
}

bool TExpress::ApplyBuiltIn(TEvalState& st, uint16_t op, int n) {
  if (st.pValStack < n) return false;
  if (n == 0 && st.pValStack >= kValStackSize) return false;
  TValue* a = &st.valStack[st.pValStack - n];
  Variant args[3];
  for (int i = 0; i < n; ++i) args[i] = Take(a[i]);
  Variant result = CallBuiltIn(op, args);
  if (n == 0) return st.PushValue(std::move(result));
  st.Store(a[0], std::move(result));
  for (int i = 1; i < n; ++i) Drop(a[i]);
  st.pValStack -= n - 1;
  return true;
}

// An element, with one index, of an array the engine keeps: `top` and the two entries below
// it are the array's name, the marker and a number. nullptr when it is not that.
template <class V>
const Variant* TExpress::FindElement(const TExprTokens& tokens, const V* top) {
  const V& name = top[-2];
  int32_t index;
  if (!IsNumber(*top) || !IsEmptyValue(top[-1]) || name.kind != TKind::Const || !name.ref->IsText() ||
      !IntegerOf(*top, index))
    return nullptr;
  TNameSlot& slot = tokens.FSlots[static_cast<size_t>(name.ref - tokens.FConsts.data())];
  const Variant* element = FindElementSlot(name.ref->TextRef(), slot, index);
  return element && !element->IsEmpty() ? element : nullptr;
}

// A named function or array: the values above the empty marker are the arguments, the value
// below it the name.
bool TExpress::CallNamed(TEvalState& st, uint16_t op) {
  int marker = st.pValStack - 1;
  while (marker >= 0 && !IsEmptyValue(st.valStack[marker])) --marker;
  if (marker < 1) return false;
  TValue& name = st.valStack[marker - 1];
  st.ParaList.clear();
  for (int i = marker + 1; i < st.pValStack; ++i) st.ParaList.push_back(Take(st.valStack[i]));
  st.pValStack = marker - 1;
  Variant held;
  const Variant* nameValue = &held;
  if (name.kind == TKind::Const) nameValue = name.ref;
  else held = Take(name);
  if (!nameValue->IsText()) return false;
  st.HoldRefs();
  Variant result;
  if (op == opFunc)
    GetFuncValue(nameValue->TextRef(), st.ParaList, result);
  else
    GetArrayValue(nameValue->TextRef(), st.ParaList, result);
  st.ParaList.clear();
  if (result.IsEmpty()) return false;
  return st.PushValue(std::move(result));
}

// -- Resolvers -------------------------------------------------------------------------------

const Variant* TExpress::FindVarSlot(const std::string&, TNameSlot&) { return nullptr; }

const Variant* TExpress::FindElementSlot(const std::string&, TNameSlot&, int32_t) { return nullptr; }

bool TExpress::GetVarValue(const std::string& name, Variant& value) {
  if (name == "PI") {
    value = Variant(3.141592653589793);
  } else if (name == "TRUE") {
    value = Variant(true);
  } else if (name == "FALSE") {
    value = Variant(false);
  } else if (name == "CRLF") {
    value = Variant("\r\n");
  } else if (name == "NULL") {
    value = Variant::Null();
  } else {
    return false;
  }
  return true;
}

void TExpress::GetArrayValue(const std::string& name, TVarList& para, Variant& value) {
  value.Clear();
  bool exist = false;
  if (FOnGetArray) FOnGetArray(*this, name, para, value, exist);
  if (!exist) value.Clear();
}

void TExpress::GetFuncValue(const std::string& name, TVarList& para, Variant& value) {
  value.Clear();
  bool exist = false;
  if (FOnGetFunc) FOnGetFunc(*this, name, para, value, exist);
  if (!exist) value.Clear();
}
