/*
 * Drives host-side failures into the path on which a future gets a string from its host: the host
 * is asked for an object creator, the creator makes a string, and the string takes its text. The
 * mode fixed at construction picks which of these steps goes wrong, and the steps before it work
 * as usual. Each successful query for the creator makes a new one, while the mode, the failure
 * code and the call counter stay with the host that all its creators refer to.
 */
#include "FailingCreatorHost.h"

#include "Platform/IQelHostString.h"
#include "Platform/IQelObjectCreator.h"
#include "StandIns/Host/CQelObjectCreator.h"

#include <stdexcept>

// A string the host made but that refuses its text.
class FailingCreatorHost::RefusingString : public QelHostObject<IQelHostString> {
public:
    explicit RefusingString(QelResult failure) : m_Failure(failure) {}
    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return AnswerSelf(iid, IID_IQelHostString, out);
    }
    QelResult GetText(const char** bytes, uint32_t* length) override {
        *bytes = "";
        *length = 0;
        // Reading succeeds with an empty text, so SetText is the one text call that fails on this
        // string.
        return kQelOk;
    }
    QelResult SetText(uint32_t, const char*, uint32_t) override { return m_Failure; }

private:
    const QelResult m_Failure;
};

// Made afresh for every lookup and holding its host, so the two never keep each other alive.
class FailingCreatorHost::Creator : public QelHostObject<IQelObjectCreator> {
public:
    explicit Creator(FailingCreatorHost* host)
        : m_Host(host), m_Real(QelRef<IQelObjectCreator>::Adopt(CQelObjectCreator::New())) {}

    QelResult QueryInterface(const QelUID& iid, void** out) override {
        return AnswerSelf(iid, IID_IQelObjectCreator, out);
    }

    QelResult CreateObject(const QelUID& classId, IQelUnknown* outer, const QelUID& iid,
                           void** out) override {
        // Counted before the mode is looked at, so calls that fail or throw count too.
        m_Host->m_CreateCalls.fetch_add(1);
        switch (m_Host->m_Mode) {
        case Mode::CreateFails:
            *out = nullptr;
            return m_Host->m_Failure;
        case Mode::SetTextFails:
            *out = static_cast<IQelHostString*>(new RefusingString(m_Host->m_Failure));
            return kQelOk;
        case Mode::Throws:
            throw std::runtime_error("the host's creator broke");
        default:
            return m_Real->CreateObject(classId, outer, iid, out);
        }
    }

private:
    QelRef<FailingCreatorHost> m_Host;
    QelRef<IQelObjectCreator> m_Real;
};

QelRef<FailingCreatorHost> FailingCreatorHost::New(Mode mode, QelResult failure) {
    return QelRef<FailingCreatorHost>::Adopt(new FailingCreatorHost(mode, failure));
}

QelResult FailingCreatorHost::QueryInterface(const QelUID& iid, void** out) {
    if (!out) {
        return kQelInvalidArgument;
    }
    *out = nullptr;
    if (iid != IID_IQelObjectCreator) {
        return AnswerSelf(iid, IID_IQelUnknown, out);
    }
    switch (m_Mode) {
    case Mode::NoCreator:
        return m_Failure;
    case Mode::NullCreator:
        // The pointer was set to null above, so the caller sees success and still has no creator.
        return kQelOk;
    default:
        *out = static_cast<IQelObjectCreator*>(new Creator(this));
        return kQelOk;
    }
}
