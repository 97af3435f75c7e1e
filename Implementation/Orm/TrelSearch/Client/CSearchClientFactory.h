#pragma once

#include "Interfaces/ISearchClientFactory.h"
#include "Qel/IQelSingleton.h"
#include "Qel/QelComponent.h"
#include "Qel/QelRef.h"

#include <atomic>

namespace TrelImpl {

// What the host obtains from its registrar to make search clients. Never aggregated: the
// creator's outer unknown is ignored, so the factory is always its own controlling unknown.
//
// Threads: any host thread. The host unknown is fixed by InitializeInstance before the factory
// is handed out; the singleton state is one atomic word that the host alone sets and reads.
class CSearchClientFactory
    : public QelComponent<CSearchClientFactory, Trel::ISearchClientFactory, IQelSingleton> {
public:
    explicit CSearchClientFactory(IQelUnknown* outer);

    QelResult InitializeInstance(IQelUnknown* host) override;

    // Trel::ISearchClientFactory, slot 3.
    QelResult CreateSearchClient(int32_t kind, Trel::ISearchClient** out) override;

    // IQelSingleton, slots 3 to 5. The value means something to the host only.
    uint32_t GetSingletonState() override;
    QelResult SetSingletonStateTwo() override;
    QelResult SetSingletonStateFour() override;

private:
    // Both setters always succeed.
    QelResult StoreSingletonState(uint32_t state);

    QelRef<IQelUnknown> m_HostUnknown;
    std::atomic<uint32_t> m_SingletonState{0};
};

} // namespace TrelImpl
