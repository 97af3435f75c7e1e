#pragma once

#include "Interfaces/ISearchFuture.h"

#include <QString>

namespace TrelHost {

// Waits for a request's future the way a patient host does: in short slices, so that on a
// terminal a progress line with the elapsed time appears once a request takes longer than a
// moment, an interrupt (Ctrl-C) is noticed within a slice, and no wait lasts longer than the
// --wait limit.
class TrelHostWaiter {
public:
    explicit TrelHostWaiter(int waitMs);

    // Returns once `future` is complete, or throws a TrelHostFailure: on time-out or interrupt
    // (the request is cancelled first), or when the request failed (its code and error text).
    void Wait(Trel::ISearchFuture* future, const QString& what);

    // Like Wait, but only reports whether the future completed in time; never throws, and
    // carries on through an interrupt (it is used to shut down after one).
    bool WaitQuietly(Trel::ISearchFuture* future);

    // The --wait limit as people write it: "30 s", "0.5 s".
    QString LimitText() const;

    // The progress line for `columns` terminal columns: never longer than columns - 1, so the
    // terminal never wraps it; the elapsed time stays, what is awaited is shortened.
    static QString ProgressLine(const QString& what, qint64 elapsedMs, int columns);

private:
    enum class Ending { Complete, TimedOut, Interrupted };

    Ending WaitWithProgress(Trel::ISearchFuture* future, const QString& what);
    void ShowProgress(const QString& what, qint64 elapsedMs);
    void ClearProgress();

    int m_WaitMs;
    bool m_Terminal;
    bool m_ProgressShown = false;
};

// The error text a failed future carries, read through the host strings it hands out.
QString FutureErrorText(Trel::ISearchFuture* future);

} // namespace TrelHost
