#pragma once

#include "bench/RequestChannel.h"

#include <QtGlobal>

#include <vector>

// Several channels driven as one by LoadRunner: host thread t, whose slots are
// [t * window, (t + 1) * window), makes its requests on channel t only. So each host thread
// drives a client of its own.
class SpreadChannel : public RequestChannel {
public:
    SpreadChannel(std::vector<RequestChannel*> channels, int window)
        : m_Channels(std::move(channels)), m_Window(window) {}

    void Reserve(int count) override;
    void Issue(int slot) override;
    void Await(int slot) override;

    // Failures of the channels beneath.
    uint64_t SpreadFailures() const;

private:
    RequestChannel& ChannelOf(int slot) const {
        return *m_Channels[static_cast<size_t>(slot / m_Window)];
    }

    std::vector<RequestChannel*> m_Channels;
    const int m_Window;
};
