// The stand-in service's request intake: any byte stream, cut into arbitrary reads, through
// the frame reader, the request parser and the index's answers, as one connection of the
// index mode sees it. Every answer must be a well-formed reply under the request's id.

#include "StandIns/Services/FrameFormat.h"
#include "StandIns/Services/FrameReader.h"
#include "StandIns/Services/IndexResponder.h"
#include "StandIns/Services/QueryStream.h"
#include "StandIns/Services/RequestDocument.h"
#include "StandIns/Services/ServiceRecorder.h"
#include "fuzz/FuzzInput.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

constexpr int kMaxFrames = 32;

// A small project: two bins, clips with and without audio and transcripts.
QString ProjectFolder() {
    // Removed at exit with everything in it.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/trel-fuzz-XXXXXX"));
    static const bool written = [] {
        QDir(folder.path()).mkpath(QStringLiteral("B-Roll"));
        const QList<QPair<QString, QByteArray>> bins = {
            {QStringLiteral("Town.bin"),
             "Market square\t1\tthe smith sells bread\nChurch bell\t0\n# a comment\n\n"
             "Harbour\t1\n"},
            {QStringLiteral("B-Roll/Night.bin"), "Lights & <signs>\t1\tneon \"glow\" at night\n"},
        };
        for (const auto& bin : bins) {
            QFile file(folder.path() + QLatin1Char('/') + bin.first);
            FuzzCheck(file.open(QIODevice::WriteOnly) && file.write(bin.second) > 0,
                      "the project is written");
        }
        return true;
    }();
    (void)written;
    return folder.path();
}

TrelService::ServiceRecorder* Recorder() {
    // Opened on the null device, so every frame goes through the record's encoding.
    static TrelService::ServiceRecorder* const recorder = [] {
        auto* made = new TrelService::ServiceRecorder;
        QString problem;
        FuzzCheck(made->Open(QStringLiteral("/dev/null"), &problem), "the record opens");
        return made;
    }();
    return recorder;
}

void CheckReply(qint32 id, const QByteArray& document) {
    QXmlStreamReader reader(document);
    FuzzCheck(reader.readNextStartElement() && reader.name() == QLatin1String("ZentSearchReply"),
              "a reply's root is ZentSearchReply");
    FuzzCheck(reader.attributes().value(QStringLiteral("MessageID")) == QString::number(id),
              "a reply carries its request's id");
    while (!reader.atEnd()) {
        reader.readNext();
    }
    FuzzCheck(!reader.hasError(), "a reply is well-formed XML");
}

// A request that points the index at another folder would make a run read the whole disk;
// those are parsed and recorded but not answered.
bool MovesTheProject(const TrelService::RequestDocument& request) {
    return request.Action() == QLatin1String("SetProperty") &&
           request.ChildTexts(QStringLiteral("Property")).contains(QStringLiteral("ProjRoot"));
}

// The connection's streams, one page per frame taken in turn, as its pump does.
class Streams {
public:
    void Add(TrelService::QueryStream stream) {
        PageOf(stream);
        if (!stream.Finished()) {
            m_Streams.append(std::move(stream));
        }
    }
    void Stop(qint32 id) {
        for (int i = 0; i < m_Streams.size(); ++i) {
            if (m_Streams.at(i).Id() == id) {
                m_Streams.removeAt(i);
                return;
            }
        }
    }
    void PumpOne() {
        if (m_Streams.isEmpty()) {
            return;
        }
        TrelService::QueryStream stream = m_Streams.takeFirst();
        Add(std::move(stream));
    }
    void Drain() {
        while (!m_Streams.isEmpty()) {
            PumpOne();
        }
    }

private:
    static void PageOf(TrelService::QueryStream& stream) {
        CheckReply(stream.Id(), stream.NextPage());
    }

    QList<TrelService::QueryStream> m_Streams;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size);
    const int kind = 1 + input.Flags() % 3;
    // Properties belong to the service, so each input gets a service of its own.
    TrelService::IndexResponder responder(kind, ProjectFolder());
    TrelService::ConnectionProject project;
    TrelService::FrameReader reader;
    Streams streams;
    int frames = 0;
    for (const QByteArray& piece : input.Pieces()) {
        reader.Append(piece);
        TrelService::ReceivedFrame frame;
        TrelService::FrameReader::Status status;
        while ((status = reader.Next(&frame)) == TrelService::FrameReader::Status::Ready &&
               frames++ < kMaxFrames) {
            FuzzCheck(frame.length == frame.document.size(), "a frame holds what it announced");
            Recorder()->RecordFrame(frame.id, frame.length, frame.document);
            const TrelService::RequestDocument request =
                TrelService::RequestDocument::Parse(frame.document);
            if (MovesTheProject(request)) {
                continue;
            }
            TrelService::IndexAnswer answer = responder.Answer(frame.id, request, project);
            if (answer.cancelsStream) {
                streams.Stop(frame.id);
            }
            for (const QByteArray& document : answer.documents) {
                CheckReply(frame.id, document);
            }
            if (answer.stream) {
                streams.Add(std::move(*answer.stream));
            }
            streams.PumpOne();
        }
        if (status == TrelService::FrameReader::Status::Broken) {
            FuzzCheck(reader.BrokenLength() < 0 ||
                          reader.BrokenLength() > TrelService::kMaxDocumentBytes,
                      "only a negative or oversized length breaks the stream");
            FuzzCheck(reader.Next(&frame) == TrelService::FrameReader::Status::Broken,
                      "a broken stream stays broken");
            break;
        }
    }
    streams.Drain();
    return 0;
}
