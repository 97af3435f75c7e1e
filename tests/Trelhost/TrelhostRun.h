#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

namespace TrelTest {

constexpr int kTrelhostTimeoutMs = 60000;

struct TrelhostOutcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// trelhost from the build folder (or from `folder`), started but not waited for. The process
// inherits this test's own TMPDIR, so even shared services are this test's alone.
std::unique_ptr<QProcess> StartTrelhost(const QStringList& arguments, const QString& folder = {});
// Waits for a started trelhost and collects what it wrote.
TrelhostOutcome FinishTrelhost(QProcess& process);
// Runs trelhost to its end.
TrelhostOutcome Trelhost(const QStringList& arguments, const QString& folder = {});

std::string Show(const TrelhostOutcome& o);
QJsonObject Json(const TrelhostOutcome& o);

// A project folder below the test's TMPDIR with one bin file `<bin>.bin` holding `lines`.
QString MakeProject(const QString& name, const QString& bin, const QByteArray& lines);

} // namespace TrelTest
