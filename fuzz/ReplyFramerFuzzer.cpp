// The reply framer on its own, with no socket: the stream cut into the input's pieces, whether fed
// from memory or read from a device as the worker reads its socket, must give the same frames as
// the stream fed whole, every frame taken must be exactly the bytes it was cut from, and the
// stream breaks exactly at the first header whose length is negative or over the limit.

#include "fuzz/FuzzInput.h"

#include "Implementation/Orm/TrelSearch/Client/ReplyFramer.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"

#include <QBuffer>
#include <QList>

namespace {

using TrelImpl::ReplyFramer;

// Small, so that the fuzzer reaches frames over the limit with short inputs.
constexpr int32_t kLimit = 4096;

struct Outcome {
    QByteArray reframed; // every frame taken, written out again
    int64_t consumed = 0;
    bool broken = false;
};

void TakeFrames(ReplyFramer& framer, Outcome* outcome) {
    while (framer.HasFrame()) {
        const ReplyFramer::Frame frame = framer.TakeFrame();
        outcome->reframed += TrelImpl::FrameHeader(frame.id, frame.document.size());
        outcome->reframed += frame.document;
    }
}

Outcome Feed(const QList<QByteArray>& pieces) {
    ReplyFramer framer(kLimit);
    Outcome outcome;
    for (const QByteArray& piece : pieces) {
        int used = 0;
        for (;;) {
            const int64_t wanted = framer.Wanted();
            const int64_t taken = framer.Feed(piece.constData() + used, piece.size() - used);
            FuzzCheck(taken <= wanted, "the framer took more than the current step needs");
            used += static_cast<int>(taken);
            outcome.consumed += taken;
            if (framer.HasFrame()) {
                TakeFrames(framer, &outcome);
                continue;
            }
            if (taken == 0 || used == piece.size()) {
                break;
            }
        }
        FuzzCheck(framer.IsBroken() || used == piece.size(),
                  "a framer that is not broken left bytes of a piece untaken");
        if (framer.IsBroken()) {
            const int32_t length = framer.BrokenLength();
            FuzzCheck(length < 0 || length > kLimit, "a length within the limit broke the stream");
            outcome.broken = true;
            break;
        }
    }
    return outcome;
}

// As the worker reads: a header through Feed, its document straight from the device, each piece
// arriving at the device's end.
Outcome ReadFromDevice(const QList<QByteArray>& pieces) {
    ReplyFramer framer(kLimit);
    Outcome outcome;
    QByteArray arrived;
    QBuffer device(&arrived);
    device.open(QIODevice::ReadWrite);
    for (const QByteArray& piece : pieces) {
        const qint64 at = device.pos();
        device.seek(arrived.size());
        device.write(piece);
        device.seek(at);
        for (int64_t taken = 1; taken > 0 && !framer.IsBroken();) {
            if (framer.HasHeader()) {
                taken = framer.FeedFrom(device);
            } else {
                const QByteArray header = device.read(framer.Wanted());
                taken = framer.Feed(header.constData(), header.size());
            }
            outcome.consumed += taken;
            TakeFrames(framer, &outcome);
        }
        if (framer.IsBroken()) {
            outcome.broken = true;
            break;
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInput input(data, size);
    const Outcome pieces = Feed(input.Pieces());
    const Outcome whole = Feed({input.Stream()});
    FuzzCheck(pieces.reframed == whole.reframed && pieces.broken == whole.broken,
              "the frames depend on how the stream was cut into reads");
    const Outcome read = ReadFromDevice(input.Pieces());
    FuzzCheck(read.reframed == whole.reframed && read.broken == whole.broken,
              "the frames read from a device differ from the frames fed from memory");
    FuzzCheck(input.Stream().startsWith(pieces.reframed),
              "a frame taken is not the bytes it was cut from");
    const int64_t header = pieces.broken ? TrelImpl::kFrameHeaderSize : 0;
    FuzzCheck(pieces.consumed - header <=
                  pieces.reframed.size() + TrelImpl::kFrameHeaderSize + kLimit,
              "the framer holds more than one frame");
    return 0;
}
