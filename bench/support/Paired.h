#pragma once
// A path against its baseline in the same run. The machine these figures come
// from is shared, so the two run back to back in every repetition, each going
// first in every other one, and what is reported is the median of each side
// and the median, least and greatest of the per-repetition ratios: a ratio
// taken within one repetition has both sides under the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Seconds that fn takes.
template <class Fn>
double timed(Fn &&fn)
{
    const auto t0 = Clock::now();
    fn();
    return seconds(t0, Clock::now());
}

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The measures of the two sides, one per repetition.
struct Paired {
    std::vector<double> a, b;

    // Counters <aName>_ms and <bName>_ms (medians, for measures in seconds),
    // and ratio, ratio_min, ratio_max of a / b per repetition (inverted: b / a,
    // for rates where more is better).
    void report(benchmark::State &state, const std::string &aName, const std::string &bName, bool inverted = false,
                double scale = 1000) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i)
            r.push_back(inverted ? b[i] / a[i] : a[i] / b[i]);
        const std::string unit = scale == 1000 ? "_ms" : "";
        state.counters[aName + unit] = median(a) * scale;
        state.counters[bName + unit] = median(b) * scale;
        state.counters["ratio"] = median(r);
        state.counters["ratio_min"] = r.empty() ? 0 : *std::min_element(r.begin(), r.end());
        state.counters["ratio_max"] = r.empty() ? 0 : *std::max_element(r.begin(), r.end());
    }
};

// Runs a and b once in every iteration of state, in turns first; each returns
// its own measure (seconds, unless said otherwise). The iteration's time is a's.
template <class A, class B>
Paired alternate(benchmark::State &state, A &&a, B &&b)
{
    Paired p;
    bool aFirst = true;
    for (auto _ : state) {
        double x, y;
        if (aFirst) {
            x = a();
            y = b();
        } else {
            y = b();
            x = a();
        }
        aFirst = !aFirst;
        p.a.push_back(x);
        p.b.push_back(y);
        state.SetIterationTime(x);
    }
    return p;
}

} // namespace bench
