#include "Implementation/Orm/TrelSearch/Client/CSearchClientFactory.h"

#include "Implementation/Orm/TrelSearch/Client/CSearchClient.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "Qel/QelCaught.h"

namespace TrelImpl {

namespace {

constexpr uint32_t kSingletonStateTwo = 2;
constexpr uint32_t kSingletonStateFour = 4;

bool IsIndexerKind(int32_t kind) {
    return kind >= kIndexerBin && kind <= kIndexerSearch;
}

} // namespace

// The outer unknown is dropped on purpose: a factory is never part of another object.
CSearchClientFactory::CSearchClientFactory(IQelUnknown*) : QelComponent(nullptr) {}

QelResult CSearchClientFactory::InitializeInstance(IQelUnknown* host) {
    return QelKeepHostUnknown(host, &m_HostUnknown);
}

QelResult CSearchClientFactory::CreateSearchClient(int32_t kind, Trel::ISearchClient** out) try {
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
} catch (...) {
    return QelCaughtResult();
}

uint32_t CSearchClientFactory::GetSingletonState() {
    return m_SingletonState.load();
}

QelResult CSearchClientFactory::SetSingletonStateTwo() try {
    return StoreSingletonState(kSingletonStateTwo);
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClientFactory::SetSingletonStateFour() try {
    return StoreSingletonState(kSingletonStateFour);
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClientFactory::StoreSingletonState(uint32_t state) {
    m_SingletonState.store(state);
    return kQelOk;
}

} // namespace TrelImpl
