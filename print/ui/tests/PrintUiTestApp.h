// The application object of the print_ui tests: one for the whole run, made at the first test
// that asks for it and destroyed before the process exits (a function-local static would
// outlive Qt's own globals).
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

class QtApplicationEnvironment : public ::testing::Environment {
public:
  void TearDown() override { FApp.reset(); }
  void Ensure() {
    static int argc = 1;
    static char name[] = "print_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!FApp) FApp = std::make_unique<QApplication>(argc, argv);
  }

private:
  std::unique_ptr<QApplication> FApp;
};

inline QtApplicationEnvironment* const gQtEnvironment = static_cast<QtApplicationEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment));

// Makes the application object when it does not exist yet.
inline void App() { gQtEnvironment->Ensure(); }
