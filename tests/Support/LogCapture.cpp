#include "tests/Support/LogCapture.h"

#include <mutex>

namespace TrelTest {

namespace {

// A standard mutex, whose ordering the thread sanitizer sees (QMutex locks inside Qt).
std::mutex g_LogMutex;
QStringList g_LogLines;      // guarded by g_LogMutex
QStringList g_LogCategories; // guarded by g_LogMutex, one per line
bool g_Capturing = false;    // guarded by g_LogMutex

} // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard<std::mutex> lock(g_LogMutex);
        g_LogLines.clear();
        g_LogCategories.clear();
        g_Capturing = true;
    }
    m_Previous = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_Previous);
    std::lock_guard<std::mutex> lock(g_LogMutex);
    g_Capturing = false;
}

QStringList LogCapture::Lines() const {
    std::lock_guard<std::mutex> lock(g_LogMutex);
    return g_LogLines;
}

bool LogCapture::Contains(const QString& text) const {
    for (const QString& line : Lines()) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

QString LogCapture::CategoryOf(const QString& text) const {
    std::lock_guard<std::mutex> lock(g_LogMutex);
    for (int i = 0; i < g_LogLines.size(); ++i) {
        if (g_LogLines.at(i).contains(text)) {
            return g_LogCategories.at(i);
        }
    }
    return QString();
}

// Keeps what the default handler would print, with the context it is given.
void LogCapture::Handler(QtMsgType, const QMessageLogContext& context, const QString& text) {
    std::lock_guard<std::mutex> lock(g_LogMutex);
    if (g_Capturing) {
        g_LogLines.append(
            QStringLiteral("%1:%2 %3: %4")
                .arg(QString::fromUtf8(context.file ? context.file : ""))
                .arg(context.line)
                .arg(QString::fromUtf8(context.function ? context.function : ""), text));
        g_LogCategories.append(QString::fromUtf8(context.category ? context.category : ""));
    }
}

} // namespace TrelTest
