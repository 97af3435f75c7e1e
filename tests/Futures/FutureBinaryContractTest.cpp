// The host reaches every object only through its tables of slots, so the slot order of each
// interface is binary contract. These tests call nothing but raw slot indices, written from the
// slot tables as a C host would see them: a reordered declaration fails here.
#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Qel/CQelClassFactory.h"

#include <functional>

namespace {

using Self = void*;
using Out = void**;

extern "C" {

// The three slots every table here begins with, so any interface pointer can be queried and
// released through this one. The interface id is a pointer here, where the C++ declaration takes a
// reference.
struct RawUnknown {
    QelResult (*QueryInterface)(Self, const QelUID*, Out); // 0
    uint32_t (*AddRef)(Self);                              // 1
    uint32_t (*Release)(Self);                             // 2
};

// A slot is found by its position alone: with 8-byte pointers WaitFor, slot 7, is read 56 bytes
// into the table. An entry added or moved here shifts the ones after it, so the order must follow
// the interface exactly. The return types count too, as IsSatisfied gives a 32-bit number and
// IsCancelRequested a bool.
struct RawFuture {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);                // 0
    uint32_t (*AddRef)(Self);                                             // 1
    uint32_t (*Release)(Self);                                            // 2
    uint32_t (*IsSatisfied)(Self);                                        // 3
    uint32_t (*GetRequestId)(Self);                                       // 4
    QelResult (*Cancel)(Self);                                            // 5
    QelResult (*Wait)(Self);                                              // 6
    QelResult (*WaitFor)(Self, uint32_t);                                 // 7
    QelResult (*CheckCompletion)(Self);                                   // 8
    QelResult (*GetStatusInfo)(Self, uint32_t*, uint32_t*, const char**); // 9
    QelResult (*GetResultCode)(Self);                                     // 10
    QelResult (*GetErrorLocation)(Self, const char**, uint32_t*);         // 11
    QelResult (*IsResetBlocked)(Self, uint32_t*);                         // 12
    QelResult (*GetErrorInfo)(Self, Out, Out, uint32_t*);                 // 13
    bool (*IsCancelRequested)(Self);                                      // 14
    int64_t (*GetElapsedTime)(Self);                                      // 15
};

// The side that the worker writes through. Result codes go in as uint32_t, though the future gives
// them back as QelResult, which is why the tests cast them.
struct RawCompletor {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);                     // 0
    uint32_t (*AddRef)(Self);                                                  // 1
    uint32_t (*Release)(Self);                                                 // 2
    void (*SetRequestId)(Self, uint32_t);                                      // 3
    void (*SignalCompletion)(Self);                                            // 4
    void (*SetStatusInfo)(Self, uint32_t, uint32_t, const char*);              // 5
    void (*SetErrorLocation)(Self, const char*, uint32_t);                     // 6
    void (*SetResultCode)(Self, uint32_t);                                     // 7
    QelResult (*ResetCompletion)(Self);                                        // 8
    void (*UnblockReset)(Self);                                                // 9
    QelResult (*SetError)(Self, uint32_t, const char*, const char*, uint32_t); // 10
};

// The base slots come first here as well, so the interface's own methods start at 3.
struct RawSetXML {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*SetReplyXML)(Self, const char*, uint32_t); // 3
};

struct RawFindMob {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*GetResultCount)(Self, uint32_t*);           // 3
    QelResult (*GetResult)(Self, uint32_t, uint16_t*, Out); // 4
    QelResult (*GetQuery)(Self, Out);                       // 5
};

// The bin name comes out as a pointer to UTF-16 text and not as a host string, so the caller has
// no reference to release for it.
struct RawGetIndexStats {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*GetBinCount)(Self, uint32_t*);                                        // 3
    QelResult (*GetBinStats)(Self, uint32_t, const char16_t**, uint32_t*, uint32_t*); // 4
};

// GetValue takes the out pointer before the index, the other way round from GetResult of the find
// future.
struct RawGetProperty {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*GetValueCount)(Self, uint32_t*); // 3
    QelResult (*GetValue)(Self, Out, int32_t);   // 4
    QelResult (*GetPropertyName)(Self, Out);     // 5
};

struct RawSendXML {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*TakeReply)(Self, Out); // 3
};

struct RawHostString {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*GetText)(Self, const char**, uint32_t*);         // 3
    QelResult (*SetText)(Self, uint32_t, const char*, uint32_t); // 4
};

// CreateInstance takes the factory itself, then the host, then the outer object; the last two have
// the same type here, so swapping them would still compile.
struct RawClassFactory {
    QelResult (*QueryInterface)(Self, const QelUID*, Out);
    uint32_t (*AddRef)(Self);
    uint32_t (*Release)(Self);
    QelResult (*CreateInstance)(Self, Self, Self, const QelUID*, Out); // 3
};

} // extern "C"

// An interface pointer points at a pointer to its table, hence the two dereferences. The table
// type must belong to the very interface the pointer was obtained for: an object with several
// interfaces has a separate table for each, and a wrong choice would call a slot with other
// parameters.
template <class Table> const Table& Slots(Self object) {
    return **static_cast<const Table* const*>(object);
}

// On success the result carries a reference of its own that the caller has to release; on failure
// the test is marked failed and null may come back.
Self RawQuery(Self object, const QelUID& iid) {
    Self other = nullptr;
    EXPECT_EQ(Slots<RawUnknown>(object).QueryInterface(object, &iid, &other), kQelOk);
    return other;
}

// Gives the number of references left, so 0 tells a test that the object is gone.
uint32_t RawRelease(Self object) {
    return Slots<RawUnknown>(object).Release(object);
}

// Completes a typed future the way the worker does: the reply through the XML completor, then
// the signal through the completor side reached from it.
void RawComplete(Self typed, const QByteArray& reply) {
    Self setXml = RawQuery(typed, Trel::IID_ISearchClientSetXMLFutureCompletor);
    EXPECT_EQ(Slots<RawSetXML>(setXml).SetReplyXML(setXml, reply.constData(),
                                                   static_cast<uint32_t>(reply.size())),
              kQelOk);
    // Asks the XML completor and not the typed pointer, which also checks that one interface can
    // be reached from another.
    Self completor = RawQuery(setXml, Trel::IID_IFutureCompletor);
    Slots<RawCompletor>(completor).SignalCompletion(completor);
    // Both queried references are given back, so that the caller's own Release of the future can
    // end at 0.
    RawRelease(completor);
    RawRelease(setXml);
}

// Uses up the caller's reference to the string. The bytes are copied first because they belong to
// the string and may go with it.
QByteArray RawText(Self string) {
    const char* bytes = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(Slots<RawHostString>(string).GetText(string, &bytes, &length), kQelOk);
    QByteArray text(bytes, static_cast<int>(length));
    RawRelease(string);
    return text;
}

// The text of the host string a slot hands out through `out`; the slot must succeed.
QByteArray RawTextOut(const std::function<QelResult(Out out)>& slot) {
    // A slot that leaves this null gives an empty array, so a failed call shows up as a mismatch
    // instead of a crash.
    Self string = nullptr;
    EXPECT_EQ(slot(&string), kQelOk);
    return string ? RawText(string) : QByteArray();
}

// A slot that is really Wait would block on a pending future: fail instead of hanging.
void ExpectPrompt(const std::function<QelResult()>& call, QelResult expected, Self completor) {
    // The second callable signals completion, which lets a call that is blocked in Wait return, so
    // the mismatch can be reported.
    EXPECT_EQ(
        CallPromptly(call,
                     [completor] { Slots<RawCompletor>(completor).SignalCompletion(completor); }),
        expected);
}

// Passes no outer object, and returns the pointer with the one reference that the caller must
// release.
Self Create(QelCreateInstanceFn creator, IQelUnknown* host, const QelUID& iid) {
    Self object = nullptr;
    EXPECT_EQ(creator(host, nullptr, iid, &object), kQelOk);
    return object;
}

} // namespace

TEST(FutureBinaryContract, FutureAndCompletorSlots) {
    QelRef<IQelUnknown> host = NewHost();
    // Taken after the host was made, so the host is not part of the difference checked at the end.
    const uint32_t objectsBefore = GetObjectCount();
    Self future = Create(TrelImpl::CreateSearchFuture, host.get(), Trel::IID_ISearchFuture);
    const RawFuture& f = Slots<RawFuture>(future);
    Self completor = RawQuery(future, Trel::IID_ISearchFutureCompletor);
    const RawCompletor& c = Slots<RawCompletor>(completor);

    // Creating and querying gave one reference each, so this is the third. Both interfaces share
    // one count: the Release through the completor's table answers 2, and `completor` stays usable
    // because two references remain.
    EXPECT_EQ(f.AddRef(future), 3u);
    EXPECT_EQ(c.Release(completor), 2u);
    c.SetRequestId(completor, 0x5151);
    EXPECT_EQ(f.GetRequestId(future), 0x5151u);
    c.SetStatusInfo(completor, 7, 8, "indexing");
    uint32_t first = 0, second = 0;
    const char* text = nullptr;
    EXPECT_EQ(f.GetStatusInfo(future, &first, &second, &text), kQelOk);
    // Checks both numbers and their order at once: 7 * 10 + 8 is 78, while swapped values would
    // give 87.
    EXPECT_EQ(first * 10 + second, 78u);
    EXPECT_STREQ(text, "indexing");

    EXPECT_EQ(f.IsSatisfied(future), 0u);
    ExpectPrompt([&] { return f.CheckCompletion(future); }, kQelNotComplete, completor);
    ExpectPrompt([&] { return f.WaitFor(future, 0); }, kQelNotComplete, completor);
    ExpectPrompt([&] { return f.GetResultCode(future); }, kQelNotComplete, completor);
    uint32_t blocked = 9;
    EXPECT_EQ(f.IsResetBlocked(future, &blocked), kQelOk);
    EXPECT_EQ(blocked, 0u);
    EXPECT_FALSE(f.IsCancelRequested(future));
    // Cancelling just records the wish; the future does not complete by it, and the signal further
    // down is still needed.
    EXPECT_EQ(f.Cancel(future), kQelOk);
    EXPECT_TRUE(f.IsCancelRequested(future));

    // Each later call wins over the earlier one: SetError replaces this location with "where.cpp"
    // 12, and SetResultCode then replaces the kQelFailed given to SetError. Another order would
    // change what is read back below.
    c.SetErrorLocation(completor, "first.cpp", 1);
    EXPECT_EQ(c.SetError(completor, static_cast<uint32_t>(kQelFailed), "E", "where.cpp", 12),
              kQelOk);
    c.SetResultCode(completor, static_cast<uint32_t>(kQelCancelled));
    c.SignalCompletion(completor);
    // Called directly since the signal has already been given. Wait reports that the future
    // completed, not how, so it answers kQelOk although the result code is kQelCancelled.
    EXPECT_EQ(f.Wait(future), kQelOk);
    EXPECT_EQ(f.IsSatisfied(future), 1u);
    EXPECT_EQ(f.GetResultCode(future), kQelCancelled);
    const char* file = nullptr;
    uint32_t line = 0;
    EXPECT_EQ(f.GetErrorLocation(future, &file, &line), kQelOk);
    EXPECT_STREQ(file, "where.cpp");
    EXPECT_EQ(line, 12u);
    Self message = nullptr;
    Self fileString = nullptr;
    EXPECT_EQ(f.GetErrorInfo(future, &message, &fileString, &line), kQelOk);
    EXPECT_EQ(RawText(message), "E");
    EXPECT_EQ(RawText(fileString), "where.cpp");
    EXPECT_GE(f.GetElapsedTime(future), 0);

    // BlockReset has no slot and needs the class. The untyped pointer must first be cast to the
    // interface it was obtained as, because only then can the second cast adjust the address to
    // the start of the object.
    static_cast<TrelImpl::CSearchFuture*>(static_cast<Trel::ISearchFuture*>(future))->BlockReset();
    EXPECT_EQ(c.ResetCompletion(completor), kQelResetBlocked);
    c.UnblockReset(completor);
    // The same call was refused while the block was held; after it the future is pending again, as
    // the next check shows.
    EXPECT_EQ(c.ResetCompletion(completor), kQelOk);
    ExpectPrompt([&] { return f.CheckCompletion(future); }, kQelNotComplete, completor);

    // Two references were left, so the counts go to 1 and then 0, and the object count returns to
    // its starting value.
    EXPECT_EQ(c.Release(completor), 1u);
    EXPECT_EQ(f.Release(future), 0u);
    EXPECT_EQ(GetObjectCount(), objectsBefore);
}

TEST(FutureBinaryContract, FindMobSlots) {
    QelRef<IQelUnknown> host = NewHost();
    Self typed =
        Create(TrelImpl::CreateFindMobFuture, host.get(), Trel::IID_ISearchClientFindMobFuture);
    // SetQuery is also reached through the class, by way of the interface the pointer was created
    // for.
    static_cast<TrelImpl::CSearchClientFindMobFuture*>(
        static_cast<Trel::ISearchClientFindMobFuture*>(typed))
        ->SetQuery("needle");
    const RawFindMob& m = Slots<RawFindMob>(typed);
    uint32_t count = 9;
    EXPECT_EQ(m.GetResultCount(typed, &count), kQelNotComplete);
    // The Col stands here without a Cols element around it, and the value is still matched by its
    // id 3.
    RawComplete(typed, ReplyDocument("ActionCompleted", "<Col id=\"3\" Type=\"binpath\"/>"
                                                        "<Mob><V cid=\"3\">/bins/a</V></Mob>"));
    EXPECT_EQ(m.GetResultCount(typed, &count), kQelOk);
    EXPECT_EQ(count, 1u);
    uint16_t kind = 0;
    EXPECT_EQ(RawTextOut([&](Out value) { return m.GetResult(typed, 0, &kind, value); }),
              "/bins/a");
    EXPECT_EQ(kind, 1u);
    EXPECT_EQ(RawTextOut([&](Out query) { return m.GetQuery(typed, query); }), "needle");
    EXPECT_EQ(m.Release(typed), 0u);
}

TEST(FutureBinaryContract, GetIndexStatsSlots) {
    QelRef<IQelUnknown> host = NewHost();
    Self typed = Create(TrelImpl::CreateGetIndexStatsFuture, host.get(),
                        Trel::IID_ISearchClientGetIndexStatsFuture);
    // The attributes give the two numbers, 5 and 4, and the element's text gives the name.
    RawComplete(typed, ReplyDocument("ActionCompleted",
                                     "<Bin NumAudio=\"5\" NumIndexed=\"4\">Dailies</Bin>"));
    const RawGetIndexStats& s = Slots<RawGetIndexStats>(typed);
    uint32_t count = 0;
    EXPECT_EQ(s.GetBinCount(typed, &count), kQelOk);
    EXPECT_EQ(count, 1u);
    const char16_t* name = nullptr;
    uint32_t audio = 0, indexed = 0;
    EXPECT_EQ(s.GetBinStats(typed, 0, &name, &audio, &indexed), kQelOk);
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("Dailies"));
    // 5 * 10 + 4 is 54; exchanged counts would give 45.
    EXPECT_EQ(audio * 10 + indexed, 54u);
    EXPECT_EQ(s.Release(typed), 0u);
}

TEST(FutureBinaryContract, GetPropertySlots) {
    QelRef<IQelUnknown> host = NewHost();
    Self typed = Create(TrelImpl::CreateGetPropertyFuture, host.get(),
                        Trel::IID_ISearchClientGetPropertyFuture);
    static_cast<TrelImpl::CSearchClientGetPropertyFuture*>(
        static_cast<Trel::ISearchClientGetPropertyFuture*>(typed))
        ->SetPropertyName("Languages");
    RawComplete(typed, ReplyDocument("ActionCompleted", "<V>de</V><V>fr</V>"));
    const RawGetProperty& p = Slots<RawGetProperty>(typed);
    uint32_t count = 0;
    EXPECT_EQ(p.GetValueCount(typed, &count), kQelOk);
    EXPECT_EQ(count, 2u);
    // Indices start at 0, so 1 asks for the second of the two values.
    EXPECT_EQ(RawTextOut([&](Out value) { return p.GetValue(typed, value, 1); }), "fr");
    EXPECT_EQ(RawTextOut([&](Out name) { return p.GetPropertyName(typed, name); }), "Languages");
    EXPECT_EQ(p.Release(typed), 0u);
}

TEST(FutureBinaryContract, SendXMLSlots) {
    QelRef<IQelUnknown> host = NewHost();
    Self typed =
        Create(TrelImpl::CreateSendXMLFuture, host.get(), Trel::IID_ISearchClientSendXMLFuture);
    const QByteArray reply = ReplyDocument("ActionCompleted", "<Raw/>");
    RawComplete(typed, reply);
    const RawSendXML& x = Slots<RawSendXML>(typed);
    // The reply comes back as the whole document, envelope included, byte for byte.
    EXPECT_EQ(RawTextOut([&](Out taken) { return x.TakeReply(typed, taken); }), reply);
    Self taken = nullptr;
    // The first take emptied the future: a second one gets its own code, not an empty string.
    EXPECT_EQ(x.TakeReply(typed, &taken), kQelNoReplyLeft);
    EXPECT_EQ(x.Release(typed), 0u);
}

TEST(FutureBinaryContract, ClassFactorySlots) {
    QelRef<IQelUnknown> host = NewHost();
    const uint32_t objectsBefore = GetObjectCount();
    Self factory = nullptr;
    // Stops the test on failure, since the factory pointer is dereferenced right after.
    ASSERT_EQ(CreateClassFactory(TrelImpl::CreateSearchFuture, IID_IQelClassFactory, &factory),
              kQelOk);
    const RawClassFactory& cf = Slots<RawClassFactory>(factory);
    Self future = nullptr;
    EXPECT_EQ(cf.CreateInstance(factory, host.get(), nullptr, &Trel::IID_ISearchFuture, &future),
              kQelOk);
    EXPECT_EQ(Slots<RawFuture>(future).GetResultCode(future), kQelNotComplete);
    Self refused = nullptr;
    // Any outer object is refused, and the factory serves as one here simply because it is at
    // hand. The object count at the end shows that the refused call left nothing behind.
    EXPECT_EQ(cf.CreateInstance(factory, host.get(), factory, &Trel::IID_ISearchFuture, &refused),
              kQelNoAggregation);
    EXPECT_EQ(RawRelease(future), 0u);
    EXPECT_EQ(cf.Release(factory), 0u);
    EXPECT_EQ(GetObjectCount(), objectsBefore);
}
