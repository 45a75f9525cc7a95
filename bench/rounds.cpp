#include "rounds.h"

#include <algorithm>
#include <chrono>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

std::map<std::string, double> MedianSeconds(benchmark::State &state,
                                            const std::vector<Contestant> &contestants) {
    std::map<std::string, std::vector<double>> seconds;
    for (auto _ : state) {
        for (const Contestant &c : contestants) {
            c.run();
            const auto start = std::chrono::steady_clock::now();
            c.run();
            const auto stop = std::chrono::steady_clock::now();
            seconds[c.name].push_back(std::chrono::duration<double>(stop - start).count());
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
    std::map<std::string, std::vector<double>> seconds;
    for (auto _ : state) {
        for (const Contestant &c : contestants) {
            const auto warm = Clock::now();
            do
                c.run();
            while (std::chrono::duration<double>(Clock::now() - warm).count() < warmSeconds);
            const auto start = Clock::now();
            for (int i = 0; i < 3; ++i)
                c.run();
            const auto stop = Clock::now();
            seconds[c.name].push_back(std::chrono::duration<double>(stop - start).count() / 3);
        }
    }
    std::map<std::string, double> median;
    for (const auto &[name, times] : seconds)
        median[name] = Median(times);
    return median;
}

benchmark::IterationCount RoundsFor(size_t outputBytes) {
    return benchmark::IterationCount(std::clamp<size_t>((size_t(1) << 30) / outputBytes, 51, 2001));
}
