// Runs at the same time never answer for each other: each has a service of its own.

#include "tests/Trelhost/TrelhostRun.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <string>

namespace {

using namespace TrelTest;

constexpr int kPairs = 8;

struct Project {
    QString folder;
    std::string clip; // the one clip the query finds there
};

std::string FoundClips(const TrelhostOutcome& o) {
    QStringList clips;
    for (const QJsonValue& row : Json(o).value(QStringLiteral("results")).toArray()) {
        clips.append(row.toObject().value(QStringLiteral("clip")).toString());
    }
    return clips.join(QLatin1Char('|')).toStdString();
}

// Both runs of a pair start before either is waited for, and each searches its own project for
// a word that both projects hold, so an answer from the other run's project shows at once.
TEST(TrelhostConcurrency, PairsOfRunsOnTwoProjectsEachGetTheirOwnAnswer) {
#if !defined(TREL_HAVE_SERVICES)
    GTEST_SKIP() << "the stand-in indexer services are not part of this build";
#endif
    const Project projects[] = {
        {MakeProject(QStringLiteral("north"), QStringLiteral("North"), "Harbour at dawn\t0\n"),
         "North/Harbour at dawn"},
        {MakeProject(QStringLiteral("south"), QStringLiteral("South"), "Harbour at dusk\t0\n"),
         "South/Harbour at dusk"},
    };
    int correct = 0;
    for (int pair = 0; pair < kPairs; ++pair) {
        std::unique_ptr<QProcess> runs[2];
        for (int i = 0; i < 2; ++i) {
            runs[i] = StartTrelhost({QStringLiteral("--json"), QStringLiteral("--project"),
                                     projects[i].folder, QStringLiteral("search"),
                                     QStringLiteral("harbour")});
        }
        for (int i = 0; i < 2; ++i) {
            const TrelhostOutcome o = FinishTrelhost(*runs[i]);
            EXPECT_EQ(o.exitCode, 0) << "pair " << pair << ", run " << i << "\n" << Show(o);
            EXPECT_EQ(FoundClips(o), projects[i].clip) << "pair " << pair << "\n" << Show(o);
            correct += o.exitCode == 0 && FoundClips(o) == projects[i].clip ? 1 : 0;
        }
    }
    EXPECT_EQ(correct, 2 * kPairs);
}

} // namespace
