#include "macro/lang/MacroErrors.h"

#include <string>

// ORDER: TMacroError.
const std::array<std::string_view, 16> MacroErrorTexts = {
    "None",         "未定义返回值",       "语法错误",      "运行时错误",
    "子程序嵌套错", "子程序未找到",       "IF/ELSE/ENDIF 不配套", "WHILE/ENDDO 不配套",
    "参数定义错",   "未知错误",           "文件不存在",    "表达式错误",
    "WITH/ENDWITH 不配套", "宏运行重入",  "数组不存在或超界", "未知命令",
};
static_assert(meUnknownCommand + 1 == MacroErrorTexts.size());

std::string MacroErrorText(int32_t number) {
  if (number >= 0 && number < static_cast<int32_t>(MacroErrorTexts.size()))
    return std::string(MacroErrorTexts[number]);
  return std::to_string(number) + ": UnKnown";
}
