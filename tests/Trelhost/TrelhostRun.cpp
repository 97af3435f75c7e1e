/*
 * Runs the trelhost program as a child process and turns its exit code and output into a value
 * that tests can check. Starting and finishing are separate steps so that a caller can have two
 * runs under way at once; Trelhost joins them for the simple case.
 */
#include "tests/Trelhost/TrelhostRun.h"

#include "tests/Support/ServiceScript.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace TrelTest {

std::unique_ptr<QProcess> StartTrelhost(const QStringList& arguments, const QString& folder) {
    auto process = std::make_unique<QProcess>();
    const QString bin = folder.isEmpty() ? ServiceBinDir() : folder;
    // Text mode: a Windows console program ends its lines with CR LF, which reads as "\n".
    process->start(QDir(bin).filePath(QStringLiteral("trelhost")), arguments,
                   QIODevice::ReadWrite | QIODevice::Text);
    return process;
}

TrelhostOutcome FinishTrelhost(QProcess& process) {
    TrelhostOutcome outcome;
    // waitForFinished also returns false for a process already seen to finish, so pass one that
    // has not been waited to its end. In this branch exitCode keeps its initial -1.
    if (!process.waitForStarted() || !process.waitForFinished(kTrelhostTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        // What it wrote before it was killed shows where it stood.
        outcome.out = QString::fromUtf8(process.readAllStandardOutput());
        outcome.err = QStringLiteral("trelhost did not finish\n") +
                      QString::fromUtf8(process.readAllStandardError());
        return outcome;
    }
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

TrelhostOutcome Trelhost(const QStringList& arguments, const QString& folder) {
    return FinishTrelhost(*StartTrelhost(arguments, folder));
}

std::string Show(const TrelhostOutcome& o) {
    // The two-argument arg() fills %2 and %3 in one pass, so a "%3" within the program's own
    // stdout is shown as it is and not replaced by stderr.
    return QStringLiteral("exit %1\n--- stdout\n%2--- stderr\n%3")
        .arg(o.exitCode)
        .arg(o.out, o.err)
        .toStdString();
}

QJsonObject Json(const TrelhostOutcome& o) {
    return QJsonDocument::fromJson(o.out.toUtf8()).object();
}

QString MakeProject(const QString& name, const QString& bin, const QByteArray& lines) {
    const QString folder = QDir::temp().filePath(name);
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(bin + QStringLiteral(".bin")));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines);
    }
    return folder;
}

} // namespace TrelTest
