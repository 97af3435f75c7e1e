/*
 * Holds a byte string behind a mutex and offers it as a raw pointer with a length, or as a
 * QByteArray copy.
 */
#include "StandIns/Host/CQelHostString.h"

#include <QMutexLocker>

QelResult CQelHostString::QueryInterface(const QelUID& iid, void** out) {
    return AnswerSelf(iid, IID_IQelHostString, out);
}

// The pointer refers to the stored bytes, so it is good only until the next SetText or the
// object's destruction.
QelResult CQelHostString::GetText(const char** bytes, uint32_t* length) {
    QMutexLocker lock(&m_Mutex);
    if (bytes) {
        *bytes = m_Text.constData();
    }
    if (length) {
        *length = static_cast<uint32_t>(m_Text.size());
    }
    return kQelOk;
}

QelResult CQelHostString::SetText(uint32_t encoding, const char* bytes, uint32_t length) {
    // Null bytes are accepted only with length 0. The upper limit keeps the cast to int below from
    // turning negative.
    if (encoding != kQelHostStringUtf8 || (!bytes && length != 0) || length > 0x7FFFFFFFu) {
        return kQelInvalidArgument;
    }
    QMutexLocker lock(&m_Mutex);
    m_Text = QByteArray(bytes ? bytes : "", static_cast<int>(length));
    return kQelOk;
}

QByteArray CQelHostString::Text() {
    QMutexLocker lock(&m_Mutex);
    return m_Text;
}

QByteArray QelHostStringText(IQelHostString* string) {
    if (!string) {
        return QByteArray();
    }
    const char* bytes = nullptr;
    uint32_t length = 0;
    if (QelFailed(string->GetText(&bytes, &length)) || !bytes) {
        return QByteArray();
    }
    return QByteArray(bytes, static_cast<int>(length));
}
