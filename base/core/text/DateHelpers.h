// The date and time formats every XML and log text of the system uses, and the clock helper.
#pragma once

#include <cstdint>
#include <string>

// Format settings as far as the system sets them (code page 936).
struct TFormatSettings {
  int CodePage = 936;
  std::string ShortDateFormat;
  std::string ShortTimeFormat;
  std::string LongTimeFormat;
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string TimeAMString;
  std::string TimePMString;
};

// Short date "yyyy-M-d", short time "hh:mm", long time "hh:mm:ss", separators "-" and ":",
// "上午" / "下午". Dates written in them read like 2024-3-5 08:07:09 (platform/text/DateTime.h
// writes and reads exactly these texts).
TFormatSettings GetChsFormatSettings();

// Milliseconds since the start of the current hour of the local time:
// minutes x 60000 + seconds x 1000 + milliseconds.
int32_t GetTimeMSec();
