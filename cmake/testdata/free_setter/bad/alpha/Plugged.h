// A header that plugs a view in through a free setter: the check must refuse it.
#pragma once

#include <functional>

using TViewFactory = std::function<void*()>;
void SetViewFactory(TViewFactory factory);
