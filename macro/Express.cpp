#include "macro/Express.h"

#include <exception>

#include "Express_p.h"

namespace {

// Nested evaluations on one engine (a resolver evaluating again) beyond this depth fail.
constexpr int kMaxNesting = 32;
// "&" insertions of one evaluation, and the text they may grow to; beyond them it fails (a
// variable that inserts itself would otherwise never end).
constexpr int kMaxInsertions = 1000;
constexpr size_t kMaxInsertedText = 1 << 20;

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

inline bool IsOpening(uint16_t op) { return op == opOpen || op == opOpenBracket; }
inline bool IsClosing(uint16_t op) { return op == opClose || op == opCloseBracket; }

bool Compare(uint16_t op, const Variant& a, const Variant& b) {
  TVariantRelationship r = VarCompare(a, b);
  switch (op) {
    case opEq: return r == TVariantRelationship::vrEqual;
    case opNe: return r != TVariantRelationship::vrEqual;
    case opGt: return r == TVariantRelationship::vrGreaterThan;
    case opGe: return r != TVariantRelationship::vrLessThan;
    case opLt: return r == TVariantRelationship::vrLessThan;
    default: return r != TVariantRelationship::vrGreaterThan;  // opLe
  }
}

}  // namespace

enum class TExpress::TItem : uint8_t { End, Value, Operator, Bad };

struct TExpress::TEvalState {
  Variant parVal;  // the current item's value, or the name of a function or array
  std::array<uint16_t, kOpStackSize> opStack{};
  std::array<Variant, kValStackSize> valStack;
  int pOpStack = 0;
  int pValStack = 0;
  int valHigh = 0;  // values above this index were never used in this evaluation
  int insertions = 0;
  TVarList ParaList;
  TParser WordPharser;
  bool fromTokens = false;                      // reading tokens read before, not the text
  const TExprTokens::TToken* token = nullptr;   // the next of those tokens
  const TExprTokens::TToken* tokenEnd = nullptr;

  bool PushOp(uint16_t op) {
    if (pOpStack >= kOpStackSize) return false;
    opStack[pOpStack++] = op;
    return true;
  }
  bool PushVal(Variant&& v) {
    if (pValStack >= kValStackSize) return false;
    valStack[pValStack++] = std::move(v);
    if (pValStack > valHigh) valHigh = pValStack;
    return true;
  }
  // Lets go of every value the evaluation left behind (objects are released here).
  void Reset() {
    for (int i = 0; i < valHigh; ++i) valStack[i].Clear();
    pOpStack = pValStack = valHigh = insertions = 0;
    parVal.Clear();
    ParaList.clear();
  }
};

static constexpr auto kOpInfo = MakeOpInfo();

TExpress::TExpress() : FState(std::make_unique<TEvalState>()) {}

TExpress::~TExpress() = default;

int TExpress::ParsCount() const noexcept {
  const TEvalState* st = FActive ? FActive : FState.get();
  return static_cast<int>(st->ParaList.size());
}

TExprTokens::TExprTokens(std::string_view text) : FText(text) {
  TParser p;
  p.SetBuf(FText);
  for (TWordType t = p.GetWord(); t != wtNone; t = p.GetWord()) {
    if (t == wtOption && p.AsWord() == opInsert) FByText = true;
    uint16_t code = t == wtFunName ? FindBuiltIn(p.AsString()) : p.AsWord();
    FTokens.push_back(TToken{t, code, t == wtFloat ? p.AsFloat() : 0.0, p.AsString()});
  }
  if (FByText) FTokens.clear();
}

bool TExpress::Cal(std::string_view text, Variant& value) { return CalFrom(text, nullptr, value); }

bool TExpress::Cal(const TExprTokens& tokens, Variant& value) {
  return CalFrom(tokens.FText, tokens.FByText ? nullptr : &tokens, value);
}

bool TExpress::CalFrom(std::string_view text, const TExprTokens* tokens, Variant& value) {
  value.Clear();
  FErrorNum = 0;
  bool ok = false;
  if (FDepth < kMaxNesting) {
    // A nested evaluation uses the stacks of its level, made the first time that level is used.
    TEvalState* st = FState.get();
    if (FActive) {
      size_t level = static_cast<size_t>(FDepth) - 1;
      if (FNested.size() <= level) FNested.push_back(std::make_unique<TEvalState>());
      st = FNested[level].get();
    }
    TEvalState* outer = FActive;
    FActive = st;
    ++FDepth;
    try {
      ok = Evaluate(*st, text, tokens, value);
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

// The evaluation loop: operator precedence over two fixed stacks, tokens read once from left
// to right. Returns false on any failure (the caller sets error 11).
bool TExpress::Evaluate(TEvalState& st, std::string_view text, const TExprTokens* tokens,
                        Variant& value) {
  st.fromTokens = tokens != nullptr;
  if (tokens) {
    st.token = tokens->FTokens.data();
    st.tokenEnd = st.token + tokens->FTokens.size();
  } else {
    st.WordPharser.SetBuf(text);
  }
  bool prevIsStart = true;   // nothing read yet
  uint16_t prevOp = 0;       // the previous item's operator code; 0 when it was a value
  for (;;) {
    uint16_t op = 0;
    TItem item = ReadItem(st, op);
    // "&": the next item must be a value; its text is read in place of the two.
    while (item == TItem::Operator && op == opInsert) {
      if (ReadItem(st, op) != TItem::Value) return false;
      std::string inserted = st.parVal.AsString();
      // The text becomes the inserted text and the unread rest.
      size_t rest = st.WordPharser.TextSize() - st.WordPharser.Position();
      if (++st.insertions > kMaxInsertions || inserted.size() > kMaxInsertedText ||
          rest > kMaxInsertedText - inserted.size())
        return false;
      st.WordPharser.InsertMacro(inserted);
      item = ReadItem(st, op);
    }
    if (item == TItem::End) break;
    if (item == TItem::Bad) return false;
    if (item == TItem::Value) {
      if (!st.PushVal(std::move(st.parVal))) return false;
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
      if (!st.PushOp(op)) return false;
    } else if (IsClosing(op) || op == opComma) {
      // Apply down to the opening bracket (either kind closes either kind); ")" pops it.
      for (;;) {
        if (st.pOpStack == 0) return false;
        if (IsOpening(st.opStack[st.pOpStack - 1])) break;
        if (!Apply(st)) return false;
      }
      if (op != opComma) --st.pOpStack;
    } else if (op == opFunc || op == opArray) {
      // The operator, the name, and an empty value marking where the arguments begin.
      if (!st.PushOp(op) || !st.PushVal(std::move(st.parVal)) || !st.PushVal(Variant()))
        return false;
    } else {
      int prio = kOpInfo[op].priority;
      while (st.pOpStack > 0) {
        uint16_t top = st.opStack[st.pOpStack - 1];
        if (IsOpening(top) || kOpInfo[top].priority < prio) break;
        if (!Apply(st)) return false;
      }
      if (!st.PushOp(op)) return false;
    }
    prevIsStart = false;
    prevOp = op;
  }
  // The end: apply what is left. A bracket still open is unbalanced.
  while (st.pOpStack > 0) {
    if (IsOpening(st.opStack[st.pOpStack - 1])) return false;
    if (!Apply(st)) return false;
  }
  if (st.pValStack != 1) return false;
  value = std::move(st.valStack[0]);
  st.pValStack = 0;
  return true;
}

// Reads one item, from the text or from the tokens read before: a value into parVal, or an
// operator code (a function or array call leaves its name in parVal).
TExpress::TItem TExpress::ReadItem(TEvalState& st, uint16_t& op) {
  TWordType type;
  uint16_t code;
  double number = 0;
  const std::string* text;
  if (st.fromTokens) {
    if (st.token == st.tokenEnd) return TItem::End;
    const TExprTokens::TToken& t = *st.token++;
    type = t.type;
    code = t.code;
    number = t.number;
    text = &t.text;
  } else {
    TParser& p = st.WordPharser;
    type = p.GetWord();
    code = type == wtFunName ? FindBuiltIn(p.AsString()) : p.AsWord();
    if (type == wtFloat) number = p.AsFloat();
    text = &p.AsString();
  }
  switch (type) {
    case wtNone:
      return TItem::End;
    case wtFunName:
      op = code;
      if (op == 0) {
        op = opFunc;
        st.parVal = Variant(*text);
      }
      return TItem::Operator;
    case wtAryName:
      op = opArray;
      st.parVal = Variant(*text);
      return TItem::Operator;
    case wtVarName: {
      if (GetVarValue(*text, st.parVal)) return TItem::Value;
      if (FOnGetValue) {
        bool exist = false;
        FOnGetValue(*this, *text, st.parVal, exist);
        if (exist) return TItem::Value;
      }
      return TItem::Bad;
    }
    case wtFloat:
      st.parVal = Variant(number);
      return TItem::Value;
    case wtString:
      st.parVal = Variant(*text);
      return TItem::Value;
    case wtOption:
      op = code;
      return TItem::Operator;
    default:  // keywords, comments, unknown tokens
      return TItem::Bad;
  }
}

bool TExpress::Apply(TEvalState& st) {
  uint16_t op = st.opStack[--st.pOpStack];
  if (op == opFunc || op == opArray) return CallNamed(st, op);
  int n = kOpInfo[op].operands;
  if (st.pValStack < n) return false;
  if (n == 0 && st.pValStack >= kValStackSize) return false;
  Variant* args = &st.valStack[st.pValStack - n];
  Variant result;
  switch (op) {
    case opAdd: result = VarAdd(args[0], args[1]); break;
    case opSub: result = VarSub(args[0], args[1]); break;
    case opMul: result = VarMul(args[0], args[1]); break;
    case opDiv: result = VarDiv(args[0], args[1]); break;
    case opMod: result = VarMod(args[0], args[1]); break;
    case opPower: result = VarPower(args[0], args[1]); break;
    case opNeg: result = VarNeg(args[0]); break;
    case opPos: result = std::move(args[0]); break;
    case opAnd: result = VarAnd(args[0], args[1]); break;
    case opOr: result = VarOr(args[0], args[1]); break;
    case opXor: result = VarXor(args[0], args[1]); break;
    case opNot: result = VarNot(args[0]); break;
    case opColon: break;  // two operands, the empty value
    case opEq: case opGt: case opGe: case opLt: case opLe: case opNe:
      result = Variant(Compare(op, args[0], args[1]));
      break;
    default:
      if (op < kFirstBuiltIn) return false;  // "&" and brackets are never applied
      result = CallBuiltIn(op, args);
      break;
  }
  for (int i = 1; i < n; ++i) args[i].Clear();
  st.pValStack -= n;
  return st.PushVal(std::move(result));
}

// A named function or array: the values above the empty marker are the arguments, the value
// below it the name.
bool TExpress::CallNamed(TEvalState& st, uint16_t op) {
  int marker = st.pValStack - 1;
  while (marker >= 0 && !st.valStack[marker].IsEmpty()) --marker;
  if (marker < 1) return false;
  st.ParaList.clear();
  for (int i = marker + 1; i < st.pValStack; ++i) st.ParaList.push_back(std::move(st.valStack[i]));
  st.pValStack = marker - 1;
  Variant name = std::move(st.valStack[marker - 1]);
  if (!name.IsText()) return false;
  Variant result;
  if (op == opFunc)
    GetFuncValue(name.TextRef(), st.ParaList, result);
  else
    GetArrayValue(name.TextRef(), st.ParaList, result);
  st.ParaList.clear();
  if (result.IsEmpty()) return false;
  return st.PushVal(std::move(result));
}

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
