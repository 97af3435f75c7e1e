#include "Implementation/Orm/TrelSearch/Client/ServerDomain.h"
#include "StandIns/Services/IndexerService.h"
#include "StandIns/Services/ProcessLifeline.h"
#include "StandIns/Services/SecretInput.h"
#include "StandIns/Services/ServiceOptions.h"

#include <QCoreApplication>

#include <cstdio>

#ifndef TREL_SERVICE_KIND
#error "TREL_SERVICE_KIND must be 1, 2 or 3"
#endif

namespace {

constexpr int kServiceKind = TREL_SERVICE_KIND;
static_assert(kServiceKind >= 1 && kServiceKind <= 3, "TREL_SERVICE_KIND must be 1, 2 or 3");

QString ServerName() {
    static const char* const kLastLabels[] = {"localbin", "localphonetic", "localsearch"};
    return TrelImpl::ServerDomain() + QLatin1Char('.') +
           QLatin1String(kLastLabels[kServiceKind - 1]);
}

int Fail(const QString& problem, int code) {
    std::fprintf(stderr, "%s\n", qPrintable(problem));
    return code;
}

} // namespace

// The launcher waits for the "ready" line before it connects, so it is printed only once the
// name is served or watched, and flushed at once.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Only alone: as one word among others it is an extra argument, accepted and ignored.
    if (app.arguments().mid(1) == QStringList{QStringLiteral("--version")}) {
        std::printf("%s %s\n", qPrintable(QCoreApplication::applicationName()), TREL_VERSION);
        return 0;
    }
    QStringList words = app.arguments().mid(1);
    QString problem;
    if (!TrelService::SecretInput::TakeInto(&words, &problem)) {
        return Fail(problem, 2);
    }
    const TrelService::ServiceOptions options(words);
    TrelService::ProcessLifeline lifeline;
    if (!lifeline.Watch(&problem)) {
        return Fail(problem, 2);
    }
    QObject::connect(&lifeline, &TrelService::ProcessLifeline::ended, &app,
                     &QCoreApplication::quit);
    TrelService::IndexerService service(kServiceKind, ServerName(), options);
    if (!service.Start(&problem)) {
        return Fail(problem, service.StartFailureCode());
    }
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return app.exec();
}
