#include "bench/DirectClient.h"

#include <QBuffer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QObject>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <utility>

namespace {

constexpr int kHeaderBytes = 8;
constexpr int kConnectTimeoutMs = 10000;

// The declaration every reply starts with. A careful host reads UTF-8 replies without it, as
// the plug-in does: reading it makes the reader look its codec up by name, under the lock of
// Qt's codec registry that all threads of the process share.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr int kDeclarationBytes = sizeof kDeclaration - 1;

int DeclarationBytes(const char* document, int length) {
    return length > kDeclarationBytes && std::memcmp(document, kDeclaration, kDeclarationBytes) == 0
               ? kDeclarationBytes
               : 0;
}

// One writer per thread, as a careful host keeps it: making one per document looks up its codec
// under the same process-wide lock. A writer whose document was closed is as good as new.
struct ThreadWriter {
    QBuffer buffer;
    QXmlStreamWriter writer{&buffer};
};

void AppendHeader(QByteArray& out, int32_t id, int32_t length) {
    char header[kHeaderBytes];
    qToBigEndian<qint32>(id, header);
    qToBigEndian<qint32>(length, header + 4);
    out.append(header, kHeaderBytes);
}

bool SkipTo(QXmlStreamReader& reader, const QString& name) {
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name) {
            return true;
        }
    }
    return false;
}

uint32_t Count(const QXmlStreamAttributes& attributes, const QString& name) {
    bool ok = false;
    const int32_t value = attributes.value(name).toInt(&ok, 10);
    return ok ? static_cast<uint32_t>(value) : 0;
}

void ReadBins(QXmlStreamReader& reader, std::vector<DirectBin>* bins) {
    while (SkipTo(reader, QStringLiteral("Bin"))) {
        DirectBin bin;
        const QXmlStreamAttributes attributes = reader.attributes();
        bin.numAudio = Count(attributes, QStringLiteral("NumAudio"));
        bin.numIndexed = Count(attributes, QStringLiteral("NumIndexed"));
        bin.name = reader.readElementText();
        bins->push_back(std::move(bin));
    }
}

} // namespace

DirectClient::DirectClient(Work work) : m_Work(work) {
    m_PreparedDocument = StatsDocument(0);
    m_Thread.start();
    m_Context = new QObject();
    m_Context->moveToThread(&m_Thread);
}

DirectClient::~DirectClient() {
    QMetaObject::invokeMethod(
        m_Context,
        [this]() {
            delete m_Socket;
            m_Socket = nullptr;
        },
        Qt::BlockingQueuedConnection);
    m_Thread.quit();
    m_Thread.wait();
    delete m_Context;
}

bool DirectClient::Connect(const QString& serverName) {
    bool connected = false;
    QMetaObject::invokeMethod(
        m_Context,
        [this, &serverName, &connected]() {
            m_Socket = new QLocalSocket();
            QObject::connect(m_Socket, &QLocalSocket::readyRead, m_Context,
                             [this]() { ReadReplies(); });
            m_Socket->connectToServer(serverName, QIODevice::ReadWrite);
            connected = m_Socket->waitForConnected(kConnectTimeoutMs);
        },
        Qt::BlockingQueuedConnection);
    return connected;
}

std::shared_ptr<DirectRequest> DirectClient::GetStats() {
    auto request = std::make_shared<DirectRequest>();
    const int32_t id = m_NextId.fetch_add(1);
    if (m_Work == Work::Xml) {
        Queue(id, StatsDocument(id), request);
    } else {
        Queue(id, m_PreparedDocument, request);
    }
    return request;
}

QByteArray DirectClient::StatsDocument(int32_t id) {
    thread_local ThreadWriter t_Writer;
    QByteArray document;
    t_Writer.buffer.setBuffer(&document);
    t_Writer.buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter& writer = t_Writer.writer;
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("ZentSearchMessage"));
    writer.writeAttribute(QStringLiteral("MessageID"), QString::number(id));
    writer.writeAttribute(QStringLiteral("Action"), QStringLiteral("GetStats"));
    writer.writeEndElement();
    t_Writer.buffer.close();
    t_Writer.buffer.setBuffer(nullptr);
    return document;
}

void DirectClient::Queue(int32_t id, const QByteArray& document,
                         const std::shared_ptr<DirectRequest>& request) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Waiting.emplace(id, request);
        AppendHeader(m_Outgoing, id, document.size());
        m_Outgoing.append(document);
        post = !m_FlushPosted;
        m_FlushPosted = true;
    }
    // One wake-up per batch: requests made while one is on its way ride along with it.
    if (post) {
        QMetaObject::invokeMethod(
            m_Context, [this]() { Flush(); }, Qt::QueuedConnection);
    }
}

void DirectClient::Flush() {
    QByteArray bytes;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        bytes.swap(m_Outgoing);
        m_FlushPosted = false;
    }
    m_Socket->write(bytes);
}

void DirectClient::ReadReplies() {
    m_Input.append(m_Socket->readAll());
    int at = 0;
    while (m_Input.size() - at >= kHeaderBytes) {
        const int32_t id = qFromBigEndian<qint32>(m_Input.constData() + at);
        const int32_t length = qFromBigEndian<qint32>(m_Input.constData() + at + 4);
        if (m_Input.size() - at - kHeaderBytes < length) {
            break;
        }
        Dispatch(id, m_Input.constData() + at + kHeaderBytes, length);
        at += kHeaderBytes + length;
    }
    m_Input.remove(0, at);
}

void DirectClient::Dispatch(int32_t id, const char* document, int length) {
    DirectReply reply;
    if (m_Work == Work::Xml && !ReadReply(id, document, length, &reply)) {
        return;
    }
    std::shared_ptr<DirectRequest> request;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const auto found = m_Waiting.find(id);
        if (found == m_Waiting.end()) {
            return;
        }
        request = std::move(found->second);
        m_Waiting.erase(found);
    }
    request->Complete(std::move(reply));
}

bool DirectClient::ReadReply(int32_t id, const char* document, int length, DirectReply* reply) {
    // One reader for the connection, cleared for each reply, as a host that reads many small
    // replies keeps it; addData copies the bytes, so the input buffer may move on.
    m_Reader.clear();
    const int skipped = DeclarationBytes(document, length);
    m_Reader.addData(QByteArray::fromRawData(document + skipped, length - skipped));
    if (!SkipTo(m_Reader, QStringLiteral("ZentSearchReply"))) {
        return false;
    }
    bool numeric = false;
    if (m_Reader.attributes().value(QStringLiteral("MessageID")).toInt(&numeric, 10) != id ||
        !numeric || !SkipTo(m_Reader, QStringLiteral("Result"))) {
        return false;
    }
    reply->action = m_Reader.attributes().value(QStringLiteral("Action")).toString();
    if (reply->action == QStringLiteral("Error")) {
        if (SkipTo(m_Reader, QStringLiteral("ErrorDescription"))) {
            reply->error =
                m_Reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement).toUtf8();
        }
        return true;
    }
    if (reply->action == QStringLiteral("ActionCompleted")) {
        ReadBins(m_Reader, &reply->bins);
        return true;
    }
    return !reply->action.isEmpty() && reply->action != QStringLiteral("ActionPartialResult") &&
           reply->action != QStringLiteral("MessageReceived");
}
