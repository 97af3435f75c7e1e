#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace TrelImpl {

// "trel.search.protocol": the plug-in's protocol trace, off by default. A host switches it on
// without rebuilding, with QT_LOGGING_RULES="trel.search.protocol.debug=true" or
// QLoggingCategory::setFilterRules.
Q_DECLARE_LOGGING_CATEGORY(lcTrelProtocol)

// Debug lines of the protocol trace: every frame written and every whole reply read (request
// id, root element and action, size, and the document up to kDocumentChars characters), and
// the service command line. Secrets never reach a line: the values of credential options
// (-pass, -key, -user, ...), the text and attributes of credential elements, of user names,
// of a "V" that sets a credential property and of an element that a "Name" attribute calls a
// credential (Name="Password" Value="..."), and the client's own credentials wherever they
// appear (a service that echoes one in an error text, a comment or a processing instruction),
// read "[redacted]". Nothing is computed while the category is off.
//
// Threads: any; each call only reads its arguments.
class ProtocolTrace {
public:
    static constexpr int kDocumentChars = 2048;

    // `secrets`: the client's credential values, taken out of the line wherever they stand.
    static void Sent(int32_t requestId, const QByteArray& document, const QStringList& secrets);
    static void Received(int32_t requestId, const QByteArray& document, const QStringList& secrets);
    static void CommandLine(const QString& program, const QStringList& arguments,
                            const QStringList& secrets);

    // The pieces of a line, for tests.
    static QString RedactedDocument(const QByteArray& document, int maxChars = kDocumentChars,
                                    const QStringList& secrets = {});
    static QStringList RedactedArguments(const QStringList& arguments);
    // `text` with every secret, as it stands and as XML text or an attribute would escape it,
    // read "[redacted]".
    static QString WithoutSecrets(QString text, const QStringList& secrets);
    // Whether an option, element, attribute or property of this name holds a secret.
    static bool IsSecretName(const QString& name);

private:
    static void Frame(const char* direction, int32_t requestId, const QByteArray& document,
                      const QStringList& secrets);
    static QString Envelope(const QByteArray& document);
};

} // namespace TrelImpl
