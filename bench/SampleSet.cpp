/*
 * Computes order statistics on demand from the stored samples, sorting a copy so that Last still
 * sees the order of adding.
 */
#include "bench/SampleSet.h"

#include <algorithm>
#include <cmath>

double SampleSet::Percentile(double fraction) const {
    if (m_Values.empty()) {
        return 0;
    }
    std::vector<double> sorted = m_Values;
    std::sort(sorted.begin(), sorted.end());
    if (fraction == 0.5 && sorted.size() % 2 == 0) {
        const std::size_t upper = sorted.size() / 2;
        return (sorted[upper - 1] + sorted[upper]) / 2;
    }
    // For 5 samples and 0.9 the rank is ceil(4.5) = 5, so index 4. The clamps keep fraction 0 at
    // the smallest sample and the index inside the vector.
    const double rank = std::ceil(fraction * static_cast<double>(sorted.size()));
    const std::size_t index =
        std::min(sorted.size() - 1, static_cast<std::size_t>(std::max(1.0, rank)) - 1);
    return sorted[index];
}

Summary SampleSet::Summarize() const {
    Summary summary;
    if (m_Values.empty()) {
        return summary;
    }
    const auto [low, high] = std::minmax_element(m_Values.begin(), m_Values.end());
    summary.median = Median();
    summary.min = *low;
    summary.max = *high;
    summary.valid = true;
    return summary;
}
