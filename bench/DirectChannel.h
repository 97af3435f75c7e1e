#pragma once

#include "bench/DirectClient.h"
#include "bench/RequestChannel.h"

#include <memory>
#include <vector>

// Statistics requests through the direct client (or its frames-only form).
class DirectChannel : public RequestChannel {
public:
    explicit DirectChannel(DirectClient& client, bool checkAction)
        : m_Client(client), m_CheckAction(checkAction) {}

    void Reserve(int count) override { m_Slots.resize(static_cast<size_t>(count)); }
    void Issue(int slot) override { m_Slots[static_cast<size_t>(slot)] = m_Client.GetStats(); }
    void Await(int slot) override;

private:
    DirectClient& m_Client;
    const bool m_CheckAction;
    std::vector<std::shared_ptr<DirectRequest>> m_Slots;
};
