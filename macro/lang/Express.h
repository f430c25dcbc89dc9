// The expression engine of the MiniMacro language: evaluates one infix expression text into a
// value. It knows the operators, the constants PI, TRUE, FALSE, CRLF and NULL and 46 built-in
// functions; every other name goes to the three virtual resolvers and their events, which the
// interpreter and the hosts provide. Failures never raise: they set ErrorNum to 11.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "macro/lang/Parser.h"
#include "platform/objects/Variant.h"

namespace express_detail {

struct TValue;  // an entry of the evaluation stack (Express.cpp)

enum class TKind : uint8_t {
  Value,    // var
  Number,   // num: a real
  Integer,  // i: a 32-bit integer
  Boolean,  // b
  Const,    // ref: a constant of the prepared expression being run
  Ref,      // ref: a variable or array element of the resolver
};

// An entry of the quick evaluation's stack: never a value of its own (kind Value there is the
// empty marker of a named call, or the result held aside), so it stays small. The trees of
// prepared expressions give their values in it too (a number, an integer or a boolean).
struct TQuick {
  TKind kind = TKind::Value;
  union {
    double num;
    int32_t i;
    bool b;
    const Variant* ref;
  };
  TQuick() noexcept : num(0) {}
};

// A tree's value into a variable: numbers in place, as assigning their Variant would give.
[[gnu::always_inline]] inline void StoreQuick(Variant& target, const TQuick& v) {
  switch (v.kind) {
    case TKind::Number: target.SetDouble(v.num); break;
    case TKind::Integer: target.SetInteger(v.i); break;
    default: target = Variant(v.b); break;
  }
}

}  // namespace express_detail

// A list of values: the arguments of a call, in source order.
using TVarList = std::vector<Variant>;

enum class TAngle { atDegree, atRadian };

class TExpress;

// Where a resolver found a name the last time: the interpreter remembers in it which variable
// or array a name of a prepared expression or line stands for. It stays valid while the
// engine's slot generation and scope are those it was filled under (TExpress::SlotValid).
struct TNameSlot {
  uint32_t Gen = 0;          // the engine's slot generation when filled; 0: never
  int32_t Owner = 0;         // the engine's slot scope when filled (the running procedure)
  int32_t Index = -1;        // what was found (a variable's or array's position); -1: nothing
  Variant* Value = nullptr;  // a variable's storage, when one was found
  TVarList* Items = nullptr; // an array's elements, when one was found (they stay while it is valid)
};
static_assert(offsetof(TNameSlot, Gen) == 0 && offsetof(TNameSlot, Owner) == 4, "TExpress::SlotValid reads both at once");

// An expression text prepared once for a text that is evaluated again and again (the lines of
// a running macro, formulas of the shared evaluator): the text is read into the steps the
// evaluator takes for it, with constant parts worked out and every name given a slot for its
// resolver. Evaluating it gives what evaluating the text gives. A text with "&" insertions,
// which change the text while it is read, is evaluated as text.
class TExprTokens {
public:
  TExprTokens() = default;
  explicit TExprTokens(std::string_view text);
  // The tree's nodes point at one another and at the slots: a copy is prepared anew from the
  // text (with slots not yet filled), a move takes the nodes along and leaves no tree behind.
  TExprTokens(const TExprTokens& other) : TExprTokens(other.FText) {}
  TExprTokens& operator=(const TExprTokens& other);
  TExprTokens(TExprTokens&& other) noexcept { *this = std::move(other); }
  TExprTokens& operator=(TExprTokens&& other) noexcept;
  const std::string& Text() const noexcept { return FText; }
  // The name of the variable when the expression is that one variable and nothing else
  // ("[Mc]", "Mc"); none otherwise. Its value is then what the resolvers give for the name.
  const std::string* SingleVariable() const noexcept;

private:
  friend class TExpress;
  friend struct TExprRecorder;
  enum class TStepCode : uint8_t {
    Number,         // push the number `number`
    Const,          // push the constant `index`
    Var,            // push the value of the variable named by the constant `index`
    Call,           // push the name `index` of a function (op 1) or array (op 2) and a marker
    Operate,        // apply the operator `op` of `operands` operands (no function)
    NumberOperate,  // Number, then Operate
    VarOperate,     // Var, then Operate
    BuiltIn,        // apply the built-in function `op` of `operands` arguments
    Named,          // apply the named call `op` (1 or 2)
    Fail,           // the text cannot be evaluated from here on
  };
  struct TStep {
    TStepCode code;
    uint8_t operands = 0;
    uint16_t op = 0;
    uint32_t index = 0;
    double number = 0;
  };
  // A node of the tree the steps make when every one of them works on numbers, integers and
  // booleans only (variables, array elements with one index, operators): each node works out
  // its value from its children's with no stack and no dispatch on the operator.
  // A node gives its value (kind Value when it gave up), so that it comes back in registers.
  struct TNumNode;
  using TNumEval = express_detail::TQuick (*)(TExpress& engine, const TExprTokens& tokens, const TNumNode& node);
  // An operand as the node holds it, read with one load: a child node, the slot of a variable
  // (or array) or a number. An operator's node holds a variable or number operand itself.
  union TNumArg {
    const TNumNode* node;
    TNameSlot* slot;
    double number;
  };
  struct TNumNode {
    TNumEval eval = nullptr;
    TNumArg left{nullptr};   // the left (or only) operand; a variable's or an array's slot; a number
    TNumArg right{nullptr};  // the right operand; an array element's index node
    int32_t integer = 0;     // an integer's or boolean's value; MOD by a number: the divisor's size
    uint64_t magic = 0;      // MOD by a number: the divisor's reciprocal (the remainder without a division)
  };
  std::string FText;
  std::vector<TStep> FSteps;
  std::vector<Variant> FConsts;            // texts, names and worked-out constants
  mutable std::vector<TNameSlot> FSlots;   // one per constant, for the names among them
  bool FByText = false;  // it holds "&": evaluated as text
  int FPushes = 0;       // values the steps push at most, so the most they can leave on the stack
  bool FChain = false;   // a variable or number, then binary operators each with a variable or
                         // number: run without the stack
  std::vector<TNumNode> FTree;  // the steps as a tree, its root last; empty when they make none
  TNumNode FRoot;               // a copy of the root, read without reaching into FTree; no eval
                                // when there is no tree
};

// Error number of a failed evaluation ("表达式错误").
constexpr int32_t kExpressionError = 11;

class TExpress {
public:
  using TNotifyEvent = std::function<void(TExpress& sender)>;
  // Exist is false on entry; a handler that knows the name sets Value and Exist.
  using TGetVarValueEvent =
      std::function<void(TExpress& sender, const std::string& varName, Variant& value, bool& exist)>;
  using TGetFuncValueEvent = std::function<void(TExpress& sender, const std::string& funName,
                                                TVarList& para, Variant& value, bool& exist)>;
  using TGetArrayValueEvent = TGetFuncValueEvent;

  // Sizes of the evaluation stacks; an expression that needs more fails with error 11.
  static constexpr int kOpStackSize = 183;
  static constexpr int kValStackSize = 181;

  TExpress();
  virtual ~TExpress();
  TExpress(const TExpress&) = delete;
  TExpress& operator=(const TExpress&) = delete;

  // Evaluates `text`; `value` is the result, empty on failure. Afterwards raises OnError when
  // ErrorNum is not 0. A resolver or handler may evaluate again on the same engine (nested
  // evaluations up to a fixed depth). Returns true when the evaluation succeeded.
  bool Cal(std::string_view text, Variant& value);
  // The same for an expression read into tokens before.
  bool Cal(const TExprTokens& tokens, Variant& value);
  // 0 after a successful evaluation, 11 after a failed one.
  int32_t ErrorNum() const noexcept { return FErrorNum; }
  // The message of the last failure caught inside an operation or function; an evaluation
  // does not clear it.
  const std::string& ErrorMessage() const noexcept { return FErrorMessage; }
  // The number of values in the argument list of the call being made.
  int ParsCount() const noexcept;

  TAngle AngleType() const noexcept { return FAngleType; }
  void SetAngleType(TAngle value) noexcept { FAngleType = value; }
  const TNotifyEvent& OnError() const noexcept { return FOnError; }
  void SetOnError(TNotifyEvent handler) { FOnError = std::move(handler); }
  void SetOnGetValue(TGetVarValueEvent handler) { FOnGetValue = std::move(handler); }
  void SetOnGetFunc(TGetFuncValueEvent handler) { FOnGetFunc = std::move(handler); }
  // Always "VqMacro V1.10"; setting it changes nothing.
  std::string Version() const { return "VqMacro V1.10"; }
  void SetVersion(std::string_view) noexcept {}

  // Resolvers. Base GetVarValue answers the constants PI, TRUE, FALSE, CRLF, NULL; base
  // GetArrayValue and GetFuncValue raise their events and leave `value` empty when nobody
  // answers. An empty result means that nobody knows the name. `para` belongs to the engine
  // and is emptied after the call.
  virtual bool GetVarValue(const std::string& name, Variant& value);
  virtual void GetArrayValue(const std::string& name, TVarList& para, Variant& value);
  virtual void GetFuncValue(const std::string& name, TVarList& para, Variant& value);

protected:
  // Fast resolvers for prepared expressions. FindVarSlot gives the storage of a variable the
  // engine keeps itself, found through `slot` (which the override may fill to find it faster
  // next time); nullptr when it keeps no variable of that name, and GetVarValue and OnGetValue
  // are asked as usual. FindElementSlot gives element `index` (from 1) of an array the engine
  // keeps itself; nullptr when there is none, and GetArrayValue is asked as usual. The
  // storage is read at once and never kept past a call of a resolver or a handler. Overrides
  // change nothing but the slot (they run in the middle of an evaluation). Base: none.
  virtual const Variant* FindVarSlot(const std::string& name, TNameSlot& slot);
  virtual const Variant* FindElementSlot(const std::string& name, TNameSlot& slot, int32_t index);
  // A slot filled while the slot generation and scope had their present values. A resolver
  // that fills slots changes the generation whenever what slots point at moves or goes, and the
  // scope whenever names start to mean other things (another procedure runs). The two sit side
  // by side as they do in a slot, so that a slot is checked with one comparison.
  struct TSlotKey {
    uint32_t Gen = 1;
    int32_t Scope = 0;
  };
  bool SlotValid(const TNameSlot& slot) const noexcept {
    uint64_t key;
    std::memcpy(&key, &slot, sizeof key);  // Gen and Owner
    return key == std::bit_cast<uint64_t>(FSlotKey);
  }
  // Changes the key with one store of both halves: a slot check right after it (the first
  // line of a procedure just entered) then reads the key from that store, where after a store of
  // one half the processor would wait for the store to complete.
  void SetSlotKey(TSlotKey key) noexcept {
    const auto bits = std::bit_cast<uint64_t>(key);
    std::memcpy(static_cast<void*>(&FSlotKey), &bits, sizeof bits);
  }
  TSlotKey FSlotKey;

  // A prepared expression on numbers worked out by its tree (TExprTokens): true, ErrorNum 0 and
  // `out` a number, integer or boolean; false when it has no tree or the tree gave up on a
  // value (then nothing changed and the expression is evaluated as usual).
  [[gnu::always_inline]] bool RunTree(const TExprTokens& tokens, express_detail::TQuick& out) {
    const TExprTokens::TNumNode& root = tokens.FRoot;
    if (!root.eval) return false;
    try {
      out = root.eval(*this, tokens, root);
    } catch (const std::exception&) {
      return false;  // the evaluation by steps meets it again and reports it
    }
    if (out.kind == express_detail::TKind::Value) return false;
    FErrorNum = 0;
    return true;
  }

  // Cal for a condition: `truth` is 1 or 0 when the value is a number or a boolean (read as a
  // boolean), else -1 and `value` holds the value.
  bool CalCondition(const TExprTokens& tokens, Variant& value, int& truth);
  // Cal for a value that goes where `target` says once it is known: after a successful
  // evaluation `target` is called once, and the Variant it returns takes the value.
  template <class Target>
  [[gnu::always_inline]] bool CalInto(const TExprTokens& tokens, Target&& target) {
    if (express_detail::TQuick v; RunTree(tokens, v)) {
      express_detail::StoreQuick(target(), v);
      return true;
    }
    if (QuickRun(tokens, true)) {
      FErrorNum = 0;
      TakeQuickValue(target());
      return true;
    }
    Variant value;
    if (!CalFrom(tokens.FText, tokens.FByText ? nullptr : &tokens, value)) return false;
    target() = std::move(value);
    return true;
  }

  int32_t FErrorNum = 0;
  std::string FErrorMessage;
  TAngle FAngleType = TAngle::atDegree;
  TNotifyEvent FOnError;
  TGetVarValueEvent FOnGetValue;
  TGetFuncValueEvent FOnGetFunc;
  TGetArrayValueEvent FOnGetArray;  // no public setter: a plain engine reads no array element

private:
  struct TEvalState;
  struct TNumTree;  // builds and runs the trees of prepared expressions (Express.cpp)
  friend class TExprTokens;
  template <class Sink>
  static bool Translate(TParser& parser, Sink& sink);
  struct TRunSink;

  bool CalFrom(std::string_view text, const TExprTokens* tokens, Variant& value);
  bool QuickRun(const TExprTokens& tokens, bool hold = false);
  void TakeQuickValue(Variant& value);
  bool EvaluateText(TEvalState& st, std::string_view text, Variant& value);
  bool RunSteps(TEvalState& st, const TExprTokens& tokens);
  bool QuickSteps(TEvalState& st, const TExprTokens& tokens);
  bool QuickChain(TEvalState& st, const TExprTokens& tokens);
  bool ReadVariable(TEvalState& st, const std::string& name, Variant& value);
  bool PushVariable(TEvalState& st, const std::string& name, TNameSlot* slot);
  bool Apply(TEvalState& st, uint16_t op);
  bool ApplyBuiltIn(TEvalState& st, uint16_t op, int n);
  template <class V>
  const Variant* FindElement(const TExprTokens& tokens, const V* top);
  bool CallNamed(TEvalState& st, uint16_t op);
  Variant CallBuiltIn(uint16_t code, Variant* args);

  TEvalState& State() {
    if (FState) [[likely]]
      return *FState;
    return MakeState();
  }
  TEvalState& MakeState();
  std::unique_ptr<TEvalState> FState;  // the stacks, tokenizer and argument list of Cal
  std::vector<std::unique_ptr<TEvalState>> FNested;  // the same for each level of nested Cal
  TEvalState* FActive = nullptr;       // the evaluation in progress, nullptr when idle
  int FDepth = 0;                      // nesting of Cal calls in progress
};

// The built-in function names in code order (SQRT is code 28).
extern const std::array<std::string_view, 46> ExpFuncNames;
