#include "Implementation/Orm/TrelSearch/Client/ProtocolTrace.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>

namespace TrelImpl {

Q_LOGGING_CATEGORY(lcTrelProtocol, "trel.search.protocol", QtWarningMsg)

namespace {

const QString kRedacted = QStringLiteral("[redacted]");
const QString kPropertyElement = QStringLiteral("Property");
const QString kValueElement = QStringLiteral("V");
const QString kActionAttribute = QStringLiteral("Action");
const QString kResultElement = QStringLiteral("Result");
const QString kNameAttribute = QStringLiteral("name");
constexpr int kEnvelopeElements = 3;

// Parts of names that mark a secret wherever they stand, and names that are one only whole
// ("user" is a user name, "-nouserplaced" is not).
const char* const kSecretParts[] = {"pass",   "secret",    "credential", "token",
                                    "apikey", "accesskey", "privatekey", "licensekey"};
const char* const kSecretNames[] = {"user", "username", "userid", "login", "key"};

// The words as one line: a word that is empty or holds blanks or quotes is shown in double
// quotes, with its own double quotes and backslashes escaped, so word boundaries stay visible.
QString CommandText(const QStringList& words) {
    static const QRegularExpression kNeedsQuotes(QStringLiteral("[\\s\"'\\\\]"));
    QStringList shown;
    for (const QString& word : words) {
        if (!word.isEmpty() && !word.contains(kNeedsQuotes)) {
            shown.append(word);
            continue;
        }
        QString quoted = word;
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
        shown.append(QLatin1Char('"') + quoted + QLatin1Char('"'));
    }
    return shown.join(QLatin1Char(' '));
}

QString OptionName(const QString& word) {
    QString name = word;
    while (name.startsWith(QLatin1Char('-'))) {
        name.remove(0, 1);
    }
    return name.section(QLatin1Char('='), 0, 0);
}

// Rewrites a document token by token, leaving out what is secret; stops once the text is
// longer than the bound, so a huge reply costs no more than its first part.
class DocumentRedactor {
public:
    DocumentRedactor(const QByteArray& document, int maxChars, const QStringList& secrets)
        : m_Reader(document), m_Writer(&m_Text), m_MaxChars(maxChars), m_Total(document.size()),
          m_Secrets(secrets) {
        m_Reader.setNamespaceProcessing(false);
    }

    QString Run() {
        while (!m_Reader.atEnd() && m_Text.size() <= m_MaxChars) {
            Copy(m_Reader.readNext());
        }
        // Before the cut, so that a secret the bound would cut through goes whole.
        m_Text = ProtocolTrace::WithoutSecrets(m_Text, m_Secrets);
        QString text = m_Text.left(m_MaxChars);
        if (m_Text.size() > m_MaxChars) {
            text += QStringLiteral("... (%1 bytes in all)").arg(m_Total);
        } else if (m_Reader.hasError()) {
            // What a broken document holds past the break cannot be told apart, so none of
            // it is shown.
            text += QStringLiteral(" [not well-formed from here: %1; the rest is not shown]")
                        .arg(m_Reader.errorString());
        }
        return text;
    }

private:
    void Copy(QXmlStreamReader::TokenType token) {
        // The writer would end the document with a line break.
        if (token == QXmlStreamReader::Invalid || token == QXmlStreamReader::EndDocument) {
            return;
        }
        // The reader reports a start of document even where the document has no declaration.
        if (token == QXmlStreamReader::StartDocument && m_Reader.documentVersion().isEmpty()) {
            return;
        }
        if (token != QXmlStreamReader::StartElement) {
            m_Writer.writeCurrentToken(m_Reader);
            return;
        }
        const QString name = m_Reader.qualifiedName().toString();
        const QXmlStreamAttributes attributes = m_Reader.attributes();
        // A secret element keeps none of its content, its attributes' values included; one
        // that a "Name" attribute calls a secret keeps only that name.
        const bool named = NamesASecret(attributes);
        const bool secret = ProtocolTrace::IsSecretName(name) ||
                            (name == kValueElement && m_NextValueSecret) || named;
        m_Writer.writeStartElement(name);
        for (const QXmlStreamAttribute& attribute : attributes) {
            const QString attributeName = attribute.qualifiedName().toString();
            const bool shown = named ? IsNamingAttribute(attribute)
                                     : !secret && !ProtocolTrace::IsSecretName(attributeName);
            m_Writer.writeAttribute(attributeName,
                                    shown ? attribute.value().toString() : kRedacted);
        }
        if (name == kPropertyElement) {
            CopyPropertyName();
        } else if (secret) {
            if (name == kValueElement) {
                m_NextValueSecret = false;
            }
            m_Reader.skipCurrentElement();
            m_Writer.writeCharacters(kRedacted);
            m_Writer.writeEndElement();
        }
    }

    // Name="Password": the element carries the value of what its "Name" attribute names.
    static bool IsNamingAttribute(const QXmlStreamAttribute& attribute) {
        return attribute.name().compare(kNameAttribute, Qt::CaseInsensitive) == 0 &&
               ProtocolTrace::IsSecretName(attribute.value().toString().trimmed());
    }
    static bool NamesASecret(const QXmlStreamAttributes& attributes) {
        return std::any_of(attributes.begin(), attributes.end(), IsNamingAttribute);
    }

    // A property's name is its text; the "V" after a secret one is its secret value.
    void CopyPropertyName() {
        const QString text = m_Reader.readElementText(QXmlStreamReader::SkipChildElements);
        m_NextValueSecret = ProtocolTrace::IsSecretName(text.trimmed());
        m_Writer.writeCharacters(text);
        m_Writer.writeEndElement();
    }

    QXmlStreamReader m_Reader;
    QString m_Text;
    QXmlStreamWriter m_Writer;
    const int m_MaxChars;
    const int m_Total;
    const QStringList& m_Secrets;
    bool m_NextValueSecret = false;
};

} // namespace

bool ProtocolTrace::IsSecretName(const QString& name) {
    const QString lower = name.toLower();
    for (const char* part : kSecretParts) {
        if (lower.contains(QLatin1String(part))) {
            return true;
        }
    }
    for (const char* whole : kSecretNames) {
        if (lower == QLatin1String(whole)) {
            return true;
        }
    }
    return false;
}

QString ProtocolTrace::RedactedDocument(const QByteArray& document, int maxChars,
                                        const QStringList& secrets) {
    return DocumentRedactor(document, maxChars, secrets).Run();
}

QString ProtocolTrace::WithoutSecrets(QString text, const QStringList& secrets) {
    QStringList forms;
    for (const QString& secret : secrets) {
        if (secret.isEmpty()) {
            continue;
        }
        // As it stands (comments, processing instructions, the command line), as the writer
        // escapes text, and as it escapes an attribute value.
        QString inText = secret;
        inText.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        QString inAttribute = inText;
        inAttribute.replace(QLatin1Char('"'), QStringLiteral("&quot;"))
            .replace(QLatin1Char('\t'), QStringLiteral("&#9;"))
            .replace(QLatin1Char('\n'), QStringLiteral("&#10;"))
            .replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
        forms << secret << inText << inAttribute;
    }
    // Longest first, so that no shorter form leaves part of a longer one behind.
    std::sort(forms.begin(), forms.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& form : forms) {
        text.replace(form, kRedacted);
    }
    return text;
}

// "-pass VALUE" and "-pass=VALUE" alike; the word after a secret option is its value even when
// it starts with '-', as the services read it.
QStringList ProtocolTrace::RedactedArguments(const QStringList& arguments) {
    QStringList words;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        const bool option = word.startsWith(QLatin1Char('-'));
        if (!option || !IsSecretName(OptionName(word))) {
            words.append(word);
        } else if (word.contains(QLatin1Char('='))) {
            words.append(word.section(QLatin1Char('='), 0, 0) + QLatin1Char('=') + kRedacted);
        } else {
            words.append(word);
            if (i + 1 < arguments.size()) {
                words.append(kRedacted);
                ++i;
            }
        }
    }
    return words;
}

// "ZentSearchMessage Action=Query" or "ZentSearchReply Result=ActionCompleted"; names and
// actions are never secrets.
QString ProtocolTrace::Envelope(const QByteArray& document) {
    QXmlStreamReader reader(document);
    QString root;
    // The envelope stands at the start; a huge reply is not read further for it.
    int elements = 0;
    while (elements < kEnvelopeElements && !reader.atEnd() &&
           reader.readNext() != QXmlStreamReader::Invalid) {
        if (reader.tokenType() != QXmlStreamReader::StartElement) {
            continue;
        }
        ++elements;
        const QString action = reader.attributes().value(kActionAttribute).toString();
        if (root.isEmpty()) {
            root = reader.name().toString();
            if (!action.isEmpty()) {
                return QStringLiteral("%1 Action=%2").arg(root, action);
            }
        } else if (reader.name() == kResultElement) {
            return QStringLiteral("%1 Result=%2").arg(root, action);
        }
    }
    return root.isEmpty() ? QStringLiteral("(no root element)") : root;
}

void ProtocolTrace::Frame(const char* direction, int32_t requestId, const QByteArray& document,
                          const QStringList& secrets) {
    qCDebug(lcTrelProtocol).noquote().nospace()
        << direction << " id=" << requestId << ' ' << WithoutSecrets(Envelope(document), secrets)
        << ' ' << document.size()
        << " bytes: " << RedactedDocument(document, kDocumentChars, secrets);
}

void ProtocolTrace::Sent(int32_t requestId, const QByteArray& document,
                         const QStringList& secrets) {
    if (lcTrelProtocol().isDebugEnabled()) {
        Frame("sent", requestId, document, secrets);
    }
}

void ProtocolTrace::Received(int32_t requestId, const QByteArray& document,
                             const QStringList& secrets) {
    if (lcTrelProtocol().isDebugEnabled()) {
        Frame("received", requestId, document, secrets);
    }
}

namespace {

// Taken out word by word, before the words are quoted for the line.
QStringList WordsWithoutSecrets(QStringList words, const QStringList& secrets) {
    for (QString& word : words) {
        word = ProtocolTrace::WithoutSecrets(word, secrets);
    }
    return words;
}

} // namespace

void ProtocolTrace::CommandLine(const QString& program, const QStringList& arguments,
                                const QStringList& secrets) {
    if (lcTrelProtocol().isDebugEnabled()) {
        qCDebug(lcTrelProtocol).noquote().nospace()
            << "service command line: "
            << CommandText(WordsWithoutSecrets(QStringList(program) + RedactedArguments(arguments),
                                               secrets));
    }
}

} // namespace TrelImpl
