#include "macro/lang/ParserHelpers.h"

#include "macro/lang/Parser.h"
#include "platform/text/AsciiCase.h"

bool FindAssignedValue(std::string_view name, std::string_view text, std::string& value) {
  const std::string wanted = platform::UpperCaseAscii(name);
  TParser p;
  p.SetBuf(text);
  for (;;) {
    TWordType t = p.GetWord();
    if (t == wtNone || t == wtRem) return false;
    if (t != wtVarName || p.AsString() != wanted) continue;
    if (p.GetWord() != wtOption) {
      p.ReWord();  // that token may be the name again
      continue;
    }
    p.GetWord();
    if (p.WordType() == wtOption && (p.AsWord() == opAdd || p.AsWord() == opSub)) {
      std::string sign = p.AsString();
      p.GetWord();
      value = sign + p.AsString();
    } else {
      value = p.AsString();
    }
    return true;
  }
}

bool SplitParamList(std::string_view text, std::vector<std::string>& list) {
  list.clear();
  TParser p;
  p.SetBuf(text);
  std::string item;
  int level = 0;
  for (;;) {
    switch (p.GetWord()) {
      case wtNone:
      case wtRem:
        return true;
      case wtUnKnown:
      case wtKeyWord:
        return false;
      case wtOption: {
        uint16_t op = p.AsWord();
        if (op == opOpen || op == opOpenBracket) {
          if (++level == 1) continue;
        } else if (op == opClose || op == opCloseBracket) {
          if (level == 1) {
            list.push_back(std::move(item));
            return true;
          }
          if (level > 1) --level;
        } else if (op == opComma && level == 1) {
          list.push_back(std::move(item));
          item.clear();
          continue;
        }
        item += p.AsString();
        break;
      }
      default:
        item += p.AsStringEx();
        break;
    }
  }
}
