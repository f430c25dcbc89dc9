// The message of the failure an action raises, for tests that check the system's own texts.
#pragma once

#include <string>

#include "platform/Exception.h"

// Runs `action` and returns the message of the Exception it raises; "" when it raises none.
template <class F>
std::string MessageOf(F action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "";
}
