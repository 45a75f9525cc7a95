// Ratios of contestants timed in one run.  Single timings on a shared
// machine swing too much to compare, so every contestant runs in turn, round
// after round, in the same process, and the ratios are of the medians.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

struct Contestant {
    std::string name;
    std::function<void()> run;
};

// Each iteration of `state` is one round: every contestant in turn, each
// timed on its second of two runs in a row, so that it meets the caches as it
// leaves them, as when a host draws frame after frame.  Returns the median
// seconds of each contestant, by name.
std::map<std::string, double> MedianSeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants);

// The same, but each contestant first runs alone for `warmSeconds` in each
// round, and its time is the mean of the next three runs: for contestants
// that use different numbers of threads, whose clocks and caches the last
// contestant leaves in another state than a host drawing frame after frame
// with the same threads would find them.
std::map<std::string, double> SteadySeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants,
                                            double warmSeconds);

// Rounds for about 1 GB of output per contestant, whatever the frame size.
benchmark::IterationCount RoundsFor(size_t outputBytes);
