#include "StandIns/Services/ProjectIndex.h"

#include "StandIns/Services/SoundAlike.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace TrelService {

namespace {

const QString kBinSuffix = QStringLiteral(".bin");

QStringList BinFiles(const QString& root) {
    QStringList files;
    if (root.isEmpty()) {
        return files;
    }
    QDirIterator it(root, {QStringLiteral("*") + kBinSuffix}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Names, sizes and times of the bin files: equal signatures mean nothing needs reading.
QString SignatureOf(const QString& root, const QStringList& files) {
    QString signature = root;
    for (const QString& file : files) {
        const QFileInfo info(file);
        signature += QStringLiteral("\n%1\t%2\t%3")
                         .arg(file)
                         .arg(info.size())
                         .arg(info.lastModified().toMSecsSinceEpoch());
    }
    return signature;
}

bool HasSoundAlikeOfEach(const QStringList& clipKeys, const QStringList& queryKeys) {
    for (const QString& key : queryKeys) {
        if (!clipKeys.contains(key)) {
            return false;
        }
    }
    return !queryKeys.isEmpty();
}

} // namespace

void ProjectIndex::Refresh(const QString& root) {
    const QStringList files = BinFiles(root);
    const QString signature = SignatureOf(root, files);
    if (signature == m_Signature) {
        return;
    }
    m_Signature = signature;
    Load(root, files);
}

void ProjectIndex::Load(const QString& root, const QStringList& files) {
    m_Clips.clear();
    m_Bins.clear();
    for (const QString& file : files) {
        LoadBin(root, file);
    }
}

// One clip per line: name, TAB, audio flag (0 or 1), TAB, transcript. Blank lines and lines
// starting with '#' are skipped; missing fields read as no audio and no transcript.
void ProjectIndex::LoadBin(const QString& root, const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        return;
    }
    BinCounts counts;
    counts.bin = QDir(root).relativeFilePath(file);
    counts.bin.chop(kBinSuffix.size());
    while (!input.atEnd()) {
        const QString line = QString::fromUtf8(input.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        IndexedClip clip;
        clip.bin = counts.bin;
        clip.name = fields.value(0).trimmed();
        clip.audio = fields.value(1).trimmed() == QLatin1String("1");
        clip.transcript = fields.mid(2).join(QLatin1Char(' ')).trimmed();
        if (clip.audio) {
            clip.soundKeys = SoundAlike::Keys(clip.transcript);
            ++counts.numAudio;
            if (!clip.transcript.isEmpty()) {
                ++counts.numIndexed;
            }
        }
        m_Clips.append(clip);
    }
    m_Bins.append(counts);
}

QList<IndexedClip> ProjectIndex::Find(const QString& query, bool byName, bool byTranscript) const {
    const QStringList queryKeys = byTranscript ? SoundAlike::Keys(query) : QStringList();
    QList<IndexedClip> found;
    for (const IndexedClip& clip : m_Clips) {
        const bool nameMatches = byName && clip.name.contains(query, Qt::CaseInsensitive);
        if (nameMatches || (byTranscript && HasSoundAlikeOfEach(clip.soundKeys, queryKeys))) {
            found.append(clip);
        }
    }
    return found;
}

} // namespace TrelService
