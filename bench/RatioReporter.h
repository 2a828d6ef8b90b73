#ifndef VELMORAK_BENCH_RATIOREPORTER_H
#define VELMORAK_BENCH_RATIOREPORTER_H

// The benchmarks' console report: Google Benchmark's table, then one line
// for each ratio of two benchmarks' real times that the program asks for.
// With --benchmark_repetitions, benchmarks that compute the "min" statistic
// (fastest, below) get a "_min" row, the fastest repetition: on a machine
// shared with other work it is the steadiest figure, so a ratio uses the
// "_min" rows where both of its benchmarks have one.

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints one ratio, given the rows it was taken from.
    using Print = std::function<void(double ratio, const std::string& numerator, const std::string& denominator)>;
    struct Ratio {
        std::string numerator;    // benchmark name, without "_min"
        std::string denominator;  // likewise
        Print print;
    };

    // In colour when standard output is a terminal.
    explicit RatioReporter(std::vector<Ratio> ratios)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), _ratios(std::move(ratios)) {}

    // The statistic behind the "_min" rows: ComputeStatistics("min", RatioReporter::fastest).
    static double fastest(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) _times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // A ratio whose benchmarks did not both run (a filter, an error) is left out.
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const Ratio& ratio : _ratios) {
            std::string numerator = ratio.numerator, denominator = ratio.denominator;
            if (_times.count(numerator + "_min") && _times.count(denominator + "_min")) {
                numerator += "_min";
                denominator += "_min";
            }
            if (_times.count(numerator) && _times.count(denominator) && _times[denominator] > 0)
                ratio.print(_times[numerator] / _times[denominator], numerator, denominator);
        }
    }

private:
    std::vector<Ratio> _ratios;
    std::map<std::string, double> _times;  // real time of each row, by benchmark name
};

#endif
