#include "StandIns/Services/SecretInput.h"

#include "StandIns/Services/ServiceCommandLine.h"

#include <QByteArray>

#include <cerrno>
#include <unistd.h>

namespace TrelService {

namespace {

// Far above two base64 secrets; a launcher that writes more is not writing secrets.
constexpr int kMaxBlockBytes = 64 * 1024;

bool IsSecretOption(const QByteArray& option) {
    for (const char* secret : kSecretOptions) {
        if (option == secret) {
            return true;
        }
    }
    return false;
}

// One line of standard input without its newline, read a byte at a time so that nothing
// after the block is taken from the input (its end-of-file is what ends the service).
bool ReadLine(QByteArray* line, int* budget) {
    line->clear();
    for (;;) {
        char byte = 0;
        const ssize_t count = ::read(STDIN_FILENO, &byte, 1);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count != 1 || --*budget < 0) {
            return false;
        }
        if (byte == '\n') {
            return true;
        }
        line->append(byte);
    }
}

} // namespace

bool SecretInput::TakeInto(QStringList* words, QString* problem) {
    if (words->value(0) != QLatin1String(kSecretsFromInput)) {
        return true;
    }
    QStringList secrets;
    int budget = kMaxBlockBytes;
    QByteArray line;
    while (ReadLine(&line, &budget)) {
        if (line == kSecretsEnd) {
            for (int i = 0; i < secrets.size(); ++i) {
                words->insert(1 + i, secrets.at(i));
            }
            return true;
        }
        const int space = line.indexOf(' ');
        const QByteArray option = line.left(space);
        if (space < 0 || !IsSecretOption(option)) {
            *problem = QStringLiteral("standard input holds a line that is not a secret");
            return false;
        }
        secrets << QString::fromLatin1(option)
                << QString::fromUtf8(QByteArray::fromBase64(line.mid(space + 1)));
    }
    *problem = QStringLiteral("standard input ended before the secrets were whole");
    return false;
}

} // namespace TrelService
