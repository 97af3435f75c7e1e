#pragma once

#include "Interfaces/ISearchFuture.h"

#include <QString>

namespace TrelHost {

// Waits for a request's future the way a patient host does: in short slices, so that on a
// terminal a progress line with the elapsed time appears once a request takes longer than a
// moment, and never longer than the --wait limit.
class TrelHostWaiter {
public:
    explicit TrelHostWaiter(int waitSeconds);

    // Returns once `future` is complete, or throws a TrelHostFailure: on time-out (the request
    // is cancelled first), or when the request failed (its code and error text).
    void Wait(Trel::ISearchFuture* future, const QString& what);

    // Like Wait, but only reports whether the future completed in time; never throws.
    bool WaitQuietly(Trel::ISearchFuture* future);

private:
    bool WaitWithProgress(Trel::ISearchFuture* future, const QString& what);
    void ShowProgress(const QString& what, qint64 elapsedMs);
    void ClearProgress();

    int m_WaitMs;
    bool m_Terminal;
    bool m_ProgressShown = false;
};

// The error text a failed future carries, read through the host strings it hands out.
QString FutureErrorText(Trel::ISearchFuture* future);

} // namespace TrelHost
