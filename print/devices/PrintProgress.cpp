#include "print/devices/PrintProgress.h"

std::string PrintProgressText(int pageNum, int pageCount) {
  return "正在打印 第 " + std::to_string(pageNum) + " 页, 共 " + std::to_string(pageCount) + " 页";
}

std::string PrintProgressCaption(std::string_view name) {
  std::string caption = "打印 ";
  caption += name;
  return caption;
}
