// Number-format codes: building from the dialog's choices, reading back, and the choices a
// code selects.
#include <gtest/gtest.h>

#include "PrintMan/reports/CellFormat.h"

namespace printman {

TEST(CellFormat, BuildsTheCodesOfItsChoices) {
  struct TCase {
    TCellFormatOptions options;
    const char* code;
  } cases[] = {
      {{fcNumber, 2, "", true, false, false}, "#,##0.00"},
      {{fcNumber, 2, "", true, false, true}, "#,##0.0#"},
      {{fcNumber, 2, "-", true, true, true}, "#,##0.0#_(;[-]"},
      {{fcPercent, 1, "", false, false, false}, "0.0%"},
      {{fcPercent, 1, "0", false, true, false}, "0.0_(%;[0]"},
      {{fcRmb, 2, "", false, false, false}, "[RMB]0.00"},
      {{fcNumber, 0, "", false, false, false}, "0."},
      {{fcNumber, 0, "", false, false, true}, "0#"},
      {{fcNumber, 9, "", false, false, false}, "0.000000"},
      {{fcGeneral, 1, "", false, false, false}, "0.0"},
  };
  for (const TCase& c : cases) EXPECT_EQ(BuildFormat(c.options), c.code) << c.code;
}

TEST(CellFormat, ParsesCodesIntoTheirParts) {
  struct TCase {
    const char* code;
    TParsedFormat parts;
  } cases[] = {
      {"#,##0.0#_(;[-]", {2, "-", false, true, true, false, true}},
      {"#,##0.00", {2, "", false, false, false, false, true}},
      {"0.0%", {1, "", false, false, false, true, false}},
      {"[RMB]0.00", {2, "", true, false, false, false, false}},
      {"0.00_(%", {2, "", false, false, true, true, false}},
      {"0.", {0, "", false, false, false, false, false}},
      {"0", {0, "", false, false, false, false, false}},
      {"0#", {0, "", false, true, false, false, false}},
      {"0.00;x", {2, "", false, false, false, false, false}},
      {"0.00000000", {8, "", false, false, false, false, false}},
      {"", {0, "", false, false, false, false, false}},
  };
  for (const TCase& c : cases) EXPECT_EQ(ParseFormat(c.code), c.parts) << c.code;
}

TEST(CellFormat, CodesSelectTheirCategoryAndChoices) {
  struct TCase {
    const char* code;
    TCellFormatOptions options;
  } cases[] = {
      {"0.", {fcNumber, 0, "", false, false, false}},
      {"#,##0.%", {fcPercent, 0, "", true, false, false}},
      {"0", {fcNumber, 0, "", false, false, false}},
      {"常规", {fcGeneral, 0, "", false, false, false}},
      {"", {fcGeneral, 0, "", false, false, false}},
      {"0.00000000", {fcNumber, 6, "", false, false, false}},
      {"[RMB]#,##0.0#", {fcRmb, 2, "", true, false, true}},
  };
  for (const TCase& c : cases) EXPECT_EQ(FormatOptionsOf(c.code), c.options) << c.code;
}

TEST(CellFormat, EveryChoiceSurvivesBuildingAndReading) {
  const char* zeros[] = {"", "0", "-"};
  for (int category : {fcNumber, fcPercent, fcRmb})
    for (int decimals = 0; decimals <= kMaxFormatDecimals; ++decimals)
      for (const char* zero : zeros)
        for (int flags = 0; flags < 8; ++flags) {
          const TCellFormatOptions o{category, decimals, zero, (flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0};
          const std::string code = BuildFormat(o);
          EXPECT_EQ(FormatOptionsOf(code), o) << code;
        }
}

}  // namespace printman
