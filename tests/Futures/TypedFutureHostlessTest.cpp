/*
 * Checks what the typed futures answer when they were made without a host. The futures are filled
 * and completed first, then a table of calls must be refused with kQelNoHostUnknown and leave the
 * out parameters alone. TakeReply is the exception and is checked on its own at the end.
 */
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"

#include <functional>

using namespace TrelImpl;

// Futures are complete and hold data, so only the missing host can be the reason for refusal.
TEST(TypedFutureHostless, EveryAccessorButTakeReplyNeedsTheHost) {
    QelRef<CSearchClientFindMobFuture> findMob = MakeHostlessFuture<CSearchClientFindMobFuture>();
    QelRef<CSearchClientGetIndexStatsFuture> stats =
        MakeHostlessFuture<CSearchClientGetIndexStatsFuture>();
    QelRef<CSearchClientGetPropertyFuture> property =
        MakeHostlessFuture<CSearchClientGetPropertyFuture>();
    QelRef<CSearchClientSendXMLFuture> sendXml = MakeHostlessFuture<CSearchClientSendXMLFuture>();
    // Replies can be stored in these two futures without a host. The SendXML future gets none
    // here, because its SetReplyXML needs the host and is itself a row of the table.
    GiveReply(findMob,
              ReplyDocument("ActionCompleted",
                            "<Col id=\"1\" Type=\"binpath\"/><Mob><V cid=\"1\">/a</V></Mob>"));
    GiveReply(stats, ReplyDocument("ActionCompleted", "<Bin>A</Bin>"));
    property->AddValue("v");
    Complete(findMob);
    Complete(stats);
    Complete(property);
    Complete(sendXml);

    // All rows write to these shared variables, so their starting values, checked after the loop,
    // show that no refused call wrote anything.
    uint32_t count = 0;
    uint16_t kind = 0;
    const char16_t* name = nullptr;
    IQelHostString* string = nullptr;
    // The row with a null out pointer expects the same code as the others, so the host is checked
    // before the argument.
    const struct {
        const char* name;
        std::function<QelResult()> call;
    } accessors[] = {
        {"GetResultCount", [&] { return findMob->GetResultCount(&count); }},
        {"GetResult", [&] { return findMob->GetResult(0, &kind, &string); }},
        {"GetQuery", [&] { return findMob->GetQuery(&string); }},
        {"GetQuery without out", [&] { return findMob->GetQuery(nullptr); }},
        {"GetBinCount", [&] { return stats->GetBinCount(&count); }},
        {"GetBinStats", [&] { return stats->GetBinStats(0, &name, &count, &count); }},
        {"GetValueCount", [&] { return property->GetValueCount(&count); }},
        {"GetValue", [&] { return property->GetValue(&string, 0); }},
        {"GetPropertyName", [&] { return property->GetPropertyName(&string); }},
        {"SendXML SetReplyXML", [&] { return GiveReply(sendXml, "<x/>"); }},
    };
    for (const auto& accessor : accessors) {
        EXPECT_EQ(accessor.call(), kQelNoHostUnknown) << accessor.name;
    }
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(kind, 0u);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(string, nullptr);
    // The refused reply was not stored, so the queue is empty and TakeReply gives its usual answer
    // for that, host or not.
    EXPECT_EQ(sendXml->TakeReply(&string), kQelNoReplyLeft);
}
