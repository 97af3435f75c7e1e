#pragma once

#include <QString>
#include <QStringList>

namespace TrelService {

// Sound-alike keys in the manner of the classic four-character code: the first letter, then
// digits for the consonant groups that follow, so "Smith" and "Smyth" share "S530".
class SoundAlike {
public:
    // The key of one word; words without Latin letters are keyed by their folded text, so
    // numbers and other scripts still match themselves.
    static QString Key(const QString& word);
    // The keys of every word of a text, in order.
    static QStringList Keys(const QString& text);
};

} // namespace TrelService
