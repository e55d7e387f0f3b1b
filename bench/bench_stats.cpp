/*
 * Takes timings from the sides of a comparison round by round, then boils each series down to
 * minimum, median and maximum and prints rows and ratios from them. The runs must come first,
 * since they fill the series that the summaries only read. A failed run adds to a count and gives
 * no figure, so the summaries rest on successful runs alone. An empty series sums up as 0, and a
 * reference of 0 makes its ratio 0.
 */
#include "bench/bench_stats.h"

#include <algorithm>
#include <cstdio>

namespace {

std::vector<double> Sorted(const BenchSeries& Series) {
    // The copy leaves the series in run order; every summary call pays for a sort of its own.
    std::vector<double> Ms = Series.Ms;
    std::sort(Ms.begin(), Ms.end());
    return Ms;
}

void Take(BenchSeries& Series, double Ms) {
    // Zero still counts as a time; only a negative answer is a failure.
    if (Ms < 0) {
        ++Series.Failed;
    } else {
        Series.Ms.push_back(Ms);
    }
}

} // namespace

double BenchMin(const BenchSeries& Series) {
    return Series.Ms.empty() ? 0 : Sorted(Series).front();
}

double BenchMedian(const BenchSeries& Series) {
    if (Series.Ms.empty()) {
        return 0;
    }
    std::vector<double> Ms = Sorted(Series);
    std::size_t Mid = Ms.size() / 2;
    // An even count averages the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4, Mid is 2 and the
    // result is (2 + 3) / 2 = 2.5.
    return Ms.size() % 2 == 1 ? Ms[Mid] : (Ms[Mid - 1] + Ms[Mid]) / 2;
}

double BenchMax(const BenchSeries& Series) {
    return Series.Ms.empty() ? 0 : Sorted(Series).back();
}

void BenchAlternateAll(int Runs, const std::vector<BenchSide>& Sides) {
    // The warm-up puts the programs and files in the page cache.
    for (const BenchSide& Side : Sides) {
        // The warm-up time is dropped but its failure counts, so Failed can reach Runs + 1.
        if (Side.Run() < 0) {
            ++Side.Times->Failed;
        }
    }
    for (int I = 0; I < Runs; ++I) {
        for (const BenchSide& Side : Sides) {
            Take(*Side.Times, Side.Run());
        }
    }
}

void BenchAlternate(int Runs, const std::function<double()>& Door,
                    const std::function<double()>& Reference, BenchSeries& DoorTimes,
                    BenchSeries& ReferenceTimes) {
    BenchAlternateAll(Runs, {{Door, &DoorTimes}, {Reference, &ReferenceTimes}});
}

void BenchPrintHeader() {
    std::printf("  %-36s %9s %9s %9s\n", "", "min ms", "median ms", "max ms");
}

void BenchPrintRow(const BenchSeries& Series) {
    std::printf("  %-36s %9.3f %9.3f %9.3f\n", Series.Label.c_str(), BenchMin(Series),
                BenchMedian(Series), BenchMax(Series));
}

double BenchMedianRatio(const BenchSeries& Door, const BenchSeries& Reference) {
    return BenchMedian(Reference) > 0 ? BenchMedian(Door) / BenchMedian(Reference) : 0;
}

void BenchPrintRatio(const BenchSeries& Door, const BenchSeries& Reference, double Goal) {
    double Median = BenchMedianRatio(Door, Reference);
    // The two minima may come from different rounds: 3 ms against 2 ms gives 1.50x.
    double Best = BenchMin(Reference) > 0 ? BenchMin(Door) / BenchMin(Reference) : 0;
    std::printf("  ratio: %.2fx of the median, %.2fx of the best", Median, Best);
    if (Goal > 0) {
        std::printf("  (goal: within %.1fx)", Goal);
    }
    std::printf("\n");
}

bool BenchReportFailure(const BenchSeries& Series) {
    if (Series.Failed == 0) {
        return false;
    }
    std::printf("  [%d runs of %s failed and are left out]\n", Series.Failed, Series.Label.c_str());
    return true;
}

bool BenchReportFailures(const BenchSeries& Door, const BenchSeries& Reference) {
    // Both sides are reported, whatever the first one answers.
    const bool DoorFailed = BenchReportFailure(Door);
    const bool ReferenceFailed = BenchReportFailure(Reference);
    return DoorFailed || ReferenceFailed;
}

bool BenchPrintComparison(const BenchSeries& Door, const BenchSeries& Reference, double Goal) {
    BenchPrintRow(Door);
    BenchPrintRow(Reference);
    BenchPrintRatio(Door, Reference, Goal);
    return BenchReportFailures(Door, Reference);
}
