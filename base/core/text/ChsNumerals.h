// Chinese numerals for serial numbers and the Chinese text of an elapsed time.
#pragma once

#include <cstdint>
#include <string>

// The number in Chinese lower-case numerals (一, 十, 百 ...) in one of five styles:
// 1 words (12 gives 十二, 101 一百零一), 2 words in parentheses, 3 the decimal digits,
// 4 the digits in parentheses, 5 each digit after its place word counted from the left, in
// parentheses (123 gives (一十二百三)). Every style then folds "零零" to "零" and drops a "零"
// that ends the text. Other styles give the empty text; a negative number counts as its
// absolute value. Place words go up to 万: longer numbers do not read as numerals.
std::string IntToChsNum(int64_t number, int style);
// The same in upper-case numerals (壹, 拾, 佰 ...), whose sixth place word is 亿.
std::string IntToChsNumUpper(int64_t number, int style);

// The duration in Chinese units, largest first ("1天1小时2分3秒4毫秒"); the detail level
// (0 to 4) chooses the smallest unit shown: 0 days, 1 hours, 2 minutes, 3 seconds,
// 4 milliseconds. Days are shown at every level; units that are 0 are left out.
std::string MSecToDurationText(int64_t msec, int level);
