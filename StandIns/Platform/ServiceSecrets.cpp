/*
 * Splits secret options from a service's arguments and encodes them for its standard input.
 * TakeFrom() sorts the words into kept ones and option-value pairs, and InputBlock() later writes
 * one line per pair and an end mark.
 */
#include "StandIns/Platform/ServiceSecrets.h"

#include "Platform/Togl.h"
#include "StandIns/Services/ServiceCommandLine.h"

namespace {

constexpr const char* kSecretsOnInputToggle = "/Trel/ServiceSecretsOnStandardInput";

template <size_t N> bool IsOneOf(const QString& word, const char* const (&names)[N]) {
    for (const char* name : names) {
        if (word == QLatin1String(name)) {
            return true;
        }
    }
    return false;
}

} // namespace

ServiceSecrets ServiceSecrets::TakeFrom(QStringList* arguments) {
    ServiceSecrets secrets;
    if (!Togl_GetToggle(kSecretsOnInputToggle)) {
        return secrets;
    }
    // Words are read as the service reads them: the word after an option that takes a value
    // is that value, so a user named "-pass" stays where it is.
    QStringList kept;
    for (int i = 0; i < arguments->size(); ++i) {
        const QString& word = arguments->at(i);
        // An option standing last has no value to take, so it is kept as a plain word.
        const bool hasValue =
            IsOneOf(word, TrelService::kOptionsWithValue) && i + 1 < arguments->size();
        if (hasValue && IsOneOf(word, TrelService::kSecretOptions)) {
            secrets.m_Words << word << arguments->at(++i);
            continue;
        }
        kept << word;
        if (hasValue) {
            kept << arguments->at(++i);
        }
    }
    // The caller's list is replaced only when a secret was found.
    if (!secrets.IsEmpty()) {
        kept.prepend(QString::fromLatin1(TrelService::kSecretsFromInput));
        *arguments = kept;
    }
    return secrets;
}

QByteArray ServiceSecrets::InputBlock() const {
    QByteArray block;
    for (int i = 0; i + 1 < m_Words.size(); i += 2) {
        // Base64 keeps spaces and line breaks in a value from splitting the line: "a b" is sent as
        // "YSBi".
        block += m_Words.at(i).toLatin1() + ' ' + m_Words.at(i + 1).toUtf8().toBase64() + '\n';
    }
    return block + TrelService::kSecretsEnd + '\n';
}
