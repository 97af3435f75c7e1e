/*
 * Checks a strict XML reader that takes a limited set of plain documents and declines the rest.
 * IsPlain is tested against a table of accepted and declined documents, and then one accepted
 * document is read from start to end. The order matters for users too: IsPlain is asked first, and
 * the reader then runs over the same bytes.
 */
#include "Implementation/Orm/TrelSearch/Futures/StrictXmlReader.h"

#include "tests/Support/CaseTable.h"

#include <gtest/gtest.h>

#include <ostream>

using TrelImpl::StrictXmlReader;

namespace {

// Has to stay above the table that joins it to other text: objects in one file are initialised in
// the order of their definition.
const QByteArray kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

struct PlainCase {
    const char* name;
    QByteArray document;
    bool plain;
};

// Makes GoogleTest show a failing row by its name instead of dumping the bytes of the struct.
void PrintTo(const PlainCase& c, std::ostream* out) {
    *out << c.name;
}

// Whatever the strict reader is not sure to read as the Qt reader does is left to the Qt reader:
// each of these documents is declined, next to the plain forms it takes.
const PlainCase kPlainCases[] = {
    {"Envelope", kDecl + "<R MessageID=\"7\"><Result Action='A'><V cid=\"3\">/a</V></Result></R>",
     true},
    {"NoDeclarationAndSpaces", " <R  a = \"1\" >\n\t<V/> </R >\n", true},
    {"PredefinedAndCharacterReferences",
     "<R a=\"&lt;&#x41;&#66;\">&amp;&gt;&quot;&apos;&#x1F600;</R>", true},
    {"Utf8Text", "<R>B\xc3\xa4nder \xe2\x82\xac \xf0\x9f\x98\x80</R>", true},
    {"Dtd", "<!DOCTYPE R [<!ENTITY x \"EVIL\">]><R>&x;</R>", false},
    {"OtherEntity", "<R>&x;</R>", false},
    {"Cdata", "<R><![CDATA[a]]></R>", false},
    {"Comment", "<R><!-- c --></R>", false},
    {"ProcessingInstruction", "<R><?p x?></R>", false},
    {"OtherDeclaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R/>", false},
    {"DeclarationAfterSpace", " " + kDecl + "<R/>", false},
    {"Namespace", "<R xmlns:p=\"urn:p\"><p:V/></R>", false},
    {"CarriageReturnInText", "<R>a\r\nb</R>", false},
    {"WhitespaceInAttribute", "<R a=\"x\ty\"/>", false},
    {"ControlCharacter", "<R>a\x01</R>", false},
    {"OverlongUtf8", "<R>\xc0\xaf</R>", false},
    {"Surrogate", "<R>\xed\xa0\x80</R>", false},
    {"TruncatedUtf8", "<R>\xe2\x82</R>", false},
    {"Noncharacter", "<R>&#xFFFE;</R>", false},
    {"ReferenceToNothing", "<R>&#0;</R>", false},
    {"ElementInValue", "<R><V>a<b/></V></R>", false},
    {"ElementInBin", "<R><Bin><b/></Bin></R>", false},
    {"ElementInErrorDescription", "<R><ErrorDescription><b/></ErrorDescription></R>", false},
    {"DuplicateAttribute", "<R a=\"1\" a=\"2\"/>", false},
    {"AttributesWithoutSpace", "<R a=\"1\"b=\"2\"/>", false},
    {"MismatchedEnd", "<R><V></W></R>", false},
    {"EndBeforeStart", "</R><R/>", false},
    {"BrokenOff", kDecl + "<R><V>a</V", false},
    {"NothingButDeclaration", kDecl, false},
    {"Empty", "", false},
    {"TwoRoots", "<R/><R/>", false},
    {"TextAfterRoot", "<R/>x", false},
    {"CdataEndInText", "<R>]]></R>", false},
    {"LessThanInAttribute", "<R a=\"<\"/>", false},
};

class StrictXmlReaderPlain : public ::testing::TestWithParam<PlainCase> {};

TEST_P(StrictXmlReaderPlain, TakesOnlyWhatItReadsAsTheQtReaderDoes) {
    const PlainCase& c = GetParam();
    // The length is passed along with the pointer, so the end of the document is given by size and
    // not by a zero byte.
    EXPECT_EQ(StrictXmlReader::IsPlain(c.document.constData(), c.document.size()), c.plain);
}

// GoogleTest allows letters, digits and underscores in the names of such tests and wants them
// unique, so new rows should keep to that.
INSTANTIATE_TEST_SUITE_P(Documents, StrictXmlReaderPlain, ::testing::ValuesIn(kPlainCases),
                         TrelTest::CaseName());

TEST(StrictXmlReader, ReadsElementsAttributesAndTextsWithReferencesResolved) {
    // References appear in an attribute and in text: &#55; is the digit 7, and &#x263A; becomes
    // the three UTF-8 bytes e2 98 ba.
    const QByteArray document = kDecl + "<R MessageID=\"&#55;\"><Result Action='Error'>"
                                        "<V cid=\"3\">a &amp; b&#x263A;</V><V/><Bin>x</Bin>"
                                        "</Result></R>";
    ASSERT_TRUE(StrictXmlReader::IsPlain(document.constData(), document.size()));
    StrictXmlReader reader(document.constData(), document.size());
    ASSERT_EQ(reader.Next(), StrictXmlReader::Token::Start);
    EXPECT_TRUE(reader.IsStartOf("R"));
    EXPECT_EQ(reader.Attribute("MessageID"), QStringLiteral("7"));
    // A missing attribute reads as empty, so this call alone does not tell it from one with an
    // empty value.
    EXPECT_TRUE(reader.Attribute("Missing").isEmpty());
    ASSERT_TRUE(reader.SkipToElement("Result"));
    EXPECT_EQ(reader.Attribute("Action"), QStringLiteral("Error"));
    ASSERT_TRUE(reader.SkipToElement("V"));
    EXPECT_EQ(reader.Attribute("cid"), QStringLiteral("3"));
    // Text comes back as UTF-8 bytes, whereas attributes come back as QString. Reading it leaves
    // the reader on the end tag of the element.
    EXPECT_EQ(reader.ElementText(), QByteArray("a & b\xe2\x98\xba"));
    EXPECT_EQ(reader.Current(), StrictXmlReader::Token::End);
    // The empty-element form counts as a start element too, and its text is empty.
    ASSERT_TRUE(reader.SkipToElement("V"));
    EXPECT_EQ(reader.ElementText(), QByteArray());
    ASSERT_TRUE(reader.SkipToElement("Bin"));
    EXPECT_EQ(reader.ElementText(), QByteArray("x"));
    // Searching goes forward only. Both V elements lie behind the reader, so the search uses up
    // the rest of the document.
    EXPECT_FALSE(reader.SkipToElement("V"));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.SkipToElement("V")) << "the end stays the end";
}

} // namespace
