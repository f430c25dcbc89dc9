#include "base/core/net/ResultCodes.h"

#include <array>
#include <limits>
#include <string_view>

namespace {

constexpr std::string_view kUnknownCode = "未知出错代码";

// Messages indexed by the code's absolute value; empty entries have no text.
constexpr std::array<std::string_view, 59> kMessages = {
    "操作成功",                           // 0
    "操作失败",                           // 1
    "未找到数据",                         // 2
    "用户未登陆",                         // 3
    "用户没有该权限",                     // 4
    "用户帐户已存在",                     // 5
    "已经登陆",                           // 6
    "失效",                               // 7
    "密码不正确。密码必须正确的大小写。", // 8
    "服务器没有启动",                     // 9
    "权限不存在",                         // 10
    "", "", "", "", "", "",               // 11..16
    "无效用户标识",                       // 17
    "无效日期",                           // 18
    "",                                   // 19
    "未知错误",                           // 20
    "网络通讯错",                         // 21
    "用户名称或口令不正确",               // 22
    "未知接口",                           // 23
    "未知命令",                           // 24
    "不支持命令",                         // 25
    "没有空TCP线程",                      // 26
    "操作超时",                           // 27
    "联接服务器错",                       // 28
    "数据库操作错",                       // 29
    "属性保密",                           // 30
    "没有新数据",                         // 31
    "用户不存在",                         // 32
    "无效路径",                           // 33
    "文件版本冲突",                       // 34
    "数据已存在",                         // 35
    "错误的参数",                         // 36
    "没找到服务器",                       // 37
    "",                                   // 38
    "无效口令",                           // 39
    "无效的EMail地址",                    // 40
    "",                                   // 41
    "操作发生异常",                       // 42
    "权限已存在",                         // 43
    "服务器忙",                           // 44
    "文件被其他用户锁定",                 // 45
    "用户离线",                           // 46
    "未找到节点",                         // 47
    "有子节点，不能删除",                 // 48
    "服务调用出错",                       // 49
    "",                                   // 50
    "操作被中断",                         // 51
    "IM启动失败",                         // 52
    "复制文件失败",                       // 53
    "接收附件失败",                       // 54
    "附件Cache失败",                      // 55
    "", "", "",                           // 56..58
};

}  // namespace

std::string GetErrorCodeMsg(int32_t code) {
  if (code == std::numeric_limits<int32_t>::min()) return std::string(kUnknownCode);
  auto index = static_cast<size_t>(code < 0 ? -code : code);
  if (index >= kMessages.size() || kMessages[index].empty()) return std::string(kUnknownCode);
  return std::string(kMessages[index]);
}
