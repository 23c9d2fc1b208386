// What the benchmarks share: a steady clock, the milliseconds since a time
// point, and the median of a run's figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace qvtest {

using Clock = std::chrono::steady_clock;

inline double millisSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The middle figure (the upper one of an even count); v must not be empty.
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace qvtest
