#pragma once

#include "bench/RequestChannel.h"
#include "bench/UnixSocketClient.h"

#include <QByteArray>

// Frames over the blocking AF_UNIX socket: Issue writes one, Await reads the next reply, which
// the replay service sends in request order. One host thread only.
class UnixChannel : public RequestChannel {
public:
    UnixChannel(UnixSocketClient& client, const QByteArray& document)
        : m_Client(client), m_Document(document) {}

    void Reserve(int) override {}
    void Issue(int) override {
        if (!m_Client.Send(m_Document)) {
            NoteFailure();
        }
    }
    void Await(int) override {
        if (!m_Client.ReadFrame()) {
            NoteFailure();
        }
    }
    bool ManyThreads() const override { return false; }

private:
    UnixSocketClient& m_Client;
    const QByteArray m_Document;
};
