// Prints, after the console report, the ratio of one benchmark's real time to the floor's (the
// benchmark whose name holds "Floor"), as "<label> / floor = r (goal <= g)". With repetitions the
// medians are compared; the other aggregates (mean, deviation, variation) are not times to divide.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  TRatioReporter(std::string measured, std::string label, double goal)
      : FMeasured(std::move(measured)), FLabel(std::move(label)), FGoal(goal) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      const double ns = run.GetAdjustedRealTime();
      if (run.benchmark_name().find(FMeasured) != std::string::npos) FMeasuredNs = ns;
      if (run.benchmark_name().find("Floor") != std::string::npos) FFloorNs = ns;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatio() const {
    if (FFloorNs > 0)
      std::printf("%s / floor = %.3f (goal <= %g)\n", FLabel.c_str(), FMeasuredNs / FFloorNs, FGoal);
  }

private:
  std::string FMeasured, FLabel;
  double FGoal;
  double FMeasuredNs = 0, FFloorNs = 0;
};
