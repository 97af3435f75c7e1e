#pragma once

#include <QString>
#include <QStringList>

namespace TrelService {

// The secrets a launcher writes to the service's standard input instead of its command line
// (a command line that starts with "-secretsfrominput"). They are read before anything else
// and put back among the words right after that flag, so that they are parsed, used and
// recorded (as digests) exactly as if they had been on the command line.
class SecretInput {
public:
    // Leaves other command lines alone. False with *problem when the input ends, grows too
    // long or holds a line that is not a secret before the block is whole.
    static bool TakeInto(QStringList* words, QString* problem);
};

} // namespace TrelService
