// The reasons of the system's errors as the program's messages give them: the ones a user meets
// in Chinese under any locale, the others in the system's own words, and the reasons of the
// failures the layers raise (file system errors of our streams and of the standard library).
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ios>
#include <string>

#include "platform/Exception.h"

namespace {

// Runs the test's checks under the C locale, as a program started with LANG=C.UTF-8 runs, and
// puts the locale back afterwards.
class CLocale {
public:
  CLocale() : FOld(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
  ~CLocale() { std::setlocale(LC_ALL, FOld.c_str()); }

private:
  std::string FOld;
};

TEST(SystemReasonTest, TheReasonsAUserMeetsReadInChineseUnderTheCLocale) {
  CLocale c;
  const std::pair<int, const char*> reasons[] = {
      {EACCES, "权限不够"},         {EPERM, "不允许的操作"},       {ENOENT, "没有那个文件或目录"},
      {ENOSPC, "设备上没有空间"},   {EDQUOT, "超出磁盘限额"},      {EROFS, "只读文件系统"},
      {EFBIG, "文件过大"},          {EMFILE, "打开的文件过多"},    {ENFILE, "系统中打开的文件过多"},
      {EINTR, "被中断的系统调用"},  {EIO, "输入/输出错误"},        {ENOTDIR, "不是目录"},
      {EISDIR, "是一个目录"},       {EEXIST, "文件已存在"},        {ENAMETOOLONG, "文件名过长"},
  };
  for (const auto& [error, text] : reasons) {
    EXPECT_EQ(SystemReason(error), text) << std::strerror(error);
    EXPECT_EQ(SystemReason(std::error_code(error, std::generic_category())), text);
    EXPECT_EQ(SystemReason(std::error_code(error, std::system_category())), text);
  }
  // Any other keeps the system's text.
  EXPECT_EQ(SystemReason(ECONNREFUSED), std::strerror(ECONNREFUSED));
  EXPECT_EQ(SystemReason(std::make_error_code(std::io_errc::stream)), std::make_error_code(std::io_errc::stream).message());
}

TEST(SystemReasonTest, MessagesGiveTheReasonInFullWidthBrackets) {
  CLocale c;
  EXPECT_EQ(WithSystemReason("无法写入文件 /a/b.pdf", EACCES), "无法写入文件 /a/b.pdf（权限不够）");
  EXPECT_EQ(WithSystemReason("无法写入文件 /a/b.pdf", 0), "无法写入文件 /a/b.pdf");
}

TEST(SystemReasonTest, AFailuresReasonIsTheSystemsWhenTheFileSystemRefused) {
  CLocale c;
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    std::string Reason;
  };
  const TCase cases[] = {
      {"our write failure with its errno", [] { throw EWriteError("不能写入文件 x", ENOSPC); }, "设备上没有空间"},
      {"our open failure with its errno", [] { throw EFOpenError("不能建立文件 x", EROFS); }, "只读文件系统"},
      {"our failure without errno", [] { throw EWriteError("数据写入失败", 0); }, "数据写入失败"},
      {"a damaged file", [] { throw EReadError(); }, "数据不完整或已损坏"},
      {"the standard library's folder failure",
       [] {
         throw std::filesystem::filesystem_error("cannot create directories", "/x",
                                                 std::error_code(EACCES, std::generic_category()));
       },
       "权限不够"},
      {"a system error", [] { throw std::system_error(EMFILE, std::system_category(), "open"); }, "打开的文件过多"},
      {"a stream's own error keeps its text", [] { throw std::ios_base::failure("流错误"); }, ""},
      {"any other failure", [] { throw std::runtime_error("别的原因"); }, "别的原因"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      c.Raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      EXPECT_EQ(FailureReason(e), c.Reason.empty() ? std::string(e.what()) : c.Reason);
    }
  }
}

}  // namespace
