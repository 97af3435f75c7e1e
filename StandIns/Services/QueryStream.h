#pragma once

#include "StandIns/Services/ProjectIndex.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace TrelService {

// The remaining pages of one query's results. Pages are made one at a time, when the
// connection has room for them, so a large result never sits in memory twice and a "Cancel"
// between two pages stops the rest.
class QueryStream {
public:
    static constexpr int kRowsPerPage = 50;

    QueryStream(qint32 id, QList<IndexedClip> rows);

    qint32 Id() const { return m_Id; }
    bool Finished() const { return m_Finished; }
    // The next reply: "ActionPartialResult" while more than a page of rows is left, then one
    // "ActionCompleted" with the rest. The first carries the column header.
    QByteArray NextPage();

private:
    qint32 m_Id;
    QList<IndexedClip> m_Rows;
    int m_NextRow = 0;
    bool m_Finished = false;
};

} // namespace TrelService
