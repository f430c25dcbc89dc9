// Golden files: the expected output of a writer kept as readable text in a test's data folder.
// A test builds the whole text (sections made with GoldenHex and GoldenLine) and compares it
// with the file. To regenerate after an intended format change, run the test with
// LUMTREX_UPDATE_GOLDEN=1 in the environment: the file is then written instead of compared
// (and the test fails, so an update is never silent).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

namespace testsupport {

// Bytes as lowercase hex, 32 bytes a line.
inline std::string GoldenHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += (i % 32 == 31 || i + 1 == bytes.size()) ? '\n' : ' ';
  }
  return out;
}

// Text on one line: bytes below 32, 127 and '\' as \xNN; everything else (UTF-8 included) as is.
inline std::string GoldenLine(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || c == '\\') {
      out += "\\x";
      out += kDigits[b >> 4];
      out += kDigits[b & 15];
    } else {
      out += c;
    }
  }
  return out + '\n';
}

// Success when the file at `path` holds exactly `actual`; otherwise names the first line that
// differs.
inline ::testing::AssertionResult MatchesGoldenFile(const std::string& path, const std::string& actual) {
  if (const char* update = std::getenv("LUMTREX_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionFailure() << "golden file written: " << path;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "golden file missing: " << path;
  std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (expected == actual) return ::testing::AssertionSuccess();
  std::istringstream e(expected), a(actual);
  std::string el, al;
  for (int line = 1;; ++line) {
    bool he = static_cast<bool>(std::getline(e, el)), ha = static_cast<bool>(std::getline(a, al));
    if (!he && !ha) break;
    if (he != ha || el != al)
      return ::testing::AssertionFailure() << path << " differs at line " << line << "\n  expected: "
                                           << (he ? el : "<end>") << "\n  actual:   " << (ha ? al : "<end>");
  }
  return ::testing::AssertionFailure() << path << " differs in its line ends";
}

}  // namespace testsupport
