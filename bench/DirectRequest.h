#pragma once

#include <QByteArray>
#include <QSemaphore>
#include <QString>

#include <cstdint>
#include <vector>

// One bin of a statistics reply, as the direct client keeps it: what the plug-in's statistics
// future keeps of each "Bin" too.
struct DirectBin {
    QString name;
    uint32_t numAudio = 0;
    uint32_t numIndexed = 0;
};

// What the direct client takes from the reply that closes a request.
struct DirectReply {
    QString action;   // the "Result" "Action"
    QByteArray error; // an error reply's "ErrorDescription", in UTF-8
    std::vector<DirectBin> bins;

    // What every statistics request of the bench should get.
    bool CompletedWithBins() const {
        return action == QLatin1String("ActionCompleted") && !bins.empty();
    }
};

// One request of the direct client: the host thread waits on it, the client's own thread
// completes it with what its closing reply said.
class DirectRequest {
public:
    void Wait() { m_Done.acquire(); }
    // Read only after Wait: the semaphore orders the write before it.
    const DirectReply& Reply() const { return m_Reply; }
    void Complete(DirectReply&& reply) {
        m_Reply = std::move(reply);
        m_Done.release();
    }

private:
    QSemaphore m_Done;
    DirectReply m_Reply;
};
