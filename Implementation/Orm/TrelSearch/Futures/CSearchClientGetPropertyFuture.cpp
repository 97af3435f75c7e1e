/*
 * Gathers the "V" texts of a property reply and hands them to hosts as host strings, even while
 * the request is pending. ContinueReply and ContinueStrictReply both give the base class passes a
 * callback that appends through AddValue, and both pass false for partial results, so only a
 * completed result adds values. The list and the property name are shared between threads, so they
 * are read and written under m_Mutex.
 */
#include "Implementation/Orm/TrelSearch/Futures/CSearchClientGetPropertyFuture.h"

#include "Implementation/Orm/TrelSearch/Futures/HostStringHandOut.h"
#include "Implementation/Orm/TrelSearch/Futures/ReplyReader.h"
#include "Platform/TrelSearchSupport.h"
#include "Qel/QelCaught.h"

#include <QXmlStreamReader>

namespace TrelImpl {

// Pending until complete, although GetValue answers earlier: the count of a growing list means
// nothing before the reply is in.
QelResult CSearchClientGetPropertyFuture::GetValueCount(uint32_t* count) try {
    if (!count) {
        return kQelInvalidArgument;
    }
    // A missing host is reported before a pending request, so a future without a host answers
    // kQelNoHostUnknown in either state.
    const QelResult readable = CheckHostThenCompletion();
    if (QelFailed(readable)) {
        return readable;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    *count = static_cast<uint32_t>(m_Values.size());
    return kQelOk;
} catch (...) {
    return QelCaughtResult();
}

// The value is copied under m_Mutex and handed to the host after it is let go, so the host's
// string code never runs under our lock.
QelResult CSearchClientGetPropertyFuture::GetValue(IQelHostString** value, int32_t index) try {
    if (!value) {
        return kQelInvalidArgument;
    }
    if (!HostUnknown()) {
        return kQelNoHostUnknown;
    }
    QByteArray text;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // With no values yet the answer is kQelOk and *value keeps what the caller put there, so
        // success alone does not prove that a string was made. The test also has to precede the
        // subtraction below, where a size of 0 would wrap to 4294967295.
        if (m_Values.isEmpty()) {
            return kQelOk;
        }
        const uint32_t last = static_cast<uint32_t>(m_Values.size()) - 1;
        // The unsigned compare refuses negative indexes as well: -1 turns into 4294967295, which
        // is above any last index.
        if (static_cast<uint32_t>(index) > last) {
            return kQelIndexOutOfRange;
        }
        text = m_Values.at(index).toUtf8();
    }
    return HostStringHandOut::HandOutText(HostUnknown(), text, value);
} catch (...) {
    return QelCaughtResult();
}

QelResult CSearchClientGetPropertyFuture::GetPropertyName(IQelHostString** name) try {
    if (!name) {
        return kQelInvalidArgument;
    }
    if (!HostUnknown()) {
        return kQelNoHostUnknown;
    }
    // Completion is not asked for: the name can be read as soon as it is set.
    return HandOutGuardedText(m_PropertyName, name);
} catch (...) {
    return QelCaughtResult();
}

void CSearchClientGetPropertyFuture::SetPropertyName(const char* name) {
    StoreGuardedText(name, &m_PropertyName);
}

void CSearchClientGetPropertyFuture::AddValue(const char* text) {
    // Converting before the lock is taken keeps the time under the mutex down to the append.
    const QString value = QString::fromUtf8(text);
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Values.append(value);
}

QelResult CSearchClientGetPropertyFuture::ContinueReply(ReplyReader& reply, ReplyAction action) {
    return ReadResultPasses(reply, action, false,
                            [this](QXmlStreamReader& reader) { ReadValues(reader); });
}

bool CSearchClientGetPropertyFuture::ContinueStrictReply(StrictXmlReader& reply, ReplyAction action,
                                                         QelResult* result) {
    ReadStrictResultPasses(reply, action, false, [this](StrictXmlReader& reader) {
        while (reader.SkipToElement("V")) {
            AddValue(reader.ElementText().constData());
        }
    });
    *result = kQelOk;
    return true;
}

// Empty values are values too; a value the reader broke off in is none.
void CSearchClientGetPropertyFuture::ReadValues(QXmlStreamReader& reader) {
    while (SkipToElement(QStringLiteral("V"), reader)) {
        const QString text = reader.readElementText();
        if (reader.hasError()) {
            return;
        }
        AddValue(text.toUtf8().constData());
    }
}

QelResult CreateGetPropertyFuture(IQelUnknown* host, IQelUnknown* outer, const QelUID& iid,
                                  void** out) {
    return CSearchClientGetPropertyFuture::Create(host, outer, iid, out);
}

} // namespace TrelImpl
