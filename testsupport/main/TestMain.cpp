// The main function of every test program: GoogleTest's, plus one binding set per test suite
// and per test, so that nothing a test binds reaches the next one.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/process/Bindings.h"
#include "platform/process/ProcessRelease.h"

namespace {

// Opens a binding set when a suite or a test starts and closes it when it ends. A suite's set
// holds what its SetUpTestSuite binds; each test's set lies over it.
class TBindingsPerTest : public testing::EmptyTestEventListener {
public:
  void OnTestSuiteStart(const testing::TestSuite&) override { Open(); }
  void OnTestSuiteEnd(const testing::TestSuite&) override { Close(); }
  void OnTestStart(const testing::TestInfo&) override { Open(); }
  void OnTestEnd(const testing::TestInfo&) override { Close(); }

private:
  void Open() { FScopes.push_back(std::make_unique<TScopedBindings>()); }
  void Close() {
    if (!FScopes.empty()) FScopes.pop_back();
  }
  std::vector<std::unique_ptr<TScopedBindings>> FScopes;
};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::UnitTest::GetInstance()->listeners().Append(new TBindingsPerTest);
  const int result = RUN_ALL_TESTS();
  platform::ReleaseProcessObjects();
  return result;
}
