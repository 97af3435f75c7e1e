// Request documents are written byte by byte without an XML writer; the protocol fixes their
// bytes as QXmlStreamWriter writes them. For any envelope and payload texts the document must be
// byte for byte what QXmlStreamWriter makes of the same calls, and must fail (come out null)
// exactly where that writer reports an error.
//
// Input: byte 0 the indexer kind (mod 4), bytes 1-4 the request id (big-endian), byte 5 the
// length of the action, then the action's bytes (UTF-8, up to its first zero byte). Then payload
// elements until the input ends, each: one byte whose low bit chooses the text's form (0: UTF-16
// units, 1: UTF-8 bytes up to the first zero) and whose other bits choose the element's name,
// one byte n, then n units (2n bytes, little-endian) or n bytes of text.

#include "Implementation/Orm/TrelSearch/Client/RequestDocument.h"
#include "Implementation/Orm/TrelSearch/Client/SearchMessage.h"
#include "fuzz/FuzzInput.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QXmlStreamWriter>

#include <cstdio>
#include <vector>

namespace {

const char* const kNames[] = {"Mob", "Col", "V", "Property", "Host", "Bin", "SearchBins"};
constexpr size_t kNameCount = sizeof kNames / sizeof kNames[0];

struct Payload {
    const char* name;
    bool utf8;
    QByteArray utf8Text; // zero-terminated by QByteArray
    QString text;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool AtEnd() const { return m_At >= m_Size; }
    uint8_t Byte() { return AtEnd() ? 0 : m_Data[m_At++]; }
    QByteArray Bytes(size_t count) {
        const size_t taken = std::min(count, m_Size - std::min(m_At, m_Size));
        QByteArray bytes(reinterpret_cast<const char*>(m_Data + m_At), static_cast<int>(taken));
        m_At += taken;
        // Cut at the first zero: the text is read as a zero-terminated host text.
        return QByteArray(bytes.constData());
    }
    QString Units(size_t count) {
        QString text;
        for (size_t i = 0; i < count && m_At + 1 < m_Size; ++i, m_At += 2) {
            text += QChar(static_cast<char16_t>(m_Data[m_At] | (m_Data[m_At + 1] << 8)));
        }
        return text;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

QByteArray WithQtWriter(int32_t kind, const char* action, int32_t id,
                        const std::vector<Payload>& payload) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&buffer);
    TrelImpl::StartSearchMessage(kind, action, id, writer);
    for (const Payload& element : payload) {
        writer.writeTextElement(QString::fromUtf8(element.name),
                                element.utf8 ? QString::fromUtf8(element.utf8Text.constData())
                                             : element.text);
    }
    writer.writeEndElement();
    return writer.hasError() ? QByteArray() : bytes;
}

QByteArray Direct(int32_t kind, const char* action, int32_t id,
                  const std::vector<Payload>& payload) {
    TrelImpl::RequestDocument document(kind, action, static_cast<uint32_t>(id));
    for (const Payload& element : payload) {
        if (element.utf8) {
            document.Utf8Element(element.name, element.utf8Text.constData());
        } else {
            document.Element(element.name, element.text);
        }
    }
    return document.Finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader input(data, size);
    const int32_t kind = input.Byte() % 4;
    uint32_t id = 0;
    for (int i = 0; i < 4; ++i) {
        id = (id << 8) | input.Byte();
    }
    const QByteArray action = input.Bytes(input.Byte());
    std::vector<Payload> payload;
    while (!input.AtEnd() && payload.size() < 64) {
        const uint8_t form = input.Byte();
        const size_t length = input.Byte();
        Payload element{kNames[(form >> 1) % kNameCount], (form & 1) != 0, {}, {}};
        if (element.utf8) {
            element.utf8Text = input.Bytes(length);
        } else {
            element.text = input.Units(length);
        }
        payload.push_back(element);
    }
    const int32_t signedId = static_cast<int32_t>(id);
    const QByteArray expected = WithQtWriter(kind, action.constData(), signedId, payload);
    const QByteArray written = Direct(kind, action.constData(), signedId, payload);
    if (written != expected || written.isNull() != expected.isNull()) {
        std::fprintf(stderr, "expected (%s): %s\nwritten (%s):  %s\n",
                     expected.isNull() ? "null" : "document", expected.toHex().constData(),
                     written.isNull() ? "null" : "document", written.toHex().constData());
    }
    FuzzCheck(written == expected && written.isNull() == expected.isNull(),
              "the request document differs from what QXmlStreamWriter writes");
    return 0;
}
