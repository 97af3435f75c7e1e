#include "StandIns/Services/SoundAlike.h"

#include <QRegularExpression>

namespace TrelService {

namespace {

constexpr int kKeyLength = 4;

// Accents are dropped so that "Zoë" keys like "Zoe".
QString FoldToAsciiLetters(const QString& word) {
    const QString decomposed = word.normalized(QString::NormalizationForm_KD);
    QString letters;
    for (const QChar c : decomposed) {
        if (c.isMark()) {
            continue;
        }
        letters.append(c.toUpper());
    }
    return letters;
}

// Vowels and H, W, Y have no digit; their 0 separates consonant groups, except H and W,
// which do not.
char DigitOf(char letter) {
    switch (letter) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
        return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
        return '2';
    case 'D':
    case 'T':
        return '3';
    case 'L':
        return '4';
    case 'M':
    case 'N':
        return '5';
    case 'R':
        return '6';
    case 'H':
    case 'W':
        return 'h';
    default:
        return '0';
    }
}

bool IsAsciiLetter(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}

} // namespace

QString SoundAlike::Key(const QString& word) {
    const QString folded = FoldToAsciiLetters(word);
    QString letters;
    for (const QChar c : folded) {
        if (IsAsciiLetter(c)) {
            letters.append(c);
        }
    }
    if (letters.isEmpty()) {
        return folded.toLower();
    }
    QString key(letters.at(0));
    char previous = DigitOf(letters.at(0).toLatin1());
    for (int i = 1; i < letters.size() && key.size() < kKeyLength; ++i) {
        const char digit = DigitOf(letters.at(i).toLatin1());
        if (digit == 'h') {
            continue;
        }
        if (digit != '0' && digit != previous) {
            key.append(QLatin1Char(digit));
        }
        previous = digit;
    }
    return key.leftJustified(kKeyLength, QLatin1Char('0'));
}

QStringList SoundAlike::Keys(const QString& text) {
    static const QRegularExpression separators(QStringLiteral("[^\\w']+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    QStringList keys;
    for (const QString& word : text.split(separators, Qt::SkipEmptyParts)) {
        keys.append(Key(word));
    }
    return keys;
}

} // namespace TrelService
