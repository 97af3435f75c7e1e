#include "StandIns/Services/ServiceOptions.h"

#include "StandIns/Services/ServiceCommandLine.h"

#include <QCryptographicHash>

namespace TrelService {

namespace {

const QSet<QString>& OptionsWithValue() {
    static const QSet<QString> options = [] {
        QSet<QString> names;
        for (const char* option : kOptionsWithValue) {
            names.insert(QString::fromLatin1(option));
        }
        return names;
    }();
    return options;
}

const QSet<QString>& KnownFlags() {
    static const QSet<QString> flags = {
        QStringLiteral("-wginstalled"),    QStringLiteral("-wgclient"),
        QStringLiteral("-wgdisconnected"), QStringLiteral("-wgremoteinstalled"),
        QStringLiteral("-nouserplaced"),
    };
    return flags;
}

bool IsSecretOption(const QString& option) {
    for (const char* secret : kSecretOptions) {
        if (option == QLatin1String(secret)) {
            return true;
        }
    }
    return false;
}

} // namespace

ServiceOptions::ServiceOptions(const QStringList& words) : m_Words(words) {
    for (int i = 0; i < m_Words.size(); ++i) {
        const QString& word = m_Words.at(i);
        if (KnownFlags().contains(word)) {
            m_Flags.insert(word);
        } else if (OptionsWithValue().contains(word) && i + 1 < m_Words.size()) {
            // The next word is the value even when it starts with '-': a password may.
            ++i;
            m_Values.insert(word, m_Words.at(i));
            if (IsSecretOption(word)) {
                m_SecretPositions.insert(i);
            }
        }
    }
}

QStringList ServiceOptions::RecordableWords() const {
    QStringList words = m_Words;
    for (const int position : m_SecretPositions) {
        const QByteArray digest =
            QCryptographicHash::hash(words.at(position).toUtf8(), QCryptographicHash::Sha256);
        words[position] = QStringLiteral("sha256:") + QString::fromLatin1(digest.toHex());
    }
    return words;
}

} // namespace TrelService
