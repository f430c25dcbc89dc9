// The small progress box shown while a report prints. The print driver sets the page count and
// the current page, and polls Cancelled after each page. The dialog in print/ui implements it;
// tests use a recording one.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/process/Bindings.h"

class IPrintProgress {
public:
  virtual ~IPrintProgress() = default;
  virtual void SetPageCount(int count) = 0;
  // Shows "正在打印 第 n 页, 共 <count> 页" at once.
  virtual void SetPageNum(int n) = 0;
  // The caption becomes "打印 " + name.
  virtual void SetName(std::string_view name) = 0;
  // True once the user has chosen to stop.
  virtual bool Cancelled() const = 0;
};

// Makes and shows the progress box of one print run; freeing it closes the box. The Qt side
// binds it (InstallPrintUi); a program that prints without it gets the unbound-service error.
using TPrintProgressFactory = std::function<std::unique_ptr<IPrintProgress>()>;
struct BPrintProgressFactory {
  using Type = TPrintProgressFactory;
  static constexpr std::string_view Name = "PrintProgressFactory";
};

// The texts of the progress box, shared by every implementation.
std::string PrintProgressText(int pageNum, int pageCount);
std::string PrintProgressCaption(std::string_view name);
