// A header with a slot and an owner's plain state setter: the check lets it pass.
#pragma once

#include <functional>
#include <string_view>

using TViewFactory = std::function<void*()>;
struct BViewFactory {
  using Type = TViewFactory;
  static constexpr std::string_view Name = "ViewFactory";
};
void SetOpenMode(int mode);
