#pragma once

#include "Qel/QelRef.h"
#include "StandIns/Host/QelHostObject.h"

#include <atomic>

// A host unknown whose object creator can be missing, broken or failing in a chosen way, so the
// futures' hand-out paths can be driven into each of their failures. In Real mode it makes the
// host framework's own strings.
class FailingCreatorHost : public QelHostObject<IQelUnknown> {
public:
    enum class Mode {
        Real,         // strings from the host framework
        NoCreator,    // asking for the creator fails with `failure`
        NullCreator,  // asking for the creator succeeds without a pointer
        CreateFails,  // CreateObject fails with `failure`
        SetTextFails, // the strings made refuse SetText with `failure`
        Throws,       // CreateObject throws
    };

    static QelRef<FailingCreatorHost> New(Mode mode, QelResult failure = kQelFailed);

    QelResult QueryInterface(const QelUID& iid, void** out) override;

    // How many strings the creator was asked for.
    int CreateCalls() const { return m_CreateCalls.load(); }

private:
    class Creator;
    class RefusingString;

    FailingCreatorHost(Mode mode, QelResult failure) : m_Mode(mode), m_Failure(failure) {}

    const Mode m_Mode;
    const QelResult m_Failure;
    std::atomic<int> m_CreateCalls{0};
};
