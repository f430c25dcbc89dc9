// Hears, while it lives, what the process's accessors are asked below an operation's edge on
// any thread (platform::NoteProcessRead), and puts the watcher before it back when it goes.
// One at a time.
//
//   TProcessReadsHeard heard;
//   platform::TBelowEdge below("the test's run");
//   ... the operation ...
//   EXPECT_TRUE(heard.Reads().empty()) << ::testing::PrintToString(heard.Reads());
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/process/ProcessReads.h"

namespace testing_support {

class TProcessReadsHeard {
public:
  TProcessReadsHeard() : FBefore(platform::SetProcessReadWatcher(&Hear)) { Clear(); }
  ~TProcessReadsHeard() { platform::SetProcessReadWatcher(FBefore); }
  TProcessReadsHeard(const TProcessReadsHeard&) = delete;
  TProcessReadsHeard& operator=(const TProcessReadsHeard&) = delete;

  // What was read ("the settings store", ...), in order.
  std::vector<std::string> Reads() const {
    std::lock_guard lock(Lock());
    return Heard();
  }
  void Clear() {
    std::lock_guard lock(Lock());
    Heard().clear();
  }

private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
  }
  static void Hear(const char* what, const char*) {
    std::lock_guard lock(Lock());
    Heard().push_back(what);
  }

  platform::TProcessReadWatcher FBefore;
};

}  // namespace testing_support
