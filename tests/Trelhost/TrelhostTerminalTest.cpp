// trelhost on a terminal: the progress line never wraps, and Ctrl-C erases it, says
// "interrupted", shuts the client down and exits with 130. Standard error is a pseudo-terminal
// of the test's with a width of its choosing, and trelhost's controlling terminal, so that the
// Ctrl-C typed there reaches its whole foreground process group, as at a shell.

#include "tests/Support/ServiceScript.h"
#include "tests/Trelhost/TrelhostRun.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace TrelTest;

constexpr int kColumns = 30;
constexpr int kSliceMs = 50;

// The test's end of a pseudo-terminal; the other end is a path a process can write to.
class PseudoTerminal {
public:
    PseudoTerminal() {
        m_Master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_Master < 0 || grantpt(m_Master) != 0 || unlockpt(m_Master) != 0) {
            return;
        }
        winsize size{};
        size.ws_col = kColumns;
        size.ws_row = 24;
        ioctl(m_Master, TIOCSWINSZ, &size);
        fcntl(m_Master, F_SETFL, fcntl(m_Master, F_GETFL) | O_NONBLOCK);
        // No echo: the "^C" typed would otherwise show among trelhost's own lines.
        termios modes{};
        tcgetattr(m_Master, &modes);
        modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(m_Master, TCSANOW, &modes);
        m_Path = QString::fromLocal8Bit(ptsname(m_Master));
        // Held open so that the terminal stays while the process opens and closes its end.
        m_Slave = open(ptsname(m_Master), O_RDWR | O_NOCTTY);
    }
    ~PseudoTerminal() {
        if (m_Slave >= 0) {
            close(m_Slave);
        }
        if (m_Master >= 0) {
            close(m_Master);
        }
    }
    Q_DISABLE_COPY(PseudoTerminal)

    QString Path() const { return m_Path; }

    // Types Ctrl-C: the terminal sends SIGINT to its foreground process group.
    bool TypeCtrlC() const { return write(m_Master, "\x03", 1) == 1; }

    // Whatever has come so far; the terminal's buffer is emptied so the writer never blocks.
    const QByteArray& Drain() {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(m_Master, buffer, sizeof buffer)) > 0) {
            m_Text.append(buffer, static_cast<int>(got));
        }
        return m_Text;
    }

private:
    int m_Master = -1;
    int m_Slave = -1;
    QString m_Path;
    QByteArray m_Text;
};

// A process whose standard error is the terminal it makes its controlling terminal, in a
// session of its own whose process group is the terminal's foreground group.
class TerminalSessionProcess : public QProcess {
protected:
    void setupChildProcess() override {
        setsid();
        ioctl(STDERR_FILENO, TIOCSCTTY, 0);
    }
};

TEST(TrelhostTerminal, ProgressFitsTheWidthAndCtrlCErasesItAndShutsDown) {
#if !defined(TREL_HAVE_SERVICES)
    GTEST_SKIP() << "the stand-in indexer services are not part of this build";
#endif
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.Path().isEmpty());
    const QJsonObject silentStats{
        {QStringLiteral("rules"),
         QJsonArray{QJsonObject{{QStringLiteral("action"), QStringLiteral("GetStats")},
                                {QStringLiteral("steps"), QJsonArray{}}}}}};
    TerminalSessionProcess process;
    process.setStandardErrorFile(terminal.Path(), QIODevice::Append);
    process.start(QDir(ServiceBinDir()).filePath(QStringLiteral("trelhost")),
                  {QStringLiteral("--arg"), QStringLiteral("-script"), QStringLiteral("--arg"),
                   WriteServiceScript(silentStats), QStringLiteral("stats")});
    ASSERT_TRUE(process.waitForStarted());

    // The progress line comes after a second of waiting; then Ctrl-C.
    QDeadlineTimer deadline(kTrelhostTimeoutMs);
    while (!terminal.Drain().contains(" s") && !deadline.hasExpired() &&
           process.state() == QProcess::Running) {
        process.waitForFinished(kSliceMs);
    }
    ASSERT_TRUE(terminal.Drain().contains("waiting for")) << terminal.Drain().constData();
    // The service started by trelhost is no member of the group that the Ctrl-C reaches.
    ASSERT_TRUE(terminal.TypeCtrlC());
    while (!process.waitForFinished(kSliceMs) && !deadline.hasExpired()) {
        terminal.Drain();
    }
    ASSERT_EQ(process.state(), QProcess::NotRunning);
    const QByteArray text = terminal.Drain();

    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 130) << text.constData();
    // Every piece between carriage returns and line ends fits in the width, less one column.
    const QString shown = QString::fromUtf8(text).remove(QStringLiteral("\033[K"));
    for (const QString& piece : shown.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        EXPECT_LT(piece.size(), kColumns) << piece.toStdString();
    }
    EXPECT_TRUE(text.contains("waiting for ")) << text.constData();
    EXPECT_TRUE(text.contains("... ")) << text.constData();
    // Erased, then the message on a clean line.
    EXPECT_TRUE(text.contains("\r\033[Ktrelhost: interrupted")) << text.constData();
    EXPECT_FALSE(text.contains("cannot unload")) << text.constData();
    // The client was shut down: its service is gone and so is the run's service folder.
    EXPECT_TRUE(QDir::temp()
                    .entryList({QStringLiteral("trelhost-*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

} // namespace
