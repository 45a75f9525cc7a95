/*
 * Times the contestants against each other inside one benchmark loop, shuffling their order each
 * round and reducing the samples to medians by name. Both timing functions consume the whole `for
 * (auto _ : state)` loop, so a benchmark body can call just one of them, once. Names are the map
 * keys and must be distinct.
 */
#include "rounds.h"

#include <algorithm>
#include <chrono>
#include <random>

namespace {

// Sorts its own copy, so the caller's samples keep their order. `v` must not be empty; an even
// count averages the middle two: {4, 1, 3, 2} gives 2.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

std::map<std::string, double> MedianSeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants) {
    std::vector<const Contestant *> order;
    for (const Contestant &c : contestants)
        order.push_back(&c);
    std::mt19937 shuffle(1);
    std::map<std::string, std::vector<double>> seconds;
    for (auto _ : state) {
        std::shuffle(order.begin(), order.end(), shuffle);
        for (const Contestant *c : order) {
            c->run();
            const auto start = std::chrono::steady_clock::now();
            c->run();
            const auto stop = std::chrono::steady_clock::now();
            seconds[c->name].push_back(std::chrono::duration<double>(stop - start).count());
        }
    }
    std::map<std::string, double> median;
    for (const auto &[name, times] : seconds)
        median[name] = Median(times);
    return median;
}

std::map<std::string, double> SteadySeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants,
                                            double warmSeconds) {
    using Clock = std::chrono::steady_clock;
    std::vector<const Contestant *> order;
    for (const Contestant &c : contestants)
        order.push_back(&c);
    std::mt19937 shuffle(1);
    std::map<std::string, std::vector<double>> relative;
    std::vector<double> roundMedians;
    for (auto _ : state) {
        std::shuffle(order.begin(), order.end(), shuffle);
        std::map<std::string, double> seconds;
        std::vector<double> all;
        for (const Contestant *c : order) {
            const auto warm = Clock::now();
            // Runs at least once, even when `warmSeconds` is 0.
            do
                c->run();
            while (std::chrono::duration<double>(Clock::now() - warm).count() < warmSeconds);
            const auto start = Clock::now();
            for (int i = 0; i < 3; ++i)
                c->run();
            const auto stop = Clock::now();
            seconds[c->name] = std::chrono::duration<double>(stop - start).count() / 3;
            all.push_back(seconds[c->name]);
        }
        const double roundMedian = Median(all);
        roundMedians.push_back(roundMedian);
        // Dividing by the round's median cancels the machine's speed: 2, 4 and 6 ms become 0.5, 1
        // and 1.5, as do 4, 8 and 12 ms in a round half as fast.
        for (const auto &[name, s] : seconds)
            relative[name].push_back(s / roundMedian);
    }
    // Turns the ratios back into seconds: with round medians of 4 and 8 ms the scale is 6 ms, so
    // 0.5 becomes 3 ms.
    const double scale = Median(roundMedians);
    std::map<std::string, double> median;
    for (const auto &[name, times] : relative)
        median[name] = Median(times) * scale;
    return median;
}

benchmark::IterationCount RoundsFor(size_t outputBytes) {
    // `outputBytes` must not be 0. 4915200 bytes give 218 rounds; 132710400 would give 8 and are
    // raised to 51, enough for a steady median.
    return benchmark::IterationCount(std::clamp<size_t>((size_t(1) << 30) / outputBytes, 51, 2001));
}
