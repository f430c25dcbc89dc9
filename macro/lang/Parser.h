// The tokenizer of the MiniMacro language: splits one line of text into keywords, operators,
// names, numbers, string literals and comments. It keeps nothing but its text and read
// position, so one instance serves any number of texts. It never fails: what starts no token
// comes back as wtUnKnown and the reader decides.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// The kind of a token. ORDER: the values are stored and compared by number.
enum TWordType : uint8_t {
  wtNone,     // end of text
  wtUnKnown,  // a character that starts no token; a string literal without its closing quote
  wtKeyWord,  // a keyword, and ":="
  wtFunName,  // a name followed (after blanks) by "("
  wtAryName,  // a name followed (after blanks) by "["
  wtVarName,  // any other name
  wtFloat,    // a number
  wtInteger,  // not produced by the tokenizer (expression engine)
  wtString,   // a string literal
  wtBoolean,  // not produced by the tokenizer (expression engine)
  wtOption,   // an operator, including AND, OR, XOR, NOT, MOD
  wtValue,    // not produced by the tokenizer: the expression engine's ready value
  wtRem,      // a comment: ";" to the end of the text
};

// Keyword codes: position in MacroKeyWords, from 1. ORDER: MacroKeyWords.
enum TMacroKeyWord : uint16_t {
  kwAssign = 1,  // ":="
  kwIf, kwThen, kwElse, kwEndIf, kwDo, kwWhile, kwEndDo, kwFor, kwTo, kwNext, kwPrint, kwDim,
  kwFunction, kwProcedure, kwReturn, kwBreak, kwLoop, kwGlobe, kwPrivate, kwParam, kwUses,
  kwPause, kwElseIf, kwWith, kwEndWith, kwDownTo,
};
constexpr int kMacroKeyWordCount = 27;

// Operator codes: MacroKeyWords[kMacroKeyWordCount + code - 1] is the spelling. Codes from 28
// on are the expression engine's built-in functions. ORDER: MacroKeyWords.
enum TMacroOperator : uint16_t {
  opFunc = 1,      // call of a named function (expression engine)
  opArray,         // element of a named array (expression engine)
  opAdd, opSub, opMul, opDiv, opPower,
  opOpen,          // "("
  opClose,         // ")"
  opOpenBracket,   // "["
  opCloseBracket,  // "]"
  opComma,
  opNeg,           // unary minus (expression engine)
  opPos,           // unary plus (expression engine)
  opEq, opGt, opGe, opLt, opLe, opNe,
  opAnd, opOr, opXor, opNot,
  opInsert,        // "&": insert a value's text (expression engine)
  opMod,
  opColon,
};
constexpr int kMacroOperatorCount = 27;

// The 27 keywords, then the spellings of the 27 operators (word operators with a blank on each
// side; ":=" and codes 1, 2 have none).
inline constexpr std::array<std::string_view, kMacroKeyWordCount + kMacroOperatorCount> MacroKeyWords = {
    ":=",    "IF",     "THEN",  "ELSE",    "ENDIF",     "DO",     "WHILE", "ENDDO",  "FOR",
    "TO",    "NEXT",   "PRINT", "DIM",     "FUNCTION",  "PROCEDURE", "RETURN", "BREAK", "LOOP",
    "GLOBE", "PRIVATE", "PARAM", "USES",   "PAUSE",     "ELSEIF", "WITH",  "ENDWITH", "DOWNTO",
    // operators 1..27
    "",      "",       "+",     "-",       "*",         "/",      "^",     "(",      ")",
    "[",     "]",      ",",     "-",       "+",         "=",      ">",     ">=",     "<",
    "<=",    "<>",     " AND ", " OR ",    " XOR ",     " NOT ",  "&",     " MOD ",  ":",
};

class TParser {
public:
  TParser() = default;

  // Sets the text (UTF-8) and puts the read and ReWord positions at its start. A zero
  // character ends the text.
  void SetBuf(std::string_view text);
  // Reads the next token and makes it current; returns its kind.
  TWordType GetWord();
  // Moves back to where the last GetWord began (one step only).
  void ReWord() noexcept { pWord = pWordOld; }
  // The text becomes `text` followed by the unread rest; reading continues at its start.
  void InsertMacro(std::string_view text);
  // The read position: a byte offset into the text.
  size_t Position() const noexcept { return pWord; }
  // The length of the text in bytes.
  size_t TextSize() const noexcept { return FBuffer.size(); }
  void SetPosition(size_t position) noexcept;

  // The current token's text: names and keywords upper-cased (ASCII letters only), ":=" empty,
  // a number's characters, a string literal's value, an operator's spelling, a comment empty.
  const std::string& AsString() const noexcept { return FPar; }
  // As AsString, but a string literal as source text: in double quotes, with every double
  // quote of the value written as a backslash and an apostrophe.
  std::string AsStringEx() const;
  // The token text as a real ("." as decimal point); 0 when it is not a number.
  double AsFloat() const noexcept;
  // The token text as an integer; 0 when it is not one (so "2.5" gives 0).
  int32_t AsInteger() const noexcept;
  // True when the token text is "TRUE" in any case.
  bool AsBoolean() const noexcept;
  // The keyword or operator code of the current token; 0 for other tokens.
  uint16_t AsWord() const noexcept { return OpType; }
  // The kind of the current token.
  TWordType WordType() const noexcept { return FType; }
  // The first character (code point) of the current token.
  char32_t FirstChar() const noexcept { return FChar; }

private:
  void ReadString(const char*& p);
  void ReadNumber(const char*& p);
  void ReadName(const char*& p);
  void SetOperator(uint16_t code);

  size_t pWord = 0;     // next unread byte of FBuffer
  size_t pWordOld = 0;  // where the last GetWord began
  std::string FBuffer;  // the text being tokenized
  std::string FPar;     // the current token's text
  uint16_t OpType = 0;  // keyword or operator code of the current token
  TWordType FType = wtNone;
  char32_t FChar = 0;
};
