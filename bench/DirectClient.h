#pragma once

#include "bench/DirectRequest.h"

#include <QByteArray>
#include <QString>
#include <QThread>
#include <QXmlStreamReader>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

class QLocalSocket;
class QObject;

// What a careful host team would write instead of the plug-in: request documents built with
// QXmlStreamWriter, frames written over a plain QLocalSocket that lives on an event-loop thread
// of its own, and one pass of one reused QXmlStreamReader per reply that does the work the
// plug-in does with it: the envelope and its "MessageID", the "Result" "Action", the error text
// of an error reply and the bins of a completed one. With Work::FramesOnly it sends a prepared
// document and takes every reply frame as final, which is the bare transport under the same
// threads.
//
// Threads: Connect, GetStats and the destructor run on host threads; m_Socket, m_Input and
// m_Reader are touched only on m_Thread. m_Mutex guards m_Outgoing, m_FlushPosted and m_Waiting.
class DirectClient {
public:
    enum class Work { Xml, FramesOnly };

    explicit DirectClient(Work work);
    ~DirectClient();
    Q_DISABLE_COPY(DirectClient)

    bool Connect(const QString& serverName);
    std::shared_ptr<DirectRequest> GetStats();

    // The statistics request under this id, as the direct client sends it.
    static QByteArray StatsDocument(int32_t id);

private:
    void Queue(int32_t id, const QByteArray& document,
               const std::shared_ptr<DirectRequest>& request);
    void Flush();
    void ReadReplies();
    void Dispatch(int32_t id, const char* document, int length);
    // Reads one reply; false when it does not close its request (unreadable, another id, a
    // partial result or a receipt).
    bool ReadReply(int32_t id, const char* document, int length, DirectReply* reply);

    const Work m_Work;
    QByteArray m_PreparedDocument;
    std::atomic<int32_t> m_NextId{1};
    QThread m_Thread;
    QObject* m_Context = nullptr; // lives on m_Thread; the target of posted work
    QLocalSocket* m_Socket = nullptr;
    QByteArray m_Input;
    QXmlStreamReader m_Reader;
    std::mutex m_Mutex;
    QByteArray m_Outgoing;                                                 // guarded by m_Mutex
    bool m_FlushPosted = false;                                            // guarded by m_Mutex
    std::unordered_map<int32_t, std::shared_ptr<DirectRequest>> m_Waiting; // guarded by m_Mutex
};
