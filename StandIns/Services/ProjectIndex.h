#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace TrelService {

struct IndexedClip {
    QString bin;  // the bin's path below the project folder, without ".bin"
    QString name; // the clip's name
    bool audio = false;
    QString transcript;
    QStringList soundKeys; // of the transcript's words; none without audio
};

struct BinCounts {
    QString bin;
    int numAudio = 0;   // clips with audio
    int numIndexed = 0; // clips with audio and a transcript: what the phonetic index holds
};

// The bins of one project folder, read from "<bin>.bin" files (see README.md) anywhere below
// it. Reads the folder again only when a bin file was added, removed or changed.
class ProjectIndex {
public:
    // Brings the index up to date with the folder; an empty or missing folder has no bins.
    void Refresh(const QString& root);

    const QList<BinCounts>& Bins() const { return m_Bins; }
    // Clips whose name contains the query (ignoring case) when byName, or whose transcript has
    // a sound-alike of every query word when byTranscript, in bin and clip order.
    QList<IndexedClip> Find(const QString& query, bool byName, bool byTranscript) const;

private:
    void Load(const QString& root, const QStringList& files);
    void LoadBin(const QString& root, const QString& file);

    QString m_Signature;
    QList<IndexedClip> m_Clips;
    QList<BinCounts> m_Bins;
};

} // namespace TrelService
