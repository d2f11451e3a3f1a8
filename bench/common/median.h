#pragma once

// The middle of several rounds' figures: this machine's speed drifts for seconds at a time,
// and the median is not moved by one or two rounds that a drift spoiled.
#include <algorithm>
#include <vector>

namespace quandor::bench {

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace quandor::bench
