#pragma once

#include "StandIns/Services/FrameFormat.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstddef>

class QLocalSocket;

namespace TrelService {

class ReplayReplies;

// One connection in the replay mode, built so that the service is not what a benchmark
// measures: only each request's header is read, its document is skipped unparsed, and all
// the requests completed by one read are answered with one write.
class ReplayConnection : public QObject {
    Q_OBJECT
public:
    ReplayConnection(QLocalSocket* socket, const ReplayReplies& replies, QObject* parent);

private:
    void ReadRequests();
    // Consumes bytes of the stream; false when a header broke it.
    bool Consume(const char* bytes, qint64 count);

    QLocalSocket* m_Socket;
    const ReplayReplies& m_Replies;
    std::array<char, std::size_t{64} * 1024> m_Input{};
    char m_Header[kFrameHeaderBytes] = {};
    int m_HeaderFill = 0;
    qint32 m_RequestId = 0;
    qint64 m_SkipLeft = 0; // document bytes of the current request still to skip
    // Reserved once, at construction: the replies of one read are joined here and written at
    // once.
    static constexpr int kOutputReserveBytes = 256 * 1024;
    QByteArray m_Output;
};

} // namespace TrelService
