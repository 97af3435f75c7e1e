#include "FutureTestSupport.h"

#include "Implementation/Orm/TrelSearch/Futures/CSearchClientFindMobFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetIndexStatsFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientSendXMLFuture.h"
#include "Implementation/Orm/TrelSearch/Futures/CSearchFuture.h"
#include "Interfaces/IFuture.h"
#include "Interfaces/IFutureCompletor.h"
#include "Interfaces/IRequestPrecondition.h"

namespace {

struct FutureKind {
    const char* name;
    QelCreateInstanceFn creator;
    const QelUID* typedIid; // null for the plain future
};

const FutureKind kFutureKinds[] = {
    {"plain", TrelImpl::CreateSearchFuture, nullptr},
    {"FindMob", TrelImpl::CreateFindMobFuture, &Trel::IID_ISearchClientFindMobFuture},
    {"GetIndexStats", TrelImpl::CreateGetIndexStatsFuture,
     &Trel::IID_ISearchClientGetIndexStatsFuture},
    {"GetProperty", TrelImpl::CreateGetPropertyFuture, &Trel::IID_ISearchClientGetPropertyFuture},
    {"SendXML", TrelImpl::CreateSendXMLFuture, &Trel::IID_ISearchClientSendXMLFuture},
};

const QelUID* const kTypedIids[] = {
    &Trel::IID_ISearchClientFindMobFuture,
    &Trel::IID_ISearchClientGetIndexStatsFuture,
    &Trel::IID_ISearchClientGetPropertyFuture,
    &Trel::IID_ISearchClientSendXMLFuture,
};

void* Lookup(IQelUnknown* object, const QelUID& iid, QelResult expected = kQelOk) {
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(iid, &out), expected) << QelUIDToString(iid);
    if (expected == kQelOk && out) {
        static_cast<IQelUnknown*>(out)->Release();
    }
    if (expected != kQelOk) {
        EXPECT_EQ(out, nullptr) << "a refused lookup leaves *out null";
    }
    return out;
}

// Calls check(kind, identity) with a new future of every kind, known by its identity.
void ForEachFutureKind(const std::function<void(const FutureKind&, IQelUnknown*)>& check) {
    QelRef<IQelUnknown> host = NewHost();
    for (const FutureKind& kind : kFutureKinds) {
        SCOPED_TRACE(kind.name);
        QelRef<IQelUnknown> identity =
            CreateFuture<IQelUnknown>(kind.creator, host.get(), IID_IQelUnknown);
        check(kind, identity.get());
    }
}

} // namespace

TEST(FutureLookup, AliasesAnswerWithTheMatchingSide) {
    ForEachFutureKind([](const FutureKind&, IQelUnknown* identity) {
        void* future = Lookup(identity, Trel::IID_ISearchFuture);
        void* completor = Lookup(identity, Trel::IID_ISearchFutureCompletor);
        EXPECT_NE(future, completor);
        EXPECT_EQ(Lookup(identity, Trel::IID_IFuture), future);
        EXPECT_EQ(Lookup(identity, Trel::IID_IRequestPrecondition), future);
        EXPECT_EQ(Lookup(identity, Trel::IID_IFutureCompletor), completor);
        // Every side leads back to the same identity, which is none of the interfaces.
        EXPECT_EQ(Lookup(static_cast<IQelUnknown*>(future), IID_IQelUnknown), identity);
        EXPECT_EQ(Lookup(static_cast<IQelUnknown*>(completor), IID_IQelUnknown), identity);
        EXPECT_NE(identity, future);
    });
}

TEST(FutureLookup, EachFutureAnswersOnlyItsOwnTypedInterfaces) {
    ForEachFutureKind([](const FutureKind& kind, IQelUnknown* identity) {
        for (const QelUID* typedIid : kTypedIids) {
            const bool own = kind.typedIid && *kind.typedIid == *typedIid;
            Lookup(identity, *typedIid, own ? kQelOk : kQelNoInterface);
        }
        const QelResult xml = kind.typedIid ? kQelOk : kQelNoInterface;
        void* setXml = Lookup(identity, Trel::IID_ISearchClientSetXMLFutureCompletor, xml);
        if (kind.typedIid) {
            void* typed = Lookup(identity, *kind.typedIid);
            EXPECT_NE(typed, setXml);
            EXPECT_EQ(Lookup(static_cast<IQelUnknown*>(typed), IID_IQelUnknown), identity);
            EXPECT_EQ(Lookup(static_cast<IQelUnknown*>(setXml), Trel::IID_ISearchFuture),
                      Lookup(identity, Trel::IID_ISearchFuture));
        }
        Lookup(identity, IID_IQelClassFactory, kQelNoInterface);
    });
}

TEST(FutureLookup, NullOutIsRefusedOnEverySide) {
    QelRef<IQelUnknown> host = NewHost();
    QelRef<Trel::ISearchFuture> future = CreateFuture<Trel::ISearchFuture>(
        TrelImpl::CreateFindMobFuture, host.get(), Trel::IID_ISearchFuture);
    QelRef<Trel::ISearchFutureCompletor> completor =
        QueryAs<Trel::ISearchFutureCompletor>(future, Trel::IID_ISearchFutureCompletor);
    const QelUID* iids[] = {&IID_IQelUnknown, &Trel::IID_ISearchFuture,
                            &Trel::IID_ISearchClientFindMobFuture, &IID_IQelClassFactory};
    for (const QelUID* iid : iids) {
        EXPECT_EQ(future->QueryInterface(*iid, nullptr), kQelInvalidArgument);
        EXPECT_EQ(completor->QueryInterface(*iid, nullptr), kQelInvalidArgument);
    }
}
