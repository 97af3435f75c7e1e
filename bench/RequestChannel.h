#pragma once

#include <atomic>
#include <cstdint>

// One way of making small requests and waiting for their replies, driven the same way for the
// plug-in, the direct client and the bare transports. A request lives in a slot from Issue
// until Await returns; host threads use distinct slots.
class RequestChannel {
public:
    virtual ~RequestChannel() = default;

    // Makes room for `count` slots; called before any request is issued.
    virtual void Reserve(int count) = 0;
    virtual void Issue(int slot) = 0;
    // Waits for the request in the slot and lets it go.
    virtual void Await(int slot) = 0;
    // Whether several host threads may issue and await at once.
    virtual bool ManyThreads() const { return true; }

    // Requests that completed with anything but success.
    uint64_t Failures() const { return m_Failures.load(); }

protected:
    void NoteFailure() { m_Failures.fetch_add(1); }

private:
    std::atomic<uint64_t> m_Failures{0};
};
