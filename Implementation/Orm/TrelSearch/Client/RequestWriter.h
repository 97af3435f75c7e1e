#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamWriter>

#include <memory>

namespace TrelImpl {

// Writes one request document into a QByteArray with a QXmlStreamWriter kept per thread.
//
// Making a QXmlStreamWriter looks up its UTF-8 codec in Qt's codec registry, under a lock that
// every thread of the process shares, and builds an encoder; one per request made the requests
// of all clients in a process queue on that lock. A writer whose document was finished has
// every element closed and is the same as a new one, so it is kept for the thread's next
// request instead. A writer that failed (a text it could not encode, such as a lone UTF-16
// surrogate) stays failed and drops everything it is given afterwards, so it is never kept.
class RequestWriter {
public:
    explicit RequestWriter(QByteArray* bytes);
    ~RequestWriter();
    Q_DISABLE_COPY(RequestWriter)

    QXmlStreamWriter& Xml() { return *m_Writer; }
    // The writer could not write all it was given: the document is not the one asked for.
    bool Failed() const { return m_Writer->hasError(); }
    // The caller has closed every element it opened: the writer may serve the next document.
    // A writer left in the middle of a document (an exception on the way) is not kept.
    void Finish() { m_Finished = true; }

private:
    QBuffer m_Buffer;
    std::unique_ptr<QXmlStreamWriter> m_Writer;
    bool m_Finished = false;
};

} // namespace TrelImpl
