#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace TrelService {

// The words a service was started with. Every word is kept as given; the known options are
// also looked up by name, and unknown words are otherwise ignored.
class ServiceOptions {
public:
    explicit ServiceOptions(const QStringList& words);

    const QStringList& Words() const { return m_Words; }
    // The words as they may be written down: secrets (the values of -pass and -key) are
    // replaced by "sha256:" and the hex digest of their UTF-8 text.
    QStringList RecordableWords() const;
    // The value of an option that takes one; the last occurrence wins; empty when absent.
    QString Value(const QString& option) const { return m_Values.value(option); }
    bool Flag(const QString& flag) const { return m_Flags.contains(flag); }

private:
    QStringList m_Words;
    QHash<QString, QString> m_Values;
    QSet<QString> m_Flags;
    QSet<int> m_SecretPositions; // indexes in m_Words
};

} // namespace TrelService
