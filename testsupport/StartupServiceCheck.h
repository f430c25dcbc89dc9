// The services of the container a program asks for (for StartupHoles of StartupCheck.h).
#pragma once

#include <vector>

#include "base/core/services/WindsorContainer.h"
#include "testsupport/StartupCheck.h"

namespace testing_support {

// Every service interface the program asks the container for, with whether it is registered.
inline std::vector<TAskedThing> AskedServicesOf(IWindsorContainer& container) {
  std::vector<TAskedThing> things;
  for (const TInterfaceInfo* service : AskedServices())
    things.push_back({"service", service->Name(), container.HasService(*service)});
  return things;
}

}  // namespace testing_support
