#include "base/core/services/FileFilter.h"

#include <gtest/gtest.h>

#include "base/core/services/UiServices.h"

TEST(FileFilter, PairsOfDescriptionAndMask) {
  auto items = ParseFileFilter("Excel 文件(*.xls)|*.xls;*.xlsx|全部文件(*.*)|*.*");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].Description, "Excel 文件(*.xls)");
  EXPECT_EQ(items[0].Mask, "*.xls;*.xlsx");
  EXPECT_EQ(items[1].Mask, "*.*");
  EXPECT_EQ(SplitFilterMask(items[0].Mask), (std::vector<std::string>{"*.xls", "*.xlsx"}));
  EXPECT_EQ(SplitFilterMask(" *.a ; ;*.b"), (std::vector<std::string>{"*.a", "*.b"}));
}

TEST(FileFilter, EmptyFilterIsAllFilesAndALoneDescriptionGetsNoMask) {
  auto all = ParseFileFilter("");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].Description, "全部文件(*.*)");
  EXPECT_EQ(all[0].Mask, "*.*");
  auto odd = ParseFileFilter("文本|*.txt|孤立");
  ASSERT_EQ(odd.size(), 2u);
  EXPECT_EQ(odd[1].Description, "孤立");
  EXPECT_EQ(odd[1].Mask, "");
}

TEST(FileFilter, SaveDialogExtensionFromTheChosenFilter) {
  const std::string filter = "Excel(*.xls)|*.xls|全部文件(*.*)|*.*|新表格|*.xls;*.xlsx";
  struct Case {
    std::string name;
    int index;
    std::string expected;
  } cases[] = {
      {"abc", 1, "abc.xls"},               // the mask's extension is added
      {"/tmp/abc", 2, "/tmp/abc"},         // "*.*" adds nothing
      {"abc", 3, "abc.xlsx"},              // from the mask's last dot
      {"abc.txt", 1, "abc.txt"},           // a name with extension is kept
      {"abc", 4, "abc"},                   // no such filter
      {"abc", 0, "abc"},
      {"dir.v2/abc", 1, "dir.v2/abc.xls"}, // a dot in a folder is no extension
      {"", 1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddFilterExtension(c.name, filter, c.index), c.expected) << c.name << " " << c.index;
  // Entries without a mask do not count.
  EXPECT_EQ(AddFilterExtension("abc", "无|| 文本|*.txt", 1), "abc.txt");
}
