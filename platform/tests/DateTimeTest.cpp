#include "platform/text/DateTime.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(DateTime, DaysCountFrom18991230) {
  EXPECT_EQ(TryEncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(TryEncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(TryEncodeDate(2024, 3, 5), 45356.0);
  EXPECT_EQ(TryEncodeDate(1899, 12, 29), -1.0);
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29).has_value());
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29).has_value());
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29).has_value());
}

TEST(DateTime, TextFormsAndMidnight) {
  TDateTime d = *TryEncodeDate(2024, 3, 5);
  EXPECT_EQ(DateTimeToStr(d), "2024-3-5");
  TDateTime dt = d + *TryEncodeTime(8, 7, 9, 0);
  EXPECT_EQ(DateTimeToStr(dt), "2024-3-5 08:07:09");
  EXPECT_EQ(TimeToStr(dt), "08:07:09");
  EXPECT_EQ(DateToStr(dt), "2024-3-5");
  EXPECT_EQ(TryStrToDateTime("2024-3-5 08:07:09"), dt);
  EXPECT_EQ(TryStrToDateTime("2024/03/05"), d);
  EXPECT_NEAR(*TryStrToDateTime("12:30"), 0.5208333333, 1e-9);
  for (const char* bad : {"", "2024-13-1", "2024-2-30", "x", "2024-3-5 25:00", "2024-3-5x"})
    EXPECT_FALSE(TryStrToDateTime(bad).has_value()) << bad;
}

TEST(DateTime, DecodeRoundsToTheMillisecondAndCarries) {
  DateParts p = DecodeDateTime(45356.0 + 0.99999999999);
  EXPECT_EQ(p.day, 6);
  EXPECT_EQ(p.hour, 0);
  DateParts n = DecodeDateTime(-1.25);  // 1899-12-29 06:00
  EXPECT_EQ(n.day, 29);
  EXPECT_EQ(n.hour, 6);
  EXPECT_EQ(EncodeDateTime(n), -1.25);
}
