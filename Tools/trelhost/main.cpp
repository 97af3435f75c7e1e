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

void WriteJson(const QJsonObject& object) {
    Write(stdout, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
}

// One line on standard error; with --json the same error as the JSON object on standard output.
int UsageError(const TrelHost::TrelHostOptions::Parsed& parsed) {
    QString error = parsed.error;
    error.replace(QLatin1Char('\n'), QLatin1Char(' '));
    while (error.endsWith(QLatin1Char('.'))) {
        error.chop(1);
    }
    const TrelHost::TrelHostFailure failure{TrelHost::kExitUsage, 0,
                                            TrelHost::WithHelpPointer(error), QString()};
    Write(stderr, TrelHost::TrelHostOutput::FailureText(failure) + QLatin1Char('\n'));
    if (parsed.json) {
        const QJsonObject object = TrelHost::TrelHostOutput::FailureObject(parsed.command, failure);
        WriteJson(object);
    }
    return TrelHost::kExitUsage;
}

// --help and --version under --json: the same one object as every other run prints.
int PrintAnswer(const TrelHost::TrelHostOptions::Parsed& parsed, const char* command,
                const char* key, const QString& text) {
    if (!parsed.json) {
        Write(stdout, text);
        return TrelHost::kExitOk;
    }
    WriteJson({{QStringLiteral("command"), QLatin1String(command)},
               {QLatin1String(key), text},
               {QStringLiteral("exitCode"), TrelHost::kExitOk}});
    return TrelHost::kExitOk;
}

// Output that did not reach its reader (a full disk, a closed file) fails the run: a script
// must not take a cut result for a whole one.
int CheckedExit(int exitCode) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) {
        return exitCode;
    }
    Write(stderr, QStringLiteral("trelhost: the output could not be written to standard output\n"));
    return exitCode == TrelHost::kExitOk ? TrelHost::kExitRequestFailed : exitCode;
}

int Run(const TrelHost::TrelHostOptions::Parsed& parsed, const TrelHost::TrelHostOptions& options) {
    switch (parsed.outcome) {
    case TrelHost::TrelHostOptions::Outcome::Help:
        return PrintAnswer(parsed, "help", "usage", TrelHost::TrelHostOptions::UsageText());
    case TrelHost::TrelHostOptions::Outcome::Version:
        return PrintAnswer(parsed, "version", "version",
                           parsed.json
                               ? QStringLiteral(TREL_VERSION)
                               : QStringLiteral("trelhost %1\n").arg(QStringLiteral(TREL_VERSION)));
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
    return CheckedExit(Run(parsed, options));
}
