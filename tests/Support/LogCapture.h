#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TrelTest {

// The plug-in's log lines (qDebug, qWarning, ...) for the length of a scope, from every thread,
// each as "file:line function: text" with the context the message carries. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    Q_DISABLE_COPY(LogCapture)

    QStringList Lines() const;
    bool Contains(const QString& text) const;
    // The logging category of the first line that contains `text`; empty when none does.
    QString CategoryOf(const QString& text) const;

private:
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QtMessageHandler m_Previous;
};

} // namespace TrelTest
