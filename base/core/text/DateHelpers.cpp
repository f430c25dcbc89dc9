#include "base/core/text/DateHelpers.h"

#include "platform/text/DateTime.h"

TFormatSettings GetChsFormatSettings() {
  TFormatSettings fs;
  fs.ShortDateFormat = "yyyy-M-d";
  fs.ShortTimeFormat = "hh:mm";
  fs.LongTimeFormat = "hh:mm:ss";
  fs.DateSeparator = '-';
  fs.TimeSeparator = ':';
  fs.TimeAMString = "上午";
  fs.TimePMString = "下午";
  return fs;
}

int32_t GetTimeMSec() {
  const platform::DateParts now = platform::DecodeDateTime(platform::Now());
  return now.minute * 60000 + now.second * 1000 + now.msec;
}
