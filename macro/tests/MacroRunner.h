// Runs a small MiniMacro program in a test: "$DIR" in the source stands for a folder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "macro/lang/Macro.h"

namespace macro_testing {

using Lines = std::vector<std::string>;

struct TOutcome {
  int32_t error;        // the interpreter's error number
  std::string result;   // the text of the main program's result
  std::string message;  // the expression engine's message of the last failure
};

inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Compiles the source (which must compile) and runs it with RunFunc.
inline TOutcome RunMacro(TMacro& m, const Lines& source, const std::string& dir = {}) {
  Lines lines;
  for (const std::string& line : source) lines.push_back(ReplaceAll(line, "$DIR", dir));
  m.SetMacros(lines);
  EXPECT_EQ(m.ErrorNum(), 0) << "compiling: " << m.ErrorMessage();
  Variant value;
  m.RunFunc(value);
  return {m.ErrorNum(), value.IsEmpty() ? std::string() : value.AsString(), m.TExpress::ErrorMessage()};
}

}  // namespace macro_testing
