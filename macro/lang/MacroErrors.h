// The error numbers of the MiniMacro compiler and interpreter and their texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Error numbers of the compiler and the interpreter. ORDER: MacroErrorTexts.
enum TMacroError : int32_t {
  meNone = 0,
  meNoResult = 1,          // "未定义返回值"
  meSyntax = 2,            // "语法错误"
  meRunTime = 3,           // "运行时错误"
  meNesting = 4,           // "子程序嵌套错"
  meProcNotFound = 5,      // "子程序未找到"
  meIfMismatch = 6,        // "IF/ELSE/ENDIF 不配套"
  meWhileMismatch = 7,     // "WHILE/ENDDO 不配套"
  meParamDef = 8,          // "参数定义错"
  meUnknown = 9,           // "未知错误"
  meFileNotFound = 10,     // "文件不存在"
  meExpression = 11,       // "表达式错误"
  meWithMismatch = 12,     // "WITH/ENDWITH 不配套"
  meReentry = 13,          // "宏运行重入"
  meArrayBounds = 14,      // "数组不存在或超界"
  meUnknownCommand = 15,   // "未知命令"
};

extern const std::array<std::string_view, 16> MacroErrorTexts;

// The text of error numbers 0 to 15; any other number in decimal followed by ": UnKnown".
std::string MacroErrorText(int32_t number);
