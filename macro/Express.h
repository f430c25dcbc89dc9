// The expression engine of the MiniMacro language: evaluates one infix expression text into a
// value. It knows the operators, the constants PI, TRUE, FALSE, CRLF and NULL and 46 built-in
// functions; every other name goes to the three virtual resolvers and their events, which the
// interpreter and the hosts provide. Failures never raise: they set ErrorNum to 11.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "macro/Parser.h"
#include "platform/Variant.h"

// A list of values: the arguments of a call, in source order.
using TVarList = std::vector<Variant>;

enum class TAngle { atDegree, atRadian };

// An expression text read into tokens once, for a text that is evaluated again and again (the
// lines of a running macro): evaluating it gives what evaluating the text gives, without
// reading the text each time.
class TExprTokens {
public:
  TExprTokens() = default;
  explicit TExprTokens(std::string_view text);
  const std::string& Text() const noexcept { return FText; }

private:
  friend class TExpress;
  struct TToken {
    TWordType type;      // the token's kind
    uint16_t code;       // operator code; for a function name its built-in code or 0
    double number;       // a number's value
    std::string text;    // a name or a string literal's value
  };
  std::string FText;
  std::vector<TToken> FTokens;
  bool FByText = false;  // it holds "&", which changes the text while it is read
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
  int32_t FErrorNum = 0;
  std::string FErrorMessage;
  TAngle FAngleType = TAngle::atDegree;
  TNotifyEvent FOnError;
  TGetVarValueEvent FOnGetValue;
  TGetFuncValueEvent FOnGetFunc;
  TGetArrayValueEvent FOnGetArray;  // no public setter: a plain engine reads no array element

private:
  struct TEvalState;
  enum class TItem : uint8_t;

  bool CalFrom(std::string_view text, const TExprTokens* tokens, Variant& value);
  bool Evaluate(TEvalState& st, std::string_view text, const TExprTokens* tokens, Variant& value);
  TItem ReadItem(TEvalState& st, uint16_t& op);
  bool Apply(TEvalState& st);
  bool CallNamed(TEvalState& st, uint16_t op);
  Variant CallBuiltIn(uint16_t code, Variant* args);

  std::unique_ptr<TEvalState> FState;  // the stacks, tokenizer and argument list of Cal
  std::vector<std::unique_ptr<TEvalState>> FNested;  // the same for each level of nested Cal
  TEvalState* FActive = nullptr;       // the evaluation in progress, nullptr when idle
  int FDepth = 0;                      // nesting of Cal calls in progress
};

// The built-in function names in code order (SQRT is code 28).
extern const std::array<std::string_view, 46> ExpFuncNames;
