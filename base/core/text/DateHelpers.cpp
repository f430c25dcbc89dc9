#include "base/core/text/DateHelpers.h"

#include <ctime>
#include <sys/time.h>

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
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm local;
  localtime_r(&tv.tv_sec, &local);
  return local.tm_min * 60000 + local.tm_sec * 1000 + static_cast<int32_t>(tv.tv_usec / 1000);
}
