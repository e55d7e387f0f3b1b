#pragma once
// What the benchmark programs share: the door and its reference run in turn,
// so that a busy moment of the machine falls on both alike, and each side
// summed up as minimum, median and maximum next to the other.
#include <functional>
#include <string>
#include <vector>

struct BenchSeries {
    std::string Label{};
    std::vector<double> Ms{}; // one figure per run; a run that failed is left out
    int Failed = 0;
};

double BenchMin(const BenchSeries& Series);
double BenchMedian(const BenchSeries& Series);
double BenchMax(const BenchSeries& Series);

// One side of a comparison: how a run is made, and where its figures go.
struct BenchSide {
    std::function<double()> Run;
    BenchSeries* Times;
};

// One warm-up run of each, then Runs runs of each in turn. A run answers its
// milliseconds, or a negative number when it failed.
void BenchAlternateAll(int Runs, const std::vector<BenchSide>& Sides);
void BenchAlternate(int Runs, const std::function<double()>& Door,
                    const std::function<double()>& Reference, BenchSeries& DoorTimes,
                    BenchSeries& ReferenceTimes);

// A table of rows "label  min  median  max" in milliseconds.
void BenchPrintHeader();
void BenchPrintRow(const BenchSeries& Series);
// The median of Door over the median of Reference; 0 when Reference has none.
double BenchMedianRatio(const BenchSeries& Door, const BenchSeries& Reference);
// "door / reference: median ratio, best ratio (goal)"; Goal 0 prints none.
void BenchPrintRatio(const BenchSeries& Door, const BenchSeries& Reference, double Goal);
// True when some run of Series failed; the failures are reported.
bool BenchReportFailure(const BenchSeries& Series);
// True when some run of either side failed; the failures of each are reported.
bool BenchReportFailures(const BenchSeries& Door, const BenchSeries& Reference);
// The row of each side, their ratio with its goal and the failures; true
// when some run of either side failed.
bool BenchPrintComparison(const BenchSeries& Door, const BenchSeries& Reference, double Goal);
