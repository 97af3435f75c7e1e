#include "StandIns/Services/QueryStream.h"

#include "StandIns/Services/ReplyDocument.h"

#include <utility>

namespace TrelService {

namespace {

// Column 1 is what the plug-in reads (the "binpath" type); column 2 is for people.
const char kColumnHeader[] = "<Col id=\"1\" Type=\"binpath\"/><Col id=\"2\" Type=\"name\"/>";

void AppendRow(QByteArray& body, const IndexedClip& clip) {
    body.append("<Mob><V cid=\"1\">").append(XmlText(clip.bin + QLatin1Char('/') + clip.name));
    body.append("</V><V cid=\"2\">").append(XmlText(clip.name)).append("</V></Mob>");
}

} // namespace

QueryStream::QueryStream(qint32 id, QList<IndexedClip> rows) : m_Id(id), m_Rows(std::move(rows)) {}

QByteArray QueryStream::NextPage() {
    const bool first = m_NextRow == 0;
    const int left = m_Rows.size() - m_NextRow;
    const bool last = left <= kRowsPerPage;
    const int count = last ? left : kRowsPerPage;
    QByteArray body;
    if (first) {
        body.append(kColumnHeader);
    }
    for (int i = 0; i < count; ++i) {
        AppendRow(body, m_Rows.at(m_NextRow + i));
    }
    m_NextRow += count;
    m_Finished = last;
    if (last) {
        m_Rows.clear();
    }
    return ReplyDocument(
        m_Id, last ? QStringLiteral("ActionCompleted") : QStringLiteral("ActionPartialResult"),
        body);
}

} // namespace TrelService
