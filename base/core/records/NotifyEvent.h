// The plain notification handler: called with the object that sends it.
#pragma once

#include <functional>

class TObject;

// A handler of a notification; empty when none is set.
using TNotifyEvent = std::function<void(TObject* Sender)>;
