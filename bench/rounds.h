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
// leaves them, as when a host draws frame after frame.  The order is new
// each round (the same orders in every run): in a fixed order, a contestant
// after one that streamed its stores past the caches drew 640 x 480 in 1.3
// to 1.7 times the time of the same code after another.  Returns the median
// seconds of each contestant, by name.
std::map<std::string, double> MedianSeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants);

// For contestants that use different numbers of threads, whose clocks and
// caches the last contestant leaves in another state than a host drawing
// frame after frame with the same threads would find them: in each round the
// contestants run in a new order (the same orders in every run), each first
// alone for `warmSeconds`, its time the mean of the next three runs.  A
// shared machine speeds up and slows down by up to twice over seconds, so
// each time is taken relative to the median of its round's times, and a
// contestant's result is the median of those relative times over the
// rounds, in units of the median round's median.
std::map<std::string, double> SteadySeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants,
                                            double warmSeconds);

// Rounds for about 1 GB of output per contestant, whatever the frame size.
benchmark::IterationCount RoundsFor(size_t outputBytes);
