#include "Tools/trelhost/TrelHostWaiter.h"

#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostString.h"
#include "Tools/trelhost/TrelHostFailure.h"

#include <QElapsedTimer>

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
#define TREL_ISATTY _isatty
#define TREL_FILENO _fileno
#else
#include <unistd.h>
#define TREL_ISATTY isatty
#define TREL_FILENO fileno
#endif

namespace TrelHost {

namespace {

constexpr int kSliceMs = 100;
constexpr qint64 kProgressAfterMs = 1000;

} // namespace

TrelHostWaiter::TrelHostWaiter(int waitSeconds)
    : m_WaitMs(waitSeconds * 1000), m_Terminal(TREL_ISATTY(TREL_FILENO(stderr)) != 0) {}

void TrelHostWaiter::Wait(Trel::ISearchFuture* future, const QString& what) {
    if (!WaitWithProgress(future, what)) {
        future->Cancel();
        throw TrelHostFailure{
            kExitTimedOut, kQelNotComplete,
            QStringLiteral("%1 did not complete within %2 s").arg(what).arg(m_WaitMs / 1000),
            QString()};
    }
    const QelResult result = future->GetResultCode();
    if (QelFailed(result)) {
        throw TrelHostFailure{kExitRequestFailed, result, QStringLiteral("%1 failed").arg(what),
                              FutureErrorText(future)};
    }
}

bool TrelHostWaiter::WaitQuietly(Trel::ISearchFuture* future) {
    return future->WaitFor(static_cast<uint32_t>(m_WaitMs)) == kQelOk;
}

bool TrelHostWaiter::WaitWithProgress(Trel::ISearchFuture* future, const QString& what) {
    QElapsedTimer clock;
    clock.start();
    bool complete = false;
    while (!complete && clock.elapsed() < m_WaitMs) {
        const qint64 left = m_WaitMs - clock.elapsed();
        const uint32_t slice = static_cast<uint32_t>(left < kSliceMs ? left : kSliceMs);
        complete = future->WaitFor(slice) == kQelOk;
        if (!complete && clock.elapsed() >= kProgressAfterMs) {
            ShowProgress(what, clock.elapsed());
        }
    }
    ClearProgress();
    return complete;
}

void TrelHostWaiter::ShowProgress(const QString& what, qint64 elapsedMs) {
    if (!m_Terminal) {
        return;
    }
    const QByteArray line = QStringLiteral("\rwaiting for %1 ... %2 s")
                                .arg(what)
                                .arg(static_cast<double>(elapsedMs) / 1000.0, 0, 'f', 1)
                                .toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    m_ProgressShown = true;
}

// Erases the progress line so the result starts on a clean line.
void TrelHostWaiter::ClearProgress() {
    if (m_ProgressShown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_ProgressShown = false;
    }
}

QString FutureErrorText(Trel::ISearchFuture* future) {
    QelRef<IQelHostString> message;
    QelRef<IQelHostString> file;
    uint32_t line = 0;
    if (QelFailed(future->GetErrorInfo(message.put(), file.put(), &line))) {
        return QString();
    }
    return QString::fromUtf8(QelHostStringText(message.get()));
}

} // namespace TrelHost
