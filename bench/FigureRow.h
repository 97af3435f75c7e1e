#pragma once

#include "bench/SampleSet.h"

#include <QString>

// How a figure is judged: by its ratio to the baseline, by its own value, or not at all.
struct Target {
    enum class Kind { None, RatioAtMost, RatioAtLeast, ValueAtMost };
    Kind kind = Kind::None;
    double limit = 0;

    static Target None() { return {}; }
    static Target RatioAtMost(double limit) { return {Kind::RatioAtMost, limit}; }
    static Target RatioAtLeast(double limit) { return {Kind::RatioAtLeast, limit}; }
    static Target ValueAtMost(double limit) { return {Kind::ValueAtMost, limit}; }
};

// One line of the table: the plug-in's figure, the baseline's and their ratio.
struct FigureRow {
    QString figure;   // what is measured, with its unit
    Summary plugin;   // the subject of the row (for context rows, the plug-in's figure again)
    QString baseline; // what it is compared with
    Summary other;    // the baseline's figure
    Target target;
    QString mode;   // how the service answered
    QString counts; // requests, sizes and runs used
    QString note;   // how the figure was taken, where it is not obvious

    double Ratio() const;
    // Empty when the row has no target.
    QString Verdict() const;
};
