#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Qel/QelCreateInstance.h"

namespace TrelImpl {

namespace {

constexpr uint32_t kSingletonStateTwo = 2;
constexpr uint32_t kSingletonStateFour = 4;

bool IsIndexerKind(int32_t kind) {
    return kind >= kIndexerBin && kind <= kIndexerSearch;
}

} // namespace

QelResult CSearchClientFactory::Create(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                       void** out) {
    return QelCreateInstance<CSearchClientFactory>(host, outer, iid, out);
}

// The outer unknown is dropped on purpose: a factory is never part of another object.
CSearchClientFactory::CSearchClientFactory(IQelUnknown*) : CQelUnknown() {}

QelResult CSearchClientFactory::InitializeInstance(IQelUnknown* host) {
    if (!host) {
        return kQelInvalidArgument;
    }
    if (host != m_HostUnknown.get()) {
        m_HostUnknown = QelRef<IQelUnknown>(host);
    }
    return kQelOk;
}

QelResult CSearchClientFactory::InternalQueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    if (iid == Trel::IID_ISearchClientFactory) {
        return HandOut(static_cast<Trel::ISearchClientFactory*>(this), out);
    }
    if (iid == IID_IQelSingleton) {
        return HandOut(static_cast<IQelSingleton*>(this), out);
    }
    return CQelUnknown::InternalQueryInterface(iid, out);
}

QelResult CSearchClientFactory::CreateSearchClient(int32_t kind, Trel::ISearchClient** out) {
    if (!out || !IsIndexerKind(kind)) {
        return kQelInvalidArgument;
    }
    const QelResult created = CSearchClient::Create(
        m_HostUnknown.get(), nullptr, Trel::IID_ISearchClient, reinterpret_cast<void**>(out));
    if (QelFailed(created)) {
        return created;
    }
    // The kind is fixed before the host ever sees the client; the client reads it only when its
    // worker launches the service.
    static_cast<CSearchClient*>(*out)->SetIndexerKind(kind);
    return created;
}

uint32_t CSearchClientFactory::GetSingletonState() {
    return m_SingletonState.load();
}

QelResult CSearchClientFactory::SetSingletonStateTwo() {
    m_SingletonState.store(kSingletonStateTwo);
    return kQelOk;
}

QelResult CSearchClientFactory::SetSingletonStateFour() {
    m_SingletonState.store(kSingletonStateFour);
    return kQelOk;
}

} // namespace TrelImpl
