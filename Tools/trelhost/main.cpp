// trelhost: a command-line host for the search client plug-in.

#include "Tools/trelhost/TrelHostConsole.h"
#include "Tools/trelhost/TrelHostFailure.h"
#include "Tools/trelhost/TrelHostOptions.h"
#include "Tools/trelhost/TrelHostOutput.h"
#include "Tools/trelhost/TrelHostSession.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// The plug-in's protocol trace: every frame and the service command line, secrets redacted.
constexpr const char* kTraceRule = "trel.search.protocol.debug=true";

void Write(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

// One line on standard error; with --json the same error as the JSON object on standard output.
int UsageError(const TrelHost::TrelHostOptions::Parsed& parsed) {
    QString error = parsed.error;
    error.replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (error.endsWith(QLatin1Char('.'))) {
        error.chop(1);
    }
    const TrelHost::TrelHostFailure failure{TrelHost::kExitUsage, 0,
                                            QStringLiteral("%1 (try 'trelhost --help')").arg(error),
                                            QString()};
    Write(stderr, TrelHost::TrelHostOutput::FailureText(failure) + QLatin1Char('\n'));
    if (parsed.json) {
        const QJsonObject object = TrelHost::TrelHostOutput::FailureObject(parsed.command, failure);
        Write(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
    }
    return TrelHost::kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Log lines belong on standard error, as on a terminal. Qt on Windows sends them to the
    // debugger instead when the program has no console window of its own (its standard error
    // redirected by a script or a test), which lost every --verbose line there.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    // The plug-in's worker threads run Qt event loops, which need an application object.
    QCoreApplication app(argc, argv);
    TrelHost::TrelHostOptions options;
    const TrelHost::TrelHostOptions::Parsed parsed =
        TrelHost::TrelHostOptions::Parse(app.arguments(), &options);
    switch (parsed.outcome) {
    case TrelHost::TrelHostOptions::Outcome::Help:
        Write(stdout, TrelHost::TrelHostOptions::UsageText());
        return TrelHost::kExitOk;
    case TrelHost::TrelHostOptions::Outcome::Version:
        Write(stdout, QStringLiteral("trelhost %1\n").arg(QStringLiteral(TREL_VERSION)));
        return TrelHost::kExitOk;
    case TrelHost::TrelHostOptions::Outcome::UsageError:
        return UsageError(parsed);
    case TrelHost::TrelHostOptions::Outcome::Run:
        break;
    }
    if (options.verbose) {
        QLoggingCategory::setFilterRules(QString::fromLatin1(kTraceRule));
    }
    TrelHost::CatchInterrupt();
    TrelHost::TrelHostSession session(options, parsed.command);
    return session.Run();
}
