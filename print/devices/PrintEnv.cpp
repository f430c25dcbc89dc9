#include "print/devices/PrintEnv.h"

const std::shared_ptr<const TPrintEnv>& DefaultPrintEnv() {
  static const std::shared_ptr<const TPrintEnv> env = std::make_shared<const TPrintEnv>();
  return env;
}
