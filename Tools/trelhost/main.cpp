// trelhost: a command-line host for the search client plug-in.

#include "Tools/trelhost/TrelHostFailure.h"
#include "Tools/trelhost/TrelHostOptions.h"
#include "Tools/trelhost/TrelHostSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    // The plug-in's worker threads run Qt event loops, which need an application object.
    QCoreApplication app(argc, argv);
    TrelHost::TrelHostOptions options;
    QString error;
    QString usage;
    if (!TrelHost::TrelHostOptions::Parse(app.arguments(), &options, &error, &usage)) {
        if (error.isEmpty()) {
            std::fputs(usage.toUtf8().constData(), stdout);
            return TrelHost::kExitOk;
        }
        std::fprintf(stderr, "trelhost: %s\n\n%s", error.toUtf8().constData(),
                     usage.toUtf8().constData());
        return TrelHost::kExitUsage;
    }
    TrelHost::TrelHostSession session(options);
    return session.Run();
}
