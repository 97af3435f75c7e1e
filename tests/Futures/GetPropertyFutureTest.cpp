/*
 * Checks how a property future collects the values of a reply and hands them out as host strings.
 * A table of replies runs through the shared ExpectEachReplyCase, and further tests fix what can
 * be read before completion. The last test reads from one thread while another delivers the reply,
 * so stored values and their reading have to stay consistent without waiting for Complete.
 */
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"

#include <QStringList>

#include <future>
#include <vector>

namespace {

using TrelImpl::CSearchClientGetPropertyFuture;

QelRef<CSearchClientGetPropertyFuture> NewPropertyFuture(IQelUnknown* host) {
    return CreateFutureAs<CSearchClientGetPropertyFuture, Trel::ISearchClientGetPropertyFuture>(
        TrelImpl::CreateGetPropertyFuture, host, Trel::IID_ISearchClientGetPropertyFuture);
}

// Reads without asking for the count, which a pending future refuses. The loop ends at the first
// index past the last value: after "de", "" and "fr", index 3 is refused and three values are
// returned.
QStringList Values(CSearchClientGetPropertyFuture* future) {
    QStringList values;
    for (int32_t i = 0;; ++i) {
        // A new reference for each index starts out null, so a call that writes nothing can be
        // told from one that handed out an empty string.
        QelRef<IQelHostString> value;
        // Without any value GetValue succeeds and writes nothing.
        if (future->GetValue(value.put(), i) != kQelOk || !value) {
            return values;
        }
        values << QString::fromUtf8(TextOf(value));
    }
}

struct PropertyCase {
    const char* name;
    QByteArray reply;
    QStringList expected;
    QelResult resultCode;
    QelResult given = kQelOk; // what SetReplyXML answers
};

// The empty V in the middle must come out as an empty string, not be dropped, and the Property
// text must not be taken for a value.
const char* const kThreeValues = "<Property>Languages</Property><V>de</V><V></V><V>fr</V>";

// The broken-off row ends right after the first V, so "de" stays. In the last row the explicit
// length 2 keeps the zero byte, which a plain literal would end at; the two values before it stay.
std::vector<PropertyCase> PropertyCases() {
    const QByteArray completed = ReplyDocument("ActionCompleted", kThreeValues);
    return {
        {"values with empty ones", completed, {"de", "", "fr"}, kQelOk},
        {"partial reply adds nothing",
         ReplyDocument("ActionPartialResult", kThreeValues),
         {},
         kQelNotComplete},
        {"error reply stores nothing", ReplyDocument("Error", kThreeValues), {}, kQelFailed},
        {"broken-off document keeps what was read and fails",
         completed.left(completed.indexOf("<V></V>")),
         {"de"},
         kQelFailed,
         kQelFailed},
        {"NUL byte in a value fails",
         QByteArray(completed).replace("fr", QByteArray("f\0", 2)),
         {"de", ""},
         kQelFailed,
         kQelFailed},
    };
}

} // namespace

TEST(GetPropertyFuture, TakesTheValuesOfACompletedReply) {
    ExpectEachReplyCase(PropertyCases(), NewPropertyFuture, Values);
}

TEST(GetPropertyFuture, ValuesAnswerWhilePendingButTheCountDoesNot) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientGetPropertyFuture> future = NewPropertyFuture(host.get());
    // A marker address that is never dereferenced. Unlike null, it also shows up a call that
    // writes null.
    IQelHostString* const untouched = reinterpret_cast<IQelHostString*>(0x10);
    IQelHostString* value = untouched;
    EXPECT_EQ(future->GetValue(&value, 0), kQelOk);
    EXPECT_EQ(value, untouched) << "no values: nothing written";

    future->AddValue("Zürich");
    uint32_t count = 9;
    EXPECT_EQ(future->GetValueCount(&count), kQelNotComplete);
    EXPECT_EQ(count, 9u);
    EXPECT_EQ(Values(future.get()), QStringList{QString::fromUtf8("Zürich")});

    // One value is stored now, so index 0 is the sole valid one. The kQelOk for an empty future
    // above does not extend to wrong indexes once a value exists.
    const struct {
        int32_t index;
        QelResult expected;
    } indexCases[] = {{-1, kQelIndexOutOfRange}, {1, kQelIndexOutOfRange}, {0, kQelOk}};
    for (const auto& c : indexCases) {
        QelRef<IQelHostString> out;
        EXPECT_EQ(future->GetValue(out.put(), c.index), c.expected) << c.index;
        EXPECT_EQ(static_cast<bool>(out), c.expected == kQelOk);
    }
    EXPECT_EQ(future->GetValue(nullptr, 0), kQelInvalidArgument);
    // The future is still pending, so the null check comes before the completion check.
    EXPECT_EQ(future->GetValueCount(nullptr), kQelInvalidArgument);

    Complete(future);
    EXPECT_EQ(future->GetValueCount(&count), kQelOk);
    EXPECT_EQ(count, 1u);
}

// No reply is given and Complete is not called, so the name cannot depend on either.
TEST(GetPropertyFuture, PropertyNameIsReadableInAnyState) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientGetPropertyFuture> future = NewPropertyFuture(host.get());
    future->SetPropertyName("Sprache");
    ExpectHostText(future.get(), &CSearchClientGetPropertyFuture::GetPropertyName, "Sprache");
}

// The host reads values while the worker is still appending the reply's values.
TEST(GetPropertyFuture, HostReadsWhileTheWorkerAppends) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<CSearchClientGetPropertyFuture> future = NewPropertyFuture(host.get());
    QByteArray values;
    for (int i = 0; i < 300; ++i) {
        values += "<V>value " + QByteArray::number(i) + "</V>";
    }
    const QByteArray reply = ReplyDocument("ActionCompleted", values.constData());
    // The lambda holds future and reply by reference. Both are declared before worker, and the
    // destructor of a std::async future waits for its thread, so even an early return from the
    // ASSERT below leaves them alive long enough.
    std::future<QelResult> worker =
        std::async(std::launch::async, [&] { return GiveReply(future, reply); });
    for (int i = 0; i < 300; ++i) {
        QelRef<IQelHostString> value;
        // Before the first value arrives this succeeds and writes nothing; afterwards index 0 must
        // stay "value 0", because values are appended behind it.
        const QelResult read = future->GetValue(value.put(), 0);
        ASSERT_EQ(read, kQelOk);
        if (value) {
            EXPECT_EQ(TextOf(value), "value 0");
        }
    }
    EXPECT_EQ(worker.get(), kQelOk);
    Complete(future);
    uint32_t count = 0;
    EXPECT_EQ(future->GetValueCount(&count), kQelOk);
    EXPECT_EQ(count, 300u);
}
