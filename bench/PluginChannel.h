#pragma once

#include "bench/RequestChannel.h"

#include "Interfaces/ISearchClient.h"
#include "Qel/QelRef.h"

#include <vector>

// Statistics requests through the plug-in: GetIndexStats, then Wait on its future.
class PluginChannel : public RequestChannel {
public:
    explicit PluginChannel(Trel::ISearchClient* client) : m_Client(client) {}

    void Reserve(int count) override { m_Slots.resize(static_cast<size_t>(count)); }
    void Issue(int slot) override;
    void Await(int slot) override;

private:
    Trel::ISearchClient* m_Client;
    std::vector<QelRef<Trel::ISearchFuture>> m_Slots;
};
