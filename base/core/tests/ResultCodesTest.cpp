/*
 * Pins the message given for result codes of either sign and the exception that CheckErrorCode
 * raises with it.
 */
#include "base/core/net/ResultCodes.h"

#include <gtest/gtest.h>

#include <limits>

#include "testsupport/ExceptionText.h"
#include "base/core/net/HttpClientBase.h"

TEST(ResultCodes, MessagesByAbsoluteValue) {
  // The smallest int32_t is a case of its own: its absolute value, 2147483648, does not fit the
  // type, so the lookup must not depend on plain negation.
  const struct {
    int32_t Code;
    const char* Message;
  } cases[] = {
      {0, "操作成功"},
      {1, "操作失败"},
      {-1, "操作失败"},
      {8, "密码不正确。密码必须正确的大小写。"},
      {10, "权限不存在"},
      {17, "无效用户标识"},
      {24, "未知命令"},
      {-24, "未知命令"},
      {-31, "没有新数据"},
      {40, "无效的EMail地址"},
      {-51, "操作被中断"},
      {55, "附件Cache失败"},
      // Gaps of the table and codes beyond it.
      {11, "未知出错代码"},
      {16, "未知出错代码"},
      {19, "未知出错代码"},
      {38, "未知出错代码"},
      {41, "未知出错代码"},
      {50, "未知出错代码"},
      {56, "未知出错代码"},
      {58, "未知出错代码"},
      {59, "未知出错代码"},
      {-59, "未知出错代码"},
      {std::numeric_limits<int32_t>::max(), "未知出错代码"},
      {std::numeric_limits<int32_t>::min(), "未知出错代码"},
  };
  for (const auto& c : cases) EXPECT_EQ(GetErrorCodeMsg(c.Code), c.Message) << c.Code;
}

TEST(ResultCodes, CheckErrorCodeRaisesTheTablesMessage) {
  EXPECT_NO_THROW(THttpClientbase::CheckErrorCode(0));
  EXPECT_THROW(THttpClientbase::CheckErrorCode(-3), VqNetSrvException);
  EXPECT_EQ(MessageOf([] { THttpClientbase::CheckErrorCode(-3); }), "用户未登陆");
  // A code far beyond the table must still raise and not pass as success; only the exception type
  // is checked here.
  EXPECT_THROW(THttpClientbase::CheckErrorCode(12345), VqNetSrvException);
}
