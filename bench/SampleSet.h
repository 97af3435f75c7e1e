#pragma once

#include <cstddef>
#include <vector>

// What a figure reports for one way of doing the work: the median over repeated runs, with the
// smallest and largest run.
struct Summary {
    double median = 0;
    double min = 0;
    double max = 0;
    bool valid = false;
};

// Values gathered over repeated runs (or over the requests of one run).
class SampleSet {
public:
    void Add(double value) { m_Values.push_back(value); }
    void Reserve(std::size_t count) { m_Values.reserve(count); }
    std::size_t Size() const { return m_Values.size(); }
    // The value added last; 0 when empty.
    double Last() const { return m_Values.empty() ? 0 : m_Values.back(); }

    // The value below which `fraction` of the samples lie (nearest rank); 0 when empty.
    double Percentile(double fraction) const;
    double Median() const { return Percentile(0.5); }
    Summary Summarize() const;

private:
    std::vector<double> m_Values;
};
