/*
 * Splits a slot number into a channel (slot / m_Window) and a slot within it (slot % m_Window):
 * with a window of 8, slot 19 is slot 3 of channel 2.
 */
#include "bench/SpreadChannel.h"

void SpreadChannel::Reserve(int count) {
    for (RequestChannel* channel : m_Channels) {
        channel->Reserve(qMin(count, m_Window));
    }
}

void SpreadChannel::Issue(int slot) {
    ChannelOf(slot).Issue(slot % m_Window);
}

void SpreadChannel::Await(int slot) {
    ChannelOf(slot).Await(slot % m_Window);
}

uint64_t SpreadChannel::SpreadFailures() const {
    uint64_t failures = 0;
    for (const RequestChannel* channel : m_Channels) {
        failures += channel->Failures();
    }
    return failures;
}
