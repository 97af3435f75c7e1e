/*
 * Judges one row by its medians alone, answering with the exact words that FigureTable::Missed
 * looks for.
 */
#include "bench/FigureRow.h"

double FigureRow::Ratio() const {
    // A missing side or a zero baseline median gives 0 instead of a division, and
    // FigureTable::Print shows that 0 as a dash.
    if (!plugin.valid || !other.valid || other.median == 0) {
        return 0;
    }
    return plugin.median / other.median;
}

QString FigureRow::Verdict() const {
    if (!plugin.valid) {
        return QString();
    }
    switch (target.kind) {
    case Target::Kind::RatioAtMost:
        return Ratio() <= target.limit ? QStringLiteral("met") : QStringLiteral("MISSED");
    case Target::Kind::RatioAtLeast:
        return Ratio() >= target.limit ? QStringLiteral("met") : QStringLiteral("MISSED");
    case Target::Kind::ValueAtMost:
        return plugin.median <= target.limit ? QStringLiteral("met") : QStringLiteral("MISSED");
    case Target::Kind::None:
        break;
    }
    return QString();
}
