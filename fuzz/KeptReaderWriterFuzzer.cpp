// The reader and the writer that each thread keeps for its next reply or request: reading and
// writing any sequence of documents with them must give exactly what a new reader or writer
// gives for each document alone, whatever the documents before it did (a DTD, a namespace left
// open, a text that cannot be encoded, a document that breaks off).
//
// Input: zero-separated documents (FuzzInput.h). The first byte of each says what is done with
// the rest: even, it is read as a reply; odd, its bytes taken as UTF-16 are written as the
// text of a request's payload element (so lone surrogates are reachable). All documents run in
// turn on one thread of their own (the kept reader and writer), and each again on a new thread
// (a new reader and writer); the transcripts must agree.

#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "fuzz/FuzzInput.h"

#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <cstdio>
#include <thread>

namespace {

constexpr int kMaxDocuments = 16;
// Enough to follow a document well past its envelope; a reply is read at most this far.
constexpr int kMaxTokens = 4096;

// What the token gives, as far as the reader defines it for the token's type (on an Invalid
// token, for one, Qt leaves the names of the token before it in place, new reader or not).
void Describe(const QXmlStreamReader& xml, QStringList& out) {
    QString line = QString::number(xml.tokenType());
    switch (xml.tokenType()) {
    case QXmlStreamReader::StartElement:
        line += QLatin1Char(' ') + xml.qualifiedName().toString() + QLatin1Char('{') +
                xml.namespaceUri().toString() + QLatin1Char('}');
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            line += QLatin1Char(' ') + attribute.qualifiedName().toString() + QLatin1Char('{') +
                    attribute.namespaceUri().toString() + QStringLiteral("}=") +
                    attribute.value().toString();
        }
        for (const QXmlStreamNamespaceDeclaration& declaration : xml.namespaceDeclarations()) {
            line += QStringLiteral(" ns ") + declaration.prefix().toString() + QLatin1Char('=') +
                    declaration.namespaceUri().toString();
        }
        break;
    case QXmlStreamReader::EndElement:
        line += QLatin1Char(' ') + xml.qualifiedName().toString() + QLatin1Char('{') +
                xml.namespaceUri().toString() + QLatin1Char('}');
        break;
    case QXmlStreamReader::StartDocument:
        line += QLatin1Char(' ') + xml.documentVersion().toString() + QLatin1Char(' ') +
                xml.documentEncoding().toString();
        break;
    case QXmlStreamReader::Invalid:
        line += QLatin1Char(' ') + xml.errorString();
        break;
    case QXmlStreamReader::ProcessingInstruction:
        line += QLatin1Char(' ') + xml.processingInstructionTarget().toString() + QLatin1Char(' ') +
                xml.processingInstructionData().toString();
        break;
    case QXmlStreamReader::DTD:
        line += QLatin1Char(' ') + xml.dtdName().toString();
        for (const QXmlStreamEntityDeclaration& entity : xml.entityDeclarations()) {
            line += QLatin1Char(' ') + entity.name().toString() + QLatin1Char('=') +
                    entity.value().toString();
        }
        break;
    default:
        line += QLatin1Char(' ') + xml.name().toString() + QLatin1Char(' ') + xml.text().toString();
        break;
    }
    out.append(line);
}

// Every token of the reply as the kept reader gives it, then what the reader says of the whole.
QStringList ReadReply(const QByteArray& document) {
    QStringList out;
    TrelImpl::ReplyReader reader(document.constData(), static_cast<uint32_t>(document.size()));
    QXmlStreamReader& xml = reader.Xml();
    for (int i = 0; i < kMaxTokens && !xml.atEnd(); ++i) {
        xml.readNext();
        Describe(xml, out);
    }
    out.append(reader.IsUnreadable() ? QString::fromUtf8(reader.UnreadableText())
                                     : QStringLiteral("readable"));
    return out;
}

// A request carrying the text, as the host's texts are written.
QStringList WriteRequest(const QByteArray& bytes) {
    const QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
    TrelImpl::RequestDocument document(TrelImpl::kIndexerBin, "SetProperty", 7);
    document.Element(QStringLiteral("Property"), QStringLiteral("ProjRoot"))
        .Element(QStringLiteral("V"), text);
    const QByteArray written = document.Finish();
    // And the worker's own next document on the same thread, which nothing may touch.
    return {written.isNull() ? QStringLiteral("refused") : QString::fromLatin1(written.toHex()),
            QString::fromLatin1(TrelImpl::BuildCancelDocument(TrelImpl::kIndexerBin, 9))};
}

QStringList Run(const QByteArray& document) {
    const QByteArray rest = document.mid(1);
    return document.isEmpty() || (document[0] & 1) == 0 ? ReadReply(rest) : WriteRequest(rest);
}

// Runs `work` on a thread of its own, so it starts with no reader or writer kept.
template <class Work> void OnNewThread(Work work) {
    std::thread thread(work);
    thread.join();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QList<QByteArray> documents = FuzzInput::Documents(data, size, kMaxDocuments);
    QList<QStringList> kept;
    OnNewThread([&] {
        for (const QByteArray& document : documents) {
            kept.append(Run(document));
        }
    });
    for (int i = 0; i < documents.size(); ++i) {
        QStringList fresh;
        OnNewThread([&] { fresh = Run(documents[i]); });
        if (fresh != kept[i]) {
            std::fprintf(stderr, "document %d\nkept:\n%s\nnew:\n%s\n", i,
                         qPrintable(kept[i].join(QLatin1Char('\n'))),
                         qPrintable(fresh.join(QLatin1Char('\n'))));
        }
        FuzzCheck(fresh == kept[i], "a kept reader or writer gives what a new one gives");
    }
    return 0;
}
