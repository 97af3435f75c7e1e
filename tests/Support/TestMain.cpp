#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test process gets a private temporary folder: local socket names resolve inside TMPDIR,
// so tests running in parallel never see each other's services. (Windows pipe names do not:
// tests/CMakeLists.txt makes the tests that use them take turns there.)
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/trel-test-XXXXXX"));
    if (!scratch.isValid()) {
        return 2;
    }
    // TMPDIR is Unix's temporary folder; TMP and TEMP are Windows's.
    for (const char* variable : {"TMPDIR", "TMP", "TEMP"}) {
        qputenv(variable, QFile::encodeName(scratch.path()));
    }
    // Log lines go to standard error, where ctest keeps them; Qt on Windows would send them to
    // the debugger, as a test has no console window of its own.
    qputenv("QT_FORCE_STDERR_LOGGING", "1");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
