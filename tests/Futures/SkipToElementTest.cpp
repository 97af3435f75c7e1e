/*
 * Checks that SkipToElement moves a QXmlStreamReader forward to the next start element of a given
 * name and reports whether there was one. Table rows run several searches on one reader, so each
 * search begins where the one before stopped.
 */
#include "Platform/TrelSearchSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace {

struct Step {
    const char* name;
    bool found;
};

struct SkipCase {
    const char* name;
    const char* document;
    std::vector<Step> steps;
};

// In the second row three V elements are found, the last one nested inside b, so depth does not
// matter; further searches stay false at the end. In the malformed row the wrong end tag stops the
// reader before it gets to c.
const SkipCase kSkipCases[] = {
    {"one after another",
     "<ZentSearchReply><Result Action=\"Error\"><ErrorDescription>x</ErrorDescription></Result>"
     "</ZentSearchReply>",
     {{"ZentSearchReply", true}, {"Result", true}, {"ErrorDescription", true}, {"Result", false}}},
    {"standing on a match finds the next",
     "<a><V/><V/><b><V/></b></a>",
     {{"V", true}, {"V", true}, {"V", true}, {"V", false}, {"V", false}}},
    {"names are exact and case-sensitive",
     "<a><Resulting/><result/><Result/></a>",
     {{"Result", true}}},
    {"only start elements count", "<a>Result<!-- Result --><?Result?></a>", {{"Result", false}}},
    {"broken-off document", "<a><b>", {{"b", true}, {"c", false}}},
    {"malformed document", "<a></b><c/>", {{"c", false}, {"c", false}}},
    {"empty document", "", {{"a", false}}},
};

} // namespace

TEST(SkipToElement, MovesForwardToEachNamedStartElement) {
    for (const SkipCase& c : kSkipCases) {
        SCOPED_TRACE(c.name);
        QXmlStreamReader reader(QByteArray(c.document));
        for (const Step& step : c.steps) {
            // Later steps depend on where this one left the reader, so a wrong answer ends the
            // test.
            ASSERT_EQ(SkipToElement(QString::fromLatin1(step.name), reader), step.found)
                << step.name;
            if (step.found) {
                EXPECT_TRUE(reader.isStartElement());
                EXPECT_EQ(reader.name(), QLatin1String(step.name));
            }
        }
    }
}

TEST(SkipToElement, LeavesTheReaderOnTheElement) {
    QXmlStreamReader reader(QByteArray("<r><Bin NumAudio=\"3\">Dailies</Bin><Bin>Two</Bin></r>"));
    ASSERT_TRUE(SkipToElement(QStringLiteral("Bin"), reader));
    EXPECT_EQ(reader.attributes().value(QLatin1String("NumAudio")), QLatin1String("3"));
    // readElementText moves on to the end tag of this Bin, so the next search finds the second
    // one.
    EXPECT_EQ(reader.readElementText(), QStringLiteral("Dailies"));
    ASSERT_TRUE(SkipToElement(QStringLiteral("Bin"), reader));
    EXPECT_EQ(reader.readElementText(), QStringLiteral("Two"));
}

TEST(SkipToElement, DatabaseNameIsNotEmpty) {
    EXPECT_FALSE(GetIndexerDatabaseName().isEmpty());
}
