#include "Tools/trelhost/TrelHostWaiter.h"

#include "Qel/QelRef.h"
#include "StandIns/Host/CQelHostString.h"
#include "Tools/trelhost/TrelHostConsole.h"
#include "Tools/trelhost/TrelHostFailure.h"

#include <QElapsedTimer>

#include <cstdio>

namespace TrelHost {

namespace {

constexpr int kSliceMs = 100;
constexpr qint64 kProgressAfterMs = 1000;
// Assumed when the terminal does not tell its width.
constexpr int kDefaultColumns = 80;
const QString kEllipsis = QStringLiteral("...");

void WriteToTerminal(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

TrelHostWaiter::TrelHostWaiter(int waitMs)
    : m_WaitMs(waitMs), m_Terminal(StandardErrorIsTerminal()) {}

void TrelHostWaiter::Wait(Trel::ISearchFuture* future, const QString& what) {
    const Ending ending = WaitWithProgress(future, what);
    if (ending != Ending::Complete) {
        future->Cancel();
    }
    if (ending == Ending::Interrupted) {
        throw TrelHostFailure{kExitInterrupted, 0, QStringLiteral("interrupted"), QString()};
    }
    if (ending == Ending::TimedOut) {
        throw TrelHostFailure{
            kExitTimedOut, kQelNotComplete,
            QStringLiteral("%1 did not complete within %2").arg(what, LimitText()), QString()};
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

QString TrelHostWaiter::LimitText() const {
    return QStringLiteral("%1 s").arg(QString::number(m_WaitMs / 1000.0, 'g', 6));
}

TrelHostWaiter::Ending TrelHostWaiter::WaitWithProgress(Trel::ISearchFuture* future,
                                                        const QString& what) {
    QElapsedTimer clock;
    clock.start();
    Ending ending = Ending::TimedOut;
    while (clock.elapsed() < m_WaitMs) {
        if (InterruptRequested()) {
            ending = Ending::Interrupted;
            break;
        }
        const qint64 left = m_WaitMs - clock.elapsed();
        const uint32_t slice = static_cast<uint32_t>(left < kSliceMs ? left : kSliceMs);
        if (future->WaitFor(slice) == kQelOk) {
            ending = Ending::Complete;
            break;
        }
        if (clock.elapsed() >= kProgressAfterMs) {
            ShowProgress(what, clock.elapsed());
        }
    }
    ClearProgress();
    return ending;
}

QString TrelHostWaiter::ProgressLine(const QString& what, qint64 elapsedMs, int columns) {
    const int room = (columns > 0 ? columns : kDefaultColumns) - 1;
    const QString elapsed =
        QStringLiteral(" ... %1 s").arg(static_cast<double>(elapsedMs) / 1000.0, 0, 'f', 1);
    QString subject = QStringLiteral("waiting for ") + what;
    if (subject.size() + elapsed.size() > room) {
        const int keep = room - elapsed.size() - kEllipsis.size();
        if (keep <= 0) {
            return elapsed.trimmed().left(qMax(0, room));
        }
        subject = subject.left(keep) + kEllipsis;
    }
    return subject + elapsed;
}

// The terminal's width is asked again each time: the window may have been resized.
void TrelHostWaiter::ShowProgress(const QString& what, qint64 elapsedMs) {
    if (!m_Terminal) {
        return;
    }
    // Drawn over the previous line; the rest of that line is erased in case it was longer.
    WriteToTerminal(QStringLiteral("\r") + ProgressLine(what, elapsedMs, StandardErrorColumns()) +
                    QStringLiteral("\033[K"));
    m_ProgressShown = true;
}

// Erases the progress line so what follows starts on a clean line.
void TrelHostWaiter::ClearProgress() {
    if (m_ProgressShown) {
        WriteToTerminal(QStringLiteral("\r\033[K"));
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
