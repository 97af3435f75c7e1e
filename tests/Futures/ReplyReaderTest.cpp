#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "tests/Support/CaseTable.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using TrelImpl::ReplyReader;

// Every token after the start of the document, with its name, text and attributes, and how
// the reading ended: what the plug-in's parsers can see of a document.
QString Tokens(QXmlStreamReader& reader) {
    QString seen;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartDocument) {
            continue;
        }
        seen += reader.tokenString() + QLatin1Char(' ') + reader.name() + QLatin1Char(' ') +
                reader.namespaceUri() + QLatin1Char(' ') + reader.text();
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
            seen += QLatin1Char(' ') + attribute.name() + QLatin1Char('=') + attribute.value();
        }
        seen += QLatin1Char('\n');
    }
    return seen + QStringLiteral("error %1").arg(static_cast<int>(reader.error()));
}

struct DocumentCase {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const DocumentCase& c, std::ostream* out) {
    *out << c.name;
}

const QByteArray kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const QByteArray kBody = "<ZentSearchReply MessageID=\"1\"><Result Action=\"ActionCompleted\">"
                         "<Bin NumAudio=\"3\">Caf\xC3\xA9</Bin></Result></ZentSearchReply>";

const DocumentCase kDocuments[] = {
    {"Utf8Declaration", kUtf8Declaration + kBody},
    {"NoDeclaration", kBody},
    {"Latin1Declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><A>Caf\xE9</A>"},
    {"SecondDeclaration", kUtf8Declaration + kUtf8Declaration + kBody},
    {"SecondDeclarationAfterSpace", kUtf8Declaration + " <?XML version=\"1.0\"?>" + kBody},
    {"DeclarationOnly", kUtf8Declaration},
    {"ByteOrderMarkFirst", "\xEF\xBB\xBF" + kUtf8Declaration + kBody},
    {"UnclosedRoot", kUtf8Declaration + "<ZentSearchReply>"},
    {"LargeWithDeclaration",
     kUtf8Declaration + "<R>" + QByteArray(40000, 'x') + "<B>\xC3\xA9</B></R>"},
};

class ReplyReaderTest : public ::testing::TestWithParam<DocumentCase> {};

// Leaving the usual declaration out must not change what any document reads as, including the
// errors of documents whose declaration is wrong.
TEST_P(ReplyReaderTest, ReadsLikeAFreshReaderOfTheWholeDocument) {
    const QByteArray& bytes = GetParam().bytes;
    QXmlStreamReader fresh(bytes);
    const QString expected = Tokens(fresh);
    for (int round = 0; round < 2; ++round) {
        ReplyReader reply(bytes.constData(), static_cast<uint32_t>(bytes.size()));
        EXPECT_EQ(Tokens(reply.Xml()), expected) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(Documents, ReplyReaderTest, ::testing::ValuesIn(kDocuments),
                         TrelTest::CaseName());

struct SequenceCase {
    const char* name;
    QByteArray before; // read first, on the same thread
    QByteArray after;
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

const SequenceCase kSequences[] = {
    {"EntitiesOfAnEarlierDtd",
     "<!DOCTYPE ZentSearchReply [<!ENTITY x \"EVIL\">]><ZentSearchReply><V>&x;</V>"
     "</ZentSearchReply>",
     "<ZentSearchReply><V>&x;</V></ZentSearchReply>"},
    {"NamespaceOfAnUnclosedElement", "<ZentSearchReply xmlns:p=\"urn:p\"><p:Result",
     "<p:ZentSearchReply MessageID=\"7\"/>"},
    {"DefaultNamespaceOfAReplyReadInPart",
     "<ZentSearchReply xmlns=\"urn:d\"><Result Action=\"ActionCompleted\"/></ZentSearchReply>",
     "<ZentSearchReply/>"},
};

class ReplyReaderSequenceTest : public ::testing::TestWithParam<SequenceCase> {};

// The reader kept for the thread's next reply reads it as a new reader would, whatever the
// reply before declared or left open.
TEST_P(ReplyReaderSequenceTest, ReadsTheNextReplyLikeAFreshReader) {
    const SequenceCase& c = GetParam();
    QXmlStreamReader fresh(c.after);
    const QString expected = Tokens(fresh);
    {
        ReplyReader before(c.before.constData(), static_cast<uint32_t>(c.before.size()));
        // Read only up to the first element, as the worker reads an envelope.
        while (!before.Xml().atEnd() && !before.Xml().isStartElement()) {
            before.Xml().readNext();
        }
        before.Xml().readNext();
    }
    ReplyReader after(c.after.constData(), static_cast<uint32_t>(c.after.size()));
    EXPECT_EQ(Tokens(after.Xml()), expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences, ReplyReaderSequenceTest, ::testing::ValuesIn(kSequences),
                         TrelTest::CaseName());

} // namespace
